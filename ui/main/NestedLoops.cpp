#include "NestedLoops.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace NestedLoops
{
namespace
{
int running = 0;
std::vector<std::function<void()>> waiting;

void RunWaiting()
{
    // Taken out first: what runs may open a box of its own and wait again.
    auto now = std::move (waiting);
    waiting.clear();
    for (auto& then : now)
        if (running == 0)
            then();
        else
            waiting.push_back (std::move (then));
}
}

Scope::Scope()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++running;
}

Scope::~Scope()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // After the code below on the stack has gone on, never inside it.
    if (--running == 0 && ! waiting.empty())
        juce::MessageManager::callAsync ([] { RunWaiting(); });
}

bool AnyRunning()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return running > 0;
}

void WhenNoneRuns (std::function<void()> then)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (then == nullptr)
        return;
    if (running == 0)
    {
        then();
        return;
    }
    waiting.push_back (std::move (then));
}
}

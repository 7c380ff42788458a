#include "ThreadRules.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace
{
    std::atomic<bool> watched { false };
    std::atomic<bool> eventsWatched { false };
    std::atomic<ThreadRules::BreachHandler> handler { nullptr };
    std::atomic<int> breaches { 0 };
    thread_local int windowEventDepth = 0;
}

void ThreadRules::WatchWindowThread (bool on) noexcept
{
    watched = on;
}

bool ThreadRules::OnWindowThread() noexcept
{
    return (watched.load() || (eventsWatched.load() && windowEventDepth > 0)) && juce::MessageManager::existsAndIsCurrentThread();
}

void ThreadRules::WatchWindowEvents (bool on) noexcept
{
    eventsWatched = on;
}

ThreadRules::WindowEvents::WindowEvents() noexcept { ++windowEventDepth; }
ThreadRules::WindowEvents::~WindowEvents() { --windowEventDepth; }

ThreadRules::BreachHandler ThreadRules::SetBreachHandler (BreachHandler h) noexcept
{
    return handler.exchange (h);
}

void ThreadRules::Breach (const juce::String& what)
{
    ++breaches;
    juce::Logger::writeToLog ("\tThread rule broken: " + what);
    if (auto* h = handler.load())
        h (what);
}

int ThreadRules::BreachCount() noexcept
{
    return breaches.load();
}

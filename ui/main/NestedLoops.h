#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// A box or progress window the program waits on runs a message loop of its
// own, with the code that opened it still on the message thread's stack
// below it. Whatever that loop runs must not take away what the waiting
// code is about to use again (the page that opened the box): such a thing
// waits here until the last of these loops has ended.
namespace NestedLoops
{
// Held on the message thread for as long as such a loop runs.
class Scope
{
public:
    Scope();
    ~Scope();

private:
    JUCE_DECLARE_NON_COPYABLE (Scope)
};

// True while a loop of a box or progress window runs (message thread only).
bool AnyRunning();

// Runs what is given at once when no such loop runs; otherwise after the
// last one has ended, from the message loop, in the order given.
void WhenNoneRuns (std::function<void()> then);
}

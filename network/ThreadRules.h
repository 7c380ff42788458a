#pragma once

#include <juce_core/juce_core.h>

// What the program's threads promise each other, checked where it can break:
// the window's thread (the framework's message thread) never waits for the
// bus nor for a lock the bus side holds, and the bus side holds its lock for
// one step of bus requests at a time. A breach is logged with the stack that
// broke it and handed to the handler the program or a test set (a test fails
// on it).
namespace ThreadRules
{
    // Armed by the program from its start and by the window tests for the
    // whole of each test: from then on the message thread is the window's,
    // and what it must not do is a breach. Off for the headless tests, whose
    // own thread drives the bus.
    void WatchWindowThread (bool on) noexcept;
    bool IsWindowThreadWatched() noexcept;
    // True on the window's thread while it is watched, or while it handles
    // the window's events (WindowEvents), and not acting as the bus side
    // (BusSide).
    bool OnWindowThread() noexcept;

    // The window tests' message thread is also the test's own: it sets a
    // scene up through the controller as the bus side would (a service pass
    // driven by the test, a setup written, the live setup read), which a
    // BusSide scope says for its length. What it does while it runs the
    // window's events (its message loop, a click through the window) is the
    // window's again, and watched (WindowEvents). The innermost scope counts.
    void WatchWindowEvents (bool on) noexcept;
    class WindowEvents
    {
    public:
        WindowEvents() noexcept;
        ~WindowEvents();
        WindowEvents (const WindowEvents&) = delete;
        WindowEvents& operator= (const WindowEvents&) = delete;

    private:
        int previous;
    };

    class BusSide
    {
    public:
        BusSide() noexcept;
        ~BusSide();
        BusSide (const BusSide&) = delete;
        BusSide& operator= (const BusSide&) = delete;

    private:
        int previous;
    };

    using BreachHandler = void (*) (const juce::String& what);
    // None by default (a breach is only logged). Returns the one it replaces.
    BreachHandler SetBreachHandler (BreachHandler handler) noexcept;
    // Logs "Thread rule broken: <what>" with the calling thread's stack.
    void Breach (const juce::String& what);
    // Breaches since the start, for the tests that look.
    int BreachCount() noexcept;
    // The words every breach's log line begins with (after a tab).
    constexpr const char* kBreachLine = "Thread rule broken: ";
}

#pragma once

#include <juce_core/juce_core.h>

// What the program's threads promise each other, checked where it can break:
// the window's thread (the framework's message thread) never waits for the
// bus nor for a lock the bus side holds, and the bus side holds its lock for
// one step of bus requests at a time. A breach is logged and handed to the
// handler the program or a test set (a test fails on it).
namespace ThreadRules
{
    // Armed by the program and the window tests: from then on the message
    // thread is the window's, and what it must not do is a breach. Off for
    // the headless tests, whose own thread drives the bus.
    void WatchWindowThread (bool on) noexcept;
    // True on the window's thread while it is watched, or while it handles
    // the window's events (WindowEvents).
    bool OnWindowThread() noexcept;

    // The window tests' message thread is also the test's own: it sets a
    // scene up through the controller as the bus side would. What it does
    // while it runs the window's events (its message loop, a click through
    // the window) is the window's, and watched.
    // Armed by the window tests (WatchWindowEvents): off, a WindowEvents
    // scope watches nothing (the headless tests' loops drive the bus).
    void WatchWindowEvents (bool on) noexcept;
    class WindowEvents
    {
    public:
        WindowEvents() noexcept;
        ~WindowEvents();
        WindowEvents (const WindowEvents&) = delete;
        WindowEvents& operator= (const WindowEvents&) = delete;
    };

    using BreachHandler = void (*) (const juce::String& what);
    // None by default (a breach is only logged). Returns the one it replaces.
    BreachHandler SetBreachHandler (BreachHandler handler) noexcept;
    void Breach (const juce::String& what);
    // Breaches since the start, for the tests that look.
    int BreachCount() noexcept;
}

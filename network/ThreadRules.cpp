/*
 * Decides whether the calling thread is bound by the window thread's rules, and records reported
 * breaches. The flags, handler and counter are atomics shared between threads, while the innermost
 * scope is kept per thread. Scope objects set that value and restore the earlier one, and
 * OnWindowThread weighs it against the flags.
 */
#include "ThreadRules.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace
{
    std::atomic<bool> watched { false };
    std::atomic<bool> eventsWatched { false };
    std::atomic<ThreadRules::BreachHandler> handler { nullptr };
    std::atomic<int> breaches { 0 };

    // The innermost scope on this thread: none, the window's events, or the
    // bus side's work.
    enum Scope { none = 0, windowEvents = 1, busSide = 2 };
    thread_local int innermost = none;
}

void ThreadRules::WatchWindowThread (bool on) noexcept
{
    watched = on;
}

bool ThreadRules::IsWindowThreadWatched() noexcept
{
    return watched.load();
}

bool ThreadRules::OnWindowThread() noexcept
{
    bool watching = false;
    // With only eventsWatched set, a WindowEvents scope inside a BusSide scope gives true on the
    // message thread, and false again once it ends.
    switch (innermost)
    {
        case windowEvents: watching = watched.load() || eventsWatched.load(); break;
        case busSide:      watching = false; break;
        default:           watching = watched.load(); break;
    }
    return watching && juce::MessageManager::existsAndIsCurrentThread();
}

void ThreadRules::WatchWindowEvents (bool on) noexcept
{
    eventsWatched = on;
}

// Scopes must end in reverse order on the thread that opened them, since each restores the value
// it saved.
ThreadRules::WindowEvents::WindowEvents() noexcept : previous (innermost) { innermost = windowEvents; }
ThreadRules::WindowEvents::~WindowEvents() { innermost = previous; }

ThreadRules::BusSide::BusSide() noexcept : previous (innermost) { innermost = busSide; }
ThreadRules::BusSide::~BusSide() { innermost = previous; }

ThreadRules::BreachHandler ThreadRules::SetBreachHandler (BreachHandler h) noexcept
{
    return handler.exchange (h);
}

void ThreadRules::Breach (const juce::String& what)
{
    ++breaches;
    const auto stack = juce::SystemStats::getStackBacktrace();
    juce::Logger::writeToLog ("\t" + juce::String (kBreachLine) + what + "\n" + stack);
    // Loaded once, so a handler removed meanwhile cannot turn null between test and call.
    if (auto* h = handler.load())
        h (what + "\n" + stack);
}

int ThreadRules::BreachCount() noexcept
{
    return breaches.load();
}

#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

// Ends cancelled cloud calibration sessions on the service in the background:
// the user reads the cancel at once and is not held while a slow or silent
// service answers the clean-up's requests (each within its own time-out).
// Once the program ends, clean-ups still under way are broken off: the end
// does not wait for the service.
class CloudSessionCleanUps
{
public:
    CloudSessionCleanUps() = default;
    ~CloudSessionCleanUps();

    // Runs cleanUp on a thread of its own. breakOff, called from another
    // thread, makes cleanUp return within a few tens of milliseconds, at
    // whatever point cleanUp then is: whatever cleanUp needs cleared before
    // it runs (a session's earlier abort) is cleared by the caller before
    // Start, never by cleanUp itself, so a break-off is never undone. After
    // BreakOffAll nothing is started any more.
    void Start (std::function<void()> cleanUp, std::function<void()> breakOff);

    // Breaks off every clean-up under way, once each, and returns once all
    // have returned (each tells so as it ends).
    void BreakOffAll();

    // No clean-up under way.
    bool IsIdle() const;

private:
    struct Entry
    {
        std::thread thread;
        std::function<void()> breakOff;
        bool done = false;
    };

    void JoinFinished();   // lock held

    mutable std::mutex lock;
    std::condition_variable changed;
    std::list<Entry> entries;
    bool closed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudSessionCleanUps)
};

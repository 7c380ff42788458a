#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>

// The controller lock. Not recursive.
//
// Two kinds of holders. An ordinary holder (lock) may change what the setup
// is made of: replace it, add or remove groups, rebind nodes. A request
// (LockForRequest) is a page's short operation that changes nothing the
// network service walks (the master level, a list copy, the adapter's
// pending events). The network service holds the lock for the length of a
// binding or re-synchronisation, which may take many bus requests; between
// two of its requests it lends the lock to waiting requests
// (LendToWaitingRequests), so that a page's request waits for one bus
// request, not for the whole pass. Ordinary holders wait for the service to
// finish its section.
class ControllerLock
{
public:
    ControllerLock() = default;

    void lock();
    void unlock();
    bool try_lock();

    void LockForRequest();
    bool TryLockForRequest();

    // By the holder only: lets every request that waits run, then holds the
    // lock again. Returns at once when none waits.
    void LendToWaitingRequests();

    // By a thread that does not hold the lock and is about to make a bus
    // request: a page's request that holds the lock (and so waits for the
    // bus, or is about to) goes first.
    void WaitWhileRequestHolds();

    int GetWaitingRequestCount();

    // A request's hold for a scope.
    class RequestGuard
    {
    public:
        explicit RequestGuard (ControllerLock& l) : lock (l) { lock.LockForRequest(); }
        ~RequestGuard() { lock.unlock(); }

    private:
        ControllerLock& lock;
        JUCE_DECLARE_NON_COPYABLE (RequestGuard)
    };

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool lending = false;
    bool heldByRequest = false;
    int requestsWaiting = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerLock)
};

#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <thread>

// The controller lock. Not recursive.
//
// What the service thread may change, and how every other thread reads and
// changes the same nodes, models and lists:
//  - Only an ordinary holder changes the node list or a group's member list
//    (the service pass appends newly found loudspeakers; the setup is
//    replaced, groups added or removed). Nodes are never taken out of a live
//    setup, so a pointer copied from the list stays valid until the setup
//    is replaced, and that takes the lock as an ordinary holder.
//  - Every other thread walks a copy of the list taken under the lock and
//    holds the lock (as a request, StepGuard) around each node's step: the
//    reads and writes of that node, its model and the group, and the bus
//    requests that go with them. A thread that holds the lock already takes
//    no second hold. NodeWalk is that walk, and the only one there is: the
//    list itself is reached by no one (NodeList).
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

    // Whether the calling thread holds the lock (either kind of holder).
    bool IsHeldByCurrentThread();

    // One step of a walk over a copy of the node list: a request's hold, or
    // none when there is no lock or the calling thread holds it already.
    class StepGuard
    {
    public:
        explicit StepGuard (ControllerLock* l) : lock (l != nullptr && ! l->IsHeldByCurrentThread() ? l : nullptr)
        {
            if (lock != nullptr)
                lock->LockForRequest();
        }
        ~StepGuard()
        {
            if (lock != nullptr)
                lock->unlock();
        }

    private:
        ControllerLock* lock;
        JUCE_DECLARE_NON_COPYABLE (StepGuard)
    };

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
    std::thread::id holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerLock)
};

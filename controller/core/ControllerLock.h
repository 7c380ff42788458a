#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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
// (LockForRequest) is a short operation that changes nothing the network
// service walks (a page's reads, the master level, a list copy, the
// adapter's pending events).
//
// Never held across a wait for the bus. A holder that waits for the bus (a
// request and its reply, a pause between requests, a capture) lends the
// lock to requests for the length of the wait (BusWait, from the bus
// master): a page's request goes in at once, whatever the holder is
// sending, and never waits for the bus itself. Ordinary holders still wait
// until every holder is done, so nothing the lender walks changes under it.
// Lends nest: a request that came in during a lend and waits for the bus
// lends in turn, and the first lender takes the lock back only after the
// later one has.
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
    // request: a request that holds the lock, or lent it while it waits for
    // the bus, goes first.
    void WaitWhileRequestHolds();

    int GetWaitingRequestCount();

    // Whether the calling thread holds the lock (either kind of holder).
    bool IsHeldByCurrentThread();

    // The calling thread is about to wait for the bus, and back from it:
    // every controller lock it holds is lent to requests meanwhile. Called
    // by the bus master around each wait (kesKNetEngine::SetBusWaitHooks);
    // a thread that holds none does nothing.
    static void EnterBusWait();
    static void LeaveBusWait();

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

    // A request's hold for a scope; none when the calling thread holds the
    // lock already.
    class RequestGuard
    {
    public:
        explicit RequestGuard (ControllerLock& l) : step (&l) {}

    private:
        StepGuard step;
        JUCE_DECLARE_NON_COPYABLE (RequestGuard)
    };

private:
    // The holder lends for a wait for the bus, and takes the lock back.
    void BeginLend();
    void EndLend();
    void NoteHeldHere();
    void NoteReleasedHere();

    struct Lender
    {
        std::thread::id thread;
        bool asRequest = false;
    };

    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool lending = false;
    bool heldByRequest = false;
    int requestsWaiting = 0;
    std::thread::id holder;
    // Holders that lent the lock for a wait for the bus, the latest last.
    std::vector<Lender> lenders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerLock)
};

// The controller lock is never held across a wait for the bus: a holder that
// waits lends it to requests, which go in at once, while an ordinary holder
// (one that may change what the setup is made of) still waits for the
// lender to finish.

#include "controller/core/ControllerLock.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

// A thread that holds the lock and sits in a wait for the bus until told to
// come back, as a pass or a group switch does while a loudspeaker answers.
struct Lender
{
    ControllerLock& lock;
    std::atomic<bool> waiting { false }, comeBack { false }, back { false }, done { false };
    std::thread thread;

    Lender (ControllerLock& l, bool asRequest) : lock (l)
    {
        thread = std::thread ([this, asRequest]
        {
            if (asRequest)
                lock.LockForRequest();
            else
                lock.lock();
            ControllerLock::EnterBusWait();
            waiting = true;
            while (! comeBack)
                std::this_thread::yield();
            ControllerLock::LeaveBusWait();
            back = lock.IsHeldByCurrentThread();
            lock.unlock();
            done = true;
        });
    }
    ~Lender()
    {
        comeBack = true;
        thread.join();
    }
};

TEST (ControllerLock, ARequestGoesInWhileTheHolderWaitsForTheBus)
{
    for (bool holderIsRequest : { false, true })
    {
        SCOPED_TRACE (holderIsRequest ? "the holder is a request" : "the holder is an ordinary holder");
        ControllerLock lock;
        Lender holder (lock, holderIsRequest);
        ASSERT_TRUE (WaitUntilTrue ([&] { return holder.waiting.load(); }, "the holder waiting for the bus"));

        // A page's read: in at once, without a wait for the holder's bus.
        ASSERT_TRUE (lock.TryLockForRequest());
        EXPECT_TRUE (lock.IsHeldByCurrentThread());

        // The holder's bus answers while the page still reads: it takes the
        // lock back only after the page.
        holder.comeBack = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));   // its chance to take it wrongly
        EXPECT_FALSE (holder.done.load());
        lock.unlock();
        ASSERT_TRUE (WaitUntilTrue ([&] { return holder.done.load(); }, "the holder done"));
        EXPECT_TRUE (holder.back.load()) << "the holder holds the lock again after its wait";
    }
}

TEST (ControllerLock, AnOrdinaryHolderWaitsForTheLenderToFinish)
{
    ControllerLock lock;
    Lender holder (lock, true);
    ASSERT_TRUE (WaitUntilTrue ([&] { return holder.waiting.load(); }, "the holder waiting for the bus"));

    // A setup replacement may not change what the lender walks.
    EXPECT_FALSE (lock.try_lock());
    std::atomic<bool> replaced { false }, holderWasBack { false };
    std::thread replacement ([&]
    {
        lock.lock();
        holderWasBack = holder.back.load();
        replaced = true;
        lock.unlock();
    });
    std::this_thread::sleep_for (std::chrono::milliseconds (20));   // its chance to go in wrongly
    EXPECT_FALSE (replaced.load());

    holder.comeBack = true;
    replacement.join();
    EXPECT_TRUE (holderWasBack.load()) << "the replacement came after the lender's step";
}

TEST (ControllerLock, LendsNestAndTheFirstLenderComesBackLast)
{
    ControllerLock lock;
    Lender first (lock, false);
    ASSERT_TRUE (WaitUntilTrue ([&] { return first.waiting.load(); }, "the first holder waiting for the bus"));
    // A worker's step goes in during that wait and waits for the bus in turn.
    Lender second (lock, true);
    ASSERT_TRUE (WaitUntilTrue ([&] { return second.waiting.load(); }, "the second holder waiting for the bus"));

    // A page still goes in.
    ASSERT_TRUE (lock.TryLockForRequest());
    lock.unlock();

    // The first one's bus answers first: it waits for the second one's step.
    first.comeBack = true;
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_FALSE (first.done.load());
    second.comeBack = true;
    ASSERT_TRUE (WaitUntilTrue ([&] { return first.done.load() && second.done.load(); }, "both done"));
    EXPECT_TRUE (first.back.load());
    EXPECT_TRUE (second.back.load());
}

TEST (ControllerLock, AThreadThatHoldsNothingLendsNothing)
{
    ControllerLock lock;
    ControllerLock::EnterBusWait();
    ControllerLock::LeaveBusWait();
    ASSERT_TRUE (lock.try_lock());
    EXPECT_TRUE (lock.IsHeldByCurrentThread());
    lock.unlock();
}

} // namespace

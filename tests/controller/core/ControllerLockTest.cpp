// The controller lock is a plain lock, held by the bus side for one step at
// a time and never lent: a holder that waits for the bus keeps it. What may
// not happen is checked where it would: the window's thread taking it, a
// hold spanning more than one step's waits for the bus.

#include "controller/core/ControllerLock.h"
#include "network/ThreadRules.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace
{

// The breaches reported while it lives, instead of failing the test.
class ExpectedBreaches
{
public:
    ExpectedBreaches() : previous (ThreadRules::SetBreachHandler (&Counted)) { count = 0; }
    ~ExpectedBreaches() { ThreadRules::SetBreachHandler (previous); }
    int Count() const { return count.load(); }

private:
    static void Counted (const juce::String&) { ++count; }
    static inline std::atomic<int> count { 0 };
    ThreadRules::BreachHandler previous;
};

TEST (ControllerLock, AHolderWaitingForTheBusKeepsTheLock)
{
    ControllerLock lock;
    std::atomic<bool> holding { false }, release { false };
    std::thread holder ([&]
    {
        std::lock_guard<ControllerLock> g (lock);
        ControllerLock::NoteBusWait();   // as the bus master says while a loudspeaker answers
        holding = true;
        while (! release)
            std::this_thread::yield();
    });
    ASSERT_TRUE (WaitUntilTrue ([&] { return holding.load(); }, "the holder waiting for the bus"));

    EXPECT_FALSE (lock.try_lock()) << "the lock was lent";
    std::atomic<bool> taken { false };
    std::thread other ([&] { std::lock_guard<ControllerLock> g (lock); taken = true; });
    ASSERT_TRUE (WaitUntilTrue ([&] { return lock.GetWaitingCount() == 1; }, "the other thread waiting"));
    EXPECT_FALSE (taken.load());

    release = true;
    holder.join();
    other.join();
    EXPECT_TRUE (taken.load());
}

TEST (ControllerLock, AStepInsideAHoldTakesNoSecondHold)
{
    ControllerLock lock;
    {
        ControllerLock::StepGuard outer (lock);
        EXPECT_TRUE (lock.IsHeldByCurrentThread());
        {
            ControllerLock::StepGuard inner (lock);   // would deadlock if it took the lock again
            EXPECT_TRUE (lock.IsHeldByCurrentThread());
        }
        EXPECT_TRUE (lock.IsHeldByCurrentThread()) << "the inner step let go of the outer hold";
    }
    EXPECT_FALSE (lock.IsHeldByCurrentThread());
    EXPECT_TRUE (lock.try_lock());
    lock.unlock();
}

TEST (ControllerLock, AHoldAcrossMoreThanOneStepsWaitsForTheBusBreaksARule)
{
    ExpectedBreaches breaches;
    ControllerLock lock;
    {
        std::lock_guard<ControllerLock> g (lock);
        for (int i = 0; i < ControllerLock::kMaxBusWaitsPerHold; ++i)
            ControllerLock::NoteBusWait();
    }
    EXPECT_EQ (breaches.Count(), 0) << "a step within its waits";
    EXPECT_EQ (lock.GetLongestHold(), ControllerLock::kMaxBusWaitsPerHold);

    {
        std::lock_guard<ControllerLock> g (lock);
        for (int i = 0; i <= 2 * ControllerLock::kMaxBusWaitsPerHold; ++i)
            ControllerLock::NoteBusWait();
    }
    EXPECT_EQ (breaches.Count(), 1) << "once for the hold";

    // Waits without the lock count against nothing.
    for (int i = 0; i <= 2 * ControllerLock::kMaxBusWaitsPerHold; ++i)
        ControllerLock::NoteBusWait();
    EXPECT_EQ (breaches.Count(), 1);
}

TEST (ControllerLock, TheWindowsThreadTakingItBreaksARule)
{
    ExpectedBreaches breaches;
    ControllerLock lock;
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "the test runs on the message thread";

    // Not watched (a headless test drives the bus from its own thread).
    {
        std::lock_guard<ControllerLock> g (lock);
    }
    EXPECT_EQ (breaches.Count(), 0);

    ThreadRules::WatchWindowThread (true);
    {
        std::lock_guard<ControllerLock> g (lock);
    }
    std::thread bus ([&] { std::lock_guard<ControllerLock> g (lock); });
    bus.join();
    ThreadRules::WatchWindowThread (false);
    EXPECT_EQ (breaches.Count(), 1) << "the window's hold, and only it";
}

// A try on the window's thread is a breach too, whether the lock is free or
// a bus thread holds it; a bus thread's try is none.
TEST (ControllerLock, TheWindowsThreadTryingItBreaksARule)
{
    ExpectedBreaches breaches;
    ControllerLock lock;
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "the test runs on the message thread";

    // Not watched.
    ASSERT_TRUE (lock.try_lock());
    lock.unlock();
    EXPECT_EQ (breaches.Count(), 0);

    struct Watched
    {
        Watched() { ThreadRules::WatchWindowThread (true); }
        ~Watched() { ThreadRules::WatchWindowThread (false); }
    } watched;
    const bool free = lock.try_lock();
    if (free)
        lock.unlock();
    EXPECT_TRUE (free);
    EXPECT_EQ (breaches.Count(), 1) << "a try of a free lock";

    std::atomic<bool> holding { false }, release { false };
    std::thread bus ([&]
    {
        std::lock_guard<ControllerLock> g (lock);
        holding = true;
        while (! release)
            std::this_thread::yield();
    });
    EXPECT_TRUE (WaitUntilTrue ([&] { return holding.load(); }, "a bus thread holding the lock"));
    const bool taken = lock.try_lock();
    if (taken)
        lock.unlock();
    EXPECT_FALSE (taken);
    release = true;
    bus.join();
    EXPECT_EQ (breaches.Count(), 2) << "a try of a lock a bus thread holds";

    bool busTook = false;
    std::thread busTry ([&]
    {
        busTook = lock.try_lock();
        if (busTook)
            lock.unlock();
    });
    busTry.join();
    EXPECT_TRUE (busTook);
    EXPECT_EQ (breaches.Count(), 2) << "a bus thread's try";
}

} // namespace

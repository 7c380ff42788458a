// The controller lock, held by the bus side for one step at a time and never
// lent: a holder that waits for the bus keeps it. It is taken in the order
// asked, the user's urgent actions first, and a yielding hold lets the
// others in between two steps of its walk. What may not happen is checked
// where it would: the window's thread taking it, a hold spanning more than
// one loudspeaker's step of bus work.

#include "controller/core/ControllerLock.h"
#include "network/ThreadRules.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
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
        ControllerLock::NoteBusWait (BusWaitKind::request, 50.0);   // as the bus master says once a loudspeaker answered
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

TEST (ControllerLock, AHoldBeyondOneLoudspeakersStepBreaksARule)
{
    using K = BusWaitKind;
    constexpr int kMax = ControllerLock::kMaxRequestsPerHold;
    constexpr double kPause = ControllerLock::kMaxPauseMsPerHold;
    struct Wait { K kind; double ms; int times; };
    struct Case
    {
        const char* what;
        std::vector<Wait> waits;
        int breaches;
    };
    const Case cases[] = {
        { "a loudspeaker's whole step", { { K::request, 60.0, kMax }, { K::pause, kPause, 1 } }, 0 },
        { "one request more", { { K::request, 1.0, kMax + 1 } }, 1 },
        { "many more, told once", { { K::request, 1.0, 3 * kMax } }, 1 },
        { "a pause longer than a step's", { { K::pause, kPause + 1.0, 1 } }, 1 },
        { "short pauses adding up", { { K::pause, kPause / 4.0, 5 } }, 1 },
        { "a capture", { { K::capture, 5.0, 1 } }, 1 },
    };
    for (const auto& c : cases)
    {
        ExpectedBreaches breaches;
        ControllerLock lock;
        {
            std::lock_guard<ControllerLock> g (lock);
            for (const auto& w : c.waits)
                for (int i = 0; i < w.times; ++i)
                    ControllerLock::NoteBusWait (w.kind, w.ms);
        }
        EXPECT_EQ (breaches.Count(), c.breaches) << c.what;

        // Waits without the lock count against nothing.
        for (const auto& w : c.waits)
            for (int i = 0; i < w.times; ++i)
                ControllerLock::NoteBusWait (w.kind, w.ms);
        EXPECT_EQ (breaches.Count(), c.breaches) << c.what << ", without the lock";
    }

    ControllerLock lock;
    {
        std::lock_guard<ControllerLock> g (lock);
        for (int i = 0; i < 10; ++i)
            ControllerLock::NoteBusWait (K::request, 50.0);
    }
    EXPECT_EQ (lock.GetLongestHold(), 10);
    EXPECT_DOUBLE_EQ (lock.GetLongestHoldMs(), 500.0);
}

// Threads that wait get the lock in the order they asked for it; the
// user's urgent action goes before all of them, and keeps its place for the
// whole of its action, between its own steps too.
TEST (ControllerLock, WaitersGoInTheirOrderAndAnUrgentActionFirst)
{
    ControllerLock lock;
    std::mutex orderLock;
    std::vector<std::string> order;
    auto note = [&] (std::string s) { std::lock_guard<std::mutex> g (orderLock); order.push_back (std::move (s)); };

    lock.lock();   // a walk's step in progress
    std::vector<std::thread> waiters;
    for (auto name : { "first", "second" })
    {
        const int before = lock.GetWaitingCount();
        waiters.emplace_back ([&, name]
        {
            std::lock_guard<ControllerLock> g (lock);
            note (name);
        });
        ASSERT_TRUE (WaitUntilTrue ([&] { return lock.GetWaitingCount() == before + 1; }, "the waiter asked"));
    }
    std::atomic<bool> urgentBetweenSteps { false }, urgentMayEnd { false };
    std::thread urgent ([&]
    {
        ControllerLock::Urgent first (lock);
        {
            std::lock_guard<ControllerLock> g (lock);
            note ("urgent step 1");
        }
        urgentBetweenSteps = true;
        while (! urgentMayEnd)
            std::this_thread::yield();
        {
            std::lock_guard<ControllerLock> g (lock);
            note ("urgent step 2");
        }
    });
    ASSERT_TRUE (WaitUntilTrue ([&] { return lock.GetWaitingCount() == 3; }, "the urgent action waiting"));
    lock.unlock();

    ASSERT_TRUE (WaitUntilTrue ([&] { return urgentBetweenSteps.load(); }, "the urgent action's first step"));
    EXPECT_TRUE (lock.try_lock() == false) << "between the urgent action's steps the others wait";
    urgentMayEnd = true;
    urgent.join();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ (order, (std::vector<std::string> { "urgent step 1", "urgent step 2", "first", "second" }));
}

// Inside a yielding hold, a walk lets a thread that waits in between two of
// its steps; inside a plain one it does not.
TEST (ControllerLock, AYieldingHoldLetsWaitersInBetweenSteps)
{
    for (bool yielding : { true, false })
    {
        SCOPED_TRACE (yielding ? "yielding" : "plain");
        ControllerLock lock;
        std::atomic<int> stepsWhenOtherRan { -1 };
        std::atomic<int> steps { 0 };
        std::thread other;
        {
            std::optional<ControllerLock::Yielding> y;
            std::optional<ControllerLock::StepGuard> plain;
            if (yielding)
                y.emplace (lock);
            else
                plain.emplace (lock);
            other = std::thread ([&]
            {
                std::lock_guard<ControllerLock> g (lock);
                stepsWhenOtherRan = steps.load();
            });
            ASSERT_TRUE (WaitUntilTrue ([&] { return lock.GetWaitingCount() == 1; }, "the other waiting"));
            for (int i = 0; i < 3; ++i)
            {
                ControllerLock::StepGuard step (lock);   // a node's step inside the hold
                ++steps;
                EXPECT_TRUE (lock.IsHeldByCurrentThread());
                // The walk's step ends here.
                lock.BetweenSteps();
                EXPECT_TRUE (lock.IsHeldByCurrentThread()) << "the walk goes on under a hold";
            }
        }
        other.join();
        EXPECT_EQ (stepsWhenOtherRan.load(), yielding ? 1 : 3);
    }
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

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <thread>

// The controller lock: one plain, non-recursive lock around the open setup,
// its groups, nodes and models. The threads that talk to the bus (the
// service pass, the user actions, the workers) take it in turn, each for its
// memory work and at most one step of bus requests (one loudspeaker's
// requests, one request of a sequence); a long sequence (a group switch,
// loudspeakers being bound, a measurement run) is a walk of such steps and
// lets go of the lock between them, so that the others, a user's request
// above all, wait for one step at most. It is never lent.
//
// The window's thread never takes it: the pages read the copy of the setup
// the bus side publishes (MainController::View) and send requests. Taking it
// there, or holding it across more than kMaxBusWaitsPerHold waits for the bus,
// breaks a thread rule (ThreadRules: logged, and a test fails).
//
// A thread that holds it already takes no second hold for a step
// (StepGuard), so a walk inside a held section goes on under the same hold.
class ControllerLock
{
public:
    // The waits for the bus (requests, pauses, a capture's reports) one hold
    // may span: a loudspeaker's whole settings with their pauses fit.
    static constexpr int kMaxBusWaitsPerHold = 160;

    ControllerLock() = default;

    void lock();
    void unlock();
    bool try_lock();

    // Whether the calling thread holds the lock.
    bool IsHeldByCurrentThread() const noexcept { return holder.load() == std::this_thread::get_id(); }

    // Told by the bus master each time the calling thread waits for the bus
    // (kesKNetEngine::SetBusWaitHook): counted against every lock it holds.
    static void NoteBusWait();

    // The most waits for the bus one hold has spanned so far, and the
    // threads waiting to take the lock now (for the tests and benchmarks
    // that look at them).
    int GetLongestHold() const noexcept { return longestHold.load(); }
    int GetWaitingCount() const noexcept { return waiting.load(); }

    // One step with the lock held: taken here, or none when there is no lock
    // or the calling thread holds it already.
    class StepGuard
    {
    public:
        explicit StepGuard (ControllerLock* l) : lock (l != nullptr && ! l->IsHeldByCurrentThread() ? l : nullptr)
        {
            if (lock != nullptr)
                lock->lock();
        }
        explicit StepGuard (ControllerLock& l) : StepGuard (&l) {}
        ~StepGuard()
        {
            if (lock != nullptr)
                lock->unlock();
        }

    private:
        ControllerLock* lock;
        JUCE_DECLARE_NON_COPYABLE (StepGuard)
    };

private:
    void NoteHeldHere();
    void NoteReleasedHere();

    std::mutex mutex;
    std::atomic<std::thread::id> holder {};
    // Waits for the bus in the current hold (by the holder only).
    int busWaitsThisHold = 0;
    bool reportedThisHold = false;
    std::atomic<int> longestHold { 0 };
    std::atomic<int> waiting { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerLock)
};

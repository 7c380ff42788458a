#pragma once

#include "network/BusWaitKind.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// The controller lock: one non-recursive lock around the open setup, its
// groups, nodes and models. The threads that talk to the bus (the service
// pass, the user actions, the workers) take it in turn, each for its memory
// work and at most one step of bus requests (one loudspeaker's requests,
// one request of a sequence); a long sequence (a group switch, loudspeakers
// being bound, a measurement run) is a walk of such steps and lets go of
// the lock between them. It is never lent.
//
// Taken in the order asked for: a thread that asks while a step runs gets
// the lock before the walk's next step. What the user must hear at once
// (mute, dim, the level, standby, the bypasses: an Urgent scope) goes
// before every other thread that waits, and keeps that place for the whole
// of its action, so that a walk running meanwhile waits for it entirely,
// and it waits for the walk's step in progress only.
//
// A hold is bounded: at most one loudspeaker's step of bus work
// (kMaxRequestsPerHold requests, kMaxPauseMsPerHold of pauses, no
// measurement capture). On a link that answers within the 60 ms reply wait
// that is at most kMaxRequestsPerHold x 60 ms + kMaxPauseMsPerHold, about
// 6.2 s. A longer hold breaks a thread rule (ThreadRules: logged with its
// stack, and a test fails), as does any hold on the window's thread: the
// pages read the copy of the setup the bus side publishes
// (MainController::View) and send requests.
//
// A thread that holds the lock already takes no second hold for a step
// (StepGuard), so a walk inside a held section goes on under the same hold,
// unless that hold is a Yielding one: it lets the threads that wait in
// between two steps of a walk inside it, and its budget starts again.
class ControllerLock
{
public:
    // One loudspeaker's step: its whole settings (the largest family's, a
    // woofer extension's, are 68 requests) with its binding and state
    // requests. The most bus requests one hold may make.
    static constexpr int kMaxRequestsPerHold = 100;
    // The pauses one hold may sleep, on the bus's clock, each as long as it
    // was asked: the longest a loudspeaker's step pauses is a first
    // generation monitor's measurement set-up, which switches its input
    // twice with 60 ms after each.
    static constexpr double kMaxPauseMsPerHold = 200.0;

    ControllerLock() = default;

    void lock();
    void unlock();
    bool try_lock();

    // Whether the calling thread holds the lock.
    bool IsHeldByCurrentThread() const noexcept { return holder.load() == std::this_thread::get_id(); }

    // Told by the bus master after each wait of the calling thread for the
    // bus (kesKNetEngine::SetBusWaitHook): counted against every lock it
    // holds. ms: how long it took on the bus's clock.
    static void NoteBusWait (BusWaitKind kind, double ms);
    // Told by the bus master as a measurement capture of the calling thread
    // takes the bus (starting) and once it let it go: the locks the thread
    // holds are let go for the capture's length and taken again after it,
    // in the order asked like any other, so that no hold spans a capture.
    static void AroundCapture (bool starting);

    // A hold that lets the threads waiting in between two of its steps
    // (BetweenSteps) from here to the end of the scope, though taken as a
    // plain one (a pass binding a QJ subwoofer's eight monitors).
    class LetWaitersIn
    {
    public:
        explicit LetWaitersIn (ControllerLock* l);
        ~LetWaitersIn();

    private:
        ControllerLock* lock;
        bool wasYielding = false;
        JUCE_DECLARE_NON_COPYABLE (LetWaitersIn)
    };

    // The most requests one hold has made so far, the longest one on the
    // bus's clock, and the threads waiting to take the lock now (for the
    // tests and benchmarks that look at them).
    int GetLongestHold() const noexcept { return longestHold.load(); }
    double GetLongestHoldMs() const noexcept { return longestHoldMs.load(); }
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

    // A hold around a change that walks the loudspeakers (a page's solo, a
    // group's routing): the walk's steps let the waiting threads in, each
    // step a hold of its own. What the holder keeps across the walk must
    // stay valid when others have had the lock: the setup and its groups
    // (replaced and removed on the user-action thread only), not a node's
    // state. No second hold when the thread holds the lock already.
    class Yielding
    {
    public:
        explicit Yielding (ControllerLock& l);
        ~Yielding();

    private:
        ControllerLock* lock;
        bool wasYielding = false;
        JUCE_DECLARE_NON_COPYABLE (Yielding)
    };

    // Between two steps of a walk: when the calling thread holds the lock
    // by a Yielding hold and another thread waits, lets it in first.
    void BetweenSteps();

    // An urgent action of the user (mute, dim, the level, standby, a
    // bypass) on the calling thread: from here until the scope ends, its
    // thread gets the lock before every other that waits, and others take
    // it only once the action is over.
    class Urgent
    {
    public:
        explicit Urgent (ControllerLock& l);
        ~Urgent();

    private:
        ControllerLock& lock;
        JUCE_DECLARE_NON_COPYABLE (Urgent)
    };

private:
    void Acquire (bool tryOnly, bool& taken);
    void NoteHeldHere();
    void NoteReleasedHere();
    void ChargeHold (BusWaitKind kind, double ms);
    bool UrgentHere() const noexcept;

    std::mutex state;
    std::condition_variable turn;
    bool held = false;
    uint64_t nextTicket = 0;
    uint64_t serving = 0;
    int urgentWaiting = 0;
    int urgentActive = 0;
    std::thread::id urgentThread {};

    std::atomic<std::thread::id> holder {};
    // The current hold's budget (by the holder only).
    int requestsThisHold = 0;
    double pauseMsThisHold = 0.0;
    double busMsThisHold = 0.0;
    bool reportedThisHold = false;
    bool yielding = false;
    std::atomic<int> longestHold { 0 };
    std::atomic<double> longestHoldMs { 0.0 };
    std::atomic<int> waiting { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerLock)
};

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// What the user asks of the loudspeakers from a page, a key or a remote
// (a group, mute, dim, a bypass, standby), sent one after another on a
// thread of its own, so that the window never waits for the bus. Actions
// run in the order they were asked for, each once.
//
// Two lanes. The ordinary one carries walks over the loudspeakers (a group
// switch, a group added, a new setup's reset, a page's change) and what
// must follow them. The urgent one carries what the user must hear at once
// whatever runs: mute, dim, the level, standby and the bypasses. It has a
// thread of its own, so an urgent action never waits for the walk in
// front of it, only for the step of it in progress (the controller lock
// lets it in between two steps, ControllerLock::Urgent).
//
// A group switch asked right after another one, with nothing asked in
// between, makes the earlier one needless: one still queued is dropped, one
// still sending is asked to stop at its next loudspeaker. Anything asked
// between two group switches keeps both, so it acts on the group it was
// asked for. A level asked right after another level still queued takes its
// place (a knob turned fast sends the level it came to, not every step);
// one already sending is sent in full.
class UserActionQueue
{
public:
    // restore: the loudspeakers of a stopped measurement get their
    // settings back; never superseded, but counted as applying a group.
    // volume: the system level alone.
    enum class Kind { groupSwitch, restore, volume, other };

    // A running action asks this between two of its steps; true once a
    // later group switch supersedes it or the queue stops.
    using StopAsked = std::function<bool()>;
    using Action = std::function<void (const StopAsked& stopAsked)>;
    // Told, on the thread that drops it, that an action will never run: a
    // later one superseded it while it was queued, or the queue stopped.
    using Dropped = std::function<void()>;

    // What a new action does to the queued ones (oldest first) and to the
    // one running: how many of the newest queued ones it drops, and whether
    // the running one is asked to stop.
    struct Supersession
    {
        size_t droppedFromTail = 0;
        bool stopRunning = false;
    };
    static Supersession Supersede (Kind incoming, const std::vector<Kind>& queued, std::optional<Kind> running);

    UserActionQueue() = default;

    // The urgent lane: runs before nothing and after nothing of the
    // ordinary lane, in the order asked among its own. A level asked right
    // after another still queued takes its place. False once the queue
    // stopped.
    bool PostUrgent (Kind kind, Action action, Dropped onDropped = {});
    // An urgent action is queued or running.
    bool IsUrgentBusy() const;

    // The program quits: the action running on the ordinary lane, and every
    // one run after it, is told to stop at its next step (StopAsked, and the
    // bus drops the requests of its thread: StopAskedOnThisThread), so that
    // what is queued runs out at once, its memory work done, its requests
    // not sent. The urgent lane goes on.
    void CutWalks();
    // The quit was cancelled: what is asked from now on goes out again.
    void ResumeWalks();
    bool IsCuttingWalks() const;
    // On the thread of an ordinary action, before its first request: the
    // urgent actions asked so far (a mute pressed while a capture held the
    // bus) go out first. Returns at once on any other thread.
    void LetUrgentAskedSoFarGoFirst (const StopAsked& stopAsked) const;
    // On the thread of an ordinary action: whether it was asked to stop.
    // False on any other thread.
    static bool StopAskedOnThisThread();
    ~UserActionQueue();

    // Runs on the queue's thread after each action (the owner publishes
    // what the action changed). Set before the first Post.
    void SetAfterEachAction (std::function<void()> f) { afterEach = std::move (f); }

    // Queues the action; false (and it is not run, nor onDropped called)
    // once the queue stopped. target: the group a switch is for (kept for
    // GetLastGroupTarget).
    bool Post (Kind kind, Action action, int target = 0, Dropped onDropped = {});

    // An action is queued or running, on either lane.
    bool IsBusy() const;
    // A group switch or a restore is queued or running.
    bool IsApplyingSettings() const;
    // The group the last group switch still queued or running is for; 0 when none.
    int GetLastGroupTarget() const;

    // For an action that replaces the open setup (File > Open, File > New):
    // what was asked before it goes out first, as at the end, but for at
    // most until deadlineMs (ms of the system clock); then the running
    // action is asked to stop and what is still queued before it is dropped
    // (its onDropped told). The action runs after them, told whether any of
    // them was cut short (cutShort), so that it can keep what was asked in
    // the setup it leaves. Actions asked after it wait for it as for any.
    using BoundedAction = std::function<void (bool cutShort)>;
    bool PostAfterBounded (BoundedAction action, double deadlineMs, Dropped onDropped = {});

    // Drops what is queued on both lanes, asks the running actions to stop
    // and waits for them; nothing is run afterwards.
    void Stop();
    // Runs what is queued to its end, the running action first, unless the
    // deadline (ms of the system clock) comes first: then it stops as Stop
    // does. Nothing new is taken meanwhile. For quitting: what the user
    // asked last still reaches the loudspeakers. True when all of it ran.
    bool Finish (double deadlineMs);

private:
    struct Entry
    {
        Kind kind;
        Action action;
        int target = 0;
        Dropped onDropped;
        // An action posted by PostAfterBounded: what is before it ends by
        // this time (0: an ordinary action).
        double deadlineMs = 0.0;
        BoundedAction bounded;
        // A bounded action: how many urgent actions were asked before it.
        uint64_t urgentAskedBefore = 0;
    };
    static void TellDropped (std::vector<Entry>& dropped);

    void Run();
    void RunUrgent();
    bool StopAskedOfRunning();
    // Lock held: the earliest deadline of a bounded action still queued,
    // 0 when none is.
    double QueuedDeadline() const;
    bool PastQueuedDeadline() const;

    mutable std::mutex lock;
    std::condition_variable wake;
    mutable std::condition_variable idle;
    std::deque<Entry> queued;
    std::optional<Kind> running;
    int runningTarget = 0;
    bool runningStopAsked = false;
    bool stopping = false;
    bool finishing = false;
    // Something before a bounded action was dropped or asked to stop at its
    // deadline; told to the bounded action, then cleared.
    bool cutBeforeBounded = false;
    // CutWalks: every ordinary action from now on is told to stop.
    bool cutting = false;
    std::thread worker;

    std::deque<Entry> urgent;
    bool urgentRunning = false;
    bool urgentStopAsked = false;
    // Urgent actions asked, and those run or dropped, since the start.
    uint64_t urgentAsked = 0;
    uint64_t urgentEnded = 0;
    std::condition_variable urgentWake;
    std::thread urgentWorker;
    std::function<void()> afterEach;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserActionQueue)
};

#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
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
    ~UserActionQueue();

    // Runs on the queue's thread after each action (the owner publishes
    // what the action changed). Set before the first Post.
    void SetAfterEachAction (std::function<void()> f) { afterEach = std::move (f); }

    // Told, on the thread that drops it, that an action will never run: a
    // later one superseded it while it was queued, or the queue stopped.
    using Dropped = std::function<void()>;

    // Queues the action; false (and it is not run, nor onDropped called)
    // once the queue stopped. target: the group a switch is for (kept for
    // GetLastGroupTarget).
    bool Post (Kind kind, Action action, int target = 0, Dropped onDropped = {});

    // An action is queued or running.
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

    // Drops what is queued, asks the running action to stop and waits for it;
    // nothing is run afterwards.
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
    };
    static void TellDropped (std::vector<Entry>& dropped);

    void Run();
    // Lock held: the earliest deadline of a bounded action still queued,
    // 0 when none is.
    double QueuedDeadline() const;
    bool PastQueuedDeadline() const;

    mutable std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Entry> queued;
    std::optional<Kind> running;
    int runningTarget = 0;
    bool runningStopAsked = false;
    bool stopping = false;
    bool finishing = false;
    // Something before a bounded action was dropped or asked to stop at its
    // deadline; told to the bounded action, then cleared.
    bool cutBeforeBounded = false;
    std::thread worker;
    std::function<void()> afterEach;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserActionQueue)
};

/*
 * Runs posted actions on two worker threads, one per lane, with one mutex guarding the queues,
 * flags and counters of both. Post and PostAfterBounded feed the deque that Run empties;
 * PostUrgent feeds the one RunUrgent empties. A stop is cooperative: callers set a flag or a
 * deadline passes, and the action learns of it when it calls the function it was handed. The lanes
 * meet through urgentAsked and urgentEnded, which let an ordinary action wait for the urgent ones
 * asked before it. Actions and callbacks run with the mutex open, because they may call back into
 * the queue.
 */
#include "UserActionQueue.h"

#include <chrono>
#include <cmath>
#include <utility>

UserActionQueue::Supersession UserActionQueue::Supersede (Kind incoming, const std::vector<Kind>& queuedKinds,
                                                          std::optional<Kind> runningKind)
{
    Supersession s;
    if (incoming == Kind::volume)
    {
        // The level still queued right before this one is never sent.
        s.droppedFromTail = ! queuedKinds.empty() && queuedKinds.back() == Kind::volume ? 1 : 0;
        // Through Post at most one level can stand at the tail, since each new one has already
        // replaced the level before it. stopRunning stays false.
        return s;
    }
    if (incoming != Kind::groupSwitch)
        return s;

    // Only the group switches right before this one: an action asked in
    // between keeps the switch it follows.
    while (s.droppedFromTail < queuedKinds.size()
           && queuedKinds[queuedKinds.size() - 1 - s.droppedFromTail] == Kind::groupSwitch)
        ++s.droppedFromTail;
    // The running switch is stopped only when nothing but group switches was queued behind it.
    // With [other, groupSwitch, groupSwitch] queued, two are dropped, 2 != 3, and the running one
    // goes on; with an empty queue 0 == 0 and it is stopped. An empty runningKind never equals
    // groupSwitch.
    s.stopRunning = s.droppedFromTail == queuedKinds.size() && runningKind == Kind::groupSwitch;
    return s;
}

namespace
{
    // The queue whose ordinary action runs on this thread, for the bus's
    // request gate (StopAskedOnThisThread).
    thread_local UserActionQueue* ordinaryActionHere = nullptr;
    // How often a wait for the urgent lane looks whether it was asked to stop.
    constexpr int kUrgentWaitPollMs = 20;
}

UserActionQueue::~UserActionQueue()
{
    // Both threads must be joined before their members are destroyed: destroying a joinable
    // std::thread ends the program.
    Stop();
}

bool UserActionQueue::StopAskedOnThisThread()
{
    auto* queue = ordinaryActionHere;
    return queue != nullptr && queue->StopAskedOfRunning();
}

bool UserActionQueue::StopAskedOfRunning()
{
    std::lock_guard<std::mutex> h (lock);
    // The answer latches: once true it stays so until Run starts the next action. The deadline has
    // no timer; it is noticed here, when the running action asks, or in Run, when the next entry
    // is taken.
    if (! runningStopAsked && PastQueuedDeadline())
    {
        // Stops at its next step for the setup that takes its place.
        runningStopAsked = true;
        cutBeforeBounded = true;
    }
    return runningStopAsked;
}

void UserActionQueue::ResumeWalks()
{
    std::lock_guard<std::mutex> g (lock);
    // An action already told to stop stays told; Run reads this flag when it starts the next one.
    cutting = false;
}

bool UserActionQueue::IsCuttingWalks() const
{
    std::lock_guard<std::mutex> g (lock);
    return cutting;
}

bool UserActionQueue::PostUrgent (Kind kind, Action action, Dropped onDropped)
{
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> g (lock);
        if (stopping || action == nullptr)
            return false;
        // A level still queued right before this one is never sent.
        if (kind == Kind::volume && ! urgent.empty() && urgent.back().kind == Kind::volume)
        {
            dropped.push_back (std::move (urgent.back()));
            urgent.pop_back();
            // A replaced level counts as ended, because it will never run. Otherwise urgentEnded
            // could not catch up with urgentAsked, and those who wait on the two counts would be
            // held up.
            ++urgentEnded;
        }
        ++urgentAsked;
        urgent.push_back ({ kind, std::move (action), 0, std::move (onDropped), 0.0, nullptr });
        if (! urgentWorker.joinable())
            urgentWorker = std::thread ([this] { RunUrgent(); });
        urgentWake.notify_all();
    }
    // Told after the mutex is released, so that a callback may use the queue without locking it
    // twice.
    TellDropped (dropped);
    return true;
}

void UserActionQueue::LetUrgentAskedSoFarGoFirst (const StopAsked& stopAsked) const
{
    // An urgent action that waited here would be waiting for its own end.
    if (ordinaryActionHere != this)
        return;
    std::unique_lock<std::mutex> g (lock);
    // A snapshot: urgent actions asked during the wait do not prolong it.
    const auto asked = urgentAsked;
    while (urgentEnded < asked && ! stopping)
    {
        // stopAsked may be StopAskedOfRunning, which takes this same non-recursive mutex. An end
        // that falls in the gap is seen after one poll at the latest.
        g.unlock();
        const bool stop = stopAsked != nullptr && stopAsked();
        g.lock();
        if (stop)
            return;
        idle.wait_for (g, std::chrono::milliseconds (kUrgentWaitPollMs));
    }
}

bool UserActionQueue::IsUrgentBusy() const
{
    std::lock_guard<std::mutex> g (lock);
    return urgentRunning || ! urgent.empty();
}

void UserActionQueue::CutWalks()
{
    std::lock_guard<std::mutex> g (lock);
    cutting = true;
    if (running.has_value())
        runningStopAsked = true;
}

void UserActionQueue::TellDropped (std::vector<Entry>& dropped)
{
    for (auto& e : dropped)
        if (e.onDropped != nullptr)
            e.onDropped();
    dropped.clear();
}

bool UserActionQueue::Post (Kind kind, Action action, int target, Dropped onDropped)
{
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> g (lock);
        if (stopping || finishing || action == nullptr)
            return false;

        std::vector<Kind> kinds;
        for (auto& e : queued)
            kinds.push_back (e.kind);
        const auto s = Supersede (kind, kinds, running);
        for (size_t i = 0; i < s.droppedFromTail; ++i)
        {
            dropped.push_back (std::move (queued.back()));
            queued.pop_back();
        }
        if (s.stopRunning)
            runningStopAsked = true;

        queued.push_back ({ kind, std::move (action), target, std::move (onDropped), 0.0, nullptr });
        if (! worker.joinable())
            worker = std::thread ([this] { Run(); });
        wake.notify_all();
    }
    TellDropped (dropped);
    return true;
}

bool UserActionQueue::PostAfterBounded (BoundedAction action, double deadlineMs, Dropped onDropped)
{
    std::lock_guard<std::mutex> g (lock);
    if (stopping || finishing || action == nullptr)
        return false;
    // Zero marks an ordinary entry, so a deadline of 0 or less is raised to 1 ms and still counts
    // as one. urgentAsked is recorded under the lock, as the number Run must see ended before this
    // action starts.
    Entry entry { Kind::other, nullptr, 0, std::move (onDropped), std::max (deadlineMs, 1.0), std::move (action), urgentAsked };
    queued.push_back (std::move (entry));
    if (! worker.joinable())
        worker = std::thread ([this] { Run(); });
    wake.notify_all();
    return true;
}

double UserActionQueue::QueuedDeadline() const
{
    double earliest = 0.0;
    for (auto& e : queued)
        if (e.deadlineMs > 0.0 && (earliest == 0.0 || e.deadlineMs < earliest))
            earliest = e.deadlineMs;
    return earliest;
}

bool UserActionQueue::PastQueuedDeadline() const
{
    // Lock held by the caller, as for QueuedDeadline. With 5000 and 4000 queued, 4000 decides.
    const double deadline = QueuedDeadline();
    return deadline > 0.0 && juce::Time::getMillisecondCounterHiRes() >= deadline;
}

bool UserActionQueue::IsBusy() const
{
    std::lock_guard<std::mutex> g (lock);
    return running.has_value() || ! queued.empty() || urgentRunning || ! urgent.empty();
}

bool UserActionQueue::IsApplyingSettings() const
{
    std::lock_guard<std::mutex> g (lock);
    const auto applying = [] (Kind k) { return k == Kind::groupSwitch || k == Kind::restore; };
    if (running.has_value() && applying (*running))
        return true;
    for (auto& e : queued)
        if (applying (e.kind))
            return true;
    return false;
}

int UserActionQueue::GetLastGroupTarget() const
{
    std::lock_guard<std::mutex> g (lock);
    for (auto e = queued.rbegin(); e != queued.rend(); ++e)
        if (e->kind == Kind::groupSwitch)
            return e->target;
    // A running switch that was asked to stop no longer counts as the target.
    return running == Kind::groupSwitch && ! runningStopAsked ? runningTarget : 0;
}

void UserActionQueue::Stop()
{
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> g (lock);
        stopping = true;
        for (auto& e : queued)
            dropped.push_back (std::move (e));
        queued.clear();
        for (auto& e : urgent)
            dropped.push_back (std::move (e));
        urgent.clear();
        runningStopAsked = true;
        urgentStopAsked = true;
        wake.notify_all();
        urgentWake.notify_all();
    }
    for (auto* t : { &worker, &urgentWorker })
        if (t->joinable() && t->get_id() != std::this_thread::get_id())
            t->join();
    TellDropped (dropped);
}

bool UserActionQueue::Finish (double deadlineMs)
{
    {
        std::unique_lock<std::mutex> g (lock);
        // From here Post and PostAfterBounded refuse, so the ordinary lane can only shrink.
        finishing = true;
        while (running.has_value() || ! queued.empty() || urgentRunning || ! urgent.empty())
        {
            const double left = deadlineMs - juce::Time::getMillisecondCounterHiRes();
            if (left <= 0.0 || stopping)
                break;
            // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning on waits of zero.
            idle.wait_for (g, std::chrono::milliseconds ((int64_t) std::ceil (left)));
        }
    }
    // Read before Stop, which empties both lanes and would make the queue look finished.
    const bool all = ! IsBusy();
    Stop();
    return all;
}

void UserActionQueue::Run()
{
    juce::Thread::setCurrentThreadName ("TQX4 user actions");
    std::unique_lock<std::mutex> g (lock);
    for (;;)
    {
        wake.wait (g, [this] { return stopping || ! queued.empty(); });
        if (stopping)
            return;

        auto entry = std::move (queued.front());
        queued.pop_front();
        // The entry is already off the queue, so only deadlines of entries behind it are looked
        // at. A bounded entry is itself never dropped for one.
        if (entry.bounded == nullptr && PastQueuedDeadline())
        {
            // A setup is about to be replaced and its bound is over: what
            // was asked for the one it leaves is not sent any more.
            cutBeforeBounded = true;
            std::vector<Entry> dropped;
            dropped.push_back (std::move (entry));
            g.unlock();
            TellDropped (dropped);
            g.lock();
            if (queued.empty())
                idle.notify_all();
            continue;
        }
        running = entry.kind;
        runningTarget = entry.target;
        // Clears the stop meant for the previous action, unless CutWalks is in force. No stop from
        // Stop is lost, as stopping was checked under the same hold of the lock.
        runningStopAsked = cutting;
        if (entry.bounded != nullptr)
        {
            // A mute or a level asked before the setup is left reaches it.
            while (urgentEnded < entry.urgentAskedBefore && ! stopping)
            {
                const double left = entry.deadlineMs - juce::Time::getMillisecondCounterHiRes();
                if (left <= 0.0)
                {
                    cutBeforeBounded = true;
                    break;
                }
                idle.wait_for (g, std::chrono::milliseconds ((int64_t) std::ceil (left)));
            }
        }
        // The flag is taken and cleared by a bounded action alone; an ordinary one leaves it for
        // the bounded action still queued.
        const bool cutShort = entry.bounded != nullptr && std::exchange (cutBeforeBounded, false);
        g.unlock();

        ordinaryActionHere = this;
        if (entry.bounded != nullptr)
            entry.bounded (cutShort);
        else
            entry.action ([this] { return StopAskedOfRunning(); });
        ordinaryActionHere = nullptr;
        // The action's own captures go before the queue says it is idle.
        entry.action = nullptr;
        entry.bounded = nullptr;
        // Runs while running is still set, so IsBusy turns false only after the owner has
        // published the change.
        if (afterEach != nullptr)
            afterEach();

        g.lock();
        running.reset();
        runningTarget = 0;
        if (queued.empty())
            idle.notify_all();
    }
}

void UserActionQueue::RunUrgent()
{
    juce::Thread::setCurrentThreadName ("TQX4 urgent user actions");
    std::unique_lock<std::mutex> g (lock);
    for (;;)
    {
        urgentWake.wait (g, [this] { return stopping || ! urgent.empty(); });
        if (stopping)
            return;

        auto entry = std::move (urgent.front());
        urgent.pop_front();
        urgentRunning = true;
        urgentStopAsked = false;
        g.unlock();

        entry.action ([this]
        {
            std::lock_guard<std::mutex> h (lock);
            return urgentStopAsked;
        });
        entry.action = nullptr;
        if (afterEach != nullptr)
            afterEach();

        g.lock();
        urgentRunning = false;
        ++urgentEnded;
        // Notified after each action, not just when the lane is empty: some waiters need a certain
        // count, not an idle queue.
        idle.notify_all();
    }
}

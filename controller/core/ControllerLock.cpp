#include "ControllerLock.h"

#include "network/ThreadRules.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
    // The controller locks the calling thread holds (one per controller),
    // trivially destructible: a thread's own storage of this kind is never
    // torn down, so a controller destroyed after it (one a static owns, at
    // the program's exit) still finds its list.
    struct LockList
    {
        static constexpr int kCapacity = 8;
        ControllerLock* items[kCapacity];
        int count;

        void Push (ControllerLock* l)
        {
            if (count == kCapacity)
                std::abort();
            items[count++] = l;
        }

        void Remove (ControllerLock* l)
        {
            for (int i = count - 1; i >= 0; --i)
                if (items[i] == l)
                {
                    std::copy (items + i + 1, items + count, items + i);
                    --count;
                    return;
                }
        }
    };

    thread_local LockList heldHere {};

    // The stack is the rule's to log.
    void BreachWithStack (const juce::String& what)
    {
        ThreadRules::Breach (what);
    }
}

bool ControllerLock::UrgentHere() const noexcept
{
    return urgentThread == std::this_thread::get_id();
}

void ControllerLock::Acquire (bool tryOnly, bool& taken)
{
    std::unique_lock<std::mutex> g (state);
    if (UrgentHere())
    {
        // The user's urgent action goes before every thread that waits.
        if (tryOnly && held)
            return;
        ++urgentWaiting;
        turn.wait (g, [this] { return ! held; });
        --urgentWaiting;
    }
    else
    {
        const auto othersFirst = [this] { return held || urgentActive > 0 || urgentWaiting > 0; };
        if (tryOnly)
        {
            if (othersFirst() || nextTicket != serving)
                return;
        }
        else
        {
            const uint64_t ticket = nextTicket++;
            turn.wait (g, [this, ticket, &othersFirst] { return serving == ticket && ! othersFirst(); });
            ++serving;
            // The next in line may go as soon as this hold ends.
            turn.notify_all();
        }
    }
    held = true;
    taken = true;
}

void ControllerLock::lock()
{
    if (ThreadRules::OnWindowThread())
        BreachWithStack ("the window's thread took the controller lock");
    ++waiting;
    bool taken = false;
    Acquire (false, taken);
    --waiting;
    NoteHeldHere();
}

bool ControllerLock::try_lock()
{
    // Whether it is free or not is the bus side's to know: a window that
    // tries it acts on the bus side's state, and waits on it when it gets it.
    if (ThreadRules::OnWindowThread())
        ThreadRules::Breach ("the window's thread tried the controller lock");
    bool taken = false;
    Acquire (true, taken);
    if (taken)
        NoteHeldHere();
    return taken;
}

void ControllerLock::unlock()
{
    NoteReleasedHere();
    {
        std::lock_guard<std::mutex> g (state);
        held = false;
    }
    turn.notify_all();
}

void ControllerLock::NoteHeldHere()
{
    holder = std::this_thread::get_id();
    requestsThisHold = 0;
    pauseMsThisHold = 0.0;
    busMsThisHold = 0.0;
    reportedThisHold = false;
    yielding = false;
    heldHere.Push (this);
}

void ControllerLock::NoteReleasedHere()
{
    heldHere.Remove (this);
    if (requestsThisHold > longestHold.load())
        longestHold = requestsThisHold;
    if (busMsThisHold > longestHoldMs.load())
        longestHoldMs = busMsThisHold;
    holder = std::thread::id();
}

void ControllerLock::NoteBusWait (BusWaitKind kind, double ms)
{
    for (int i = 0; i < heldHere.count; ++i)
        heldHere.items[i]->ChargeHold (kind, ms);
}

void ControllerLock::ChargeHold (BusWaitKind kind, double ms)
{
    busMsThisHold += std::max (ms, 0.0);
    juce::String breach;
    switch (kind)
    {
        case BusWaitKind::request:
            if (++requestsThisHold > kMaxRequestsPerHold)
                breach = "the controller lock was held across more than " + juce::String (kMaxRequestsPerHold) + " bus requests";
            break;
        case BusWaitKind::pause:
            pauseMsThisHold += std::max (ms, 0.0);
            if (pauseMsThisHold > kMaxPauseMsPerHold)
                breach = "the controller lock was held across " + juce::String (pauseMsThisHold, 0)
                         + " ms of pauses of the bus (at most " + juce::String (kMaxPauseMsPerHold, 0) + " ms)";
            break;
        case BusWaitKind::capture:
            breach = "the controller lock was held across a measurement capture";
            break;
    }
    if (breach.isNotEmpty() && ! reportedThisHold)
    {
        reportedThisHold = true;
        BreachWithStack (breach);
    }
}

void ControllerLock::AroundCapture (bool starting)
{
    // The locks let go for a capture, kept for the thread to take again.
    thread_local LockList letGo {};
    thread_local bool letGoYielding[LockList::kCapacity] {};
    if (starting)
    {
        letGo.count = 0;
        while (heldHere.count > 0)
        {
            auto* l = heldHere.items[heldHere.count - 1];
            letGoYielding[letGo.count] = l->yielding;
            letGo.Push (l);
            l->unlock();
        }
        return;
    }
    for (int i = letGo.count - 1; i >= 0; --i)
    {
        letGo.items[i]->lock();
        letGo.items[i]->yielding = letGoYielding[i];
    }
    letGo.count = 0;
}

ControllerLock::LetWaitersIn::LetWaitersIn (ControllerLock* l) : lock (l != nullptr && l->IsHeldByCurrentThread() ? l : nullptr)
{
    if (lock != nullptr)
        wasYielding = std::exchange (lock->yielding, true);
}

ControllerLock::LetWaitersIn::~LetWaitersIn()
{
    if (lock != nullptr && lock->IsHeldByCurrentThread())
        lock->yielding = wasYielding;
}

// ---- yielding holds --------------------------------------------------------------------------

ControllerLock::Yielding::Yielding (ControllerLock& l) : lock (l.IsHeldByCurrentThread() ? nullptr : &l)
{
    if (lock == nullptr)
        return;
    lock->lock();
    wasYielding = std::exchange (lock->yielding, true);
}

ControllerLock::Yielding::~Yielding()
{
    if (lock == nullptr)
        return;
    lock->yielding = wasYielding;
    lock->unlock();
}

void ControllerLock::BetweenSteps()
{
    if (! IsHeldByCurrentThread() || ! yielding)
        return;
    bool othersWait = false;
    {
        std::lock_guard<std::mutex> g (state);
        othersWait = nextTicket != serving || urgentWaiting > 0 || urgentActive > 0;
    }
    if (! othersWait)
    {
        // The step is over: the next one is bounded on its own.
        NoteReleasedHere();
        NoteHeldHere();
        yielding = true;
        return;
    }
    // Let the ones waiting in; the walk's next step is a hold of its own.
    unlock();
    lock();
    yielding = true;
}

// ---- the user's urgent actions ------------------------------------------------------------------

ControllerLock::Urgent::Urgent (ControllerLock& l) : lock (l)
{
    std::lock_guard<std::mutex> g (lock.state);
    ++lock.urgentActive;
    lock.urgentThread = std::this_thread::get_id();
}

ControllerLock::Urgent::~Urgent()
{
    {
        std::lock_guard<std::mutex> g (lock.state);
        if (--lock.urgentActive == 0)
            lock.urgentThread = std::thread::id();
    }
    lock.turn.notify_all();
}

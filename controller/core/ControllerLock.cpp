#include "ControllerLock.h"

#include <algorithm>

namespace
{
    // The controller locks the calling thread holds, and for each wait for
    // the bus it is in (they nest when a wait's callback waits again) the
    // ones it lent.
    thread_local std::vector<ControllerLock*> heldHere;
    thread_local std::vector<std::vector<ControllerLock*>> lentHere;
}

void ControllerLock::NoteHeldHere()
{
    heldHere.push_back (this);
}

void ControllerLock::NoteReleasedHere()
{
    const auto it = std::find (heldHere.rbegin(), heldHere.rend(), this);
    if (it != heldHere.rend())
        heldHere.erase (std::next (it).base());
}

void ControllerLock::lock()
{
    {
        std::unique_lock<std::mutex> g (mutex);
        changed.wait (g, [this] { return ! held && ! lending && lenders.empty(); });
        held = true;
        heldByRequest = false;
        holder = std::this_thread::get_id();
    }
    NoteHeldHere();
}

bool ControllerLock::try_lock()
{
    {
        std::lock_guard<std::mutex> g (mutex);
        if (held || lending || ! lenders.empty())
            return false;
        held = true;
        heldByRequest = false;
        holder = std::this_thread::get_id();
    }
    NoteHeldHere();
    return true;
}

void ControllerLock::unlock()
{
    NoteReleasedHere();
    {
        std::lock_guard<std::mutex> g (mutex);
        held = false;
        heldByRequest = false;
        holder = {};
    }
    changed.notify_all();
}

void ControllerLock::LockForRequest()
{
    {
        std::unique_lock<std::mutex> g (mutex);
        ++requestsWaiting;
        changed.wait (g, [this] { return ! held; });
        --requestsWaiting;
        held = heldByRequest = true;
        holder = std::this_thread::get_id();
    }
    NoteHeldHere();
}

bool ControllerLock::TryLockForRequest()
{
    {
        std::lock_guard<std::mutex> g (mutex);
        if (held)
            return false;
        held = heldByRequest = true;
        holder = std::this_thread::get_id();
    }
    NoteHeldHere();
    return true;
}

void ControllerLock::LendToWaitingRequests()
{
    std::unique_lock<std::mutex> g (mutex);
    if (requestsWaiting == 0)
        return;

    const bool asRequest = heldByRequest;
    held = heldByRequest = false;
    holder = {};
    lending = true;
    changed.notify_all();
    changed.wait (g, [this] { return ! held && requestsWaiting == 0; });
    lending = false;
    held = true;
    heldByRequest = asRequest;
    holder = std::this_thread::get_id();
}

void ControllerLock::BeginLend()
{
    {
        std::lock_guard<std::mutex> g (mutex);
        lenders.push_back ({ std::this_thread::get_id(), heldByRequest });
        held = heldByRequest = false;
        holder = {};
    }
    changed.notify_all();
}

void ControllerLock::EndLend()
{
    std::unique_lock<std::mutex> g (mutex);
    const auto me = std::this_thread::get_id();
    // A later lender takes the lock back first: whoever came in during this
    // lend finishes its step before this holder goes on.
    changed.wait (g, [this, me] { return ! held && ! lenders.empty() && lenders.back().thread == me; });
    held = true;
    heldByRequest = lenders.back().asRequest;
    holder = me;
    lenders.pop_back();
}

void ControllerLock::EnterBusWait()
{
    // Every lock this thread holds now is lent; one it took during an outer
    // wait (a capture's report) is lent by this inner one.
    std::vector<ControllerLock*> lent;
    for (auto* l : heldHere)
        if (l->IsHeldByCurrentThread())
            lent.push_back (l);
    for (auto* l : lent)
    {
        l->NoteReleasedHere();
        l->BeginLend();
    }
    lentHere.push_back (std::move (lent));
}

void ControllerLock::LeaveBusWait()
{
    if (lentHere.empty())
        return;
    auto lent = std::move (lentHere.back());
    lentHere.pop_back();
    for (auto l = lent.rbegin(); l != lent.rend(); ++l)
    {
        (*l)->EndLend();
        (*l)->NoteHeldHere();
    }
}

void ControllerLock::WaitWhileRequestHolds()
{
    // A request that lent the lock while it waits for the bus still goes first.
    std::unique_lock<std::mutex> g (mutex);
    changed.wait (g, [this]
    {
        return ! heldByRequest && std::none_of (lenders.begin(), lenders.end(), [] (const Lender& l) { return l.asRequest; });
    });
}

int ControllerLock::GetWaitingRequestCount()
{
    std::lock_guard<std::mutex> g (mutex);
    return requestsWaiting;
}

bool ControllerLock::IsHeldByCurrentThread()
{
    std::lock_guard<std::mutex> g (mutex);
    return held && holder == std::this_thread::get_id();
}

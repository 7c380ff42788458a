#include "ControllerLock.h"

#include <algorithm>
#include <cstdlib>

namespace
{
    // A short list of locks, trivially destructible: a thread's own storage
    // of this kind is never torn down, so a controller destroyed after it
    // (one a static owns, at the program's exit) still finds its lists.
    struct LockList
    {
        static constexpr int kCapacity = 16;
        ControllerLock* items[kCapacity];
        int count;

        void Push (ControllerLock* l)
        {
            // A thread holds one lock per controller, and waits for the bus
            // inside another wait only a few times over.
            if (count == kCapacity)
                std::abort();
            items[count++] = l;
        }

        void RemoveLast (ControllerLock* l)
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

    // The controller locks the calling thread holds, and for each wait for
    // the bus it is in (they nest when a wait's callback waits again) the
    // ones it lent.
    thread_local LockList heldHere {};
    thread_local LockList lentHere[LockList::kCapacity] {};
    thread_local int lentDepth = 0;
}

void ControllerLock::NoteHeldHere()
{
    heldHere.Push (this);
}

void ControllerLock::NoteReleasedHere()
{
    heldHere.RemoveLast (this);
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
    if (lentDepth == LockList::kCapacity)
        std::abort();
    auto& lent = lentHere[lentDepth++];
    lent.count = 0;
    for (int i = 0; i < heldHere.count; ++i)
        if (heldHere.items[i]->IsHeldByCurrentThread())
            lent.Push (heldHere.items[i]);
    for (int i = 0; i < lent.count; ++i)
    {
        lent.items[i]->NoteReleasedHere();
        lent.items[i]->BeginLend();
    }
}

void ControllerLock::LeaveBusWait()
{
    if (lentDepth == 0)
        return;
    auto& lent = lentHere[--lentDepth];
    for (int i = lent.count - 1; i >= 0; --i)
    {
        lent.items[i]->EndLend();
        lent.items[i]->NoteHeldHere();
    }
    lent.count = 0;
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

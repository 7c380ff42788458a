#include "ControllerLock.h"

void ControllerLock::lock()
{
    std::unique_lock<std::mutex> g (mutex);
    changed.wait (g, [this] { return ! held && ! lending; });
    held = true;
    holder = std::this_thread::get_id();
}

bool ControllerLock::try_lock()
{
    std::lock_guard<std::mutex> g (mutex);
    if (held || lending)
        return false;
    held = true;
    holder = std::this_thread::get_id();
    return true;
}

void ControllerLock::unlock()
{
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
    std::unique_lock<std::mutex> g (mutex);
    ++requestsWaiting;
    changed.wait (g, [this] { return ! held; });
    --requestsWaiting;
    held = heldByRequest = true;
    holder = std::this_thread::get_id();
}

bool ControllerLock::TryLockForRequest()
{
    std::lock_guard<std::mutex> g (mutex);
    if (held)
        return false;
    held = heldByRequest = true;
    holder = std::this_thread::get_id();
    return true;
}

void ControllerLock::LendToWaitingRequests()
{
    std::unique_lock<std::mutex> g (mutex);
    if (requestsWaiting == 0)
        return;

    held = false;
    holder = {};
    lending = true;
    changed.notify_all();
    changed.wait (g, [this] { return ! held && requestsWaiting == 0; });
    lending = false;
    held = true;
    holder = std::this_thread::get_id();
}

void ControllerLock::WaitWhileRequestHolds()
{
    std::unique_lock<std::mutex> g (mutex);
    changed.wait (g, [this] { return ! heldByRequest; });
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

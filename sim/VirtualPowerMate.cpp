/*
 * Simulates the knob as a queue of raw input reports: Turn, Hold and QueueReport append, and Read
 * takes from the front. Reading needs an attached knob and an open handle, whereas queueing works
 * at any time. One mutex guards all of it.
 */
#include "VirtualPowerMate.h"

#include <algorithm>

void VirtualPowerMate::SetAttached (bool a)
{
    std::lock_guard<std::mutex> g (lock);
    attached = a;
    // Unplugging drops the handles but keeps queued reports, so after replugging the program must
    // open again to read them.
    if (! a)
        openHandles = 0;
}

bool VirtualPowerMate::IsAttached() const
{
    std::lock_guard<std::mutex> g (lock);
    return attached;
}

void VirtualPowerMate::Turn (int steps, int magnitude)
{
    // Keeps the value within a signed byte and nonzero: Turn (-2, 3) queues two reports with
    // rotation byte 0xFD.
    const int m = std::clamp (std::abs (magnitude), 1, 127);
    for (int i = 0; i < std::abs (steps); ++i)
        QueueReport ({ 0, (uint8_t) (int8_t) (steps > 0 ? m : -m), 0, 0, 0, 0 });
}

void VirtualPowerMate::Press()
{
    Hold (1);
}

void VirtualPowerMate::Hold (int n)
{
    for (int i = 0; i < n; ++i)
        QueueReport ({ 1, 0, 0, 0, 0, 0 });
    QueueReport ({ 0, 0, 0, 0, 0, 0 });   // the release reports no rotation
}

void VirtualPowerMate::QueueReport (std::vector<uint8_t> report)
{
    std::lock_guard<std::mutex> g (lock);
    reports.push_back (std::move (report));
}

size_t VirtualPowerMate::GetPendingReportCount() const
{
    std::lock_guard<std::mutex> g (lock);
    return reports.size();
}

int VirtualPowerMate::GetOpenCount() const
{
    std::lock_guard<std::mutex> g (lock);
    return openCount;
}

bool VirtualPowerMate::IsOpen() const
{
    std::lock_guard<std::mutex> g (lock);
    return openHandles > 0;
}

bool VirtualPowerMate::Open()
{
    std::lock_guard<std::mutex> g (lock);
    if (! attached)
        return false;
    ++openHandles;
    ++openCount;
    return true;
}

void VirtualPowerMate::Close()
{
    std::lock_guard<std::mutex> g (lock);
    // Stops at 0, because a close may follow an unplug or teardown that already cleared the count.
    openHandles = std::max (0, openHandles - 1);
}

void VirtualPowerMate::LibraryTornDown()
{
    std::lock_guard<std::mutex> g (lock);
    openHandles = 0;
}

int VirtualPowerMate::Read (uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> g (lock);
    if (! attached || openHandles == 0)
        return -1;
    if (reports.empty())
        return 0;
    // Takes the whole report even when length is shorter: reading 4 of 6 bytes loses the last 2.
    auto r = std::move (reports.front());
    reports.pop_front();
    const size_t n = std::min (length, r.size());
    std::copy (r.begin(), r.begin() + (long) n, data);
    return (int) n;
}

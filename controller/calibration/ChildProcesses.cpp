/*
 * Keeps one process-wide set of the child programs now running, guarded by a mutex. A Registration
 * adds its child when built and takes it out when destroyed, then wakes whoever waits for the set
 * to become empty. The ending flag stands apart from the set: raising it stops no child by itself,
 * the runs have to look at it.
 */
#include "ChildProcesses.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

namespace
{
struct Registry
{
    std::mutex lock;
    std::condition_variable changed;
    std::set<SpawnedProgram*> children;
    std::atomic<bool> ending { false };
};

Registry& TheRegistry()
{
    // Never destroyed: a forced end may reach it during static destruction.
    static auto* registry = new Registry();
    return *registry;
}
}

ChildProcesses::Registration::Registration (SpawnedProgram& c)
    : child (c)
{
    auto& r = TheRegistry();
    std::lock_guard<std::mutex> g (r.lock);
    r.children.insert (&child);
}

ChildProcesses::Registration::~Registration()
{
    auto& r = TheRegistry();
    {
        std::lock_guard<std::mutex> g (r.lock);
        r.children.erase (&child);
    }
    r.changed.notify_all();
}

void ChildProcesses::MarkEnding()
{
    TheRegistry().ending = true;
}

bool ChildProcesses::IsEnding()
{
    return TheRegistry().ending;
}

void ChildProcesses::ClearEnding()
{
    TheRegistry().ending = false;
}

void ChildProcesses::KillAll()
{
    auto& r = TheRegistry();
    // Held over the whole loop: a Registration being destroyed waits here, so no child leaves the
    // set between being read and being killed.
    std::lock_guard<std::mutex> g (r.lock);
    for (auto* child : r.children)
        child->Kill();
}

bool ChildProcesses::WaitUntilNoneRunning (int timeoutMs)
{
    auto& r = TheRegistry();
    std::unique_lock<std::mutex> g (r.lock);
    // A negative time-out counts as 0, which answers at once whether the set is empty.
    return r.changed.wait_for (g, std::chrono::milliseconds (juce::jmax (0, timeoutMs)), [&r] { return r.children.empty(); });
}

int ChildProcesses::CountRunning()
{
    auto& r = TheRegistry();
    std::lock_guard<std::mutex> g (r.lock);
    return (int) r.children.size();
}

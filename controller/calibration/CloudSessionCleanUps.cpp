/*
 * Keeps one list entry with a thread for each clean-up under way, all guarded by one lock. A
 * thread marks its entry done as it ends, and finished threads are joined at the next Start or in
 * BreakOffAll, which the destructor calls.
 */
#include "CloudSessionCleanUps.h"

#include <vector>

CloudSessionCleanUps::~CloudSessionCleanUps()
{
    BreakOffAll();
}

void CloudSessionCleanUps::Start (std::function<void()> cleanUp, std::function<void()> breakOff)
{
    std::lock_guard<std::mutex> g (lock);
    if (closed)
    {
        juce::Logger::writeToLog ("\tThe program is ending: a cancelled cloud session is not ended on the service");
        return;
    }
    JoinFinished();
    // The thread keeps a reference to this entry; a std::list leaves it valid while others are
    // added or erased. The lock held here also keeps the thread from marking itself done before
    // entry.thread is assigned.
    auto& entry = entries.emplace_back();
    entry.breakOff = std::move (breakOff);
    entry.thread = std::thread ([this, &entry, work = std::move (cleanUp)]
    {
        juce::Thread::setCurrentThreadName ("TQX4 cloud clean-up");
        work();
        std::lock_guard<std::mutex> done (lock);
        entry.done = true;
        changed.notify_all();
    });
}

void CloudSessionCleanUps::BreakOffAll()
{
    std::vector<std::function<void()>> breakOffs;
    {
        std::lock_guard<std::mutex> g (lock);
        closed = true;
        for (auto& entry : entries)
            if (! entry.done && entry.breakOff != nullptr)
                breakOffs.push_back (entry.breakOff);
    }
    // Outside the lock: a clean-up that ends meanwhile takes it to say so.
    for (auto& breakOff : breakOffs)
        breakOff();

    std::unique_lock<std::mutex> g (lock);
    changed.wait (g, [this]
    {
        for (auto& entry : entries)
            if (! entry.done)
                return false;
        return true;
    });
    JoinFinished();
}

bool CloudSessionCleanUps::IsIdle() const
{
    std::lock_guard<std::mutex> g (lock);
    for (auto& entry : entries)
        if (! entry.done)
            return false;
    return true;
}

void CloudSessionCleanUps::JoinFinished()
{
    for (auto it = entries.begin(); it != entries.end();)
    {
        if (! it->done)
        {
            ++it;
            continue;
        }
        // Joining under the lock cannot block on it: done is set while holding the lock, so
        // whoever sees it knows the thread has let go.
        it->thread.join();   // it has set done as its last step
        it = entries.erase (it);
    }
}

#include "CloudSessionCleanUps.h"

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
    std::unique_lock<std::mutex> g (lock);
    closed = true;
    for (auto& entry : entries)
    {
        // A clean-up may clear an earlier break-off as it begins: it is told
        // again until it has returned.
        while (! entry.done)
        {
            const auto breakOff = entry.breakOff;
            g.unlock();
            if (breakOff != nullptr)
                breakOff();
            g.lock();
            changed.wait_for (g, std::chrono::milliseconds (kBreakOffRepeatMs), [&entry] { return entry.done; });
        }
    }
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
        it->thread.join();   // it has set done as its last step
        it = entries.erase (it);
    }
}

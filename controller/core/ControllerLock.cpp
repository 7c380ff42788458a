#include "ControllerLock.h"

#include "network/ThreadRules.h"

#include <algorithm>
#include <cstdlib>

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
}

void ControllerLock::lock()
{
    if (ThreadRules::OnWindowThread())
        ThreadRules::Breach ("the window's thread took the controller lock");
    ++waiting;
    mutex.lock();
    --waiting;
    NoteHeldHere();
}

bool ControllerLock::try_lock()
{
    // Whether it is free or not is the bus side's to know: a window that
    // tries it acts on the bus side's state, and waits on it when it gets it.
    if (ThreadRules::OnWindowThread())
        ThreadRules::Breach ("the window's thread tried the controller lock");
    if (! mutex.try_lock())
        return false;
    NoteHeldHere();
    return true;
}

void ControllerLock::unlock()
{
    NoteReleasedHere();
    mutex.unlock();
}

void ControllerLock::NoteHeldHere()
{
    holder = std::this_thread::get_id();
    busWaitsThisHold = 0;
    reportedThisHold = false;
    heldHere.Push (this);
}

void ControllerLock::NoteReleasedHere()
{
    heldHere.Remove (this);
    if (busWaitsThisHold > longestHold.load())
        longestHold = busWaitsThisHold;
    holder = std::thread::id();
}

void ControllerLock::NoteBusWait()
{
    for (int i = 0; i < heldHere.count; ++i)
    {
        auto& l = *heldHere.items[i];
        if (++l.busWaitsThisHold > kMaxBusWaitsPerHold && ! l.reportedThisHold)
        {
            l.reportedThisHold = true;
            ThreadRules::Breach ("the controller lock was held across more than "
                                 + juce::String (kMaxBusWaitsPerHold) + " waits for the bus");
        }
    }
}

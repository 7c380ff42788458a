/*
 * Keeps one list of door and listener pairs for the whole program, guarded by a mutex. AskToStop
 * and Tell work through a copy of a door's entries and look each one up in the list again just
 * before its call. The calls are made without the mutex, because a listener may call Remove from
 * within them and std::mutex cannot be locked twice by one thread.
 */
#include "ControllerEnd.h"

#include "controller/window/WindowDoor.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace ControllerEnd
{
namespace
{
using Entry = std::pair<const WindowDoor*, Listener*>;

// Made on first use, so it is ready even when a static object elsewhere needs it during start-up.
std::mutex& ListMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<Entry>& List()
{
    static std::vector<Entry> list;
    return list;
}

bool IsListed (const Entry& entry)
{
    const std::lock_guard<std::mutex> g (ListMutex());
    // Compares the two addresses only, so a listener already deleted is looked up without being
    // touched.
    return std::find (List().begin(), List().end(), entry) != List().end();
}

std::vector<Entry> ListedFor (const WindowDoor& door)
{
    std::vector<Entry> found;
    const std::lock_guard<std::mutex> g (ListMutex());
    for (auto& entry : List())
        if (entry.first == &door)
            found.push_back (entry);
    return found;
}
}

void Add (const WindowDoor& door, Listener& listener)
{
    const std::lock_guard<std::mutex> g (ListMutex());
    List().emplace_back (&door, &listener);
}

void Remove (const WindowDoor& door, Listener& listener)
{
    const std::lock_guard<std::mutex> g (ListMutex());
    auto& list = List();
    // A pair added twice is listed twice; this takes out both.
    list.erase (std::remove (list.begin(), list.end(), Entry (&door, &listener)), list.end());
}

void AskToStop (const WindowDoor& door)
{
    for (auto& entry : ListedFor (door))
        if (IsListed (entry))
            entry.second->ControllerStopping();
}

void Tell (const WindowDoor& door)
{
    const auto toTell = ListedFor (door);
    // The calls run unlocked: a listener removes itself as it ends. One an
    // earlier call removed is gone and is not called.
    for (auto& entry : toTell)
        if (IsListed (entry))
            entry.second->ControllerEnding();
    // Whatever is still listed refers to a controller that is gone.
    const std::lock_guard<std::mutex> g (ListMutex());
    auto& list = List();
    // Goes by the door alone, so an entry added during the calls above is dropped too.
    list.erase (std::remove_if (list.begin(), list.end(), [&] (const Entry& e) { return e.first == &door; }), list.end());
}
}

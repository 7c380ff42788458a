#include "ControllerEnd.h"

#include "controller/window/BusSide.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace ControllerEnd
{
namespace
{
using Entry = std::pair<const MainController*, Listener*>;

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
    return std::find (List().begin(), List().end(), entry) != List().end();
}

std::vector<Entry> ListedFor (const MainController& controller)
{
    std::vector<Entry> found;
    const std::lock_guard<std::mutex> g (ListMutex());
    for (auto& entry : List())
        if (entry.first == &controller)
            found.push_back (entry);
    return found;
}
}

void Add (const WindowDoor& door, Listener& listener)
{
    const auto& controller = BusSide::Of (door);
    const std::lock_guard<std::mutex> g (ListMutex());
    List().emplace_back (&controller, &listener);
}

void Remove (const WindowDoor& door, Listener& listener)
{
    const auto& controller = BusSide::Of (door);
    const std::lock_guard<std::mutex> g (ListMutex());
    auto& list = List();
    list.erase (std::remove (list.begin(), list.end(), Entry (&controller, &listener)), list.end());
}

void AskToStop (const WindowDoor& door)
{
    const auto& controller = BusSide::Of (door);
    for (auto& entry : ListedFor (controller))
        if (IsListed (entry))
            entry.second->ControllerStopping();
}

void Tell (const WindowDoor& door)
{
    const auto& controller = BusSide::Of (door);
    const auto toTell = ListedFor (controller);
    // The calls run unlocked: a listener removes itself as it ends. One an
    // earlier call removed is gone and is not called.
    for (auto& entry : toTell)
        if (IsListed (entry))
            entry.second->ControllerEnding();
    // Whatever is still listed refers to a controller that is gone.
    const std::lock_guard<std::mutex> g (ListMutex());
    auto& list = List();
    list.erase (std::remove_if (list.begin(), list.end(), [&] (const Entry& e) { return e.first == &controller; }), list.end());
}
}

#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

class SystemSetup;

// Where the controller keeps the open setup. It is replaced whole, under
// the controller lock, by whichever thread opens another setup, and its
// address is read by every thread on the bus side. The slot shares the
// setup: a sequence that lets go of the lock between its steps (a service
// pass, a group switch, a walk) keeps the setup it began with alive
// (Share, or the walk's own keep), finds it is no longer the open one, and
// stops; the setup goes with the last of them.
class SetupSlot
{
public:
    SetupSlot() = default;

    SystemSetup* get() const noexcept { return std::atomic_load (&current).get(); }
    std::shared_ptr<SystemSetup> Share() const noexcept { return std::atomic_load (&current); }
    SystemSetup* operator->() const noexcept { return get(); }
    SystemSetup& operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }
    bool operator== (std::nullptr_t) const noexcept { return get() == nullptr; }
    bool operator!= (std::nullptr_t) const noexcept { return get() != nullptr; }

    // Puts next in place and hands back the setup it replaces.
    std::shared_ptr<SystemSetup> Exchange (std::shared_ptr<SystemSetup> next) noexcept
    {
        return std::atomic_exchange (&current, std::move (next));
    }
    void reset() noexcept { Exchange (nullptr); }

    SetupSlot (const SetupSlot&) = delete;
    SetupSlot& operator= (const SetupSlot&) = delete;

private:
    std::shared_ptr<SystemSetup> current;
};

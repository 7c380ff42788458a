#pragma once

#include "SystemSetup.h"

#include <atomic>
#include <memory>

// Where the controller keeps the open setup. It is replaced whole, under
// the controller lock, by whichever thread opens another setup (a page, a
// cloud download's worker), and its address is read by every thread: the
// address is published atomically, so a reader sees the old setup or the
// new one, each complete.
class SetupSlot
{
public:
    SetupSlot() = default;
    ~SetupSlot() { delete current.exchange (nullptr); }

    SystemSetup* get() const noexcept { return current.load (std::memory_order_acquire); }
    SystemSetup* operator->() const noexcept { return get(); }
    SystemSetup& operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }
    bool operator== (std::nullptr_t) const noexcept { return get() == nullptr; }
    bool operator!= (std::nullptr_t) const noexcept { return get() != nullptr; }

    // Puts next in place and hands back the setup it replaces.
    std::unique_ptr<SystemSetup> Exchange (std::unique_ptr<SystemSetup> next) noexcept
    {
        return std::unique_ptr<SystemSetup> (current.exchange (next.release(), std::memory_order_acq_rel));
    }
    void reset() noexcept { Exchange (nullptr); }

    SetupSlot (const SetupSlot&) = delete;
    SetupSlot& operator= (const SetupSlot&) = delete;

private:
    std::atomic<SystemSetup*> current { nullptr };
};

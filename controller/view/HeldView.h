#pragma once

#include "SetupView.h"

#include <memory>

// The published copy as the window gets it: something the caller holds. The
// bus side publishes a new copy after every pass, and the one before goes as
// soon as no one holds it; a pointer or a reference read from a copy lives
// only as long as its holder. A temporary cannot be read through, so
// `controller.View()->ActiveGroup()` or `for (auto& n : controller.View()->nodes)`,
// which would keep a pointer into a copy no one holds, do not compile:
//   const auto view = controller.View();
//   if (const auto* group = view->ActiveGroup()) ...
class HeldView
{
public:
    HeldView() = default;
    explicit HeldView (std::shared_ptr<const SetupView> copy) noexcept : held (std::move (copy)) {}

    const SetupView* operator->() const& noexcept { return held.get(); }
    const SetupView& operator*() const& noexcept { return *held; }
    const SetupView* get() const& noexcept { return held.get(); }
    const SetupView* operator->() const&& = delete;
    const SetupView& operator*() const&& = delete;
    const SetupView* get() const&& = delete;

    // An owner of the same copy, for whoever keeps it (a page, a grid, a job).
    operator std::shared_ptr<const SetupView>() const noexcept { return held; }
    const std::shared_ptr<const SetupView>& Share() const noexcept { return held; }

    // Values, safe to read from a temporary: the setup the copy is of (0:
    // none), its groups' count and the active group's number.
    int SetupId() const noexcept { return held != nullptr ? held->setupId : 0; }
    int Groups() const noexcept { return held != nullptr ? held->GroupCount() : 0; }
    int ActiveGroupNumber() const noexcept { return held != nullptr ? held->activeGroup : 0; }

    explicit operator bool() const noexcept { return held != nullptr; }
    friend bool operator== (const HeldView& a, const std::shared_ptr<const SetupView>& b) noexcept { return a.held == b; }
    friend bool operator!= (const HeldView& a, const std::shared_ptr<const SetupView>& b) noexcept { return a.held != b; }

private:
    std::shared_ptr<const SetupView> held;
};

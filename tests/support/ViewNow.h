#pragma once

#include "controller/view/SetupView.h"

#include <memory>

// The published copy for one expression of a test's check, held until the
// end of that expression: ViewNow (*sim)->GroupCount(). A pointer or a
// reference read from it must not outlive the statement; a test that keeps
// one holds the copy (const auto view = sim->View();) as a page does.
template <typename Controller>
std::shared_ptr<const SetupView> ViewNow (const Controller& controller)
{
    return controller.View();
}

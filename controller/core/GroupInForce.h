#pragma once

#include "controller/view/SetupView.h"

// The setup and group a calibration road works for: the ones the page saw
// when it started the road (its copy's setupId and active group's id). The
// bus side fills in the rest as the road begins (MainController::
// TakeGroupInForce); a road that finds them no longer in force (another
// setup open, another group active, or a switch away and back meanwhile:
// what it measured played another group's settings) is refused, logged, and
// its caller told so.
struct GroupInForce
{
    int setupId = 0;
    int groupId = 0;
    int generation = 0;   // the setup object in place (a page's edits put back replace it)
    int switches = 0;     // its group activations

    explicit operator bool() const noexcept { return setupId != 0 && groupId != 0; }

    // What a page saw: its copy's setup and active group (empty without one).
    static GroupInForce SeenBy (const SetupView& view) noexcept
    {
        GroupInForce seen;
        if (const auto* group = view.hasSetup ? view.ActiveGroup() : nullptr)
        {
            seen.setupId = view.setupId;
            seen.groupId = group->id;
        }
        return seen;
    }
};

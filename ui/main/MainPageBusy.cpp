#include "MainPageBusy.h"

#include "MainPageLevels.h"

namespace MainPageBusy
{
namespace
{
// The window's own actions replace or reshape the setup the page shows;
// waiting for a switch to open a page is a moment of the switch.
bool ChangesTheWhole (Action action) noexcept
{
    return action != Action::none && action != Action::openGroupPage;
}
}

Shown Show (const State& state)
{
    Shown shown;
    // The switch asked last is the user's word: a click that seems
    // refused for the length of a switch would be clicked again.
    shown.litGroup = state.applyingGroup ? state.requestedGroup : state.activeGroup;
    // A later switch takes a switch's place; the window's actions would
    // find another group in force than the one they were asked for.
    shown.groupButtonsEnabled = ! ChangesTheWhole (state.action);
    shown.waitCursor = state.action != Action::none || state.applyingGroup;
    shown.status = ActionText (state.action);
    if (shown.status.isEmpty() && state.applyingGroup)
        shown.status = MainPageLevels::ApplyingGroupText();
    return shown;
}

Offered Offer (const State& state)
{
    Offered offered;
    if (state.action != Action::none)
    {
        // Anything asked now would be cut short, dropped with the setup
        // left, or undone by the page the action opens.
        offered = { false, false, false, false, false, false, false, false };
        return offered;
    }
    if (state.applyingGroup)
    {
        // What acts on the group in force would act on the one being
        // left. Add, Duplicate and Delete go after the switch, on the group
        // asked; a group page waits for it; New and Open keep it in the
        // setup they leave.
        offered.useActiveGroup = false;
        offered.editLayout = false;
    }
    return offered;
}

juce::String ActionText (Action action)
{
    switch (action)
    {
        case Action::addGroup:       return NEEDS_TRANS ("Status: Adding a group...");
        case Action::duplicateGroup: return NEEDS_TRANS ("Status: Duplicating the group...");
        case Action::deleteGroup:    return NEEDS_TRANS ("Status: Deleting the group...");
        case Action::newSetup:       return NEEDS_TRANS ("Status: Making a new setup...");
        case Action::openSetup:      return NEEDS_TRANS ("Status: Opening the setup...");
        case Action::store:          return NEEDS_TRANS ("Status: Storing the settings in the loudspeakers...");
        case Action::openGroupPage:
        case Action::none:           break;
    }
    return {};
}
}

#pragma once

#include <juce_core/juce_core.h>

// What the main control page and the menus show while a long action runs,
// from the user's click until its reply: which group button is lit, what
// can be clicked, the status line and the wait cursor. Plain rules, read
// without a window.
//
// A group switch is the page's own (its buttons, a key, the remote, the
// knob), and a later one takes its place: the buttons show the group asked
// last and stay usable. The window's other long actions change the setup
// as a whole: while one runs nothing is offered that it would refuse, cut
// short or undo. What the user must hear at once (mute, dim, the level,
// the bypasses) is never held back by either: it goes out between two
// steps of whatever runs, so those controls stay as they are.
namespace MainPageBusy
{
// A long action the window asked for and waits to hear the end of.
enum class Action
{
    none,
    addGroup,         // Group Preset > Add, until the group page shows the group
    duplicateGroup,   // Group Preset > Duplicate
    deleteGroup,      // Group Preset > Delete, with the switch to the group after it
    newSetup,         // File > New, until the layout wizard shows
    openSetup,        // File > Open, Open Recent, Import TQX3 Setup
    store,            // Group Preset > Store to Loudspeakers, until the group is given back
    // A page of the active group (the group page, the calibration) waits
    // for the group switch asked before it, so that it opens on that group.
    openGroupPage
};

// What the rules read: the window's action and the controller's switch.
struct State
{
    Action action = Action::none;
    bool applyingGroup = false;   // a group switch (or the settings given back after a measurement) is queued or under way
    int requestedGroup = 0;       // the group the latest switch asked for, else the active one; counted from 1, 0: none
    int activeGroup = 0;          // the group in force in the copy the page shows

    bool operator== (const State& o) const noexcept
    {
        return action == o.action && applyingGroup == o.applyingGroup && requestedGroup == o.requestedGroup && activeGroup == o.activeGroup;
    }
    bool operator!= (const State& o) const noexcept { return ! (*this == o); }
};

// What the main page shows.
struct Shown
{
    int litGroup = 0;                  // the group button shown pressed (counted from 1, 0: none)
    bool groupButtonsEnabled = true;
    bool waitCursor = false;
    juce::String status;               // untranslated; empty: the page's own word (adapter, link, loudspeakers)
};
Shown Show (const State& state);

// What the menus offer.
struct Offered
{
    bool replaceSetup = true;     // File > New, Open..., Open Recent, Import TQX3 Setup, Open from Cloud
    bool writeSetup = true;       // File > Save, Save As..., Save to Cloud; Help > Export Setup to Desktop
    bool changeGroups = true;     // Group Preset > Add, Duplicate, Delete
    bool openGroupPages = true;   // Group Preset > Edit, Calibrate
    bool useActiveGroup = true;   // Group Preset > Tonvane Profiler, Standard Loudness SPL Calibration, Set Preset Levels, Store to Loudspeakers
    bool changeSetup = true;      // the Setup menu's choices kept in the setup (not Wake Up All, Shut Down All)
    bool editLayout = true;       // Setup > Edit Layout
    bool leaveForCloud = true;    // User > Login, Logout; Help > Get Support
};
Offered Offer (const State& state);

// The status line while the action runs (untranslated); empty for none.
juce::String ActionText (Action action);
}

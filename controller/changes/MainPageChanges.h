#pragma once

#include "controller/core/SetupChange.h"

#include <functional>
#include <optional>

// What the main control page asks of the setup and its loudspeakers, as
// changes made on the bus side (MainController::RequestSetupChange): the
// loudspeakers' solo and mute, a group's reference level and preset levels.
// Loudspeakers are named by their unique name, groups by their id.
namespace MainPageChanges
{
// What a loudspeaker plays, as a click asks it.
enum class Play
{
    all,            // every loudspeaker of the group back to normal
    solo,           // the loudspeaker soloed, the other normal ones muted
    exclusiveSolo,  // soloed, every other loudspeaker of the group muted
    mute            // muted, the other normal ones soloed
};

// Decides again from the loudspeaker's image state when the change's turn
// comes, so that a second click made while the first is still being sent
// acts on what the first one did; none: nothing is changed.
using DecideAgain = std::function<std::optional<Play> (const juce::String& imageState)>;

// play for the loudspeaker uniqueName (none for Play::all). A loudspeaker
// that is gone makes the change fail.
SetupChange NodePlay (Play play, const juce::String& uniqueName, DecideAgain decideAgain = {});
// The active group's reference level (the "SPL" button) on or off; the
// group groupId must still be the active one.
SetupChange ReferenceLevelActive (int groupId, bool on);
// Group Preset > Set Current Level to Preset n (1 or 2), for the active group groupId.
SetupChange VolumePreset (int groupId, int which, float dB);
}

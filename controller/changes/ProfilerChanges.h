#pragma once

#include "ConfirmedHold.h"
#include "controller/core/SetupChange.h"
#include "models/FilterRecord.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The profiler's changes to the group it opened on: the group's room
// profile and its two profile shelves, which every active member plays as
// its Low Shelf 1 and High Shelf 1. Made on the bus side while that group is
// the active one; after another group became active a change is not made
// (its members play that group's models).
namespace ProfilerChanges
{
    // One active member's Low Shelf 1 and High Shelf 1 as the profiler found them.
    struct MemberShelves
    {
        juce::String uniqueName;
        float lowHz = 0, lowGain = 0, highHz = 0, highGain = 0;
    };

    // The group's profile and its members held for the setup file until the
    // profiler closes.
    SetupChange HoldForFile (int groupId, std::shared_ptr<ConfirmedHold> hold);

    // A preset of the list: the group's room profile and the shelves it
    // gives, sent to every active member.
    SetupChange Preset (int groupId, int preset);

    // A hand edit of the group's low or high shelf, sent to every active member.
    SetupChange Shelf (int groupId, bool low, float frequency, float gain);

    // Confirm: the preset shown kept as the group's.
    SetupChange Keep (int groupId, int preset);

    // Cancel: the group's preset and shelf records exactly as they were, then
    // each member's own shelf pair. A member's other settings (an acoustic
    // editor's change confirmed meanwhile) are not touched, nor a member that
    // left the group meanwhile.
    SetupChange PutBack (int groupId, int preset, FilterRecord low, FilterRecord high, std::vector<MemberShelves> members);
}

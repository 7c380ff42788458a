#pragma once

#include "controller/changes/ProfilerChanges.h"
#include "controller/view/SetupView.h"
#include "models/FilterRecord.h"

#include <juce_core/juce_core.h>

#include <vector>

// The profiler's rules without a window, on the copy of the setup: its
// preset list, the curve the members play, and the shelf pair it sets on
// each active member, kept so that Cancel puts back exactly what the
// profiler changed and nothing else.
namespace ProfilerRules
{
constexpr int kManualPreset = 5;
constexpr const char* kWindowTitle = "Tonvane Profiler";

// The list entries in preset order (id = index + 1).
const juce::StringArray& PresetNames();

// The list position for a group's room profile; -1 (nothing selected) for a
// profile the list does not hold.
int ListIndexForProfile (int roomProfile);

using MemberShelves = ProfilerChanges::MemberShelves;

// The group's two profile shelves, their responses computed: the profiler's rows.
std::vector<FilterRecord> ProfileFilters (const GroupView& group);

// The group's profile filters as its loudspeakers play them: each shelf with
// the Q the first active member (in the setup's order) that has such a shelf
// is sent (the group's records keep the Q the setup file holds). nodes: the
// copy's loudspeakers, the active group's members among them.
std::vector<FilterRecord> PlayedProfileFilters (const GroupView& group, const std::vector<NodeView>& nodes);

// The shelf pairs of the active group's active members, in the setup's
// order, as they store them: opening the profiler asks the loudspeakers
// nothing.
std::vector<MemberShelves> TakeMemberShelves (const std::vector<NodeView>& nodes);
}

#pragma once

#include "models/FilterRecord.h"

#include <juce_core/juce_core.h>

#include <vector>

class SpeakerGroup;
class DeviceModel;

// The profiler's rules without a window: its preset list and the shelf pair
// it sets on each active member, kept so that Cancel puts back exactly what
// the profiler changed and nothing else.
namespace ProfilerRules
{
constexpr int kManualPreset = 5;
constexpr const char* kWindowTitle = "Tonvane Profiler";

// The list entries in preset order (id = index + 1).
const juce::StringArray& PresetNames();

// The list position for a group's room profile; -1 (nothing selected) for a
// profile the list does not hold.
int ListIndexForProfile (int roomProfile);

// One active member's Low Shelf 1 and High Shelf 1 as the profiler found them.
struct MemberShelves
{
    DeviceModel* model = nullptr;
    float lowHz = 0, lowGain = 0, highHz = 0, highGain = 0;
};

// The group's profile filters as its loudspeakers play them: each shelf with
// the Q the first active member that has such a shelf is sent (the group's
// records keep the Q the setup file holds).
std::vector<FilterRecord> PlayedProfileFilters (const SpeakerGroup& group);

// The shelf pairs of the group's active members, in member order.
std::vector<MemberShelves> TakeMemberShelves (const SpeakerGroup& group);

// Sets (and sends) each member's shelf pair back where it was; members that
// left the group meanwhile are not touched. Nothing else of the members
// changes: an acoustic-editor change confirmed meanwhile stays.
void RestoreMemberShelves (const SpeakerGroup& group, const std::vector<MemberShelves>& shelves);
}

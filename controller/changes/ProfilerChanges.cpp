/*
 * Builds the profiler's edits to a group's room profile and shelves, from opening to confirming or
 * cancelling. Each change finds the group again by id at its turn and answers false when it is no
 * longer active. HoldForFile keeps the starting values aside, Preset and Shelf try out new ones,
 * and Keep or PutBack ends the session. PutBack alone also writes to the members' own models.
 */
#include "ProfilerChanges.h"

#include "ConfirmedHolding.h"
#include "DeviceChangeTargets.h"

#include "controller/core/SetupChangeWork.h"
#include "controller/core/SystemSetup.h"
#include "models/DeviceModel.h"

namespace ProfilerChanges
{
namespace
{
    juce::String OfGroup (const juce::String& what, int groupId)
    {
        return what + " of group " + juce::String (groupId);
    }
}

// Takes the group as it stands at its turn, so it belongs ahead of the first Preset or Shelf. A
// null hold makes the change fail.
SetupChange HoldForFile (int groupId, std::shared_ptr<ConfirmedHold> hold)
{
    return { OfGroup ("the profile held for the file", groupId), [groupId, hold] (SystemSetup& setup)
    {
        auto* group = DeviceChangeTargets::ActiveGroupWithId (setup, groupId);
        if (group == nullptr || hold == nullptr)
            return false;
        ConfirmedHolding::HoldProfile (*hold, *group);
        return true;
    } };
}

SetupChange Preset (int groupId, int preset)
{
    return { OfGroup ("profile preset " + juce::String (preset), groupId), [groupId, preset] (SystemSetup& setup)
    {
        auto* group = DeviceChangeTargets::ActiveGroupWithId (setup, groupId);
        if (group == nullptr)
            return false;
        group->SetRoomProfile (preset);
        return true;
    } };
}

SetupChange Shelf (int groupId, bool low, float frequency, float gain)
{
    return { OfGroup (low ? "the low profile shelf" : "the high profile shelf", groupId),
             [groupId, low, frequency, gain] (SystemSetup& setup)
    {
        auto* group = DeviceChangeTargets::ActiveGroupWithId (setup, groupId);
        if (group == nullptr)
            return false;
        FilterRecord lowShelf, highShelf;
        // The shelves are written as a pair, so both are read first and one is altered. With low
        // true, 80 Hz and -2 dB go into the low record, and the high one goes back as it was read.
        // Fields other than frequency and gain keep their values.
        group->GetProfileShelves (lowShelf, highShelf);
        auto& target = low ? lowShelf : highShelf;
        target.frequency = frequency;
        target.gain = gain;
        group->SetProfileShelves (lowShelf, highShelf);
        return true;
    } };
}

SetupChange Keep (int groupId, int preset)
{
    return { OfGroup ("the profile kept", groupId), [groupId, preset] (SystemSetup& setup)
    {
        auto* group = DeviceChangeTargets::ActiveGroupWithId (setup, groupId);
        if (group == nullptr)
            return false;
        group->SetRoomProfile (preset);
        return true;
    } };
}

SetupChange PutBack (int groupId, int preset, FilterRecord low, FilterRecord high, std::vector<MemberShelves> members)
{
    return { OfGroup ("the profile put back", groupId), [groupId, preset, low, high, members = std::move (members)] (SystemSetup& setup)
    {
        // A group no longer active kept its values: the profiler's were only
        // ever sent while it was.
        auto* group = DeviceChangeTargets::ActiveGroupWithId (setup, groupId);
        if (group == nullptr)
            return false;
        // The order matters: a preset brings shelves of its own, so the saved records must follow
        // it. The group's shelves in turn reach every active member, so the members' own values
        // come last.
        group->SetRoomProfile (preset);
        group->SetProfileShelves (low, high);
        for (auto s : members)
        {
            auto* model = DeviceChangeTargets::ModelInGroup (setup, groupId, s.uniqueName);
            // A member that is gone is skipped, and the rest are still restored. The change
            // answers true all the same.
            if (model == nullptr)
                continue;
            // Index 0 is the first shelf of its kind; the closing false stores the values as well
            // as sending them.
            model->SetLowShelf (0, s.lowHz, s.lowGain, false);
            model->SetHighShelf (0, s.highHz, s.highGain, false);
        }
        return true;
    } };
}
}

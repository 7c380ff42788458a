/*
 * Builds the main page's changes, which look up their loudspeaker or group again when they run,
 * since the page may have asked some time before. NodePlay turns a click into a solo, a mute or a
 * full reset, and can let a callback revise the choice from the loudspeaker's current image state.
 * The two level changes require the group with the given id to be the active one still.
 */
#include "MainPageChanges.h"

#include "controller/core/SetupChangeWork.h"
#include "controller/core/SystemSetup.h"

namespace MainPageChanges
{
namespace
{
SpeakerGroup* ActiveGroupWithId (SystemSetup& setup, int groupId)
{
    auto* group = setup.GetActiveGroup();
    return group != nullptr && group->GetId() == groupId ? group : nullptr;
}
}

SetupChange NodePlay (Play play, const juce::String& uniqueName, DecideAgain decideAgain)
{
    return SetupChange ("play of " + (uniqueName.isEmpty() ? juce::String ("every loudspeaker") : uniqueName), [play, uniqueName, decide = std::move (decideAgain)] (SystemSetup& setup)
    {
        SpeakerNode* node = nullptr;
        if (uniqueName.isNotEmpty())
        {
            node = setup.FindNode ([&uniqueName] (const SpeakerNode& n) { return n.GetUniqueName() == uniqueName; });
            if (node == nullptr)
                return false;
        }
        // The callback is asked only when a loudspeaker was named. Without one, or without a
        // callback, the play requested stands.
        auto now = std::optional<Play> (play);
        if (decide != nullptr && node != nullptr)
            now = decide (node->GetImageState());
        // An empty decision means there is nothing left to do, which counts as success.
        if (! now.has_value())
            return true;

        // Tested first because a reset needs no loudspeaker; any other play without one fails in
        // the next branch. The callback may also answer Play::all for a named loudspeaker, and
        // then the states are reset for all, not just for that one.
        if (*now == Play::all)
            setup.ResetNodeStates();
        else if (node == nullptr)
            return false;
        else if (*now == Play::solo || *now == Play::exclusiveSolo)
            setup.SetNodeSolo (*node, true, *now == Play::exclusiveSolo);
        else
            setup.SetNodeMute (*node, true);
        return true;
    });
}

SetupChange ReferenceLevelActive (int groupId, bool on)
{
    return SetupChange (juce::String ("reference level ") + (on ? "on" : "off"), [groupId, on] (SystemSetup& setup)
    {
        auto* group = ActiveGroupWithId (setup, groupId);
        if (group == nullptr)
            return false;
        group->SetReferenceLevelActive (on);
        return true;
    });
}

SetupChange VolumePreset (int groupId, int which, float dB)
{
    return SetupChange ("preset level " + juce::String (which), [groupId, which, dB] (SystemSetup& setup)
    {
        auto* group = ActiveGroupWithId (setup, groupId);
        // Any preset number but 1 or 2 is refused before the group is touched.
        if (group == nullptr || (which != 1 && which != 2))
            return false;
        group->SetVolumePreset (which, dB);
        return true;
    });
}
}

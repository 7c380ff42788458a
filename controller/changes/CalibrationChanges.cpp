/*
 * Wraps edits of groups, loudspeakers and the adapter into requests that carry ids or unique names
 * instead of pointers. The group changes share OfGroup, which finds the group when the change runs
 * and hands it to the given setter, whether or not that group is the active one. Two requests need
 * the MainController and get it through the WindowDoor: ConfirmPageWork when it is built,
 * SerialIntoAdapter when it runs.
 */
#include "CalibrationChanges.h"

#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"
#include "controller/core/SystemSetup.h"
#include "network/SpeakerNode.h"

namespace
{
    // A group's number is its place, counted from 1 up to and including the count, and is not its
    // id. With ids 4, 7 and 9, a search for 7 ends at n = 2.
    SpeakerGroup* GroupWithId (SystemSetup& setup, int groupId)
    {
        for (int n = 1; n <= setup.GetGroupCount(); ++n)
            if (auto* group = setup.GetGroup (n); group != nullptr && group->GetId() == groupId)
                return group;
        return nullptr;
    }

    // A change of one group's own values.
    SetupChange OfGroup (const juce::String& what, int groupId, std::function<void (SpeakerGroup&)> change)
    {
        // The setter is moved into the lambda and so lives as long as the request; whatever it
        // captures must be held by value too.
        return { what + " of group " + juce::String (groupId), [groupId, change = std::move (change)] (SystemSetup& setup)
        {
            auto* group = GroupWithId (setup, groupId);
            if (group == nullptr)
                return false;
            change (*group);
            return true;
        } };
    }
}

namespace CalibrationChanges
{
SetupChange SymmetricalEq (int groupId, int symmetrical)
{
    return OfGroup ("EQ symmetry", groupId, [symmetrical] (SpeakerGroup& g) { g.SetSymmetricalEq (symmetrical); });
}

SetupChange MicrophoneSerial (int groupId, const juce::String& serial)
{
    return OfGroup ("microphone serial", groupId, [serial] (SpeakerGroup& g) { g.SetMicrophoneSerial (serial); });
}

SetupChange CloudCalibrated (int groupId, bool cloud)
{
    return OfGroup ("calibration road", groupId, [cloud] (SpeakerGroup& g) { g.SetCloudCalibrated (cloud); });
}

SetupChange BassExtension (int groupId, int mode, int lowerHz, int upperHz)
{
    return OfGroup ("woofer-system window", groupId,
                    [mode, lowerHz, upperHz] (SpeakerGroup& g) { g.SetBassExtension (mode, lowerHz, upperHz); });
}

SetupChange Loudness (int groupId, int signalLevel, int targetLevel, float calibratedLevel)
{
    return OfGroup ("loudness calibration", groupId,
                    [signalLevel, targetLevel, calibratedLevel] (SpeakerGroup& g) { g.SetLoudness (signalLevel, targetLevel, calibratedLevel); });
}

SetupChange ImageState (const juce::String& uniqueName, const juce::String& state)
{
    return { "picture of " + uniqueName + ": " + state, [uniqueName, state] (SystemSetup& setup)
    {
        auto* node = setup.FindNode ([&uniqueName] (const SpeakerNode& n) { return n.GetUniqueName() == uniqueName; });
        if (node == nullptr)
            return false;
        // The variable is not read; it is there to keep the guard on the node until the lambda
        // returns, so that SetImageState runs under it.
        auto step = setup.Guard (*node);
        node->SetImageState (state);
        return true;
    } };
}

SetupChange BassManagement()
{
    return { "bass management", [] (SystemSetup& setup)
    {
        setup.ApplyBassManagement();
        return true;
    } };
}

SetupChange ConfirmPageWork (WindowDoor& door)
{
    // The lambda is given only a SystemSetup, so the controller is looked up beforehand. It is
    // captured by reference and must outlive the request.
    auto& controller = BusSide::Of (door);
    return { "the page's work confirmed", [&controller] (SystemSetup&)
    {
        controller.ConfirmSetupWork();
        return true;
    } };
}

SetupStep SerialIntoAdapter (const juce::String& serial)
{
    return { "microphone serial " + serial + " into the adapter", [serial] (WindowDoor& door)
    {
        // A SetupStep is handed the door, and its answer is that of the write itself, not a fixed
        // true.
        return BusSide::Of (door).WriteMicrophoneSerial (serial);
    } };
}
}

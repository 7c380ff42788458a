/*
 * Builds the single moves from which the layout page puts together a drag and drop. Changes to one
 * loudspeaker go through OnNode, which looks it up by unique name when the change runs, so one
 * that has disappeared gives false instead of a stale pointer. Template works on the setup as a
 * whole. Settle, MarkStateDirty and ConfirmWork are steps that reach the controller through the
 * window's door, and their effect depends on where they stand in the sequence.
 */
#include "LayoutChanges.h"

#include "ChangeLookups.h"

#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"
#include "models/DeviceModel.h"

namespace
{
    constexpr const char* kPickedUpState = "layout_flashing";

    // The name and the callback are stored by value, as the change outlives the call that builds
    // it. The answer is true once the loudspeaker is found, even if the callback had no model to
    // work on.
    SetupChange OnNode (const juce::String& what, const juce::String& uniqueName,
                        std::function<void (SystemSetup&, SpeakerNode&)> change)
    {
        return { what + " of " + uniqueName, [uniqueName, change = std::move (change)] (SystemSetup& setup)
        {
            auto* node = ChangeLookups::NodeNamed (setup, uniqueName);
            if (node == nullptr)
                return false;
            change (setup, *node);
            return true;
        } };
    }
}

namespace LayoutChanges
{
    SetupChange PickUp (const juce::String& uniqueName)
    {
        return OnNode ("pick up", uniqueName, [] (SystemSetup&, SpeakerNode& node)
        {
            // A loudspeaker without a model has no output to switch, yet it still takes the
            // picked-up image state below, so it can be dragged like the others.
            if (auto* model = node.GetDeviceModel())
                model->SetOutputMode (true, false, false, false, false, false, false, false, false, 0, 0);
            node.SetImageState (kPickedUpState);
        });
    }

    SetupChange Place (const juce::String& uniqueName, int ring, int index, int layer, bool keepGroupState)
    {
        const auto what = "place (" + juce::String (ring) + ", " + juce::String (index) + ", " + juce::String (layer) + ")";
        return OnNode (what, uniqueName, [ring, index, layer, keepGroupState] (SystemSetup& setup, SpeakerNode& node)
        {
            // The grid size is read when the change runs, not when the page asks for it, so a
            // Template change that ran earlier is taken into account.
            node.SetLayoutPosition (setup.GetGridSize(), ring, index, layer, keepGroupState);
        });
    }

    SetupChange ImageState (const juce::String& uniqueName, const juce::String& state)
    {
        return OnNode ("image state \"" + state + "\"", uniqueName, [state] (SystemSetup&, SpeakerNode& node)
        {
            node.SetImageState (state);
        });
    }

    // Undoes only the output part of PickUp. The image state PickUp set is not touched by this
    // callback; the page sends ImageState for that.
    SetupChange RestoreOutputMode (const juce::String& uniqueName)
    {
        return OnNode ("normal output", uniqueName, [] (SystemSetup&, SpeakerNode& node)
        {
            if (auto* model = node.GetDeviceModel())
                model->SetOutputMode (false, false, false, false, false, true, false, false, false, 0, 0);
        });
    }

    SetupChange UpdateState (const juce::String& uniqueName)
    {
        return OnNode ("indicators", uniqueName, [] (SystemSetup&, SpeakerNode& node) { node.UpdateState(); });
    }

    SetupChange Name (const juce::String& uniqueName, const juce::String& name, bool given)
    {
        return OnNode ("name \"" + name + "\"", uniqueName, [name, given] (SystemSetup&, SpeakerNode& node)
        {
            node.SetName (name, given);
        });
    }

    SetupChange Template (const juce::String& name, int rings)
    {
        return { "layout template \"" + name + "\"", [name, rings] (SystemSetup& setup)
        {
            // Name and ring count are set in one change, so no other change can run between them
            // and place a loudspeaker by the new template on the old grid.
            setup.SetLayoutTemplate (name);
            setup.SetGridSize (rings);
            return true;
        } };
    }

    SetupStep Settle (int ms)
    {
        return { "settle " + juce::String (ms) + " ms", [ms] (WindowDoor& door)
        {
            auto& controller = BusSide::Of (door);
            // The pause happens inside the step, so a change queued behind it waits until it is
            // over. The step takes no hold of the setup itself.
            controller.SleepMs (ms);
            return true;
        } };
    }

    SetupStep MarkStateDirty()
    {
        return { "state to synchronise", [] (WindowDoor& door)
        {
            auto& controller = BusSide::Of (door);
            controller.SetStateDirty();
            return true;
        } };
    }

    SetupStep ConfirmWork()
    {
        return { "layout confirmed", [] (WindowDoor& door)
        {
            auto& controller = BusSide::Of (door);
            controller.ConfirmSetupWork();
            return true;
        } };
    }
}

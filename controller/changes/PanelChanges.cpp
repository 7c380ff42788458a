/*
 * Builds the changes a settings panel makes to one loudspeaker. They rest on two layers: OnNode
 * finds the loudspeaker by name when the change runs, and OnModel adds the lookup of its device
 * model. A missing loudspeaker or model makes the change answer false before any setter is called.
 * Name and GroupStatus use OnNode directly, as they act on the node or the setup rather than on
 * the model.
 */
#include "PanelChanges.h"

#include "ChangeLookups.h"

#include "controller/core/SetupChangeWork.h"
#include "models/DeviceModel.h"

namespace
{
    // The LFE's low-pass, as the panels set it.
    constexpr int kLfeCrossoverHz = 120;

    // The callback's own answer is passed on here, so it can refuse a value even though the
    // loudspeaker exists, as Name does with an empty text.
    SetupChange OnNode (const juce::String& what, const juce::String& uniqueName,
                        std::function<bool (SystemSetup&, SpeakerNode&)> change)
    {
        return { what + " of " + uniqueName, [uniqueName, change = std::move (change)] (SystemSetup& setup)
        {
            auto* node = ChangeLookups::NodeNamed (setup, uniqueName);
            return node != nullptr && change (setup, *node);
        } };
    }

    // Callbacks given here cannot fail: once the model is found the change answers true. The
    // reference they receive is valid for that call only and must not be kept.
    SetupChange OnModel (const juce::String& what, const juce::String& uniqueName, std::function<void (DeviceModel&)> change)
    {
        return OnNode (what, uniqueName, [change = std::move (change)] (SystemSetup&, SpeakerNode& node)
        {
            auto* model = node.GetDeviceModel();
            if (model == nullptr)
                return false;
            change (*model);
            return true;
        });
    }
}

namespace PanelChanges
{
    SetupChange Name (const juce::String& uniqueName, const juce::String& name)
    {
        return OnNode ("name \"" + name + "\"", uniqueName, [name] (SystemSetup&, SpeakerNode& node)
        {
            if (name.isEmpty())
                return false;
            node.SetName (name);
            return true;
        });
    }

    SetupChange GroupStatus (const juce::String& uniqueName, bool on, bool followAesLink)
    {
        return OnNode (on ? "group status on" : "group status off", uniqueName, [on, followAesLink] (SystemSetup& setup, SpeakerNode& node)
        {
            if (node.GetDeviceModel() == nullptr)
                return false;
            // The setup offers a toggle, not a setter, so the comparison is essential: asking for
            // "on" when the loudspeaker is already in the group would otherwise take it out.
            if (node.IsInGroup() != on)
                setup.ToggleNodeGroupOn (node);
            // Comes after the toggle so that the link is worked out from the new membership. It
            // runs even when the membership did not change.
            if (followAesLink)
                setup.UpdateSubwooferAesLink();
            return true;
        });
    }

    SetupChange Crossover (const juce::String& uniqueName, int hz)
    {
        return OnModel ("crossover " + juce::String (hz), uniqueName, [hz] (DeviceModel& m) { m.SetCrossover (hz, false); });
    }

    SetupChange Input (const juce::String& uniqueName, int code, bool storeAesChannel)
    {
        return OnModel ("input " + juce::String (code), uniqueName, [code, storeAesChannel] (DeviceModel& m)
        {
            m.SetInput (code, false, true, false, false);
            // The code doubles as the mask of the first input and the other three are cleared:
            // code 2 stores the masks 2, 0, 0, 0.
            if (storeAesChannel)
                m.SetAesChannels (code, 0, 0, 0, false, false);
        });
    }

    SetupChange AesChannels (const juce::String& uniqueName, std::array<int, 4> masks)
    {
        return OnModel ("AES/EBU channels", uniqueName, [masks] (DeviceModel& m)
        {
            m.SetAesChannels (masks[0], masks[1], masks[2], masks[3], false, false);
        });
    }

    SetupChange Lfe (const juce::String& uniqueName, std::optional<int> channel, bool plus10dB)
    {
        return OnModel ("LFE", uniqueName, [channel, plus10dB] (DeviceModel& m)
        {
            int now = 0, hz = 0, redirectChannel = 0;
            bool lift = false, redirect = false;
            // Only the current channel is used from this read; the other four values are there
            // because the getter fills them all. Reading at the change's turn means an omitted
            // channel keeps what the loudspeaker has by then. A channel given as 0 is not an
            // omitted one and is passed on as 0.
            m.GetLfeSettings (now, hz, lift, redirect, redirectChannel);
            // Each setting is written in one call, so the redirect is switched off and its channel
            // set to 0 whatever they were before.
            m.SetLfeSettings (channel.value_or (now), kLfeCrossoverHz, plus10dB, false, 0);
        });
    }

    SetupChange PassThrough (const juce::String& uniqueName, bool on)
    {
        return OnModel (on ? "pass-through on" : "pass-through off", uniqueName, [on] (DeviceModel& m) { m.SetPassThrough (on, false); });
    }

    SetupChange AesLink (const juce::String& uniqueName, bool on)
    {
        return OnModel (on ? "K240 link on" : "K240 link off", uniqueName, [on] (DeviceModel& m) { m.SetMultiChannelAesEbu (on, false); });
    }
}

/*
 * Builds the changes behind the Setup menu's entries: each function packs a description and a
 * function into a SetupChange, and no setup is altered until that function is run with the open
 * one. The on/off switches reach the confirmed setup as well, through the MainController found
 * behind the door. That controller is captured by reference, so it has to outlive the change.
 */
#include "SetupMenuChanges.h"

#include "controller/core/MainController.h"
#include "controller/window/BusSide.h"
#include "controller/core/SystemSetup.h"

namespace SetupMenuChanges
{
namespace
{
// The choice in the open setup, and in the confirmed one while a page edits.
SetupChange InBoth (MainController& controller, const juce::String& what, std::function<void (SystemSetup&)> set)
{
    // set is run on one setup and then handed on for the other, so it must assign a fixed value
    // and not toggle or count.
    return SetupChange (what, [&controller, set = std::move (set)] (SystemSetup& setup)
    {
        set (setup);
        controller.ChangeConfirmedSetup (set);
        return true;
    });
}
}

SetupChange AutomaticPowerUp (WindowDoor& door, bool on)
{
    auto& controller = BusSide::Of (door);
    return InBoth (controller, juce::String ("automatic wake-up ") + (on ? "on" : "off"),
                   [on] (SystemSetup& s) { s.SetAutomaticPowerUp (on); });
}

SetupChange AutomaticShutDown (WindowDoor& door, bool on)
{
    auto& controller = BusSide::Of (door);
    return InBoth (controller, juce::String ("automatic shut-down ") + (on ? "on" : "off"),
                   [on] (SystemSetup& s) { s.SetAutomaticShutDown (on); });
}

SetupChange LedOff (WindowDoor& door, int off)
{
    auto& controller = BusSide::Of (door);
    return InBoth (controller, juce::String ("LEDs ") + (off != 0 ? "off" : "on"), [off] (SystemSetup& s) { s.SetLedOff (off); });
}

SetupChange UsbController (WindowDoor& door, bool enable, std::shared_ptr<std::atomic<bool>> knobFound)
{
    auto& controller = BusSide::Of (door);
    // InBoth does not fit here, since the two setups need different setters.
    return SetupChange (juce::String ("USB controller ") + (enable ? "enabled" : "disabled"), [&controller, enable, knobFound] (SystemSetup& setup)
    {
        // Switching it on opens the knob, off closes it; the confirmed copy
        // opens none.
        setup.SetPowerMateEnabled (enable);
        controller.ChangeConfirmedSetup ([enable] (SystemSetup& s) { s.SetPowerMateEnabledValue (enable); });
        // Asked after the switch above, so the answer fits the knob's new state; switching off
        // stores false. The shared pointer is held by value, which keeps the flag alive when the
        // asker has gone.
        if (knobFound != nullptr)
            knobFound->store (enable && setup.IsKnobConnected());
        return true;
    });
}

SetupChange MaxLevel (float dB)
{
    return SetupChange ("max level " + juce::String (dB), [dB] (SystemSetup& setup)
    {
        setup.SetVolumeMaxLimit (dB);
        return true;
    });
}
}

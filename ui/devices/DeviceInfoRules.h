#pragma once

#include "controller/view/SetupView.h"

#include <juce_core/juce_core.h>

#include <vector>

// What the device info call-out shows, as plain rules: each row's text from
// the values the copy of the setup gives of the loudspeaker and its model.
// The panel reads the values; these functions decide the words, so they are
// tested without a window.
namespace DeviceInfoRules
{
    constexpr const char* kNotAvailable = NEEDS_TRANS ("N/A");

    // A level or temperature reading: the integer, or "N/A" for a family
    // that does not report it (-999).
    juce::String Reading (int value);

    // The inputs in use from a model's input code (bit 0 digital A, bit 1
    // digital B, bit 2 analogue); empty for a code outside 0..7.
    juce::String Inputs (int code);

    // The bass-management crossover: "N/A" when the loudspeaker has no such
    // filter, else "Full Band" (1), "85Hz / A-HP" (0) or the frequency.
    juce::String BassManagement (bool hasFilter, int crossover);

    // The crossover of a woofer system: "Full Band" (1) or the frequency.
    juce::String WooferSystemCrossover (int crossover);

    // The woofer system's directivity mode, untranslated: "Complementary",
    // "Directivity continous", ... or "N/A".
    juce::String Mode (int mode);

    // A rating in the shortest general form with up to six significant
    // digits: 87.5, 90, 66.6667.
    juce::String Rating (float value);

    // Where the loudspeaker is, as far as the panel can tell.
    enum class Presence
    {
        online,
        offline,   // still in the setup, but not answering on the bus
        removed,   // no longer in the setup: the panel must not touch it
        noModel    // in the setup, without a current model
    };

    // The status row: "Removed" and "Offline" before anything the node last
    // reported; then "Clipped!", "Protection On!", else the image state text
    // ("normal", "soloed", ...). Like every text here it is English; the
    // panel shows it in the user's language.
    juce::String Status (Presence presence, bool clipped, bool protection, const juce::String& imageState);

    // The stored-settings switch: "On", "Off", or "N/A" without one.
    juce::String StoredSwitch (bool hasSwitch, bool on);

    // The firmware button for a check result (DeviceChanges::kFirmware...):
    // "Up-to-date" (0) and "update" (1) enabled, "update" disabled for any
    // other result (no update possible, or not checked yet). Texts
    // untranslated.
    struct FirmwareButton
    {
        juce::String text;
        bool enabled = false;
    };
    FirmwareButton ForFirmwareCheck (int checkResult);

    // Whether a model class is one of the low-frequency units that carry
    // their own woofer-system settings (woofer extension, subwoofers), which
    // never look for a partner.
    bool IsBassUnitClass (const juce::String& modelClass);

    // Where the loudspeaker is, as far as the copy of the setup tells
    // (node: the loudspeaker in the copy, null when it is no longer there).
    Presence PresenceOf (const NodeView* node);

    // The woofer extension that forms a woofer system with a monitor: the
    // first loudspeaker of the list, in order, of class WooferExtensionGen2
    // whose model's serial text is the monitor's phase partner, which names
    // the monitor back as its own partner, and which is on in the active
    // group. Null for a bass unit, a loudspeaker without a model or without
    // a partner.
    const NodeView* WooferSystemPartner (const NodeView& monitor, const std::vector<NodeView>& nodes);
}

/*
 * Holds the settings panels' decisions as functions that keep no state and touch no window, so
 * each answer depends on the arguments alone. Codes and indexes are translated in matching pairs,
 * one way for showing a value and the other for storing a choice. Input outside the known values
 * falls to a fixed fallback (none, 0, -1 or empty text) instead of failing.
 */
#include "SettingsPanelRules.h"

#include "ui/layout/GroupEditorRules.h"

namespace SettingsPanelRules
{
    namespace
    {
        constexpr int kDigitalMode = 1;
        constexpr int kLfe4A = 7;
        constexpr int kLfe4B = 8;
        constexpr int kQJOutputs = 8;
    }

    PanelKind PanelForClass (const juce::String& c)
    {
        if (c == "TwowayGen1" || c == "ThreewayGen1" || c == "ThreewayGen1_1")
            return PanelKind::monitorGen1;
        if (c == "TwowayGen2" || c == "ThreewayGen2" || c == "WooferExtensionGen2")
            return PanelKind::monitorGen2;
        if (c == "QJMonitorGen1")
            return PanelKind::monitorQJ;
        if (c == "SubwooferGen1" || c == "QJSubwooferGen1")
            return PanelKind::subwooferGen1;
        if (c == "SubwooferGen2")
            return PanelKind::subwooferGen2;
        if (c == "AesEbuDev")
            return PanelKind::aesEbu;
        return PanelKind::none;
    }

    int InputCode (bool digitalA, bool digitalB, bool analog)
    {
        // Each toggle owns one bit, so the sum is unambiguous: A with analog gives 1 + 4 = 5, from
        // which HasDigitalB reads false.
        return (digitalA ? 1 : 0) + (digitalB ? 2 : 0) + (analog ? 4 : 0);
    }

    bool HasDigitalA (int code) { return (code & 1) != 0; }
    bool HasDigitalB (int code) { return (code & 2) != 0; }
    bool HasAnalog (int code) { return (code & 4) != 0; }

    int ChannelMask (bool a, bool b)
    {
        return (a ? 1 : 0) + (b ? 2 : 0);
    }

    int Gen1LfeIndexForCode (int code)
    {
        // Any code but 7 and 8 shows as index 0, so 7 becomes 1 and goes back to 7, while a stray
        // 3 becomes 0.
        return code == kLfe4A ? 1 : code == kLfe4B ? 2 : 0;
    }

    int Gen1LfeCodeForIndex (int index)
    {
        return index == 1 ? kLfe4A : index == 2 ? kLfe4B : 0;
    }

    int Gen2LfeIndexForChannel (int channel)
    {
        return channel >= 0 && channel <= 2 ? channel : -1;
    }

    int Gen2LfeChannelForIndex (int index)
    {
        return index >= 0 && index <= 2 ? index : 0;
    }

    InputRows RowsForInputMode (int groupInputMode)
    {
        // Every mode other than 1 counts as analog, so exactly one row is usable.
        const bool digital = groupInputMode == kDigitalMode;
        return { ! digital, digital };
    }

    SubGen2Enables SubGen2EnablesFor (int groupInputMode, bool linkOn)
    {
        const bool digital = groupInputMode == kDigitalMode;
        SubGen2Enables e;
        e.analog = ! digital;
        // In Digital mode with the link on, A/B and the LFE list are locked while the link itself
        // stays usable, so it can be switched off again.
        e.digitalAB = digital && ! linkOn;
        e.link = digital;
        e.lfeVisible = digital;
        e.lfeEnabled = ! linkOn;
        return e;
    }

    bool ChannelTogglesEnabled (int groupInputMode)
    {
        return groupInputMode == kDigitalMode;
    }

    bool HasAnalogHighPass (const juce::String& modelText)
    {
        return modelText == "K226A" || modelText == "K227A" || modelText == "K228A" || modelText == "K229A";
    }

    int CrossoverAfterHighPass (bool globalMode, int groupCrossover, int crossoverBefore)
    {
        if (! globalMode && GroupEditorRules::IsListedCrossover (crossoverBefore))
            return crossoverBefore;
        if (GroupEditorRules::IsListedCrossover (groupCrossover))
            return groupCrossover;
        return GroupEditorRules::kDefaultCrossoverHz;
    }

    int QJOutputPair (int outputIndex)
    {
        // Integer division pairs the outputs: 5 gives 6 / 2 = 3, and 6 gives 7 / 2 = 3 as well,
        // told apart by the letters A and B.
        return outputIndex >= 1 && outputIndex <= kQJOutputs ? (outputIndex + 1) / 2 : 0;
    }

    juce::String QJOutputLetter (int outputIndex)
    {
        if (outputIndex < 1 || outputIndex > kQJOutputs)
            return {};
        return outputIndex % 2 == 1 ? "A" : "B";
    }
}

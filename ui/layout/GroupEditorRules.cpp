/*
 * Translates between the positions and ids of the group editor's lists and the numbers the group
 * holds, and answers yes-or-no questions about its loudspeakers. The functions keep no state and
 * work only on their arguments, so they can be called in any order. The translations come in pairs
 * that must be changed together, or a stored value would show as a different item from the one
 * chosen.
 */
#include "GroupEditorRules.h"

namespace GroupEditorRules
{
    namespace
    {
        constexpr int kFirstStepHz = 50;
        constexpr int kStepHz = 5;
        constexpr int kLastStepHz = 100;
        constexpr const char* kK210 = "K210A";
        constexpr int kCompensationOn = 2;
        constexpr int kCompensationOff = 1;
        constexpr int kDigitalMode = 1;
        constexpr int kAnalogMode = 4;
        constexpr int kMaxLinearPhasePair = 2;
    }

    std::optional<int> CrossoverForIndex (int index)
    {
        if (index == 0)
            return kFullBand;
        // Index 1 gives 50 - 5 + 5 = 50 Hz, index 8 gives 85 and the last, 11, gives 100.
        if (index > 0 && index < kItemCount)
            return kFirstStepHz - kStepHz + kStepHz * index;
        return std::nullopt;
    }

    int IndexForCrossover (int hz)
    {
        if (hz == kFullBand)
            return 0;
        // The remainder test keeps values between steps from rounding down to an item: 52 leaves 2
        // and is refused, while 85 gives 35 / 5 + 1 = 8.
        if (hz >= kFirstStepHz && hz <= kLastStepHz && (hz - kFirstStepHz) % kStepHz == 0)
            return (hz - kFirstStepHz) / kStepHz + 1;
        return -1;
    }

    bool IsListedCrossover (int hz)
    {
        return IndexForCrossover (hz) >= 0;
    }

    juce::String CrossoverText (int hz)
    {
        return juce::String (hz) + "Hz";
    }

    bool IsPhaseLinearityModel (const juce::String& modelText)
    {
        return modelText == "K207A" || modelText == "K208A" || modelText == "K205B" || modelText == "K206A";
    }

    bool InputSelectorEnabled (const std::vector<InputNode>& nodes)
    {
        for (auto& node : nodes)
            if (node.modelText != kK210 && node.aesChannel1.has_value() && *node.aesChannel1 > 0)
                return true;
        // A K210A enables the selector by its presence alone, whatever channel it reports.
        for (auto& node : nodes)
            if (node.modelText == kK210)
                return true;
        return false;
    }

    bool PhaseLinearityEligible (const std::vector<PhaseNode>& nodes)
    {
        for (auto& node : nodes)
            if (node.hasModel && node.groupOn && IsPhaseLinearityModel (node.modelText))
                return true;
        return false;
    }

    bool PhaseChangeNeedsRecalibration (const juce::String& calibratedText, const std::vector<PhaseNode>& nodes)
    {
        if (calibratedText.equalsIgnoreCase ("Not calibrated!"))
            return false;
        int linear = 0;
        for (auto& node : nodes)
        {
            if (! node.hasModel || ! node.groupOn)
                continue;
            // One active member of another model settles the answer, however few there are.
            if (! IsPhaseLinearityModel (node.modelText))
                return true;
            ++linear;
        }
        // Two linear members give false, three give true; with no active member the count stays 0
        // and the answer is false.
        return linear > kMaxLinearPhasePair;
    }

    int PhaseItemIdForCompensation (int compensation)
    {
        if (compensation == kCompensationOn)
            return 1;
        if (compensation == kCompensationOff)
            return 2;
        // 0 is the id a juce::ComboBox uses for no selection.
        return 0;
    }

    int CompensationForPhaseItemId (int itemId)
    {
        if (itemId == 1)
            return kCompensationOn;
        if (itemId == 2)
            return kCompensationOff;
        return 0;
    }

    int InputItemIdForMode (int groupInputMode)
    {
        return groupInputMode == kDigitalMode ? 2 : 1;
    }

    // Takes a zero-based index, while InputItemIdForMode returns a one-based id: mode 1 shows as
    // id 2, which is index 1 and gives mode 1 again. Any other index, -1 included, gives 4.
    int GroupModeForInputIndex (int index)
    {
        return index == 1 ? kDigitalMode : kAnalogMode;
    }
}

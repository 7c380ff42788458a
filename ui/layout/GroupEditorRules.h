#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// The decisions of the group editor page, apart from any window: which
// crossover an item stands for, when the input selector and the phase
// linearity can be used, and when a change of phase linearity makes the
// group's calibration stale.
namespace GroupEditorRules
{
    // Crossover items of the bass management lists: "Full band" (full band,
    // sent as 1), then 50 Hz to 100 Hz in steps of 5.
    constexpr int kFullBand = 1;
    constexpr int kItemCount = 12;
    constexpr int kDefaultCrossoverHz = 85;

    // The crossover an item index stands for; nothing for no selection (-1)
    // or an index outside the list, so that nothing is sent then.
    std::optional<int> CrossoverForIndex (int index);
    // The item index of a crossover; -1 for a value the list does not hold
    // (0, 120, 52, ...).
    int IndexForCrossover (int hz);
    // A crossover the lists can show and the loudspeakers take.
    bool IsListedCrossover (int hz);
    // The text a crossover without an item of its own is shown as ("120Hz").
    juce::String CrossoverText (int hz);

    // The models whose delay stays constant down to 100 Hz when asked.
    bool IsPhaseLinearityModel (const juce::String& modelText);

    // One node of the setup as the input selector sees it: its Model text
    // and the AES/EBU channel its model reports for input 1 (nothing without
    // a model).
    struct InputNode
    {
        juce::String modelText;
        std::optional<int> aesChannel1;
    };
    // The digital input can be chosen when a loudspeaker (other than a
    // K210A) has an AES/EBU channel for input 1, or when there is a K210A.
    bool InputSelectorEnabled (const std::vector<InputNode>& nodes);

    // One node as the phase linearity sees it: Model text, whether it has a
    // model and whether that model plays in the group.
    struct PhaseNode
    {
        juce::String modelText;
        bool hasModel = false;
        bool groupOn = false;
    };
    // The selector can be used when an active member is one of the four models.
    bool PhaseLinearityEligible (const std::vector<PhaseNode>& nodes);
    // After a change of phase linearity: the group's calibration has to run
    // again, unless it has none, or every active member is one of the four
    // models and there are at most two of them.
    bool PhaseChangeNeedsRecalibration (const juce::String& calibratedText, const std::vector<PhaseNode>& nodes);

    // Selector item of a stored compensation: 2 "ON" (id 1), 1 "OFF" (id 2),
    // anything else no selection (0).
    int PhaseItemIdForCompensation (int compensation);
    // The compensation an item id stands for; 0 for none.
    int CompensationForPhaseItemId (int itemId);

    // Input selector: "Analog" (id 1), "Digital" (id 2); group modes 4 and 1.
    int InputItemIdForMode (int groupInputMode);
    int GroupModeForInputIndex (int index);
}

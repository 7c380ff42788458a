#pragma once

#include <juce_core/juce_core.h>

// The decisions of the six loudspeaker settings panels, apart from any
// window: which panel a family gets, how toggles make input codes and channel
// masks, the LFE codes of each family, which controls each input mode leaves
// usable, and which QJ subwoofer output feeds a QJ monitor.
namespace SettingsPanelRules
{
    enum class PanelKind
    {
        none,
        monitorGen1,     // MonGen1SettingsComponent
        monitorGen2,     // MonitorSettingsComponent
        monitorQJ,       // MonQJSettingsComponent
        subwooferGen1,   // SubGen1SettingsComponent
        subwooferGen2,   // SubGen2SettingsComponent
        aesEbu           // DK240SettingsComponent
    };

    // By the class name of the node's model, compared exactly; none for any
    // other class and for a node without a model (empty text).
    PanelKind PanelForClass (const juce::String& modelClass);

    // Input code: digital A 1, digital B 2, analog 4.
    int InputCode (bool digitalA, bool digitalB, bool analog);
    bool HasDigitalA (int code);
    bool HasDigitalB (int code);
    bool HasAnalog (int code);

    // AES/EBU channel mask of one input: A 1, B 2.
    int ChannelMask (bool a, bool b);

    // LFE channel codes. Generation-1 subwoofers and the AES/EBU interface:
    // 0 none, 7 channel 4A, 8 channel 4B, items "No LFE", "LFE in 4A",
    // "LFE in 4B". The generation-2 subwoofer: the item index itself
    // (0 none, 1 A, 2 B).
    constexpr int kLfeCrossoverHz = 120;
    int Gen1LfeIndexForCode (int code);
    int Gen1LfeCodeForIndex (int index);
    // -1 (no item) for a channel outside 0..2.
    int Gen2LfeIndexForChannel (int channel);
    // Nothing to send without a selection: 0 (no LFE) then.
    int Gen2LfeChannelForIndex (int index);

    // Which input rows a group input mode leaves usable (1 Digital).
    struct InputRows
    {
        bool analog = false;
        bool digital = false;
    };
    InputRows RowsForInputMode (int groupInputMode);

    // The generation-2 subwoofer: its K240 link takes the digital channels
    // and the LFE over.
    struct SubGen2Enables
    {
        bool analog = false;
        bool digitalAB = false;
        bool link = false;
        bool lfeVisible = false;
        bool lfeEnabled = false;
    };
    SubGen2Enables SubGen2EnablesFor (int groupInputMode, bool linkOn);

    // The AES/EBU interface and the gen-1 subwoofers' channel toggles work in
    // the Digital mode only.
    bool ChannelTogglesEnabled (int groupInputMode);

    // The high-pass models among the generation-2 subwoofers.
    bool HasAnalogHighPass (const juce::String& modelText);
    // The crossover the generation-2 subwoofer gets back when its 85 Hz
    // high-pass is switched off: the group's in global mode; else the one it
    // had before the high-pass (when listed), else the group's, else 85 Hz.
    int CrossoverAfterHighPass (bool globalMode, int groupCrossover, int crossoverBefore);

    // The group-status choice flips membership only when it differs from it.
    inline bool GroupStatusFlips (bool chosenOn, bool inGroup) { return chosenOn != inGroup; }

    // A QJ monitor on subwoofer output index n (1..8): output pair 1..4 and
    // letter "A" (odd) or "B" (even); nothing for an index outside 1..8.
    int QJOutputPair (int outputIndex);
    juce::String QJOutputLetter (int outputIndex);
}

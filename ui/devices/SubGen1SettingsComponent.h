#pragma once

#include "SettingsPanel.h"

#include <array>

// The settings panel of a generation-1 subwoofer (and of the QJ subwoofer):
// name, group status, which AES/EBU channels of its four digital inputs it
// plays, the LFE channel and its +10 dB lift, the bass-management crossover
// and the pass-through mode. After a change of group status it shows the
// state again, and the group editor follows the group's bass management.
class SubGen1SettingsComponent final : public SettingsPanel
{
public:
    static constexpr int kHeight = 350;

    SubGen1SettingsComponent (WindowDoor& controller, std::shared_ptr<const SetupView> view, juce::String uniqueName,
                              HexTestComponent* cell);

    // Every row as the copy shows the subwoofer.
    void ShowValues() override;

    // Channel toggles of input k (1..4): A and B.
    juce::ToggleButton& GetChannel (int input, bool b) noexcept { return channels[(size_t) ((input - 1) * 2 + (b ? 1 : 0))]; }
    juce::ComboBox& GetLfe() noexcept { return lfe; }
    juce::ToggleButton& GetPlus10() noexcept { return plus10; }
    juce::ToggleButton& GetPassThrough() noexcept { return passThrough; }

private:
    void ApplyAesChannels();
    void ApplyLfeSettings();
    void AfterGroupStatusChange() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    std::array<juce::ToggleButton, 8> channels;
    juce::ComboBox lfe;
    juce::ToggleButton plus10, passThrough;
    juce::Label* channelsTitle = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubGen1SettingsComponent)
};

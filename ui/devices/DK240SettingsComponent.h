#pragma once

#include "SettingsPanel.h"

#include <array>

// The settings panel of the K240 AES/EBU multichannel interface: its name,
// whether it plays in the group (which the generation-2 subwoofers' K240
// link follows), which channels of its four inputs it sums to its Subwoofer
// Link output, and which of them carries the LFE.
class DK240SettingsComponent final : public SettingsPanel
{
public:
    static constexpr int kHeight = 350;

    DK240SettingsComponent (WindowDoor& controller, std::shared_ptr<const SetupView> view, juce::String uniqueName,
                              HexTestComponent* cell);

    juce::ToggleButton& GetChannel (int input, bool b) noexcept { return channels[(size_t) ((input - 1) * 2 + (b ? 1 : 0))]; }
    juce::ComboBox& GetLfe() noexcept { return lfe; }

private:
    void ShowValues() override;
    void ApplyAesChannels();
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    std::array<juce::ToggleButton, 8> channels;
    juce::ComboBox lfe;
    juce::Label* channelsTitle = nullptr;
    juce::Label* note = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DK240SettingsComponent)
};

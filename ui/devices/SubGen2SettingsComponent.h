#pragma once

#include "SettingsPanel.h"

// The settings panel of a generation-2 subwoofer: name, group status, the
// input it plays (analog, or digital A and/or B), whether the K240 AES/EBU
// interface feeds it, the LFE channel and its +10 dB lift, the
// bass-management crossover and, on four models, an 85 Hz high-pass on its
// analog outputs.
class SubGen2SettingsComponent final : public SettingsPanel
{
public:
    static constexpr int kHeight = 350;

    SubGen2SettingsComponent (WindowDoor& controller, std::shared_ptr<const SetupView> view, juce::String uniqueName,
                              HexTestComponent* cell);

    // Every row as the copy shows the subwoofer.
    void ShowValues() override;

    juce::ToggleButton& GetLink() noexcept { return link; }
    juce::ComboBox& GetLfe() noexcept { return lfe; }
    juce::ToggleButton& GetPlus10() noexcept { return plus10; }
    juce::ToggleButton& GetHighPass() noexcept { return highPass; }

    void resized() override;

private:
    void ApplyInputSelection();
    void ApplyLfeSettings();
    void ApplyHighPass();
    void AfterGroupStatusChange() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    juce::ToggleButton link, plus10, highPass;
    juce::ComboBox lfe;
    // The crossover the subwoofer had when the high-pass was switched on
    // here, given back when it is switched off (0: none known).
    int crossoverBeforeHighPass = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubGen2SettingsComponent)
};

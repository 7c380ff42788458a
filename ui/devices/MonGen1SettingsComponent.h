#pragma once

#include "SettingsPanel.h"

// The settings panel of the generation-1 two-way and three-way monitors:
// name, group status, analog and digital input, bass-management crossover.
// Every input click also stores the code as the monitor's input-1 AES/EBU
// channel, whatever the group's input mode.
class MonGen1SettingsComponent final : public SettingsPanel
{
public:
    static constexpr int kHeight = 280;

    MonGen1SettingsComponent (WindowDoor& controller, std::shared_ptr<const SetupView> view, juce::String uniqueName,
                              HexTestComponent* cell);

private:
    void ShowValues() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonGen1SettingsComponent)
};

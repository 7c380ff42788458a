#pragma once

#include "SettingsPanel.h"

// The settings panel of the generation-2 monitors and of the woofer system:
// name, group status, analog and digital input and (not for a woofer system,
// which takes its crossover from its monitor) the bass-management crossover.
// An input click stores the code as the input-1 AES/EBU channel only in the
// group's Digital mode.
class MonitorSettingsComponent final : public SettingsPanel
{
public:
    static constexpr int kHeight = 280;

    MonitorSettingsComponent (WindowDoor& controller, std::shared_ptr<const SetupView> view, juce::String uniqueName,
                              HexTestComponent* cell);

private:
    void ShowValues() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonitorSettingsComponent)
};

#pragma once

#include "SettingsPanel.h"

// The settings panel of a QJ monitor, fed from one output of a QJ subwoofer:
// its name and group status, and which subwoofer output and AES/EBU channel
// letter (chosen by a switch on the monitor) it plays, read only.
class MonQJSettingsComponent final : public SettingsPanel
{
public:
    static constexpr int kHeight = 300;

    MonQJSettingsComponent (WindowDoor& controller, std::shared_ptr<const SetupView> view, juce::String uniqueName,
                              HexTestComponent* cell);

    const juce::Label& GetOutputNumber() const noexcept { return *outputNumber; }
    const juce::Label& GetChannelLetter() const noexcept { return *channelLetter; }

private:
    void ShowValues() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override {}

    juce::Label* outputNumber = nullptr;
    juce::Label* channelLetter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MonQJSettingsComponent)
};

#include "MonGen1SettingsComponent.h"

MonGen1SettingsComponent::MonGen1SettingsComponent (SystemSetup& s, SpeakerNode& n, HexTestComponent* c)
    : SettingsPanel (s, n, c)
{
    auto hold = Hold();
    BuildMonitorRows (5, 112);
    setSize (kWidth, kHeight);

    ShowNameAndAttach();
    if (ShowNoModelIfNeeded())
        return;
    ShowGroupStatus();
    ShowInputs();
    EnableInputRows();
    ShowBassManagement();
}

void MonGen1SettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    auto hold = Hold();
    if (combo == &groupStatus)
        ApplyGroupStatus();
    else if (combo == &crossover)
        ApplyCrossoverChoice();
}

void MonGen1SettingsComponent::buttonClicked (juce::Button* button)
{
    auto hold = Hold();
    if (button == &analogToggle || button == &digitalA || button == &digitalB)
        ApplyInputToggles (true);
}

#include "MonitorSettingsComponent.h"

#include "network/SpeakerNode.h"

namespace
{
    constexpr int kDigitalMode = 1;
}

MonitorSettingsComponent::MonitorSettingsComponent (SystemSetup& s, SpeakerNode& n, HexTestComponent* c)
    : SettingsPanel (s, n, c)
{
    auto hold = Hold();
    BuildMonitorRows (8, 112);   // the label up to the combo: one German word is long
    setSize (kWidth, kHeight);

    ShowNameAndAttach();
    if (ShowNoModelIfNeeded())
        return;
    ShowGroupStatus();
    ShowInputs();
    EnableInputRows();
    if (node.GetModelClassName() == "WooferExtensionGen2")
    {
        crossoverHint.setVisible (false);
        crossover.setVisible (false);
        bassLabel->setVisible (false);
        return;
    }
    ShowBassManagement();
}

void MonitorSettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    auto hold = Hold();
    if (combo == &groupStatus)
        ApplyGroupStatus();
    else if (combo == &crossover)
        ApplyCrossoverChoice();
}

void MonitorSettingsComponent::buttonClicked (juce::Button* button)
{
    auto hold = Hold();
    if (button == &analogToggle || button == &digitalA || button == &digitalB)
        ApplyInputToggles (InputMode() == kDigitalMode);
}

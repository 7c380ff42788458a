/*
 * Shows the shared monitor rows and passes choices to the base class, with two cases decided here:
 * a woofer system loses its crossover row, and the AES/EBU channel is stored or not depending on
 * the input mode. The rows are built before ShowValues, which runs again when the base class takes
 * a newer view.
 */
#include "MonitorSettingsComponent.h"

namespace
{
    constexpr int kDigitalMode = 1;
    constexpr const char* kWooferSystemClass = "WooferExtensionGen2";
}

MonitorSettingsComponent::MonitorSettingsComponent (WindowDoor& c, std::shared_ptr<const SetupView> v, juce::String name,
                                                    HexTestComponent* hexCell)
    : SettingsPanel (c, std::move (v), std::move (name), hexCell)
{
    BuildMonitorRows (8, 112);   // the label up to the combo: one German word is long
    setSize (kWidth, kHeight);

    ShowNameAndAttach();
    ShowValues();
}

void MonitorSettingsComponent::ShowValues()
{
    if (ShowNoModelIfNeeded())
        return;
    ShowGroupStatus();
    ShowInputs();
    EnableInputRows();
    // A woofer system takes its crossover from its monitor.
    if (Model()->className == kWooferSystemClass)
    {
        crossoverHint.setVisible (false);
        crossover.setVisible (false);
        bassLabel->setVisible (false);
        // Returning here also skips ShowBassManagement, which would make the hint visible again in
        // global mode.
        return;
    }
    ShowBassManagement();
}

void MonitorSettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &groupStatus)
        ApplyGroupStatus();
    else if (combo == &crossover)
        ApplyCrossoverChoice();
}

void MonitorSettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &analogToggle || button == &digitalA || button == &digitalB)
        ApplyInputToggles (InputMode() == kDigitalMode);
}

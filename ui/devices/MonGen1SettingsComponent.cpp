/*
 * Builds the common monitor rows once, then passes list choices and clicks to the base class's
 * Apply methods; new values come back through ShowValues.
 */
#include "MonGen1SettingsComponent.h"

MonGen1SettingsComponent::MonGen1SettingsComponent (WindowDoor& c, std::shared_ptr<const SetupView> v, juce::String name,
                                                    HexTestComponent* hexCell)
    : SettingsPanel (c, std::move (v), std::move (name), hexCell)
{
    BuildMonitorRows (5, 112);
    setSize (kWidth, kHeight);

    ShowNameAndAttach();
    ShowValues();
}

void MonGen1SettingsComponent::ShowValues()
{
    // Without this return ShowBassManagement could make the crossover hint visible again among the
    // rows just hidden.
    if (ShowNoModelIfNeeded())
        return;
    ShowGroupStatus();
    ShowInputs();
    EnableInputRows();
    ShowBassManagement();
}

void MonGen1SettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &groupStatus)
        ApplyGroupStatus();
    else if (combo == &crossover)
        ApplyCrossoverChoice();
}

void MonGen1SettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &analogToggle || button == &digitalA || button == &digitalB)
        ApplyInputToggles (true);
}

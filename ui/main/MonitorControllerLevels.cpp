// The level controls of the main control page: the volume slider, the typed
// level, the readout, the preset and reference-level buttons.
#include "MonitorControllerComponent.h"

#include "controller/window/WindowDoor.h"
#include "ui/main/StrictNumberBox.h"

const GroupView* MonitorControllerComponent::ActiveGroup() const
{
    return view->ActiveGroup();
}

float MonitorControllerComponent::VolumeMaxLimit() const
{
    return view->hasSetup ? view->volumeMaxLimit : SetupViewLimits::kNoMaxLevel;
}

MainPageLevels::Reference MonitorControllerComponent::GroupReference (bool on) const
{
    MainPageLevels::Reference reference;
    reference.on = on;
    if (auto* group = ActiveGroup())
    {
        reference.targetLevel = group->loudnessTargetLevel;
        reference.calibratedLevel = group->loudnessCalibratedLevel;
    }
    return reference;
}

bool MonitorControllerComponent::IsPotentiometerConnected() const
{
    return controller.GetAdapterState().potentiometer;
}

void MonitorControllerComponent::UpdateSliderEnablement()
{
    const bool knobOwnsLevel = IsPotentiometerConnected();
    volumeSlider.setEnabled (! knobOwnsLevel);
    // Where the user reaches for the level, say why it does not move.
    const auto why = knobOwnsLevel ? juce::translate ("The level is set by the volume potentiometer wired to the TQX adapter. "
                                                      "Unplug the potentiometer to set the level here.")
                                   : juce::String();
    volumeSlider.setTooltip (why);
    StrictNumberBox::ShowAccepted (volumeReadout);
    volumeReadout.setTooltip (why);
    volumeReadout.setEditable (! knobOwnsLevel, ! knobOwnsLevel, false);
}

void MonitorControllerComponent::ShowMaxLevelLabelFor (double level)
{
    maxLevelLabel.setVisible (MainPageLevels::IsAtMaximum (level, VolumeMaxLimit()));
}

//==============================================================================
void MonitorControllerComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &volumeSlider)
        return;

    const float maxLimit = VolumeMaxLimit();
    if (MainPageLevels::IsAtMaximum (volumeSlider.getValue(), maxLimit))
        volumeSlider.setValue (maxLimit, juce::sendNotificationAsync);
    ShowMaxLevelLabelFor (volumeSlider.getValue());
    ApplySliderVolume();
}

void MonitorControllerComponent::ApplySliderVolume()
{
    StrictNumberBox::ShowAccepted (volumeReadout);
    const float v = MainPageLevels::LimitToMaximum ((float) volumeSlider.getValue(), VolumeMaxLimit());
    // Sent behind the page: a slider dragged over a slow bus sends the
    // level it came to.
    controller.RequestLevel (view->setupId, v, LevelFrom::mainPage);
    UpdateVolumeLabel();
    UpdatePresetButtons();
    if (IsLevelWaitingForCapture (controller.GetAdapterState()) != shownLevelWaiting)
        UpdateStatus();
}

void MonitorControllerComponent::ApplyTypedVolume()
{
    // Text that is no number changes no level: the readout is rewritten from
    // the slider and says what it refused.
    const auto text = volumeReadout.getText();
    const auto typedNumber = MainPageLevels::TypedNumber (text);
    if (typedNumber.has_value())
        StrictNumberBox::ShowAccepted (volumeReadout);
    else
        StrictNumberBox::ShowRefused (volumeReadout, text);
    const double typed = typedNumber.value_or ((double) volumeSlider.getValue());
    if (typedNumber.has_value() && (float) typed != (float) volumeSlider.getValue())
    {
        const double v = MainPageLevels::TypedLevel (typed, GroupReference (referenceLevelButton.getToggleState()));
        // A wired potentiometer owns the level.
        if (! IsPotentiometerConnected())
        {
            // Below the slider's range the level is kept as typed (the slider
            // stops at its end); above the maximum the slider and readout show
            // the maximum that is played, not the level asked for.
            const float volume = MainPageLevels::LimitToMaximum ((float) v, VolumeMaxLimit());
            volumeSlider.setValue (volume, juce::dontSendNotification);
            ShowMaxLevelLabelFor (v);
            controller.RequestLevel (view->setupId, volume, LevelFrom::mainPage);
            UpdatePresetButtons();
        }
    }
    UpdateVolumeLabel();
}

void MonitorControllerComponent::UpdateVolumeLabel()
{
    volumeReadout.setText (MainPageLevels::ReadoutText (volumeSlider.getValue(), GroupReference (referenceLevelButton.getToggleState())),
                           juce::dontSendNotification);
}

void MonitorControllerComponent::UpdatePresetButtons()
{
    auto* group = ActiveGroup();
    if (group == nullptr)
        return;

    const auto reference = GroupReference (group->referenceLevelActive);
    if (reference.ShowsSpl())
    {
        referenceLevelButton.setButtonText ("SPL");
        referenceLevelButton.setEnabled (true);
        referenceLevelButton.setToggleState (true, juce::dontSendNotification);
    }
    else
    {
        referenceLevelButton.setButtonText (reference.IsCalibrated() ? juce::String ("SPL") : juce::translate ("No Ref Level"));
        referenceLevelButton.setEnabled (reference.IsCalibrated());
        referenceLevelButton.setToggleState (false, juce::dontSendNotification);
    }
    linkBar.setVisible (referenceLevelButton.isEnabled());

    const float preset1 = group->volumePresets[0];
    const float preset2 = group->volumePresets[1];
    preset1Button.setButtonText (MainPageLevels::PresetText (preset1, reference));
    preset2Button.setButtonText (MainPageLevels::PresetText (preset2, reference));
    preset1Button.setToggleState (controller.GetVolume() == preset1, juce::dontSendNotification);
    preset2Button.setToggleState (controller.GetVolume() == preset2, juce::dontSendNotification);
}

void MonitorControllerComponent::PresetClicked (int which)
{
    auto* group = ActiveGroup();
    if (group == nullptr)
        return;

    const float preset = group->volumePresets[(size_t) (which == 1 ? 0 : 1)];
    const float maxLimit = VolumeMaxLimit();
    const bool restricted = maxLimit < preset;
    levelValue = restricted ? maxLimit : preset;
    maxLevelLabel.setVisible (restricted);
    ApplySliderVolume();
}

/*
 * Builds a panel whose only controls are the name editor and the group status list, above two
 * large read-only labels. ShowValues fills those labels from the model's qjOutput, one number that
 * SettingsPanelRules splits into an output pair and a letter. The labels have to be created before
 * the first ShowValues, which writes through the stored pointers.
 */
#include "MonQJSettingsComponent.h"

#include "SettingsPanelRules.h"

MonQJSettingsComponent::MonQJSettingsComponent (WindowDoor& c, std::shared_ptr<const SetupView> v, juce::String name,
                                                HexTestComponent* hexCell)
    : SettingsPanel (c, std::move (v), std::move (name), hexCell)
{
    SetUpNameEditor ({}, "Name of the monitor.");
    AddSeparator ({ 5, 32, 240, 2 }, true);
    AddLabel ("Group Status", { 8, 47, 104, 20 });
    SetUpGroupStatus ("Select if the monitor should be active or deactive in the current group.", { 120, 45, 120, 24 });
    AddSeparator ({ 5, 80, 240, 2 }, true);
    AddLabel ("This monitor reproduces audio feed from QJ subwoofer output: ", { 0, 99, 248, 45 }, 15.0f, true);
    // The label belongs to the panel's own list; this pointer only lets ShowValues reach it later.
    outputNumber = &AddLabel ({}, { 0, 144, 248, 24 }, 20.0f, true);
    outputNumber->setTooltip (juce::translate ("QJ subwoofer's output from the audio cable coming to this monitor."));
    AddLabel ("AES/EBU Digital channel selected with a switch from the monitor:", { 0, 176, 248, 56 }, 15.0f, true);
    channelLetter = &AddLabel ({}, { 0, 233, 248, 22 }, 20.0f, true);
    channelLetter->setTooltip (juce::translate ("Channel to be selected for this speaker to be reproduced."));
    setSize (kWidth, kHeight);

    ShowNameAndAttach();
    ShowValues();
}

void MonQJSettingsComponent::ShowValues()
{
    if (ShowNoModelIfNeeded())
        return;
    ShowGroupStatus();

    const int output = Model()->qjOutput;
    const int pair = SettingsPanelRules::QJOutputPair (output);
    // A pair of 0 or less, like an empty letter below, leaves nothing to show, and the no-model
    // text takes its place.
    outputNumber->setText (pair > 0 ? juce::String (pair) : juce::String (kNoModelText), juce::dontSendNotification);
    const auto letter = SettingsPanelRules::QJOutputLetter (output);
    channelLetter->setText (letter.isNotEmpty() ? letter : juce::String (kNoModelText), juce::dontSendNotification);
}

void MonQJSettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &groupStatus)
        ApplyGroupStatus();
}

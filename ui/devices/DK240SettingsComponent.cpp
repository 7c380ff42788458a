/*
 * Builds the K240 panel on top of SettingsPanel and sends the user's choices as PanelChanges.
 * ShowValues copies the model into the channel toggles and the LFE box without notifications, so
 * filling them sends nothing back; the button and combo handlers go the other way, from controls
 * to requests. The toggles are stored A before B, input by input, while the model holds one mask
 * per input.
 */
#include "DK240SettingsComponent.h"

#include "SettingsPanelRules.h"

#include "controller/changes/PanelChanges.h"

DK240SettingsComponent::DK240SettingsComponent (WindowDoor& c, std::shared_ptr<const SetupView> v, juce::String name,
                                                HexTestComponent* hexCell)
    : SettingsPanel (c, std::move (v), std::move (name), hexCell)
{
    // The generation-2 subwoofers' K240 link follows the interface's membership.
    statusMovesAesLink = true;
    auto& statusTitle = AddLabel ("Group Status", { 8, 47, 104, 20 });
    auto font = statusTitle.getFont();
    font.setExtraKerningFactor (-0.105f);
    statusTitle.setFont (font);
    SetUpGroupStatus ("Select if AES/EBU K240 device should be active or deactive in the current group.", { 120, 45, 120, 24 });
    const char* names[] = { "1A", "1B", "2A", "2B", "3A", "3B", "4A", "4B" };
    const int rows[] = { 89, 113, 137, 161 };
    // Even positions are A, odd ones B, two to a row. Example: i = 5 is "3B", at x 200 and y 137,
    // and GetChannel (3, true) finds it again as (3 - 1) * 2 + 1 = 5.
    for (size_t i = 0; i < channels.size(); ++i)
        SetUpToggle (channels[i], names[i], "Select channel to be summed to the Subwoofer Link output.",
                     { i % 2 == 0 ? 152 : 200, rows[i / 2], 45, 24 });
    channelsTitle = &AddLabel ("AES/EBU Digital Channels on Subwoofer Link", { 8, 96, 104, 99 }, 15.0f, true);
    // Item ids start at 1 because a ComboBox keeps 0 for no selection; the rest of the code works
    // with the item index, 0 to 2.
    lfe.addItem (juce::translate ("No LFE"), 1);
    lfe.addItem (juce::translate ("LFE in 4A"), 2);
    lfe.addItem (juce::translate ("LFE in 4B"), 3);
    SetUpCombo (lfe, "Select a channel where the LFE signal is carried. The channel must also be selected to be reproduced above.",
                { 120, 193, 120, 24 });
    SetUpNameEditor ("Subwoofer Name", "Name of the AES/EBU K240 device.");
    note = &AddLabel ("Please select the 'Used with K240' from the subwoofer(s) settings to use Subwoofer Link output signal correctly in the Multichannel AES/EBU setup.",
                           { 8, 238, 232, 96 }, 15.0f, true);
    AddSeparator ({ 5, 32, 240, 2 }, true);
    AddSeparator ({ 5, 80, 240, 2 }, false);
    AddSeparator ({ 5, 227, 240, 2 }, false);
    setSize (kWidth, kHeight);

    // Only after all controls exist: ShowValues uses channelsTitle and note, which are null until
    // set above.
    ShowNameAndAttach();
    ShowValues();
}

void DK240SettingsComponent::ShowValues()
{
    // Must come first, as the lines below use the model without a null check.
    if (ShowNoModelIfNeeded())
        return;
    ShowGroupStatus();
    auto* model = Model();
    for (int k = 1; k <= 4; ++k)
    {
        // Bit 0 is channel A, bit 1 channel B: a mask of 2 lights only B, 3 lights both.
        const int mask = model->aesChannels[(size_t) (k - 1)];
        GetChannel (k, false).setToggleState ((mask & 1) != 0, juce::dontSendNotification);
        GetChannel (k, true).setToggleState ((mask & 2) != 0, juce::dontSendNotification);
    }
    lfe.setSelectedItemIndex (SettingsPanelRules::Gen1LfeIndexForCode (model->lfeChannel), juce::dontSendNotification);

    // Only in the Digital mode has the interface anything to do in the group.
    const bool digital = SettingsPanelRules::ChannelTogglesEnabled (InputMode());
    for (auto& toggle : channels)
        toggle.setEnabled (digital);
    for (juce::Component* c : { (juce::Component*) &lfe, (juce::Component*) &groupStatus, (juce::Component*) channelsTitle,
                                (juce::Component*) note })
        c->setEnabled (digital);
}

void DK240SettingsComponent::ApplyAesChannels()
{
    if (Model() == nullptr)
        return;
    // A click on one toggle sends the masks of all four inputs, taken from what the panel shows,
    // not just the input that changed.
    std::array<int, 4> masks {};
    for (int k = 1; k <= 4; ++k)
        masks[(size_t) (k - 1)] = SettingsPanelRules::ChannelMask (GetChannel (k, false).getToggleState(), GetChannel (k, true).getToggleState());
    Send (PanelChanges::AesChannels (uniqueName, masks));
}

void DK240SettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &groupStatus)
        ApplyGroupStatus();
    else if (combo == &lfe && Model() != nullptr)
        Send (PanelChanges::Lfe (uniqueName, SettingsPanelRules::Gen1LfeCodeForIndex (lfe.getSelectedItemIndex()), false));
}

void DK240SettingsComponent::buttonClicked (juce::Button* button)
{
    for (auto& toggle : channels)
        if (button == &toggle)
            return ApplyAesChannels();
}

/*
 * Builds the controls of a subwoofer's panel, fills them from the setup and turns the user's
 * changes into requests. The constructor creates the controls and labels first and shows the
 * values last, because showing them uses label pointers set on the way. A change comes in through
 * the combo box or button callback, which picks the matching apply method; that reads the controls
 * and passes a PanelChanges request with the subwoofer's unique name to Send. The model itself is
 * only read here.
 */
#include "SubGen1SettingsComponent.h"

#include "SettingsPanelRules.h"

#include "controller/changes/PanelChanges.h"

SubGen1SettingsComponent::SubGen1SettingsComponent (WindowDoor& c, std::shared_ptr<const SetupView> v, juce::String name,
                                                    HexTestComponent* hexCell)
    : SettingsPanel (c, std::move (v), std::move (name), hexCell)
{
    SetUpGroupStatus ("Select if the subwoofer should be active or deactive in the current group.", { 120, 45, 120, 24 });
    const char* names[] = { "1A", "1B", "2A", "2B", "3A", "3B", "4A", "4B" };
    const int rows[] = { 85, 107, 129, 151 };
    // The order of the names must match GetChannel, which computes the place from input and side.
    // "3B" is at index 5, from (3 - 1) * 2 + 1, and lands in the right column at x 200 on row 5 /
    // 2 = 2, so y 129.
    for (size_t i = 0; i < channels.size(); ++i)
        SetUpToggle (channels[i], names[i], "Select channel to be reproduced.",
                     { i % 2 == 0 ? 152 : 200, rows[i / 2], 45, 24 });
    // Item ids start at 1 because JUCE keeps 0 for "nothing selected"; the rules work with the
    // item index, which starts at 0.
    lfe.addItem (juce::translate ("No LFE"), 1);
    lfe.addItem (juce::translate ("LFE in 4A"), 2);
    lfe.addItem (juce::translate ("LFE in 4B"), 3);
    SetUpCombo (lfe, "Select a channel where the LFE signal is carried. The channel must also be selected to be reproduced above.",
                { 120, 182, 120, 24 });
    SetUpToggle (plus10, "+10dB",
                 "Check if the LFE need to be reproduced +10dB compared to the main channels. Note: No effect if no LFE channel defined above.",
                 { 150, 226, 88, 24 });
    SetUpToggle (passThrough, "Pass Through Mode",
                 "Check if audio need to be passed through the outputs without HP filtering at bass management crossover frequency. ",
                 { 7, 309, 234, 24 });
    SetUpCrossover ({ 120, 264, 120, 24 }, "<- Global Setting", { 88, 285, 160, 24 });
    SetUpNameEditor ("Subwoofer Name", "Name of the subwoofer.");
    AddLabel ("Group Status", { 8, 47, 104, 20 });
    AddSeparator ({ 5, 33, 240, 2 }, true);
    channelsTitle = &AddLabel ("AES/EBU Digital Channels ", { 8, 90, 104, 64 }, 15.0f, true);
    AddSeparator ({ 7, 81, 240, 2 }, false);
    AddLabel ("LFE Channel", { 8, 228, 104, 24 }, 15.0f, true);
    AddSeparator ({ 7, 215, 240, 2 }, false);
    bassLabel = &AddLabel ("Bass Management", { 6, 263, 106, 44 }, 15.0f, true);
    AddSeparator ({ 6, 255, 240, 2 }, false);
    setSize (kWidth, kHeight);

    ShowNameAndAttach();
    ShowValues();
}

void SubGen1SettingsComponent::ShowValues()
{
    // The rest of the method uses the model without a null check and relies on this return.
    if (ShowNoModelIfNeeded())
        return;
    ShowGroupStatus();
    auto* model = Model();
    for (int k = 1; k <= 4; ++k)
    {
        // Bit 0 is side A and bit 1 side B, so a mask of 3 switches both on. The states are set
        // without notification, as showing a value must not send it back as a user's change.
        const int mask = model->aesChannels[(size_t) (k - 1)];
        GetChannel (k, false).setToggleState ((mask & 1) != 0, juce::dontSendNotification);
        GetChannel (k, true).setToggleState ((mask & 2) != 0, juce::dontSendNotification);
    }
    const bool digital = SettingsPanelRules::ChannelTogglesEnabled (InputMode());
    for (auto& toggle : channels)
        toggle.setEnabled (digital);
    channelsTitle->setEnabled (digital);

    lfe.setSelectedItemIndex (SettingsPanelRules::Gen1LfeIndexForCode (model->lfeChannel), juce::dontSendNotification);
    plus10.setToggleState (model->lfePlus10dB, juce::dontSendNotification);

    ShowBassManagement();
    passThrough.setToggleState (model->passThrough, juce::dontSendNotification);
}

void SubGen1SettingsComponent::ApplyAesChannels()
{
    if (Model() == nullptr)
        return;
    // One click sends the masks of all four inputs, read afresh from the eight toggles, so the
    // request does not depend on which toggle was clicked.
    std::array<int, 4> masks {};
    for (int k = 1; k <= 4; ++k)
        masks[(size_t) (k - 1)] = SettingsPanelRules::ChannelMask (GetChannel (k, false).getToggleState(), GetChannel (k, true).getToggleState());
    // Stored only: the subwoofer gets its channels with its next full send.
    Send (PanelChanges::AesChannels (uniqueName, masks));
}

void SubGen1SettingsComponent::ApplyLfeSettings()
{
    // The LFE channel and the +10 dB lift travel in one request, so a change of either control
    // also carries the current state of the other.
    if (Model() != nullptr)
        Send (PanelChanges::Lfe (uniqueName, SettingsPanelRules::Gen1LfeCodeForIndex (lfe.getSelectedItemIndex()),
                                 plus10.getToggleState()));
}

void SubGen1SettingsComponent::AfterGroupStatusChange()
{
    // A subwoofer joining or leaving can change the group's global crossover.
    RefreshGroupEditor();
}

void SubGen1SettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &groupStatus)
        ApplyGroupStatus();
    else if (combo == &lfe)
        ApplyLfeSettings();
    else if (combo == &crossover)
        ApplyCrossoverChoice();
}

void SubGen1SettingsComponent::buttonClicked (juce::Button* button)
{
    for (auto& toggle : channels)
        if (button == &toggle)
            return ApplyAesChannels();
    if (button == &plus10)
        ApplyLfeSettings();
    else if (button == &passThrough && Model() != nullptr)
        Send (PanelChanges::PassThrough (uniqueName, passThrough.getToggleState()));
}

/*
 * Runs the panel of a subwoofer with analog and digital inputs: it lays out the controls, shows
 * the setup's values and sends the user's changes as requests. ShowValues derives from the input
 * mode and the link which controls can be used, and the callbacks lead to apply methods that read
 * the controls and call Send. The high-pass and the crossover share one stored value, so switching
 * the high-pass on displaces the crossover, and the panel remembers the old one to have it at hand
 * when switching off.
 */
#include "SubGen2SettingsComponent.h"

#include "SettingsPanelRules.h"

#include "controller/changes/PanelChanges.h"
#include "ui/layout/GroupEditorRules.h"

namespace
{
    constexpr int kDigitalMode = 1;
    // A stored crossover of 0 means that the high-pass is on. ShowValues reads it that way and
    // ApplyHighPass sends it.
    constexpr int kHighPassCrossover = 0;
}

SubGen2SettingsComponent::SubGen2SettingsComponent (WindowDoor& c, std::shared_ptr<const SetupView> v, juce::String name,
                                                    HexTestComponent* hexCell)
    : SettingsPanel (c, std::move (v), std::move (name), hexCell)
{
    SetUpGroupStatus ("Select if the subwoofer should be active or deactive in the current group.", { 120, 48, 120, 24 });
    const juce::String tip = "Select channel to be reproduced.";
    // These three toggles get empty bounds here because resized places them; the setSize call at
    // the end of the constructor brings that about.
    SetUpToggle (analogToggle, "On", tip, {});
    SetUpToggle (digitalA, "A", tip, {});
    SetUpToggle (digitalB, "B", tip, {});
    SetUpToggle (link, "Used with K240",
                 "Check if the subwoofer is receiving audio signal from Kestrov K240 device. Leave unchecked if audio is normal stereo signal.",
                 { 8, 186, 234, 24 });
    lfe.addItem (juce::translate ("No LFE"), 1);
    lfe.addItem (juce::translate ("LFE in A"), 2);
    lfe.addItem (juce::translate ("LFE in B"), 3);
    SetUpCombo (lfe, "Select a channel where the LFE signal is carried. The channel must also be selected to be reproduced above.",
                { 120, 156, 120, 24 });
    AddLabel ("LFE Channel", { 8, 231, 104, 17 }, 15.0f, true);
    SetUpToggle (plus10, "+10dB",
                 "Check if the LFE need to be reproduced +10dB compared to the main channels. Note: No effect if no LFE channel defined above.",
                 { 149, 229, 64, 24 });
    SetUpToggle (highPass, "High pass analog outputs 85Hz",
                 "Check if analog audio outputs of the subwoofer need to be HP filtered at 85Hz for the analog monitors without own bass management HP filter.",
                 { 8, 312, 234, 24 });
    SetUpCrossover ({ 120, 266, 120, 24 }, "<- Set Globally", { 80, 288, 160, 24 });
    SetUpNameEditor ("Subwoofer Name", "Name of the subwoofer.");
    AddLabel ("Group Status", { 8, 47, 104, 20 });
    analogLabel = &AddLabel ("Analog Input", { 8, 91, 112, 20 });
    digitalLabel = &AddLabel ("Digital Input", { 8, 126, 104, 20 });
    AddSeparator ({ 5, 32, 240, 2 }, true);
    AddSeparator ({ 8, 80, 240, 2 }, false);
    AddSeparator ({ 8, 116, 240, 2 }, false);
    AddSeparator ({ 5, 218, 240, 2 }, false);
    bassLabel = &AddLabel ("Bass Management", { 8, 264, 112, 44 }, 15.0f, true);
    AddSeparator ({ 8, 256, 240, 2 }, false);
    setSize (kWidth, kHeight);

    ShowNameAndAttach();
    ShowValues();
}

void SubGen2SettingsComponent::resized()
{
    const int w = getWidth();
    // Placed from the right edge, so they follow the panel's width. At a width of 250 the analog
    // toggle starts at 146, A covers 149 to 194 and B 200 to 245.
    analogToggle.setBounds (w - 104, 88, 100, 24);   // up to the edge: "On" is longer in most languages
    digitalA.setBounds (w - 101, 125, 45, 24);
    digitalB.setBounds (w - 50, 125, 45, 24);
}

void SubGen2SettingsComponent::ShowValues()
{
    if (ShowNoModelIfNeeded())
        return;
    ShowGroupStatus();
    ShowInputs();

    auto* model = Model();
    const bool linkOn = model->multiChannelAesEbu;
    link.setToggleState (linkOn, juce::dontSendNotification);
    // The input mode and the link are weighed together, so this has to be worked out again
    // whenever either changes. The digital label further down follows the input mode alone.
    const auto enables = SettingsPanelRules::SubGen2EnablesFor (InputMode(), linkOn);
    analogToggle.setEnabled (enables.analog);
    analogLabel->setEnabled (enables.analog);
    digitalA.setEnabled (enables.digitalAB);
    digitalB.setEnabled (enables.digitalAB);
    digitalLabel->setEnabled (InputMode() == kDigitalMode);
    link.setEnabled (enables.link);
    lfe.setVisible (enables.lfeVisible);
    lfe.setEnabled (enables.lfeEnabled);

    plus10.setToggleState (model->lfePlus10dB, juce::dontSendNotification);
    // A negative index means that the list has no entry for the stored channel. Selecting id 0
    // then clears the list, and ApplyLfeSettings later sees index -1 and leaves the channel out of
    // its request.
    const int index = SettingsPanelRules::Gen2LfeIndexForChannel (model->lfeChannel);
    if (index >= 0)
        lfe.setSelectedItemIndex (index, juce::dontSendNotification);
    else
        lfe.setSelectedId (0, juce::dontSendNotification);

    highPass.setVisible (Node() != nullptr && SettingsPanelRules::HasAnalogHighPass (Node()->model));
    const int x = model->crossover;
    // The list is locked while the high-pass is on, since choosing a crossover there would
    // overwrite the 0 that keeps it on.
    highPass.setToggleState (x == kHighPassCrossover, juce::dontSendNotification);
    crossover.setEnabled (x != kHighPassCrossover);
    ShowBassManagement();
}

void SubGen2SettingsComponent::ApplyInputSelection()
{
    ApplyInputToggles (InputMode() == kDigitalMode);
}

void SubGen2SettingsComponent::ApplyLfeSettings()
{
    if (Model() == nullptr)
        return;
    // Without a chosen item the channel stays what the subwoofer has.
    std::optional<int> channel;
    // With nothing selected JUCE returns -1 and the optional stays empty, so a click on +10 dB
    // alone does not put a made-up channel into the request.
    if (lfe.getSelectedItemIndex() >= 0)
        channel = SettingsPanelRules::Gen2LfeChannelForIndex (lfe.getSelectedItemIndex());
    Send (PanelChanges::Lfe (uniqueName, channel, plus10.getToggleState()));
}

void SubGen2SettingsComponent::ApplyHighPass()
{
    auto* model = Model();
    auto* group = Group();
    if (model == nullptr)
        return;
    if (highPass.getToggleState())
    {
        // Only a real crossover is remembered. With 85 stored, 85 is kept and 0 is sent; if 0 is
        // already stored, the check stops it from replacing the remembered 85.
        if (model->crossover != kHighPassCrossover)
            crossoverBeforeHighPass = model->crossover;
        Send (PanelChanges::Crossover (uniqueName, kHighPassCrossover));
        // The list shows the default crossover as text instead of the 0 that was sent. This is
        // display only, so it goes without notification.
        crossover.setText (GroupEditorRules::CrossoverText (GroupEditorRules::kDefaultCrossoverHz), juce::dontSendNotification);
        crossover.setEnabled (false);
        crossoverHint.setVisible (false);
        return;
    }

    // A subwoofer without a group is treated as following a global crossover at the default
    // frequency. In global mode the list stays locked with the hint visible; otherwise the list
    // opens again for the user's own choice.
    const bool global = group == nullptr || group->crossoverGlobalMode;
    const int groupCrossover = group != nullptr ? group->crossover : GroupEditorRules::kDefaultCrossoverHz;
    // The remembered value is still 0 if the high-pass was already on when this panel was built,
    // and the rule is handed that 0 as it is.
    const int x = SettingsPanelRules::CrossoverAfterHighPass (global, groupCrossover, crossoverBeforeHighPass);
    crossover.setEnabled (! global);
    crossoverHint.setVisible (global);
    ShowCrossoverValue (crossover, x);
    Send (PanelChanges::Crossover (uniqueName, x));
}

void SubGen2SettingsComponent::AfterGroupStatusChange()
{
    // The group's global crossover can change when a subwoofer joins or leaves, so the group
    // editor has to be brought up to date too.
    RefreshGroupEditor();
}

void SubGen2SettingsComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &groupStatus)
        ApplyGroupStatus();
    else if (combo == &lfe)
        ApplyLfeSettings();
    else if (combo == &crossover)
        ApplyCrossoverChoice();
}

void SubGen2SettingsComponent::buttonClicked (juce::Button* button)
{
    // The three input toggles share one path, because the selection is applied as a whole for the
    // current input mode, not toggle by toggle.
    if (button == &analogToggle || button == &digitalA || button == &digitalB)
        ApplyInputSelection();
    else if (button == &link)
    {
        // The link takes the digital channels and the LFE over: the panel
        // shows them as the subwoofer has them once it is sent.
        if (Model() != nullptr)
            Send (PanelChanges::AesLink (uniqueName, link.getToggleState()));
    }
    else if (button == &plus10)
        ApplyLfeSettings();
    else if (button == &highPass)
        ApplyHighPass();
}

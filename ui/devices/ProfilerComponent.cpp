#include "ProfilerComponent.h"

#include "controller/setupfiles/ConfirmedSetupValues.h"
#include "controller/core/MainController.h"
#include "controller/core/SpeakerGroup.h"

namespace
{
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 32;
constexpr int kColumnWidth = 700;
constexpr float kLabelFontSize = 15.0f;

void SetUpLabel (juce::Component& parent, juce::Label& label, const char* text, juce::Justification justification)
{
    label.setText (juce::translate (text), juce::dontSendNotification);
    label.setFont (juce::Font (kLabelFontSize, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    parent.addAndMakeVisible (label);
}
}

ProfilerComponent::ProfilerComponent (MainController& c)
    : controller (c)
{
    group = controller.GetActiveGroup();

    auto addButton = [this] (juce::TextButton& b, const char* text, const char* tip)
    {
        b.setButtonText (juce::translate (text));
        b.setTooltip (juce::translate (tip));
        b.addListener (this);
        addAndMakeVisible (b);
    };
    addButton (confirmButton, "Confirm", "Confirm changes and exit.");
    addButton (cancelButton, "Cancel", "Cancel changes and exit.");

    int id = 1;
    for (auto& name : ProfilerRules::PresetNames())
        presetList.addItem (juce::translate (name), id++);
    presetList.setEditableText (false);
    presetList.setJustificationType (juce::Justification::centredLeft);
    presetList.setTextWhenNothingSelected (juce::translate ("Select Preset"));
    presetList.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    presetList.setTooltip (juce::translate ("Sets the preset equalizer to the profiler filters."));
    presetList.addListener (this);

    SetUpLabel (*this, presetLabel, "Profiler Preset", juce::Justification::centredLeft);
    SetUpLabel (*this, description,
                "Tonvane Profiler can be used to set the frequency response profile for all active monitors in the "
                "group. Call the profile preset from the Profiler Preset  list or manually adjust the filters.",
                juce::Justification::topLeft);
    SetUpLabel (*this, shelfNote,
                "Profiler shares Low Shelf 1 and High Shelf 1 HF filters. Previous settings of those filters will be "
                "overwritten.",
                juce::Justification::topLeft);

    addAndMakeVisible (graph);
    filterColumn = std::make_unique<FilterContainerComponent> (controller, group);
    filterColumn->setSize (kColumnWidth, filterColumn->getHeight());
    filterView.setViewedComponent (filterColumn.get(), false);
    addAndMakeVisible (filterView);
    addAndMakeVisible (presetList);

    if (group != nullptr)
    {
        // What Cancel puts back: the group's shelves and each active member's
        // own shelf pair, nothing more.
        savedMemberShelves = ProfilerRules::TakeMemberShelves (*group);
        savedPreset = currentPreset = group->GetRoomProfile();
        group->GetProfileShelves (savedLowShelf, savedHighShelf);
    }

    setSize (kWidth, kHeight);
    presetList.setSelectedItemIndex (ProfilerRules::ListIndexForProfile (savedPreset), juce::dontSendNotification);
    Refresh();
}

ProfilerComponent::~ProfilerComponent()
{
    presetList.removeListener (this);
    confirmButton.removeListener (this);
    cancelButton.removeListener (this);
    if (shown)
        Close();
    filterView.setViewedComponent (nullptr, false);
}

void ProfilerComponent::Close()
{
    if (group == nullptr)
        return;
    if (controller.GetActiveGroup() != group)
    {
        ConfirmedSetupValues::ReleaseProfile (group, false);
        return;
    }
    if (confirmed)
    {
        ConfirmedSetupValues::ReleaseProfile (group, true);
        group->SetRoomProfile (currentPreset);
        controller.WriteSetup (controller.GetCurrentSetupPath(), false);
        return;
    }
    // The saved preset and the group's shelf records exactly as they were,
    // then each member's own pair: a member's other settings (an acoustic
    // editor's change confirmed meanwhile) are not touched.
    group->SetRoomProfile (savedPreset);
    group->SetProfileShelves (savedLowShelf, savedHighShelf);
    ProfilerRules::RestoreMemberShelves (*group, savedMemberShelves);
    // An acoustic editor confirmed meanwhile: its values reach the file now.
    if (ConfirmedSetupValues::ReleaseProfile (group, false))
        controller.WriteSetup (controller.GetCurrentSetupPath(), false);
    controller.filterBroadcaster.sendChangeMessage();
}

void ProfilerComponent::Refresh()
{
    if (group == nullptr)
        return;
    graph.SetProfileFilters (ProfilerRules::PlayedProfileFilters (*group));
    if (filterColumn == nullptr)
        return;
    // The rows show what a preset set on the group.
    FilterRecord low, high;
    group->GetProfileShelves (low, high);
    for (int i = 0; i < filterColumn->GetRowCount(); ++i)
    {
        auto* row = filterColumn->GetRow (i);
        const auto& shelf = row->GetRecord().type == FilterRecord::kTypeLowShelf ? low : high;
        row->GetFrequencyBox().setValue (shelf.frequency, juce::dontSendNotification);
        row->GetGainBox().setValue (shelf.gain, juce::dontSendNotification);
    }
    filterColumn->repaint();
}

void ProfilerComponent::SelectManualPreset()
{
    presetList.setSelectedItemIndex (ProfilerRules::kManualPreset, juce::dontSendNotification);
    currentPreset = ProfilerRules::kManualPreset;
    Refresh();
    controller.filterBroadcaster.sendChangeMessage();
}

void ProfilerComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetList || group == nullptr || presetList.getSelectedItemIndex() < 0)
        return;
    currentPreset = presetList.getSelectedItemIndex();
    group->SetRoomProfile (currentPreset);
    Refresh();
    controller.filterBroadcaster.sendChangeMessage();
}

void ProfilerComponent::buttonClicked (juce::Button* button)
{
    confirmed = button == &confirmButton;
    CloseWindow();
}

void ProfilerComponent::CloseWindow()
{
    // After the click has returned: the button must not be deleted under
    // its own handler.
    Utils::CloseWindowAfterClick (*this);
}

void ProfilerComponent::parentHierarchyChanged()
{
    if (getParentComponent() == nullptr || shown)
        return;
    shown = true;
    // The choices are stored as they are made; until Confirm the setup file
    // keeps the group as it was when the profiler opened.
    if (group != nullptr)
        ConfirmedSetupValues::HoldProfile (*group);
}

void ProfilerComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void ProfilerComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    confirmButton.setBounds (w - kButtonWidth, h - 40, kButtonWidth, kButtonHeight);
    cancelButton.setBounds (0, h - 40, kButtonWidth, kButtonHeight);
    // Wide enough for the longest preset ("Video Screen: 6kHz, +3.0dB").
    presetList.setBounds (w - 225, h - 229, 220, 24);
    presetLabel.setBounds (w - 225, h - 250, 220, 24);
    description.setBounds (2, h - 154, 616, 48);
    shelfNote.setBounds (2, h - 95, 616, 40);
    graph.setBounds (0, 0, w, h / 2);
    filterView.setBounds (8, h / 2 + 8, std::max (0, w - 16), std::max (0, h - h / 2 - 80));
}

#include "ProfilerComponent.h"

#include "controller/setupfiles/ConfirmedSetupValues.h"
#include "controller/core/MainController.h"
#include "controller/core/SpeakerGroup.h"

#include <atomic>
#include <memory>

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
    {
        auto hold = controller.HoldSetup();
        group = hold.ActiveGroup();
    }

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

    if (auto hold = controller.HoldSetup(); group != nullptr)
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
    // What the profiler set stays, or what was there goes back, behind the
    // window, while its group is the active one. The group's values held for
    // the file are let go once that is in the models, and the file is
    // written then when it must be.
    auto acted = std::make_shared<std::atomic<bool>> (false);
    auto release = [c = &controller, shownGroup = group, confirmedHere = confirmed, acted] (bool)
    {
        const bool kept = confirmedHere && acted->load();
        const bool unwritten = ConfirmedSetupValues::ReleaseProfile (shownGroup, kept);
        if (kept || (acted->load() && unwritten))
            c->WriteSetup (c->GetCurrentSetupPath(), false);
        if (acted->load() && ! confirmedHere)
            c->filterBroadcaster.sendChangeMessage();
    };
    if (confirmed)
    {
        controller.RequestSetupChange ([shownGroup = group, preset = currentPreset, acted] (SystemSetup& setup)
        {
            if (setup.GetActiveGroup() != shownGroup)
                return;
            shownGroup->SetRoomProfile (preset);
            acted->store (true);
        }, release);
        return;
    }
    // The saved preset and the group's shelf records exactly as they were,
    // then each member's own pair: a member's other settings (an acoustic
    // editor's change confirmed meanwhile) are not touched.
    controller.RequestSetupChange ([shownGroup = group, preset = savedPreset, low = savedLowShelf, high = savedHighShelf,
                                    members = savedMemberShelves, acted] (SystemSetup& setup)
    {
        // A group no longer active kept its values: the profiler's were only
        // ever sent while it was.
        if (setup.GetActiveGroup() != shownGroup)
            return;
        shownGroup->SetRoomProfile (preset);
        shownGroup->SetProfileShelves (low, high);
        ProfilerRules::RestoreMemberShelves (*shownGroup, members);
        acted->store (true);
    }, release);
}

void ProfilerComponent::Refresh()
{
    if (group == nullptr)
        return;
    std::vector<FilterRecord> played;
    FilterRecord low, high;
    {
        auto hold = controller.HoldSetup();
        if (! hold || ! hold->HasGroup (group))
            return;
        played = ProfilerRules::PlayedProfileFilters (*group);
        group->GetProfileShelves (low, high);
    }
    graph.SetProfileFilters (played);
    if (filterColumn == nullptr)
        return;
    // The rows show what a preset set on the group.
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
    juce::Component::SafePointer<ProfilerComponent> self (this);
    controller.RequestSetupChange ([shownGroup = group, preset = currentPreset] (SystemSetup& setup)
    {
        if (setup.GetActiveGroup() == shownGroup)
            shownGroup->SetRoomProfile (preset);
    },
    [self] (bool applied)
    {
        if (self == nullptr || ! applied)
            return;
        self->Refresh();
        self->controller.filterBroadcaster.sendChangeMessage();
    });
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
    if (auto hold = controller.HoldSetup(); group != nullptr)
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

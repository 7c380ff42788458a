/*
 * Lets the user try shelf settings on the active group and decides at the end whether they stay.
 * The constructor saves the shelves of the group and its members, parentHierarchyChanged holds the
 * file once the component has a parent, edits go out through Send, and the destructor calls Close
 * to keep or put back. Setup id and group id are fixed at opening, and nothing is sent while
 * groupId is 0. Refresh redraws from the newest view, but only when changesOnTheirWay is 0.
 */
#include "ProfilerComponent.h"

#include "controller/window/WindowDoor.h"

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

ProfilerComponent::ProfilerComponent (WindowDoor& c)
    : controller (c), view (c.View())
{
    setupId = view->setupId;
    const auto* group = view->ActiveGroup();
    if (group != nullptr)
    {
        groupId = group->id;
        // What Cancel puts back: the group's shelves and each active member's
        // own shelf pair, nothing more.
        savedMemberShelves = ProfilerRules::TakeMemberShelves (view->nodes);
        // The starting preset is the group's own profile, even one the list cannot show, so
        // Confirm without a choice passes on that same profile.
        savedPreset = currentPreset = group->roomProfile;
        savedLowShelf = group->lowShelf;
        savedHighShelf = group->highShelf;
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
    filterColumn = std::make_unique<FilterContainerComponent> (group != nullptr ? ProfilerRules::ProfileFilters (*group)
                                                                                : std::vector<FilterRecord>());
    filterColumn->setSize (kColumnWidth, filterColumn->getHeight());
    filterView.setViewedComponent (filterColumn.get(), false);
    addAndMakeVisible (filterView);
    addAndMakeVisible (presetList);

    setSize (kWidth, kHeight);
    // Without notification, or opening the profiler would come back through comboBoxChanged and
    // send a preset nobody chose.
    presetList.setSelectedItemIndex (ProfilerRules::ListIndexForProfile (savedPreset), juce::dontSendNotification);
    Refresh();
    controller.StateNews().addChangeListener (this);
}

ProfilerComponent::~ProfilerComponent()
{
    controller.StateNews().removeChangeListener (this);
    presetList.removeListener (this);
    confirmButton.removeListener (this);
    cancelButton.removeListener (this);
    if (shown)
        Close();
    // The viewport does not own the column, and filterColumn, declared after filterView, is
    // destroyed first, so the view lets go of it here.
    filterView.setViewedComponent (nullptr, false);
}

void ProfilerComponent::Close()
{
    if (groupId == 0)
        return;
    // What the profiler set stays, or what was there goes back, behind the
    // window, while its group is the active one. The group's values held for
    // the file are let go once that is in the models, and the file is
    // written then when it must be.
    auto change = confirmed ? ProfilerChanges::Keep (groupId, currentPreset)
                            : ProfilerChanges::PutBack (groupId, savedPreset, savedLowShelf, savedHighShelf, savedMemberShelves);
    // Close runs from the destructor, so the callback captures no this: it has the controller, its
    // own share of the hold and copies of the two values it needs.
    controller.RequestSetupChange (setupId, std::move (change),
                                   [c = &controller, held = hold, confirmedHere = confirmed, id = setupId] (bool made)
                                   {
                                       // Confirm alone is not enough: when the change was not
                                       // made, the hold is released as not kept.
                                       const bool kept = confirmedHere && made;
                                       const bool unwritten = held->Release (kept);
                                       // Two cases write the file: a kept profile, and a put-back
                                       // that was made while the hold reports something unwritten.
                                       // A change that was not made writes nothing.
                                       if (kept || (made && unwritten))
                                           c->RequestWriteSetup (id, c->GetCurrentSetupPath(), false);
                                   });
}

// Counts the change as under way until its answer arrives, so that Refresh cannot set the rows
// back to older values in between. With two quick edits the count goes 1, 2, 1, 0, and only the
// last answer redraws.
void ProfilerComponent::Send (SetupChange change)
{
    ++changesOnTheirWay;
    juce::Component::SafePointer<ProfilerComponent> self (this);
    controller.RequestSetupChange (setupId, std::move (change), [self] (bool)
    {
        if (self == nullptr)
            return;
        // The result is not looked at: Refresh reads the view, so the rows show what the setup
        // holds either way.
        --self->changesOnTheirWay;
        self->Refresh();
    });
}

void ProfilerComponent::Refresh()
{
    if (groupId == 0 || changesOnTheirWay > 0)
        return;
    auto latest = controller.View();
    const auto* group = latest->ActiveGroup();
    // Another setup, or another group's members playing: not what the
    // profiler shows.
    if (latest->setupId != setupId || group == nullptr || group->id != groupId)
        return;
    // group points into the view that latest holds; moving the pointer keeps that object alive for
    // the lines below.
    view = std::move (latest);
    graph.SetProfileFilters (ProfilerRules::PlayedProfileFilters (*group, view->nodes));
    if (filterColumn == nullptr)
        return;
    // The rows show what a preset set on the group.
    for (int i = 0; i < filterColumn->GetRowCount(); ++i)
    {
        auto* row = filterColumn->GetRow (i);
        const auto& shelf = row->GetRecord().type == FilterRecord::kTypeLowShelf ? group->lowShelf : group->highShelf;
        row->ShowValues (shelf.frequency, shelf.gain);
    }
    filterColumn->repaint();
}

void ProfilerComponent::SelectManualPreset()
{
    // Without notification, since comboBoxChanged would send the manual preset as a change of its
    // own.
    presetList.setSelectedItemIndex (ProfilerRules::kManualPreset, juce::dontSendNotification);
    currentPreset = ProfilerRules::kManualPreset;
    Refresh();
}

void ProfilerComponent::FilterRowEdited (FilterControlComponent& row, float frequency, float gain, float)
{
    const auto& type = row.GetRecord().type;
    if (groupId == 0 || (type != FilterRecord::kTypeLowShelf && type != FilterRecord::kTypeHighShelf))
        return;
    // Sent before the switch to manual: while this change is under way, the Refresh inside
    // SelectManualPreset returns at once and leaves the edited row alone.
    Send (ProfilerChanges::Shelf (groupId, type == FilterRecord::kTypeLowShelf, frequency, gain));
    SelectManualPreset();
}

void ProfilerComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &presetList || groupId == 0 || presetList.getSelectedItemIndex() < 0)
        return;
    currentPreset = presetList.getSelectedItemIndex();
    Send (ProfilerChanges::Preset (groupId, currentPreset));
}

void ProfilerComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &controller.StateNews())
        Refresh();
}

void ProfilerComponent::buttonClicked (juce::Button* button)
{
    // Only notes the choice; Close acts on it in the destructor. Closing the window without a
    // button leaves confirmed false, which counts as Cancel.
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
    // Also called when the component leaves its parent; shown makes the hold a one-time request.
    if (getParentComponent() == nullptr || shown)
        return;
    shown = true;
    // The choices are stored as they are made; until Confirm the setup file
    // keeps the group as it was when the profiler opened.
    if (groupId != 0)
        controller.RequestSetupChange (setupId, ProfilerChanges::HoldForFile (groupId, hold));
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
    // At 800 x 600 the graph ends at y 300 and this view spans 308 to 528. The preset list at y
    // 371 lies within it and stays in front because it was added later.
    filterView.setBounds (8, h / 2 + 8, std::max (0, w - 16), std::max (0, h - h / 2 - 80));
}

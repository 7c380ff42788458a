/*
 * Gives the settings panels their common controls and the round trip of a change. A user's choice
 * goes through an Apply method to Send, which asks the controller for the change; when the last
 * pending answer is in, ShowLatest takes the newest view and calls the derived ShowValues. Reads
 * go through Node, Model and Group, which look into the view held at that moment. A derived
 * constructor builds its rows first and then fills them. Values are shown with
 * dontSendNotification, so that showing them does not start a change.
 */
#include "SettingsPanel.h"

#include "SettingsPanelRules.h"

#include "controller/changes/PanelChanges.h"
#include "controller/window/WindowDoor.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/layout/GroupEditorRules.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/PageNavigator.h"

namespace
{
    // Not 0, because that is what getSelectedId returns when nothing is selected; ApplyGroupStatus
    // relies on the difference.
    constexpr int kGroupOn = 1;
    constexpr int kGroupOff = 2;

    juce::Font LabelFont (float height)
    {
        return juce::Font (height, juce::Font::plain).withTypefaceStyle ("Regular");
    }
}

SettingsPanel::SettingsPanel (WindowDoor& c, std::shared_ptr<const SetupView> v, juce::String name, HexTestComponent* hexCell)
    : controller (c), uniqueName (std::move (name)), cell (hexCell), view (std::move (v))
{
    // A caller without a view gets the controller's current one; the other methods use view
    // without a null test.
    if (view == nullptr)
        view = controller.View();
    controller.StateNews().addChangeListener (this);
}

SettingsPanel::~SettingsPanel()
{
    controller.StateNews().removeChangeListener (this);
    groupStatus.removeListener (this);
    crossover.removeListener (this);
    for (auto* toggle : { &analogToggle, &digitalA, &digitalB })
        toggle->removeListener (this);
}

const NodeView* SettingsPanel::Node() const
{
    // Found again by name on each call, since ShowLatest replaces view. The pointer belongs to
    // that view and must not be kept across a ShowLatest.
    return view->FindNode (uniqueName);
}

const ModelView* SettingsPanel::Model() const
{
    auto* node = Node();
    // Null both for a node that is not in the view and for one without settings, so callers need
    // only one test.
    return node != nullptr && node->settings.has_value() ? &*node->settings : nullptr;
}

const GroupView* SettingsPanel::Group() const
{
    return view->ActiveGroup();
}

int SettingsPanel::InputMode() const
{
    return view->groupAudioInputMode;
}

// Sends a change for the setup of the current view and counts it until its answer. after gets the
// answer whether or not the change was applied, and the panel then catches up with the view, but
// only at a count of 0: of two quick choices, the first answer leaves the count at 1 and the
// second choice on screen.
void SettingsPanel::Send (SetupChange change, std::function<void (bool)> after)
{
    ++changesUnderWay;
    juce::Component::SafePointer<SettingsPanel> panel (this);
    controller.RequestSetupChange (view->setupId, std::move (change), [panel, after = std::move (after)] (bool applied)
    {
        if (panel == nullptr)
            return;
        // Lowered before after runs, so that a Send from within after is counted on its own and
        // puts off ShowLatest.
        --panel->changesUnderWay;
        if (after != nullptr)
            after (applied);
        // Tested again because after may have led to the panel's deletion.
        if (panel != nullptr && panel->changesUnderWay == 0)
            panel->ShowLatest();
    });
}

void SettingsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // What the user chose stays shown until the panel's own requests are made.
    if (changesUnderWay == 0)
        ShowLatest();
}

void SettingsPanel::ShowLatest()
{
    auto latest = controller.View();
    // A view in the middle of a change is skipped, and so is one of another setup than the panel
    // was opened on. The values shown then stay as they are.
    if (latest->changing || latest->setupId != view->setupId)
        return;
    view = std::move (latest);
    ShowValues();
}

void SettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

// ---- building ----------------------------------------------------------------------------------

juce::Label& SettingsPanel::AddLabel (const juce::String& text, juce::Rectangle<int> bounds, float fontHeight, bool topLeft)
{
    auto label = std::make_unique<juce::Label> ("new label", juce::translate (text));
    label->setFont (LabelFont (fontHeight));
    label->setJustificationType (topLeft ? juce::Justification::topLeft : juce::Justification::centredLeft);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setBounds (bounds);
    addAndMakeVisible (*label);
    // Taken before the move, which empties label; the heap object itself stays put, so the
    // reference remains valid when owned grows.
    auto& result = *label;
    owned.push_back (std::move (label));
    return result;
}

juce::Label& SettingsPanel::AddSeparator (juce::Rectangle<int> bounds, bool underTitle)
{
    auto& line = AddLabel ({}, bounds, 10.0f);
    line.setColour (juce::Label::backgroundColourId, juce::Colour (underTitle ? kTitleLine : kLine));
    if (! underTitle)
        line.setColour (juce::Label::outlineColourId, juce::Colour (kLineOutline));
    return line;
}

void SettingsPanel::SetUpToggle (juce::ToggleButton& toggle, const juce::String& text, const juce::String& tooltip,
                                 juce::Rectangle<int> bounds)
{
    toggle.setButtonText (juce::translate (text));
    toggle.setTooltip (juce::translate (tooltip));
    toggle.setBounds (bounds);
    toggle.addListener (this);
    addAndMakeVisible (toggle);
}

void SettingsPanel::SetUpCombo (juce::ComboBox& combo, const juce::String& tooltip, juce::Rectangle<int> bounds)
{
    combo.setName ("new combo box");
    combo.setEditableText (false);
    combo.setJustificationType (juce::Justification::centredLeft);
    combo.setTextWhenNothingSelected ({});
    combo.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    combo.setTooltip (juce::translate (tooltip));
    combo.setBounds (bounds);
    combo.addListener (this);
    addAndMakeVisible (combo);
}

void SettingsPanel::SetUpNameEditor (const juce::String& firstText, const juce::String& tooltip)
{
    nameEditor.setName ("new text editor");
    nameEditor.setMultiLine (false);
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.setReadOnly (false);
    nameEditor.setText (juce::translate (firstText), juce::dontSendNotification);
    nameEditor.setTooltip (juce::translate (tooltip));
    nameEditor.setBounds (3, 3, 243, 24);
    addAndMakeVisible (nameEditor);
}

void SettingsPanel::SetUpGroupStatus (const juce::String& tooltip, juce::Rectangle<int> bounds)
{
    groupStatus.addItem (juce::translate ("On"), kGroupOn);
    groupStatus.addItem (juce::translate ("Off"), kGroupOff);
    SetUpCombo (groupStatus, tooltip, bounds);
}

void SettingsPanel::SetUpCrossover (juce::Rectangle<int> bounds, const juce::String& hintText,
                                    juce::Rectangle<int> hintBounds)
{
    for (int i = 0; i < GroupEditorRules::kItemCount; ++i)
    {
        // Each index below kItemCount must give a frequency, because the optional is read without
        // a test. Index 0 is shown as Full Band, and ids are index + 1.
        const auto hz = *GroupEditorRules::CrossoverForIndex (i);
        crossover.addItem (i == 0 ? juce::translate ("Full Band") : juce::translate (GroupEditorRules::CrossoverText (hz)), i + 1);
    }
    SetUpCombo (crossover,
                "Selected the bass management crossover frequency. Control disabled if the setting is global and enabled if individual.",
                bounds);

    crossoverHint.setName ("new label");
    crossoverHint.setText (juce::translate (hintText), juce::dontSendNotification);
    auto font = LabelFont (10.0f);
    font.setExtraKerningFactor (0.14f);
    crossoverHint.setFont (font);
    crossoverHint.setJustificationType (juce::Justification::centredRight);
    crossoverHint.setEditable (false, false, false);
    crossoverHint.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    crossoverHint.setBounds (hintBounds);
    addAndMakeVisible (crossoverHint);
}

void SettingsPanel::SetUpInputToggles (juce::Rectangle<int> analogLabelBounds, juce::Rectangle<int> analogBounds,
                                       juce::Rectangle<int> digitalLabelBounds, juce::Rectangle<int> aBounds,
                                       juce::Rectangle<int> bBounds)
{
    analogLabel = &AddLabel ("Analog Input", analogLabelBounds);
    digitalLabel = &AddLabel ("Digital Input", digitalLabelBounds);
    const juce::String tip = "Select channel to be reproduced.";
    SetUpToggle (analogToggle, "On", tip, analogBounds);
    SetUpToggle (digitalA, "A", tip, aBounds);
    SetUpToggle (digitalB, "B", tip, bBounds);
}

// Lays out the monitor rows from y 3 down to y 231. secondLineX moves only the separator at y 80;
// bassLabelWidth counts from x 8, so 112 ends at x 120, where the crossover list begins.
void SettingsPanel::BuildMonitorRows (int secondLineX, int bassLabelWidth)
{
    SetUpNameEditor ({}, "Name of the monitor.");
    AddSeparator ({ 5, 32, 240, 2 }, true);
    AddLabel ("Group Status", { 8, 47, 104, 20 });
    SetUpGroupStatus ("Select if the monitor should be active or deactive in the current group.", { 120, 45, 120, 24 });
    AddSeparator ({ secondLineX, 80, 240, 2 }, false);
    AddSeparator ({ 5, 124, 240, 2 }, false);
    // The toggle takes the row up to the panel's edge: "On" is longer in
    // most languages ("Päällä", "Activado").
    SetUpInputToggles ({ 8, 94, 112, 20 }, { 151, 92, 95, 24 }, { 8, 137, 104, 20 }, { 151, 135, 45, 24 },
                       { 201, 135, 45, 24 });
    AddSeparator ({ 5, 169, 240, 2 }, false);
    bassLabel = &AddLabel ("Bass Management", { 8, 180, bassLabelWidth, 44 }, 15.0f, true);
    SetUpCrossover ({ 120, 181, 120, 24 }, "<- Set Globally", { 80, 207, 160, 24 });
}

// ---- reading -------------------------------------------------------------------------------------

void SettingsPanel::ShowNameAndAttach()
{
    // No handler while the name is filled in, so that showing it cannot send a rename. Called once
    // after the rows are built: run on each new view, it would overwrite text the user is typing.
    nameEditor.onTextChange = nullptr;
    if (auto* node = Node())
        nameEditor.setText (node->name, juce::dontSendNotification);
    nameEditor.onTextChange = [this] { ApplyName(); };
}

void SettingsPanel::ShowGroupStatus()
{
    if (auto* node = Node(); node != nullptr && Model() != nullptr)
        groupStatus.setSelectedId (node->IsInGroup() ? kGroupOn : kGroupOff, juce::dontSendNotification);
}

void SettingsPanel::ShowCrossoverValue (juce::ComboBox& combo, int hz)
{
    // A frequency the list does not hold is shown as text, not rounded to a listed one.
    const int index = GroupEditorRules::IndexForCrossover (hz);
    if (index >= 0)
        combo.setSelectedItemIndex (index, juce::dontSendNotification);
    else
        combo.setText (GroupEditorRules::CrossoverText (hz), juce::dontSendNotification);
}

// Shows the model's crossover, or without a model the group's or the default, and returns false
// for a value of 0. In that case only the default frequency's text is set; enabling and hint stay
// as they were.
bool SettingsPanel::ShowBassManagement()
{
    auto* model = Model();
    auto* group = Group();
    int hz = group != nullptr ? group->crossover : GroupEditorRules::kDefaultCrossoverHz;
    if (model != nullptr)
        hz = model->crossover;
    if (hz == 0)
    {
        crossover.setText (GroupEditorRules::CrossoverText (GroupEditorRules::kDefaultCrossoverHz), juce::dontSendNotification);
        return false;
    }
    // No active group counts as global, which locks the list.
    const bool global = group == nullptr || group->crossoverGlobalMode;
    crossover.setEnabled (! global);
    crossoverHint.setVisible (global);
    ShowCrossoverValue (crossover, hz);
    return true;
}

void SettingsPanel::ShowInputs()
{
    if (auto* model = Model())
    {
        const int code = model->input;
        digitalA.setToggleState (SettingsPanelRules::HasDigitalA (code), juce::dontSendNotification);
        digitalB.setToggleState (SettingsPanelRules::HasDigitalB (code), juce::dontSendNotification);
        analogToggle.setToggleState (SettingsPanelRules::HasAnalog (code), juce::dontSendNotification);
    }
}

void SettingsPanel::EnableInputRows()
{
    const auto rows = SettingsPanelRules::RowsForInputMode (InputMode());
    digitalA.setEnabled (rows.digital);
    digitalB.setEnabled (rows.digital);
    if (digitalLabel != nullptr)
        digitalLabel->setEnabled (rows.digital);
    analogToggle.setEnabled (rows.analog);
    if (analogLabel != nullptr)
        analogLabel->setEnabled (rows.analog);
}

// Returns true when there is no model, after replacing the rows that need one by a notice; the
// caller must then stop. Later calls find noModel set and do not build it twice.
bool SettingsPanel::ShowNoModelIfNeeded()
{
    if (Model() != nullptr)
        return false;
    if (noModel != nullptr)
        return true;
    // The name and the title rows stay; every row below them needs the model.
    constexpr int kLastTitleRowY = 70;
    // In the monitor rows the group status label at y 47 stays, while the separator at y 80 and
    // what lies below it are hidden. The notice is added after this loop, in the status list's
    // place at y 45.
    for (auto* child : getChildren())
        if (child != &nameEditor && child->getY() > kLastTitleRowY)
            child->setVisible (false);
    groupStatus.setVisible (false);
    noModel = std::make_unique<juce::Label> ("new label", kNoModelText);
    noModel->setFont (LabelFont (15.0f));
    noModel->setBounds (groupStatus.getBounds());
    addAndMakeVisible (*noModel);
    return true;
}

// ---- acting ----------------------------------------------------------------------------------------

void SettingsPanel::ApplyName()
{
    // An emptied editor leaves the name as it was: a loudspeaker always has one.
    const auto text = nameEditor.getText();
    // Runs on each change of the text, so typing sends one request after another; ShowLatest waits
    // for the last answer.
    if (text.isNotEmpty())
        Send (PanelChanges::Name (uniqueName, text));
}

void SettingsPanel::ApplyGroupStatus()
{
    if (Model() == nullptr || groupStatus.getSelectedId() == 0)
        return;
    const bool chosenOn = groupStatus.getSelectedId() == kGroupOn;
    // Decided again on the bus side: a second choice acts on what the first did.
    juce::Component::SafePointer<SettingsPanel> panel (this);
    // The callback runs whether or not the change was applied, and before Send's ShowLatest, so
    // the panel still holds the earlier view.
    Send (PanelChanges::GroupStatus (uniqueName, chosenOn, statusMovesAesLink), [panel] (bool)
    {
        // A change of membership can take other loudspeakers along (a woofer
        // system's monitor, the multichannel subwoofers): the grid shows the
        // copy that follows; the setup may have kept the loudspeaker off,
        // which the list then shows.
        if (panel != nullptr)
            panel->AfterGroupStatusChange();
    });
}

void SettingsPanel::ApplyCrossoverChoice()
{
    const auto hz = GroupEditorRules::CrossoverForIndex (crossover.getSelectedItemIndex());
    if (Model() == nullptr || ! hz.has_value())
        return;
    Send (PanelChanges::Crossover (uniqueName, *hz));
}

void SettingsPanel::ApplyInputToggles (bool storeAesChannel)
{
    if (Model() == nullptr)
        return;
    // The code is built from all three toggles, not only the one clicked, so the other inputs keep
    // the state the panel shows.
    const int code = SettingsPanelRules::InputCode (digitalA.getToggleState(), digitalB.getToggleState(),
                                                    analogToggle.getToggleState());
    Send (PanelChanges::Input (uniqueName, code, storeAesChannel));
}

// Has the group editor redo its bass management controls. Without a cell, or when neither search
// finds an editor, it does nothing.
void SettingsPanel::RefreshGroupEditor()
{
    if (cell == nullptr)
        return;
    // The group editor the cell sits in, else the one its navigator shows.
    auto* page = cell->findParentComponentOfClass<EditGroupComponent>();
    // The navigator's page counts only when the cell has no editor among its parents. The name is
    // compared before the cast, so an editor page under another name is left alone.
    if (auto* navigator = PageNavigator::Enclosing (*cell); page == nullptr && navigator != nullptr)
        if (auto* content = navigator->GetContent(); content != nullptr && content->getName().equalsIgnoreCase ("EditGroup"))
            page = dynamic_cast<EditGroupComponent*> (content);
    if (page != nullptr)
        page->UpdateBassManagementControls();
}

/*
 * Lets the user edit the active group's name, delay, crossover, input mode, sensitivity and phase
 * linearity beside a grid of loudspeakers. The handlers for these values first make sure the group
 * shown is still the active one, then hand the controller a change, and the answer comes back in a
 * callback that checks whether the page still exists. News from the controller brings in a new
 * copy of the setup, and the page moves to another group when that one has become active. The
 * group id, the setup id and the kept block describe the group shown and must change together.
 */
#include "EditGroupComponent.h"

#include "CustomHexLayoutComponent.h"
#include "GroupEditorRules.h"
#include "LayoutRules.h"

#include "controller/changes/GroupChanges.h"
#include "controller/window/WindowDoor.h"
#include "shell/NameAndVersionChecks.h"
#include "ui/calibration/TextProgressComponent.h"
#include "ui/main/PageNavigator.h"
#include "ui/main/StrictNumberBox.h"

namespace
{
    // Item ids start at 1 because a JUCE combo box uses 0 for no selection.
    constexpr int kGlobalId = 1;
    constexpr int kIndividualId = 2;
    constexpr int kPhaseOnId = 1;
    constexpr int kRowHeight = 24;
    constexpr int kButtonWidth = 150;
    constexpr int kButtonHeight = 32;
    constexpr int kButtonGap = 8;   // between the left column's last row and a button below it

    void SetUpLabel (juce::Label& label, const juce::String& text)
    {
        label.setName ("new label");
        label.setText (juce::translate (text), juce::dontSendNotification);
        label.setFont (juce::Font (14.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
    }

    void SetUpNumberBox (juce::Slider& slider, double low, double high, double step, const juce::String& tooltip)
    {
        slider.setName ("new slider");
        slider.setSliderStyle (juce::Slider::IncDecButtons);
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 75, 32);
        slider.setRange (low, high, step);
        StrictNumberBox::ReadTypedTextStrictly (slider);
        slider.setTooltip (juce::translate (tooltip));
    }

    void SetUpSelector (juce::ComboBox& combo, const juce::String& tooltip)
    {
        combo.setName ("new combo box");
        combo.setEditableText (false);
        combo.setJustificationType (juce::Justification::centredLeft);
        combo.setTextWhenNothingSelected ({});
        combo.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
        combo.setTooltip (juce::translate (tooltip));
    }

    // The loudspeakers of the copy as the rules see them.
    std::vector<GroupEditorRules::PhaseNode> PhaseNodes (const SetupView& view)
    {
        std::vector<GroupEditorRules::PhaseNode> result;
        for (const auto& node : view.nodes)
            result.push_back ({ node.model, node.settings.has_value(), node.IsInGroup() });
        return result;
    }

    // Pairs each loudspeaker's model with its first AES channel entry. A loudspeaker without
    // settings gives nullopt, so a missing value stays distinct from a stored number.
    std::vector<GroupEditorRules::InputNode> InputNodes (const SetupView& view)
    {
        std::vector<GroupEditorRules::InputNode> result;
        for (const auto& node : view.nodes)
            result.push_back ({ node.model, node.settings.has_value() ? std::optional<int> (node.settings->aesChannels[0])
                                                                     : std::nullopt });
        return result;
    }
}

// The order of the steps matters. The header and controls must exist before setSize, because
// resized() uses the header without a test. The setup is read after that, and the page registers
// for the controller's news once its ids and its grid are in place.
EditGroupComponent::EditGroupComponent (WindowDoor& c)
    : controller (c)
{
    header = std::make_unique<TextProgressComponent> (2, TextProgressComponent::StepsOfSetup (controller));
    addAndMakeVisible (*header);

    SetUpLabel (nameLabel, "Group Name");
    nameEditor.setName ("new text editor");
    nameEditor.setMultiLine (false);
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.setText (juce::translate ("New Group"), juce::dontSendNotification);
    nameEditor.setTooltip (juce::translate ("Group preset name."));

    SetUpLabel (delayLabel, "System Delay (ms)");
    // This range holds until the constructor has read the setup; it is then replaced by the
    // setup's own limit with a step of 1.
    SetUpNumberBox (delaySlider, 0.0, 80.0, 0.1, "System delay to be applied to all monitors and subwoofers in the group.");

    SetUpLabel (bassLabel, "Bass Management");
    SetUpSelector (modeSelector, "Bass Management crossover mode in the group.");
    modeSelector.addItem (juce::translate ("Global"), kGlobalId);
    modeSelector.addItem (juce::translate ("Individual"), kIndividualId);
    SetUpSelector (crossoverSelector, "Bass Management crossover frequency between subwoofers and monitors in the group.");
    // The position in the list is what CrossoverForIndex takes, so the items must be added in
    // index order. The id is one higher: "Full band" has index 0 and id 1.
    for (int i = 0; i < GroupEditorRules::kItemCount; ++i)
        crossoverSelector.addItem (i == 0 ? juce::translate ("Full band")
                                          : juce::translate (GroupEditorRules::CrossoverText (*GroupEditorRules::CrossoverForIndex (i))),
                                   i + 1);
    SetUpLabel (individualHint, "Set individually ->");
    auto hintFont = juce::Font (10.0f, juce::Font::plain).withTypefaceStyle ("Regular");
    hintFont.setExtraKerningFactor (0.14f);
    individualHint.setFont (hintFont);
    individualHint.setJustificationType (juce::Justification::centredRight);

    SetUpLabel (inputLabel, "Input Mode");
    SetUpSelector (inputSelector, "Audio input mode selection in the group.");
    inputSelector.addItem (juce::translate ("Analog"), 1);
    inputSelector.addItem (juce::translate ("Digital"), 2);

    SetUpLabel (sensitivityLabel, "Group Sensitivity");
    SetUpNumberBox (sensitivitySlider, -60.0, 0.0, 0.1, "System sensitivity to be applied to all monitors and subwoofers in the group.");

    SetUpLabel (phaseLabel, "Extended Phase Linearity");
    SetUpSelector (phaseSelector, {});
    phaseSelector.addItem (juce::translate ("ON"), kPhaseOnId);
    phaseSelector.addItem (juce::translate ("OFF"), 2);
    // Appears when id 0 is selected, which ShowPhaseLinearity does for a stored compensation that
    // has no item.
    phaseSelector.setTextWhenNothingSelected (juce::translate ("ON"));

    SetUpLabel (hintText, "Click the monitor or subwoofer icon to edit e.g. input settings.");
    hintText.setJustificationType (juce::Justification::topLeft);

    confirmButton.setButtonText (juce::translate ("Confirm Group"));
    confirmButton.setTooltip (juce::translate ("Confirm the group preset definition and continue to the next phase."));
    previousButton.setButtonText (juce::translate ("Previous"));
    previousButton.setTooltip (juce::translate ("Back to the previous page."));
    cancelButton.setButtonText (juce::translate ("Cancel"));
    cancelButton.setTooltip (juce::translate ("Cancel the group preset definition."));

    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &nameLabel, &nameEditor, &delayLabel, &delaySlider, &bassLabel, &modeSelector, &crossoverSelector,
             &individualHint, &inputLabel, &inputSelector, &sensitivityLabel, &sensitivitySlider, &phaseLabel,
             &phaseSelector, &hintText, &confirmButton, &previousButton, &cancelButton })
        addAndMakeVisible (*child);
    for (auto* button : { &confirmButton, &previousButton, &cancelButton })
        button->addListener (this);
    // From here on a value set by code needs dontSendNotification, or the handler would send it to
    // the group as if the user had changed it.
    for (auto* slider : { &delaySlider, &sensitivitySlider })
        slider->addListener (this);
    for (auto* combo : { &modeSelector, &crossoverSelector, &inputSelector, &phaseSelector })
        combo->addListener (this);

    // A plain component holds the place at first, so GetGrid() returns null until the hexagonal
    // grid takes over further down.
    grid = std::make_unique<juce::Component>();
    addAndMakeVisible (*grid);

    // Return checks the name (and gives a new one its data folder) without
    // leaving the page.
    nameEditor.onReturnKey = [this] { CheckGroupName(); };
    setSize (kInitialWidth, kInitialHeight);
    phaseSelector.setTooltip (juce::translate ("ON setting keeps the delay constant down to 100 Hz and has slightly higher input-to-output latency.")
                              + "\n\n"
                              + juce::translate ("OFF setting keeps the delay constant down to 500 Hz and has short input-to-output latency."));

    view = controller.View();
    const auto* group = view->ActiveGroup();
    // Id 0 stands for no active group; KeepShownGroupAsFound then makes an empty block and
    // requests nothing.
    shownGroupId = group != nullptr ? group->id : 0;
    shownSetupId = view->setupId;
    // Asked for before ShowPhaseLinearity (true) below sends a change of its own, so that the
    // request to keep the group's state goes out first.
    KeepShownGroupAsFound();

    UpdateBassManagementControls();
    EnableInputSelector();
    inputSelector.setSelectedId (GroupEditorRules::InputItemIdForMode (view->groupAudioInputMode), juce::dontSendNotification);

    // The range is set before the value because the slider limits a value to the range in force at
    // that moment.
    delaySlider.setRange (0.0, view->hasSetup ? (double) view->maxSystemDelay : (double) SetupViewDefaults::kMaxDelayWithoutHeadroom, 1.0);
    if (group != nullptr)
    {
        delaySlider.setValue (group->videoDelay, juce::dontSendNotification);
        sensitivitySlider.setValue (group->sensitivity, juce::dontSendNotification);
    }

    auto hexGrid = std::make_unique<CustomHexLayoutComponent> (view->hasSetup ? view->gridSize : SetupView::kDefaultGridSize, false);
    removeChildComponent (grid.get());
    grid = std::move (hexGrid);
    addAndMakeVisible (*grid);
    // Behind the other children, so the buttons and the left column stay visible and clickable
    // where the square of the grid reaches under them.
    grid->toBack();
    GetGrid()->ShowSetup (view, false);

    if (group != nullptr)
        nameEditor.setText (group->name, juce::dontSendNotification);
    header->SetStep (2);
    setName (kPageName);
    setComponentID (kPageName);
    controller.StateNews().addChangeListener (this);
    controller.GroupNews().addChangeListener (this);

    cancelButton.setVisible (controller.GetCurrentSetupPath().isNotEmpty());
    ShowPhaseLinearity (true);
    // The setSize call above laid out the placeholder. The size has not changed since, so JUCE
    // would not call this by itself and the new grid would be left without bounds.
    resized();
}

EditGroupComponent::~EditGroupComponent()
{
    // Requests may still be under way here. Callbacks that need the page hold a SafePointer, which
    // is null once the page is gone, and they return without touching it.
    controller.StateNews().removeChangeListener (this);
    controller.GroupNews().removeChangeListener (this);
    for (auto* button : { &confirmButton, &previousButton, &cancelButton })
        button->removeListener (this);
    for (auto* slider : { &delaySlider, &sensitivitySlider })
        slider->removeListener (this);
    for (auto* combo : { &modeSelector, &crossoverSelector, &inputSelector, &phaseSelector })
        combo->removeListener (this);
}

CustomHexLayoutComponent* EditGroupComponent::GetGrid() const noexcept
{
    return dynamic_cast<CustomHexLayoutComponent*> (grid.get());
}

// ---- reading the group ---------------------------------------------------------------------------

void EditGroupComponent::UpdateBassManagementControls()
{
    // Takes the controller's latest copy rather than the one in view, and leaves the controls as
    // they are if the group shown is no longer in it.
    const auto latest = controller.View();
    const auto* group = latest->GroupWithId (shownGroupId);
    if (group == nullptr)
        return;

    const int hz = group->crossover;
    // A frequency that is not in the list gives a negative index. Its text is then shown without a
    // selected item, so the user still sees the stored value.
    const int index = GroupEditorRules::IndexForCrossover (hz);
    if (index >= 0)
        crossoverSelector.setSelectedItemIndex (index, juce::dontSendNotification);
    else
        crossoverSelector.setText (GroupEditorRules::CrossoverText (hz), juce::dontSendNotification);

    const bool global = group->crossoverGlobalMode;
    // If the selection changes, the notification arrives later through the message loop;
    // comboBoxChanged then runs and sends the mode to the group. An unchanged selection notifies
    // nobody.
    modeSelector.setSelectedId (global ? kGlobalId : kIndividualId, juce::sendNotificationAsync);
    // The selector and the hint share one place in the left column, so exactly one of them is
    // visible.
    crossoverSelector.setVisible (global);
    individualHint.setVisible (! global);
}

void EditGroupComponent::EnableInputSelector()
{
    // The answer depends on the loudspeakers in view, so view must already hold the copy to be
    // judged when this is called.
    const bool enabled = GroupEditorRules::InputSelectorEnabled (InputNodes (*view));
    if (! enabled)
        inputSelector.setSelectedItemIndex (0, juce::dontSendNotification);
    inputSelector.setEnabled (enabled);
}

void EditGroupComponent::ShowPhaseLinearity (bool resend)
{
    // Both controls start disabled and are enabled again further down for an eligible group.
    // Otherwise the selector shows ON and nothing is sent.
    phaseLabel.setEnabled (false);
    phaseSelector.setEnabled (false);
    const auto* group = view->GroupWithId (shownGroupId);
    if (group == nullptr || ! GroupEditorRules::PhaseLinearityEligible (PhaseNodes (*view)))
    {
        phaseSelector.setSelectedId (kPhaseOnId, juce::dontSendNotification);
        return;
    }

    phaseLabel.setEnabled (true);
    phaseSelector.setEnabled (true);
    const int compensation = group->groupDelayCompensation;
    const int id = GroupEditorRules::PhaseItemIdForCompensation (compensation);
    // Sends the stored compensation again, not a new one. The last argument is false, so if
    // another group has become active this request is simply given up and does not switch the
    // group back.
    if (id != 0 && resend)
        ChangeShownGroup (GroupChanges::PhaseLinearity (shownGroupId, compensation), false);
    phaseSelector.setSelectedId (id, juce::dontSendNotification);
}

void EditGroupComponent::ChangeShownGroup (SetupChange change, bool again)
{
    // Behind the window, and only while the group shown is still the
    // active one: a change meant for it never reaches another.
    ++changesUnderWay;
    juce::Component::SafePointer<EditGroupComponent> page (this);
    // Remembered for the callback: if the page has moved on to another group by then, the refused
    // change is not tried again, because that would activate a group the change was not meant for.
    const int groupId = shownGroupId;
    controller.RequestSetupChange (shownSetupId, change, [page, change, again, groupId] (bool applied)
    {
        if (page == nullptr)
            return;
        // Balances the increment made before the request. It comes before IsBusy() is asked, and
        // is skipped only when the page, and the counter with it, is gone.
        --page->changesUnderWay;
        // Another group was switched to before the page heard of it: the
        // group shown is made active again and takes the change then.
        if (! applied && again && groupId == page->shownGroupId)
            page->StartReturn ([page, change]
            {
                // The second try passes false, so a change that is refused twice is dropped
                // instead of switching groups back and forth.
                if (page != nullptr)
                    page->ChangeShownGroup (change, false);
            });
        else if (! page->IsBusy())
            page->FollowActiveGroup();
    });
}

void EditGroupComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto latest = controller.View();
    // A copy under way keeps the settled state from before: the page waits
    // for the settled one after it.
    if (latest->changing)
        return;
    // The grid takes the settled copy even while the page is busy. Moving to another group waits,
    // and the callbacks of the page's own requests look for a new active group when they finish.
    view = latest;
    if (auto* hexGrid = GetGrid())
        hexGrid->ShowSetup (view, false);
    if (! IsBusy())
        FollowActiveGroup();
}

// Returns true when the page has moved to another group or setup, and false when it already shows
// the active one, when there is no setup or when a change is still under way. Example: group 5 is
// shown and group 7 of the same setup becomes active; the edits of 5 are put back, 7 becomes the
// group shown, its state is kept and its values fill the controls.
bool EditGroupComponent::FollowActiveGroup()
{
    const auto latest = controller.View();
    if (latest->changing || ! latest->hasSetup)
        return false;
    view = latest;
    const auto* active = view->ActiveGroup();
    const int activeId = active != nullptr ? active->id : 0;
    if (activeId == shownGroupId && view->setupId == shownSetupId)
        return false;
    // A setup replaced took the group along: nothing of it to put back.
    if (view->setupId == shownSetupId)
        DropEditsOfLeftGroup();
    // The ids change after DropEditsOfLeftGroup, which still needs the old ones, and before
    // KeepShownGroupAsFound and ShowGroupValues, which work with the new ones.
    shownGroupId = activeId;
    shownSetupId = view->setupId;
    KeepShownGroupAsFound();
    juce::Logger::writeToLog ("\tThe group page follows a group activated elsewhere");
    ShowGroupValues();
    return true;
}

// Compares the setup id as well, so a group that happens to have the same id in another setup does
// not count. It asks the controller's latest copy, since the one in view may be behind.
bool EditGroupComponent::IsShownGroupActive() const
{
    const auto latest = controller.View();
    const auto* active = latest->ActiveGroup();
    return latest->setupId == shownSetupId && active != nullptr && active->id == shownGroupId;
}

void EditGroupComponent::DropEditsOfLeftGroup()
{
    // Made after what the page asked before, with the block the bus side
    // took when the page began to show the group.
    controller.RequestSetupStep (shownSetupId, GroupChanges::PutBack (shownGroupId, shownGroupAsFound), [] (bool restored)
    {
        if (restored)
            juce::Logger::writeToLog ("\tThe group page left a group: its unconfirmed changes were dropped");
    });
}

void EditGroupComponent::KeepShownGroupAsFound()
{
    // A new block each time, not the old one refilled: a request to put the left group back may
    // still be waiting with the old block, and must find that group's state in it.
    shownGroupAsFound = std::make_shared<juce::MemoryBlock>();
    if (shownGroupId != 0)
        controller.RequestSetupChange (shownSetupId, GroupChanges::KeepBlock (shownGroupId, shownGroupAsFound));
}

bool EditGroupComponent::ReturnToShownGroup (std::function<void()> redo)
{
    // A result of true tells the caller to go on at once. False means the caller must stop: its
    // redo was queued to run after the return, or was discarded because the return could not
    // start. The handlers pass a call to themselves, so a repeated call reads the control again.
    // Two slider moves during one return therefore both send the value the slider has at the end.
    if (returning)
    {
        afterReturn.push_back (std::move (redo));
        return false;
    }
    const auto latest = controller.View();
    // Without a setup there is no group to go back to, so the caller is not held up.
    if (! latest->hasSetup || IsShownGroupActive())
        return true;
    StartReturn (std::move (redo));
    return false;
}

void EditGroupComponent::StartReturn (std::function<void()> redo)
{
    // Queued before returning is tested, so a change that arrives during a return joins the one
    // already running.
    if (redo != nullptr)
        afterReturn.push_back (std::move (redo));
    if (returning)
        return;

    const auto latest = controller.View();
    // The group is looked up in the latest copy, and only if the setup is still the same. If the
    // group is gone, the code falls through to the end, where the queue is emptied.
    const auto* shown = latest->setupId == shownSetupId ? latest->GroupWithId (shownGroupId) : nullptr;
    if (shown != nullptr)
    {
        juce::Logger::writeToLog ("\tThe group page activates the group it shows again: " + shown->name);
        // The group goes out behind the page; the changes follow it.
        juce::Component::SafePointer<EditGroupComponent> page (this);
        // The result says whether an answer is to be waited for. If it is false, no wait cursor is
        // set and the waiting changes are dropped below.
        returning = controller.RequestGroup (latest->setupId, shown->number, GroupLevels::bypassWhenChanged,
                                             [page] (bool applied)
        {
            if (page == nullptr)
                return;
            // Cleared before the waiting calls run: each handler asks ReturnToShownGroup first and
            // would only be queued again while this is true.
            page->returning = false;
            page->setMouseCursor (juce::MouseCursor::NormalCursor);
            // Moved into a local list because a repeated call can need another return and add to
            // afterReturn, which must not happen to the list being looped over.
            auto waiting = std::move (page->afterReturn);
            page->afterReturn.clear();
            page->controller.GroupNews().sendChangeMessage();
            if (applied && page->IsShownGroupActive())
            {
                // The page is tested again for each entry, since an earlier one may have led to
                // its removal.
                for (auto& redo : waiting)
                    if (page != nullptr && redo != nullptr)
                        redo();
                return;
            }
            // Another group was switched to before this one was in force
            // (a key, the remote, the knob): the change is not made to it.
            juce::Logger::writeToLog ("\tThe group page's change was not made: another group was switched to first");
            page->controller.GetUi().ShowMessage ("Notification",
                                                  "Another group was activated before the change could be made. "
                                                  "The change was not made.",
                                                  ControllerUi::Icon::info);
            if (page != nullptr)
                page->FollowActiveGroup();
        });
        if (returning)
        {
            setMouseCursor (juce::MouseCursor::WaitCursor);
            return;
        }
    }
    // Reached when the group shown no longer exists or its activation could not be requested. The
    // waiting changes are discarded, not applied to whichever group is active now.
    afterReturn.clear();
    FollowActiveGroup();
}

void EditGroupComponent::ShowGroupValues()
{
    const auto* group = view->GroupWithId (shownGroupId);
    UpdateBassManagementControls();
    EnableInputSelector();
    inputSelector.setSelectedId (GroupEditorRules::InputItemIdForMode (view->groupAudioInputMode), juce::dontSendNotification);
    if (group != nullptr)
    {
        // The limit comes first here too. With an old limit of 20 and a stored delay of 35,
        // setting the value first would leave the slider at 20 although the new range reaches
        // further.
        delaySlider.setRange (0.0, (double) view->maxSystemDelay, 1.0);
        delaySlider.setValue (group->videoDelay, juce::dontSendNotification);
        sensitivitySlider.setValue (group->sensitivity, juce::dontSendNotification);
        nameEditor.setText (group->name, juce::dontSendNotification);
    }
    ShowPhaseLinearity (true);
    if (auto* hexGrid = GetGrid())
        hexGrid->ShowSetup (view, false);
}

// ---- handlers ------------------------------------------------------------------------------------

void EditGroupComponent::comboBoxChanged (juce::ComboBox* combo)
{
    juce::Component::SafePointer<EditGroupComponent> page (this);
    // The combo box is captured as a plain pointer. It is a member of the page, so it is valid
    // whenever the test of page succeeds.
    if (! ReturnToShownGroup ([page, combo] { if (page != nullptr) page->comboBoxChanged (combo); }))
        return;

    if (combo == &modeSelector)
    {
        const bool global = modeSelector.getSelectedItemIndex() == 0;
        individualHint.setVisible (! global);
        crossoverSelector.setVisible (global);
        // Going back to Global sends the frequency still selected in the crossover box, which kept
        // its selection while it was hidden.
        if (global)
            ApplyCrossover();
        else
            ChangeShownGroup (GroupChanges::IndividualCrossovers (shownGroupId));
    }
    else if (combo == &crossoverSelector)
    {
        ApplyCrossover();
    }
    else if (combo == &inputSelector)
    {
        // The cells show the members the new input leaves in the group with
        // the copy that follows it.
        const int mode = GroupEditorRules::GroupModeForInputIndex (inputSelector.getSelectedItemIndex());
        ChangeShownGroup (GroupChanges::InputMode (shownGroupId, mode));
    }
    else if (combo == &phaseSelector)
    {
        ApplyPhaseLinearity();
    }
}

void EditGroupComponent::ApplyCrossover()
{
    // Without a chosen item (a stored value the list does not hold) nothing
    // is sent: every loudspeaker keeps the crossover it has.
    const auto hz = GroupEditorRules::CrossoverForIndex (crossoverSelector.getSelectedItemIndex());
    if (! hz.has_value())
        return;
    ChangeShownGroup (GroupChanges::GlobalCrossover (shownGroupId, *hz));
}

void EditGroupComponent::ApplyPhaseLinearity()
{
    // A compensation of 0 means that the selected id stands for neither setting, so nothing is
    // sent.
    const int compensation = GroupEditorRules::CompensationForPhaseItemId (phaseSelector.getSelectedId());
    const auto* group = view->GroupWithId (shownGroupId);
    if (group == nullptr || compensation == 0)
        return;
    ChangeShownGroup (GroupChanges::PhaseLinearity (shownGroupId, compensation));

    // Decided from the copy already in view and not from the answer to the request above, so the
    // calibrated flag is the one from before this change.
    if (GroupEditorRules::PhaseChangeNeedsRecalibration (group->calibrated, PhaseNodes (*view)))
        controller.GetUi().ShowMessage ("Phase linearity changed",
                                        "Phase linearity has been changed and calibrations must be run again.",
                                        ControllerUi::Icon::info);
}

void EditGroupComponent::sliderValueChanged (juce::Slider* slider)
{
    // A change meant for the group shown never goes to another one.
    juce::Component::SafePointer<EditGroupComponent> page (this);
    if (! ReturnToShownGroup ([page, slider] { if (page != nullptr) page->sliderValueChanged (slider); }))
        return;
    // The delay slider moves in steps of 1, so the cast to int loses nothing. Sensitivity has
    // steps of 0.1 and stays a float.
    if (slider == &delaySlider)
        ChangeShownGroup (GroupChanges::SystemDelay (shownGroupId, (int) delaySlider.getValue()));
    else if (slider == &sensitivitySlider)
        ChangeShownGroup (GroupChanges::Sensitivity (shownGroupId, (float) sensitivitySlider.getValue()));
}

void EditGroupComponent::buttonClicked (juce::Button* button)
{
    // The page may be replaced by what the button does: let the click end first.
    juce::Component::SafePointer<EditGroupComponent> self (this);
    juce::MessageManager::callAsync ([self, button]
    {
        if (self == nullptr)
            return;
        // The button pointer is only compared, after self has been found alive; it is not
        // dereferenced.
        if (button == &self->confirmButton)
            self->ConfirmGroup();
        else if (button == &self->previousButton)
            self->ShowPrevious();
        else if (button == &self->cancelButton)
            self->CancelGroup();
    });
}

void EditGroupComponent::CheckGroupName (std::function<void()> onAccepted)
{
    // Checks the name in two stages: the characters here, then the rest through the Rename
    // request. onAccepted runs only when the request was carried out with code 0; otherwise the
    // user stays on the page. The Return key passes no onAccepted, so an accepted name then has no
    // further effect on the page.
    const auto text = nameEditor.getText();
    if (! Utils::IsValidName (text))
    {
        controller.GetUi().ShowMessage ("Error",
                                        "Group name contains invalid charaters, please type in a name without special characters.",
                                        ControllerUi::Icon::warning);
        return;
    }
    // The other groups' names and the data folders are the bus side's to check.
    auto result = std::make_shared<GroupChanges::RenameResult>();
    juce::Component::SafePointer<EditGroupComponent> page (this);
    ++changesUnderWay;
    // The result object is shared with the request, which reports through it. The callback reads
    // it only when done is true.
    controller.RequestSetupStep (shownSetupId, GroupChanges::Rename (shownGroupId, text, result),
                                 [page, result, text, onAccepted = std::move (onAccepted)] (bool done)
    {
        if (page == nullptr)
            return;
        --page->changesUnderWay;
        auto& ui = page->controller.GetUi();
        if (! done)
        {
            // The group shown is no longer the active one (or the setup is gone).
            page->FollowActiveGroup();
            return;
        }
        if (result->code == kRenameNameTaken)
        {
            // Puts the name the request reports as kept back into the editor, so the refused text
            // does not stay there looking accepted.
            page->nameEditor.setText (result->nameKept, juce::dontSendNotification);
            ui.ShowMessage ("Info", "Group name exists, please type in an unique name.", ControllerUi::Icon::info);
            return;
        }
        if (result->code != 0)
        {
            // Typed characters were fine but the name cannot name the group's data folder.
            ui.ShowMessage ("Error",
                            "Group name contains invalid charaters, please type in a name without special characters.",
                            ControllerUi::Icon::warning);
            return;
        }
        if (onAccepted != nullptr)
            onAccepted();
    });
}

void EditGroupComponent::ConfirmGroup()
{
    // Confirming names the group the page shows.
    juce::Component::SafePointer<EditGroupComponent> page (this);
    if (! ReturnToShownGroup ([page] { if (page != nullptr) page->ConfirmGroup(); }))
        return;
    // Confirming is a chain in which each step starts after the one before has succeeded: return
    // to the group shown, rename it, mark it as defined, open the calibration. A rejected name
    // ends the chain before the group is marked.
    CheckGroupName ([page]
    {
        if (page == nullptr)
            return;
        // The page itself writes nothing: the calibration that follows ends
        // the wizard and writes the setup. It reads the group defined.
        ++page->changesUnderWay;
        page->controller.RequestSetupChange (page->shownSetupId, GroupChanges::MarkDefined (page->shownGroupId), [page] (bool done)
        {
            if (page == nullptr)
                return;
            --page->changesUnderWay;
            // The group was not marked, so the calibration is not opened; the page moves to the
            // group that is active now, if that is a different one.
            if (! done)
            {
                page->FollowActiveGroup();
                return;
            }
            if (auto* navigator = PageNavigator::For (*page))
                navigator->ShowCalibration();
        });
    });
}

void EditGroupComponent::TakePendingEdits()
{
    // Hands over the typed name without a message or a callback. Text that is empty after
    // trimming, or has invalid characters, is skipped and the group keeps the name it has.
    auto text = nameEditor.getText().trim();
    if (text.isEmpty() || ! Utils::IsValidName (text))
        return;
    // After what the page asked before, and before the write that follows.
    controller.RequestSetupChange (shownSetupId, GroupChanges::NameIfFree (shownGroupId, text));
}

void EditGroupComponent::ShowPrevious()
{
    auto* navigator = PageNavigator::For (*this);
    if (navigator != nullptr)
        navigator->ShowLayoutWizard();
}

void EditGroupComponent::CancelGroup()
{
    auto* navigator = PageNavigator::For (*this);
    if (navigator != nullptr)
        navigator->ShowMainView();
}

// ---- look ----------------------------------------------------------------------------------------

void EditGroupComponent::TakeUnconfirmedWork (const EditGroupComponent& replaced)
{
    // Typed text and the kept block belong to one group of one setup. Carried over to another
    // group they would rename it, or put a foreign state into it.
    if (replaced.shownGroupId != shownGroupId || replaced.shownSetupId != shownSetupId)
        return;
    nameEditor.setText (replaced.nameEditor.getText(), juce::dontSendNotification);
    // Takes the block from the replaced page because it dates from before that page's edits. The
    // block this page asked for in its constructor may already contain them, and dropping the
    // edits later would then leave them in place.
    shownGroupAsFound = replaced.shownGroupAsFound;
}

void EditGroupComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void EditGroupComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    header->setBounds (w / 2 - 225, 0, 450, 50);
    confirmButton.setBounds (w - kButtonWidth, h - 40, kButtonWidth, kButtonHeight);
    previousButton.setBounds (0, h - 40, kButtonWidth, kButtonHeight);
    // This place is kept only while it is clear of the left column, which ends at 464 on a page
    // that is high enough. With h = 600 Cancel starts at 513 and stays; with h = 500 it would
    // start at 413, less than 464 + 8, and moves to the right side.
    cancelButton.setBounds (0, h - 87, kButtonWidth, kButtonHeight);
    hintText.setBounds (w - kButtonWidth, 264, kButtonWidth, 130);
    if (grid != nullptr)
        grid->setBounds (LayoutRules::GridSquare (w, h));

    // The left column: rows of 24 taken from the top, below a band of 32.
    const int left = juce::jmin (w, kButtonWidth);
    // On a page with enough height the 18 rows below run from 32 to 32 + 18 * 24 = 464. A null row
    // leaves a gap of one row's height.
    int y = juce::jmin (h, 32);
    auto row = [&] (juce::Component* c)
    {
        // Rows shrink at the lower edge and never get a negative height. With h = 300 the input
        // selector starts at 296 and gets 4, and the rows after it get 0.
        const int height = juce::jmax (0, juce::jmin (h - y, kRowHeight));
        if (c != nullptr)
            c->setBounds (0, y, left, height);
        y += height;
    };
    row (&nameLabel);
    row (&nameEditor);
    row (nullptr);
    row (&delayLabel);
    row (&delaySlider);
    row (nullptr);
    row (&bassLabel);
    row (&modeSelector);
    const int hintY = y;
    row (&individualHint);
    // Lies over the hint's row, 7 lower. At full height it covers 231 to 255 and reaches into the
    // empty row that follows, which ends at 272, so it does not touch the input label.
    crossoverSelector.setBounds (0, juce::jmin (h, hintY + 7), left, individualHint.getHeight());
    row (nullptr);
    row (&inputLabel);
    row (&inputSelector);
    row (nullptr);
    row (&sensitivityLabel);
    row (&sensitivitySlider);
    row (nullptr);
    row (&phaseLabel);
    row (&phaseSelector);

    // Cancel sits above Previous while the column leaves room; on a short page
    // it moves above Confirm rather than over the phase-linearity selector.
    if (cancelButton.getY() < y + kButtonGap)
        cancelButton.setBounds (w - kButtonWidth, h - 87, kButtonWidth, kButtonHeight);
}

#include "EditGroupComponent.h"

#include "CustomHexLayoutComponent.h"
#include "GroupEditorRules.h"
#include "LayoutRules.h"

#include "controller/core/MainController.h"
#include "models/DeviceModel.h"
#include "network/SpeakerNode.h"
#include "shell/NameAndVersionChecks.h"
#include "ui/calibration/TextProgressComponent.h"
#include "ui/main/PageNavigator.h"
#include "ui/main/StrictNumberBox.h"

namespace
{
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

    // The nodes of the setup as the rules see them.
    std::vector<GroupEditorRules::PhaseNode> PhaseNodes (const NodeWalk& nodes)
    {
        std::vector<GroupEditorRules::PhaseNode> result;
        for (auto node : nodes)
        {
            auto* model = node->GetDeviceModel();
            result.push_back ({ node->GetModel(), model != nullptr, model != nullptr && model->GetGroupOn() });
        }
        return result;
    }
}

EditGroupComponent::EditGroupComponent (MainController& c)
    : controller (c)
{
    header = std::make_unique<TextProgressComponent> (2, [this]() -> const SystemSetup* { return controller.GetSetup(); });
    addAndMakeVisible (*header);

    SetUpLabel (nameLabel, "Group Name");
    nameEditor.setName ("new text editor");
    nameEditor.setMultiLine (false);
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.setText (juce::translate ("New Group"), juce::dontSendNotification);
    nameEditor.setTooltip (juce::translate ("Group preset name."));

    SetUpLabel (delayLabel, "System Delay (ms)");
    SetUpNumberBox (delaySlider, 0.0, 80.0, 0.1, "System delay to be applied to all monitors and subwoofers in the group.");

    SetUpLabel (bassLabel, "Bass Management");
    SetUpSelector (modeSelector, "Bass Management crossover mode in the group.");
    modeSelector.addItem (juce::translate ("Global"), kGlobalId);
    modeSelector.addItem (juce::translate ("Individual"), kIndividualId);
    SetUpSelector (crossoverSelector, "Bass Management crossover frequency between subwoofers and monitors in the group.");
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
    for (auto* slider : { &delaySlider, &sensitivitySlider })
        slider->addListener (this);
    for (auto* combo : { &modeSelector, &crossoverSelector, &inputSelector, &phaseSelector })
        combo->addListener (this);

    grid = std::make_unique<juce::Component>();
    addAndMakeVisible (*grid);

    // Return checks the name (and gives a new one its data folder) without
    // leaving the page.
    nameEditor.onReturnKey = [this] { CheckGroupName(); };
    setSize (kInitialWidth, kInitialHeight);
    phaseSelector.setTooltip (juce::translate ("ON setting keeps the delay constant down to 100 Hz and has slightly higher input-to-output latency.")
                              + "\n\n"
                              + juce::translate ("OFF setting keeps the delay constant down to 500 Hz and has short input-to-output latency."));

    auto hold = controller.HoldSetup();
    auto* setup = hold.get();
    auto* group = hold.ActiveGroup();
    shownGroup = group;
    KeepShownGroupAsFound();

    UpdateBassManagementControls();
    EnableInputSelector();
    inputSelector.setSelectedId (GroupEditorRules::InputItemIdForMode (setup != nullptr ? setup->GetAudioInputMode() : 0),
                                 juce::dontSendNotification);

    delaySlider.setRange (0.0, setup != nullptr ? (double) setup->GetMaxSystemDelay() : (double) SpeakerGroup::kMaxDelayWithoutHeadroom, 1.0);
    if (group != nullptr)
    {
        delaySlider.setValue (group->GetVideoDelay(), juce::dontSendNotification);
        sensitivitySlider.setValue (group->GetSensitivity(), juce::dontSendNotification);
    }

    auto hexGrid = std::make_unique<CustomHexLayoutComponent> (setup != nullptr ? setup->GetGridSize() : SystemSetup::kDefaultGridSize, false);
    removeChildComponent (grid.get());
    grid = std::move (hexGrid);
    addAndMakeVisible (*grid);
    grid->toBack();
    GetGrid()->SetDevices (controller.Nodes(), false);
    GetGrid()->RefreshCells();

    if (group != nullptr)
        nameEditor.setText (group->GetName(), juce::dontSendNotification);
    header->SetStep (2);
    setName (kPageName);
    setComponentID (kPageName);
    controller.stateBroadcaster.addChangeListener (this);
    controller.groupBroadcaster.addChangeListener (this);

    cancelButton.setVisible (controller.GetCurrentSetupPath().isNotEmpty());
    ShowPhaseLinearity();
    resized();
}

EditGroupComponent::~EditGroupComponent()
{
    controller.stateBroadcaster.removeChangeListener (this);
    controller.groupBroadcaster.removeChangeListener (this);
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
    auto hold = controller.HoldSetup();
    auto* group = hold.ActiveGroup();
    if (group == nullptr)
        return;

    const int hz = group->GetCrossover();
    const int index = GroupEditorRules::IndexForCrossover (hz);
    if (index >= 0)
        crossoverSelector.setSelectedItemIndex (index, juce::dontSendNotification);
    else
        crossoverSelector.setText (GroupEditorRules::CrossoverText (hz), juce::dontSendNotification);

    const bool global = group->IsCrossoverGlobalMode();
    modeSelector.setSelectedId (global ? kGlobalId : kIndividualId, juce::sendNotificationAsync);
    crossoverSelector.setVisible (global);
    individualHint.setVisible (! global);
}

void EditGroupComponent::EnableInputSelector()
{
    std::vector<GroupEditorRules::InputNode> nodes;
    for (auto node : controller.Nodes())
    {
        auto* model = node->GetDeviceModel();
        nodes.push_back ({ node->GetModel(), model != nullptr ? std::optional<int> (model->GetAesChannel (1)) : std::nullopt });
    }
    const bool enabled = GroupEditorRules::InputSelectorEnabled (nodes);
    if (! enabled)
        inputSelector.setSelectedItemIndex (0, juce::dontSendNotification);
    inputSelector.setEnabled (enabled);
}

void EditGroupComponent::ShowPhaseLinearity()
{
    phaseLabel.setEnabled (false);
    phaseSelector.setEnabled (false);
    auto hold = controller.HoldSetup();
    auto* group = hold.ActiveGroup();
    if (group == nullptr || ! GroupEditorRules::PhaseLinearityEligible (PhaseNodes (controller.Nodes())))
    {
        phaseSelector.setSelectedId (kPhaseOnId, juce::dontSendNotification);
        return;
    }

    phaseLabel.setEnabled (true);
    phaseSelector.setEnabled (true);
    const int compensation = group->GetGroupDelayCompensation();
    const int id = GroupEditorRules::PhaseItemIdForCompensation (compensation);
    // The loudspeakers get the group's setting again: one may have been
    // switched on since it was last sent.
    if (id != 0)
        ChangeShownGroup ([compensation] (SystemSetup&, SpeakerGroup& g) { g.SetGroupDelayCompensation (compensation); });
    phaseSelector.setSelectedId (id, juce::dontSendNotification);
}

void EditGroupComponent::ChangeShownGroup (std::function<void (SystemSetup&, SpeakerGroup&)> change)
{
    // Behind the window, and only while the group shown is still the
    // active one: a change meant for it never reaches another.
    controller.RequestSetupChange ([shown = shownGroup, change = std::move (change)] (SystemSetup& setup)
    {
        auto* active = setup.GetActiveGroup();
        if (active == nullptr || active != shown)
        {
            juce::Logger::writeToLog ("\tThe group page's change was not made: its group is no longer the active one");
            return;
        }
        change (setup, *active);
    });
}

void EditGroupComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &controller.groupBroadcaster)
        FollowActiveGroup();
    if (source == &controller.stateBroadcaster)
        if (auto* hexGrid = GetGrid())
            hexGrid->RefreshCells();
}

bool EditGroupComponent::FollowActiveGroup()
{
    const void* active = nullptr;
    {
        auto hold = controller.HoldSetup();
        active = hold.ActiveGroup();
    }
    if (active == shownGroup)
        return false;
    DropEditsOfLeftGroup();
    shownGroup = active;
    KeepShownGroupAsFound();
    juce::Logger::writeToLog ("\tThe group page follows a group activated elsewhere");
    ShowGroupValues();
    return true;
}

bool EditGroupComponent::IsShownGroupActive() const
{
    auto hold = controller.HoldSetup();
    return hold.ActiveGroup() != nullptr && hold.ActiveGroup() == shownGroup;
}

void EditGroupComponent::DropEditsOfLeftGroup()
{
    if (controller.RestoreGroup (static_cast<const SpeakerGroup*> (shownGroup), shownGroupAsFound))
        juce::Logger::writeToLog ("\tThe group page left a group: its unconfirmed changes were dropped");
}

void EditGroupComponent::KeepShownGroupAsFound()
{
    shownGroupAsFound.reset();
    auto hold = controller.HoldSetup();
    auto* group = hold.ActiveGroup();
    if (group == nullptr || group != shownGroup)
        return;
    juce::MemoryOutputStream out (shownGroupAsFound, false);
    group->WriteBlock (out);
}

bool EditGroupComponent::ReturnToShownGroup (std::function<void()> redo)
{
    int shownIndex = 0;
    {
        auto hold = controller.HoldSetup();
        if (! hold || hold.ActiveGroup() == shownGroup)
            return true;
        for (int n = 1; n <= hold->GetGroupCount(); ++n)
            if (hold->GetGroup (n) == shownGroup)
            {
                juce::Logger::writeToLog ("\tThe group page activates the group it shows again: " + hold->GetGroupName (n));
                shownIndex = n;
                break;
            }
    }
    if (shownIndex != 0)
    {
        // The group goes out behind the page; the change follows it.
        juce::Component::SafePointer<EditGroupComponent> page (this);
        const bool asked = controller.RequestGroup (shownIndex, MainController::GroupLevels::bypassWhenChanged,
                                                    [page, redo] (bool applied)
        {
            if (page == nullptr)
                return;
            page->setMouseCursor (juce::MouseCursor::NormalCursor);
            page->controller.groupBroadcaster.sendChangeMessage();
            if (applied && page->IsShownGroupActive())
            {
                if (redo != nullptr)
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
            page->FollowActiveGroup();
        });
        if (asked)
        {
            setMouseCursor (juce::MouseCursor::WaitCursor);
            return false;
        }
    }
    FollowActiveGroup();
    return false;
}

void EditGroupComponent::ShowGroupValues()
{
    auto hold = controller.HoldSetup();
    auto* setup = hold.get();
    auto* group = hold.ActiveGroup();
    UpdateBassManagementControls();
    EnableInputSelector();
    inputSelector.setSelectedId (GroupEditorRules::InputItemIdForMode (setup != nullptr ? setup->GetAudioInputMode() : 0),
                                 juce::dontSendNotification);
    if (group != nullptr)
    {
        delaySlider.setValue (group->GetVideoDelay(), juce::dontSendNotification);
        sensitivitySlider.setValue (group->GetSensitivity(), juce::dontSendNotification);
        nameEditor.setText (group->GetName(), juce::dontSendNotification);
    }
    ShowPhaseLinearity();
    if (auto* hexGrid = GetGrid())
        hexGrid->RefreshCells();
}

// ---- handlers ------------------------------------------------------------------------------------

void EditGroupComponent::comboBoxChanged (juce::ComboBox* combo)
{
    juce::Component::SafePointer<EditGroupComponent> page (this);
    if (! ReturnToShownGroup ([page, combo] { if (page != nullptr) page->comboBoxChanged (combo); }))
        return;
    if (! IsShownGroupActive())
        return;

    if (combo == &modeSelector)
    {
        const bool global = modeSelector.getSelectedItemIndex() == 0;
        individualHint.setVisible (! global);
        crossoverSelector.setVisible (global);
        if (global)
            ApplyCrossover();
        else
            ChangeShownGroup ([] (SystemSetup&, SpeakerGroup& g) { g.SetCrossoverGlobalMode (false); });
    }
    else if (combo == &crossoverSelector)
    {
        ApplyCrossover();
    }
    else if (combo == &inputSelector)
    {
        const int mode = GroupEditorRules::GroupModeForInputIndex (inputSelector.getSelectedItemIndex());
        ChangeShownGroup ([mode] (SystemSetup& s, SpeakerGroup&) { s.SetGroupInputMode (mode); });
        // The cells show the members the new input leaves in the group once it is set.
        juce::Component::SafePointer<EditGroupComponent> self (this);
        controller.RequestSetupChange ([] (SystemSetup&) {}, [self] (bool)
        {
            if (self != nullptr)
                if (auto* hexGrid = self->GetGrid())
                    hexGrid->RefreshCells();
        });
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
    ChangeShownGroup ([hz = *hz] (SystemSetup&, SpeakerGroup& g) { g.SetBassManagement (hz, true); });
}

void EditGroupComponent::ApplyPhaseLinearity()
{
    const int compensation = GroupEditorRules::CompensationForPhaseItemId (phaseSelector.getSelectedId());
    juce::String calibrated;
    {
        auto hold = controller.HoldSetup();
        auto* group = hold.ActiveGroup();
        if (group == nullptr || compensation == 0)
            return;
        calibrated = group->GetCalibrated();
    }
    ChangeShownGroup ([compensation] (SystemSetup&, SpeakerGroup& g) { g.SetGroupDelayCompensation (compensation); });

    if (GroupEditorRules::PhaseChangeNeedsRecalibration (calibrated, PhaseNodes (controller.Nodes())))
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
    if (slider == &delaySlider)
        ChangeShownGroup ([ms = (int) delaySlider.getValue()] (SystemSetup& s, SpeakerGroup&) { s.SetSystemDelay (ms); });
    else if (slider == &sensitivitySlider)
        ChangeShownGroup ([dB = (float) sensitivitySlider.getValue()] (SystemSetup& s, SpeakerGroup&) { s.SetGroupSensitivity (dB); });
}

void EditGroupComponent::buttonClicked (juce::Button* button)
{
    // The page may be replaced by what the button does: let the click end first.
    juce::Component::SafePointer<EditGroupComponent> self (this);
    juce::MessageManager::callAsync ([self, button]
    {
        if (self == nullptr)
            return;
        if (button == &self->confirmButton)
            self->ConfirmGroup();
        else if (button == &self->previousButton)
            self->ShowPrevious();
        else if (button == &self->cancelButton)
            self->CancelGroup();
    });
}

bool EditGroupComponent::CheckGroupName()
{
    auto text = nameEditor.getText();
    if (! Utils::IsValidName (text))
    {
        controller.GetUi().ShowMessage ("Error",
                                        "Group name contains invalid charaters, please type in a name without special characters.",
                                        ControllerUi::Icon::warning);
        return false;
    }
    const int result = controller.RenameGroup (text);
    if (result == MainController::kRenameNameTaken)
    {
        controller.GetUi().ShowMessage ("Info", "Group name exists, please type in an unique name.", ControllerUi::Icon::info);
        nameEditor.setText (text, juce::dontSendNotification);
        return false;
    }
    if (result != 0)
    {
        // Typed characters were fine but the name cannot name the group's data folder.
        controller.GetUi().ShowMessage ("Error",
                                        "Group name contains invalid charaters, please type in a name without special characters.",
                                        ControllerUi::Icon::warning);
        return false;
    }
    return true;
}

void EditGroupComponent::ConfirmGroup()
{
    // Confirming names the group the page shows.
    juce::Component::SafePointer<EditGroupComponent> page (this);
    if (! ReturnToShownGroup ([page] { if (page != nullptr) page->ConfirmGroup(); }))
        return;
    const auto text = nameEditor.getText();
    if (! CheckGroupName())
        return;
    {
        auto hold = controller.HoldSetup();
        if (! hold)
            return;
        if (auto* group = hold.ActiveGroup())
            group->SetName (text);
        if (hold->GetGroupCount() > 0)
            hold->MarkActiveGroupDefined();
    }

    // The page itself writes nothing: the calibration that follows ends the
    // wizard and writes the setup.
    auto* navigator = PageNavigator::For (*this);
    if (navigator != nullptr)
        navigator->ShowCalibration();
}

void EditGroupComponent::TakePendingEdits()
{
    auto text = nameEditor.getText().trim();
    if (text.isEmpty() || ! Utils::IsValidName (text) || ! IsShownGroupActive())
        return;
    auto hold = controller.HoldSetup();
    auto* group = hold.ActiveGroup();
    if (group == nullptr || text == group->GetName() || hold->IsGroupNameTaken (text))
        return;
    group->SetName (text);
    juce::Logger::writeToLog ("\tThe group name typed on the group page goes into the setup saved: " + text);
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
    if (replaced.shownGroup != shownGroup)
        return;
    nameEditor.setText (replaced.nameEditor.getText(), juce::dontSendNotification);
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
    cancelButton.setBounds (0, h - 87, kButtonWidth, kButtonHeight);
    hintText.setBounds (w - kButtonWidth, 264, kButtonWidth, 130);
    if (grid != nullptr)
        grid->setBounds (LayoutRules::GridSquare (w, h));

    // The left column: rows of 24 taken from the top, below a band of 32.
    const int left = juce::jmin (w, kButtonWidth);
    int y = juce::jmin (h, 32);
    auto row = [&] (juce::Component* c)
    {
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

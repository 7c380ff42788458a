/*
 * Runs the dialog that stores the active group's acoustic settings, with the stand-alone choices
 * made here, in the loudspeakers. It fills its controls from a copy of the setup and asks the
 * group's loudspeakers for their stored switches, whose answers arrive later and label the grid. A
 * store goes through confirmation, a request that keeps the choices in the setup, the run itself
 * and then the group being sent again, because the run leaves the loudspeakers silenced and
 * altered. The dialog can be closed during these steps, so callbacks and code after a wait check a
 * safe pointer before touching it.
 */
#include "StoreSettingsComponent.h"

#include "StoreSettingsRules.h"

#include "controller/changes/DeviceChanges.h"
#include "controller/core/GroupInForce.h"
#include "controller/window/WindowDoor.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/main/PageNavigator.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/StrictNumberBox.h"

namespace
{
constexpr int kButtonWidth = 150;
constexpr int kColumnWidth = 150;   // the left column of labels and lists
constexpr int kButtonHeight = 32;
constexpr int kGridSide = 500;
constexpr float kLabelFontSize = 15.0f;
}

// The navigator may be null, so each use of it is checked. The copy of the setup is taken once
// here and replaced when state news arrives or a store begins.
StoreSettingsComponent::StoreSettingsComponent (WindowDoor& c, PageNavigator* mainNavigator)
    : controller (c), navigator (mainNavigator), view (c.View())
{
    auto addButton = [this] (juce::TextButton& b, const char* text, const char* tip)
    {
        b.setButtonText (juce::translate (text));
        b.setTooltip (juce::translate (tip));
        b.addListener (this);
        addAndMakeVisible (b);
    };
    addButton (storeButton, "Store",
               "Store selected settings with the acoustic settings of the current group preset to the monitors and exit.");
    addButton (cancelButton, "Cancel", "Cancel changes and exit.");

    const auto left = juce::Justification::centredLeft;
    AddLabel (startupLabel, "Startup Level (dB)", { 0, 82, 150, 24 }, left);
    // The labels keep to the column of their lists: beyond it lies the grid,
    // which a long translation would run into.
    AddLabel (delayLabel, "QVZ Sleep Delay", { 0, 160, kColumnWidth, 24 }, left);
    AddLabel (sensitivityLabel, "QVZ Sensitivity", { 0, 216, kColumnWidth, 24 }, left);
    AddLabel (ledLabel, "LED", { 0, 288, kColumnWidth, 24 }, left);
    AddLabel (inputLabel, "Input Selection", { 0, 358, kColumnWidth, 24 }, left);
    AddLabel (storeNote,
              "Store the current group acoustic settings to the memory of the KJV monitors and subwoofers. Set optional "
              "settings, like QVZ Power Saving, before storing.",
              {}, juce::Justification::topLeft);
    AddLabel (switchNote,
              "Stored settings will be activated when the KJV monitors and subwoofers have the Stored Switch in the On "
              "position (if available on back panel), and are powered up without TQX.",
              {}, juce::Justification::topLeft);
    // A text holding a line break is wrapped at word boundaries over the
    // label's width; a single line would be squeezed or cut to fit instead.
    for (auto* note : { &storeNote, &switchNote })
    {
        note->setText (note->getText() + "\n", juce::dontSendNotification);
        note->setMinimumHorizontalScale (1.0f);
    }

    startupBox.setRange (StoreSettingsRules::kStartupMinDb, StoreSettingsRules::kStartupMaxDb, StoreSettingsRules::kStartupStepDb);
    startupBox.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 32);
    StrictNumberBox::ReadTypedTextStrictly (startupBox);
    startupBox.setTooltip (juce::translate ("Startup level what is used when monitor/subwoofer is started without TQX (default 0dB). "
                                            "xTIP: set this lower to avoid monitors to play at full level in standalone mode."));
    startupBox.setBounds (0, 107, 152, 32);
    addAndMakeVisible (startupBox);

    auto setUpList = [this] (juce::ComboBox& box, std::initializer_list<const char*> items, const char* tip, juce::Rectangle<int> bounds)
    {
        AddItems (box, items);
        box.setEditableText (false);
        box.setJustificationType (juce::Justification::centredLeft);
        box.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
        // Without a selection the box shows its first item's text, for example "Never Sleep", yet
        // the selected index is still -1. The text alone does not prove a choice.
        box.setTextWhenNothingSelected (juce::translate (*items.begin()));
        box.setTooltip (juce::translate (tip));
        box.setBounds (bounds);
        addAndMakeVisible (box);
    };
    setUpList (delayList, { "Never Sleep", "2 min", "10 min", "30 min", "1 hour", "2 hour", "3 hour", "4 hour" },
               "Select how the QVZ energy saving mode should be enabled (not available for all models). NOTE: AES/EBU "
               "clock signal in the digital input will prevent the sleep mode if exists.",
               { 0, 184, 150, 24 });
    setUpList (sensitivityList, { "High", "Medium", "Low" },
               "Select the QVZ energy saving analog input sensitivity (High setting wakes up monitors with smallest "
               "signal). High = -75dBu, Medium = -68dBu, Low = -61dBu.",
               { 0, 240, 150, 24 });
    setUpList (ledList, { "LEDs On", "LEDs Off" }, "Select LEDs should be enabled (not available for all models).",
               { 0, 312, 150, 24 });
    setUpList (inputList, { "Automatic", "Analog", "Digital" },
               "Select the input mode to be used in standalone use  (not available for all models). Automatic: If "
               "digital signal exits digital input reproduced else analog input activated. Analog: Analog input is "
               "always active. Digital: Digital input is always active.",
               { 0, 382, 150, 24 });

    // Without a setup the grid still needs a size, so it takes the default one.
    grid = std::make_unique<CustomHexLayoutComponent> (view->hasSetup ? view->gridSize : SetupView::kDefaultGridSize, false);
    addAndMakeVisible (*grid);
    // The grid goes behind its siblings, so that labels, lists and notes stay visible and
    // clickable wherever its square reaches under them.
    grid->toBack();
    grid->ShowSetup (view, true);
    ReadSwitches();

    LoadSettings();
    // Setting the size runs resized(), which places the grid only if it exists, so this comes
    // after the grid is made.
    setSize (kWidth, kHeight);
    // Registered last, so that news finds every control built and filled. The destructor takes the
    // registration back, as the broadcaster belongs to the controller and would otherwise call a
    // dead dialog.
    controller.StateNews().addChangeListener (this);
}

StoreSettingsComponent::~StoreSettingsComponent()
{
    controller.StateNews().removeChangeListener (this);
    storeButton.removeListener (this);
    cancelButton.removeListener (this);
}

void StoreSettingsComponent::AddLabel (juce::Label& label, const char* text, juce::Rectangle<int> bounds,
                                       juce::Justification justification)
{
    label.setText (juce::translate (text), juce::dontSendNotification);
    label.setFont (juce::Font (kLabelFontSize, juce::Font::plain).withTypefaceStyle ("Regular"));
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    // Empty bounds mean that the caller places the label later: the two notes depend on the
    // window's size and get their place in resized().
    if (! bounds.isEmpty())
        label.setBounds (bounds);
    addAndMakeVisible (label);
}

void StoreSettingsComponent::AddItems (juce::ComboBox& box, std::initializer_list<const char*> items)
{
    // Item ids start at 1 because a ComboBox keeps 0 for "nothing selected". The rest of the
    // dialog works with indexes, which start at 0: "10 min" has id 3 and index 2.
    int id = 1;
    for (auto* item : items)
        box.addItem (juce::translate (item), id++);
}

void StoreSettingsComponent::LoadSettings()
{
    // Without a setup there is nothing to show, and the controls keep the state they were built
    // with.
    if (! view->hasSetup)
        return;
    using namespace StoreSettingsRules;
    // Values are put in without notification, as showing what the setup holds is not a choice by
    // the user.
    startupBox.setValue ((double) view->startupLevel, juce::dontSendNotification);
    delayList.setSelectedItemIndex (DelayIndexForMinutes ((int) view->qvzDelay), juce::dontSendNotification);
    sensitivityList.setSelectedItemIndex (SensitivityIndexForCode ((int) view->qvzSensitivity), juce::dontSendNotification);
    ledList.setSelectedItemIndex (LedIndexForValue (view->ledDisable), juce::dontSendNotification);
    inputList.setSelectedItemIndex (InputIndexForCode (view->inputMode), juce::dontSendNotification);
}

void StoreSettingsComponent::ReadSwitches()
{
    // The answers come after this method has returned and perhaps after the dialog is gone, so
    // they reach it through a safe pointer.
    juce::Component::SafePointer<StoreSettingsComponent> self (this);
    for (const auto& node : view->nodes)
    {
        if (! node.IsInGroup() || ! node.hasStoredSwitch)
            continue;
        // The flag is shared by the request, which fills it in, and the answer, which reads it.
        // Shared ownership keeps it alive even if the dialog closes between the two.
        auto on = std::make_shared<bool> (false);
        ++switchesAsked;
        // The name is copied into the callback because the node belongs to a copy of the setup
        // that may be replaced before the answer comes.
        controller.RequestSetupChange (view->setupId, DeviceChanges::ReadStoredSwitch (node.uniqueName, on),
                                       [self, name = node.uniqueName, on] (bool made)
                                       {
                                           if (self == nullptr)
                                               return;
                                           // Counted down before the result is looked at, so a
                                           // refused read also counts as answered and the count
                                           // returns to 0.
                                           --self->switchesAsked;
                                           if (! made)
                                               return;
                                           // Reached only by a read that was made. After a refused
                                           // one the map keeps what it had, so an earlier answer
                                           // stays on show.
                                           self->switches[name] = *on;
                                           if (self->grid != nullptr)
                                               self->grid->RefreshCells();
                                       });
    }
}

// Three outcomes: "N/A" for a loudspeaker without the switch, no text at all while no answer is
// known, and "On" or "Off" once one is. An unknown switch is thus not mistaken for one that is
// off.
std::optional<juce::String> StoreSettingsComponent::GetCellLabel (const NodeView& node) const
{
    if (! node.hasStoredSwitch)
        return juce::translate ("N/A");
    const auto it = switches.find (node.uniqueName);
    if (it == switches.end())
        return std::nullopt;
    return juce::translate (it->second ? "On" : "Off");
}

void StoreSettingsComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &controller.StateNews() || grid == nullptr)
        return;
    // Only the copy and the grid are renewed. The lists and the startup level are left alone,
    // since reloading them would wipe choices the user has not stored yet, and the switches are
    // not asked for again.
    view = controller.View();
    grid->ShowSetup (view, true);
}

void StoreSettingsComponent::StoreSettings()
{
    // Takes the latest copy, so that the checks below and the setup id sent with the request come
    // from the setup as it is now.
    view = controller.View();
    // Not while the group of a store before is still being put back.
    if (storing || ! view->hasSetup || controller.IsApplyingGroup())
        return;
    auto& ui = controller.GetUi();
    using namespace StoreSettingsRules;

    const auto startup = (float) startupBox.getValue();
    // The extra question comes only for a low level and before the general one. A "no" to either
    // leaves before anything is kept or sent, and the dialog stays open with its choices.
    if (IsLowStartupLevel (startup)
        && ! ui.AskYesNo ("Low Startup Level",
                          "'Startup Level' is less than -40dB. That can cause inaudible audio with small signal levels and "
                          "without the TQX volume control. Are you sure that you want to save these settings?"))
        return;
    if (! ui.AskYesNo ("Store Acoustic Settings",
                       "Previous settings stored to KJV monitors and subwoofers will be overwritten. Store the current "
                       "group settings?"))
        return;

    // The choices go into the setup's header behind the window; the store
    // reads them from there.
    DeviceChanges::StandAlone choices;
    choices.startupLevel = startup;
    choices.qvzDelayMinutes = MinutesForDelayIndex (delayList.getSelectedItemIndex());
    choices.qvzSensitivity = SensitivityCodeForIndex (sensitivityList.getSelectedItemIndex());
    choices.ledDisable = LedValueForIndex (ledList.getSelectedItemIndex());
    choices.inputMode = InputCodeForIndex (inputList.getSelectedItemIndex());
    // Set before the request goes out, so a second click on Store is turned away until the request
    // is refused or the run has ended.
    storing = true;
    // The main page says what runs from here until the group is given back.
    if (navigator != nullptr)
        navigator->BeginLongAction (MainPageBusy::Action::store);
    juce::Component::SafePointer<StoreSettingsComponent> self (this);
    auto* shownIn = navigator;
    // The run starts from the answer and not right after the request, because it reads the choices
    // from the header and they must be there first.
    controller.RequestSetupChange (view->setupId, DeviceChanges::KeepStandAlone (choices), [self, shownIn] (bool made)
    {
        if (self == nullptr)
            return;
        if (! made)
        {
            // A refused request undoes both marks, the flag and the page's busy state, so that the
            // user can try again.
            self->storing = false;
            if (shownIn != nullptr)
                shownIn->EndLongAction (MainPageBusy::Action::store);
            return;
        }
        self->Store();
    });
}

void StoreSettingsComponent::Store()
{
    // The controller and the navigator are copied to locals because members cannot be reached once
    // the dialog has been destroyed, and the group must be put back even then.
    auto& ui = controller.GetUi();
    auto& c = controller;
    auto* shownIn = navigator;
    juce::Component::SafePointer<StoreSettingsComponent> self (this);
    // The main window outlives this dialog unless the program ends.
    const juce::Component::SafePointer<juce::Component> mainWindow (dynamic_cast<juce::Component*> (navigator));

    // The store is made on the bus side for the group shown; the window
    // follows it behind a progress window, whose Cancel reaches it at the
    // click. A store refused (another run under way, the group left) stored
    // nothing: the log says why.
    const auto view = c.View();
    const auto asked = DeviceChanges::StoreToLoudspeakers();
    // The run is tied to the group as this copy shows it, so the copy is taken just before asking.
    const auto run = c.RequestCalibrationRun (GroupInForce::SeenBy (*view), asked.run);
    CalibrationRunState::FollowInWindow (ui, "Store Acoustic Settings", run);
    // The run's own outcome is read only after following it has ended, and only if it was not
    // refused; a refusal is given an empty outcome instead.
    const auto outcome = run->WasRefused() ? DeviceChanges::StoreOutcome() : *asked.outcome;
    if (self == nullptr)
    {
        // Closed meanwhile: the loudspeakers do not stay silent.
        ReapplyGroup (c, nullptr);
        if (auto* stillShown = dynamic_cast<PageNavigator*> (mainWindow.getComponent()))
            stillShown->EndLongAction (MainPageBusy::Action::store);
        return;
    }
    // Cleared before any message is shown, so the dialog can store again after a failure.
    storing = false;

    if (! outcome.stored)
    {
        // The store silenced the loudspeakers and changed their input and
        // levels; a failure puts the group back as a store that succeeded
        // does (its level, mute and dim as the user left them).
        ReapplyGroup (c, shownIn);
        if (outcome.failures.isNotEmpty())
            juce::Logger::writeToLog ("Not stored:\n" + outcome.failures);
        ui.ShowMessage ("Operation Failed",
                        "Failed to store acoustic settings of the current group!! All KJV monitors and subwoofers not "
                        "found from the TQX network, please check the power and network connections.",
                        ControllerUi::Icon::warning);
        // The dialog may have been closed while the message was up, hence the second check. It
        // stays open after a failure, so the switches are asked for again and the grid shows their
        // present state.
        if (self != nullptr)
            self->ReadSwitches();
        return;
    }

    if (outcome.switchesOff > 0)
        ui.ShowMessage ("Settings Stored",
                        "WARNING! Please check the Stored switches of KJV monitors and subwoofers! Acoustic settings of "
                        "the current group have been stored to the KJV monitors and subwoofers.",
                        ControllerUi::Icon::warning);
    else
        ui.ShowMessage ("Settings Stored",
                        "Acoustic settings of the current group have been stored to the KJV monitors and subwoofers.",
                        ControllerUi::Icon::info);
    // Closing with true leaves the putting back to CloseWindow. If the dialog has already gone,
    // nothing else would do it, so the group is sent again from here.
    if (self != nullptr)
        self->CloseWindow (true);
    else
        ReapplyGroup (c, shownIn);
}

// Uses only its arguments, so it works after the dialog is gone. With the main page on show the
// page does the resend; otherwise, or without a navigator, the controller sends the active group
// itself.
void StoreSettingsComponent::ReapplyGroup (WindowDoor& controller, PageNavigator* navigator)
{
    // Sent behind the main page, which shows that it is busy meanwhile. The
    // store left its stand-alone input in the loudspeakers' memory, which a
    // full resend brings back: the group's inputs go out last.
    if (navigator != nullptr)
        if (auto* page = dynamic_cast<MonitorControllerComponent*> (navigator->GetContent()))
        {
            page->ApplyCurrentGroupBehindThePage (true);
            // The store is over: the page now says the group is being sent.
            navigator->EndLongAction (MainPageBusy::Action::store);
            return;
        }
    // Reads a new copy, so the group sent is the one active now, which need not be the one that
    // was stored. Without a setup nothing is sent, but the busy state is still ended below.
    const auto shown = controller.View();
    if (shown->hasSetup)
        controller.ApplyGroupInBackground (shown->setupId, shown->activeGroup, {}, true);
    if (navigator != nullptr)
        navigator->EndLongAction (MainPageBusy::Action::store);
}

void StoreSettingsComponent::CloseWindow (bool applyGroup)
{
    auto& c = controller;
    auto* shownIn = navigator;
    // The callback takes the controller and the navigator instead of the dialog, as it belongs to
    // the closing and must not count on the dialog's members.
    Utils::CloseWindowAfterClick (*this, [applyGroup, &c, shownIn]
    {
        // Volume, mute and dim back as the group has them: the store had
        // lowered them.
        if (applyGroup)
            ReapplyGroup (c, shownIn);
    });
}

void StoreSettingsComponent::buttonClicked (juce::Button* button)
{
    if (button == &storeButton)
        StoreSettings();
    else if (button == &cancelButton)
        CloseWindow (false);
}

void StoreSettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

// Stacks the two notes at the right edge, above the Store button. In a window 900 wide and 600
// high the first spans 88 to 288, the second starts at 296 and gets 600 - 40 - 8 - 296 = 256. In a
// window lower than 344 the second shrinks to 0 instead of going negative.
StoreSettingsComponent::NoteAreas StoreSettingsComponent::ArrangeNotes (int w, int h)
{
    constexpr int kTop = 88, kStoreNoteHeight = 200, kGap = 8;
    NoteAreas areas;
    areas.store = { w - kButtonWidth, kTop, kButtonWidth, kStoreNoteHeight };
    const int switchTop = areas.store.getBottom() + kGap;
    areas.switched = { w - kButtonWidth, switchTop, kButtonWidth, juce::jmax (0, h - 40 - kGap - switchTop) };
    return areas;
}

juce::Font StoreSettingsComponent::NoteFont()
{
    // The same font that AddLabel gives the notes. The two must be changed together, or text
    // measured with this one would not match what is drawn.
    return juce::Font (kLabelFontSize, juce::Font::plain).withTypefaceStyle ("Regular");
}

void StoreSettingsComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    storeButton.setBounds (w - kButtonWidth, h - 40, kButtonWidth, kButtonHeight);
    cancelButton.setBounds (0, h - 40, kButtonWidth, kButtonHeight);
    const auto notes = ArrangeNotes (w, h);
    storeNote.setBounds (notes.store);
    switchNote.setBounds (notes.switched);
    // Centred across, but 6 pixels below the middle, since half the side would be 250 and not 244.
    // At a height of 600 it spans 56 to 556 and ends just above the buttons, which start at 560.
    if (grid != nullptr)
        grid->setBounds (w / 2 - kGridSide / 2, h / 2 - 244, kGridSide, kGridSide);
}

/*
 * Drives the room calibration page: it builds the controls, starts a measurement and moves the
 * user on, back or out. The page draws from a shared snapshot, view, which it replaces as a whole
 * on state news; its own changes go out as requests carrying that snapshot's setup id. Start runs
 * the readiness check, then the microphone file check, then launches the progress window.
 * SetCalibrationDone later sets the flag for unsaved results, which decides whether Cancel asks
 * first. Several of these steps can outlive the page, so they hold it through a SafePointer.
 */
#include "CalibrateComponent.h"

#include "AcousticEditorOpening.h"
#include "CalibrationCellPress.h"
#include "CalibrationMicrophoneFile.h"
#include "CalibrationPageLayout.h"
#include "CalibrationPageMoves.h"
#include "CalibrationSetupWrites.h"
#include "NewSetupFileQuestion.h"

#include "CalibrationPageRules.h"
#include "MeasurementProgressWindow.h"
#include "TextProgressComponent.h"

#include "controller/calibration/CalibrationStartCheck.h"
#include "controller/calibration/CalibrationPageCalls.h"
#include "controller/changes/CalibrationChanges.h"
#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"
#include "ui/devices/AcousticEditorComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/PageNavigator.h"

namespace
{
    constexpr int kStep = 3;
    constexpr int kSingleColumnTop = 32;
    constexpr int kComboGap = 7;
    constexpr int kSectionGap = 24;
    constexpr int kInstructionHeight = 48;
    // Measured from top to top: with buttons 32 high, 47 leaves a gap of 15 between Cancel and
    // Previous.
    constexpr int kCancelAbovePrevious = 47;
    constexpr int kHintTop = 264;
    constexpr int kHintHeight = 130;

    juce::Font PageFont() { return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Regular", 14.0f); }

}

// The order matters here: the snapshot is taken before the grid, the serial and the group's
// choices that read it, and the size is set last because resized() uses the header and the grid.
CalibrateComponent::CalibrateComponent (WindowDoor& c, MeasurementProgressWindow::OptimisationStarter starter,
                                        const CalibrateComponent* replaced)
    : controller (c), startOptimisation (std::move (starter))
{
    // Texts are translated once, when the page is built, so a change of language needs a new page,
    // which takes over the old one's state through replaced.
    auto setLabel = [this] (juce::Label& label, const char* text, juce::Justification justification) {
        label.setText (juce::translate (text), juce::dontSendNotification);
        label.setFont (PageFont());
        label.setJustificationType (justification);
        addAndMakeVisible (label);
    };
    setLabel (serialLabel, "Mic Serial", juce::Justification::centredLeft);
    setLabel (modeLabel, "Calibration Mode", juce::Justification::centredLeft);
    setLabel (instruction, "Click 'Start Calibration' button and follow instructions.", juce::Justification::topLeft);
    setLabel (resultsHint, "Click the monitor or subwoofer icon to review or edit results after calibration.",
              juce::Justification::topLeft);
    resultsHint.setVisible (false);

    serialEditor.setFont (PageFont());
    serialEditor.setTooltip (juce::translate ("Measurement microphone serial number used to calibrate."));
    addAndMakeVisible (serialEditor);

    auto setCombo = [this] (juce::ComboBox& combo, std::initializer_list<const char*> items, const char* nothingText,
                            const char* tooltip) {
        // Item ids start at 1 because a ComboBox keeps 0 for "nothing selected"; an item's id is
        // therefore its index plus one.
        int id = 1;
        for (auto* item : items)
            combo.addItem (juce::translate (item), id++);
        combo.setEditableText (false);
        combo.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
        combo.setTextWhenNothingSelected (juce::translate (nothingText));
        combo.setTooltip (juce::translate (tooltip));
        // The listener is in place before the first selections are made, so those use
        // dontSendNotification; otherwise setting up the page would send the group a change nobody
        // chose.
        combo.addListener (this);
        addAndMakeVisible (combo);
    };
    setCombo (modeCombo, { "SinglePoint", "MultiPoint" }, "SinglePoint",
              "SinglePoint: Primary listening position. MultiPoint: Primary position + optional positions within 0.5m recommended radius.");
    setCombo (eqCombo, { "Individual EQ", "Symmetrical EQ" }, "Symmetrical EQ",
              "Symmetrical EQ: Left/Right pair of monitors will have same calibration filters (Symmetrical rooms and layouts). Individual EQ: Left/Right pair of monitors will have individual calibration filters (Non-symmetrical rooms and layouts).");
    setCombo (methodCombo, { "Cloud Trimora 2", "Local Trimora" }, "Cloud Trimora 2",
              "Use Cloud Trimora 2 (recommended) or Local Trimora (need to be installed separately).");

    auto setButton = [this] (juce::TextButton& button, const char* text, const char* tooltip) {
        button.setButtonText (juce::translate (text));
        // Cancel passes no tooltip, hence the null test.
        if (tooltip != nullptr)
            button.setTooltip (juce::translate (tooltip));
        button.addListener (this);
        addAndMakeVisible (button);
    };
    setButton (startButton, "Start Calibration", "Start the system Trimora calibration.");
    setButton (previousButton, "Previous", "Back to the previous page.");
    setButton (cancelButton, "Cancel", nullptr);
    setButton (skipButton, "Skip Trimora", "Skip the system calibration and continue to the next phase.");

    view = controller.View();
    // Without a setup the grid falls back to size 3, so the page always has a grid to lay out and
    // to hand the view to.
    grid = std::make_unique<CustomHexLayoutComponent> (view->hasSetup ? view->gridSize : 3, false);
    addAndMakeVisible (*grid);
    // Shown once in the page: a cell labels itself by the page it is in.
    grid->ShowSetup (view, true);
    // The cells' clicks come here: on this page a loudspeaker's cell opens
    // its acoustic editor.
    grid->addMouseListener (this, true);

    header = std::make_unique<TextProgressComponent> (kStep, TextProgressComponent::StepsOfSetup (controller));
    header->SetStep (kStep);
    addAndMakeVisible (*header);

    // At most six characters, digits only, can be typed.
    serialEditor.setInputRestrictions (kMicSerialChars, "0123456789");
    serialEditor.addListener (this);
    // A replacing page skips the adapter's serial, since this would overwrite what the user typed
    // on the old page and send the group another change.
    if (replaced == nullptr)
        LoadMicSerial();
    setComponentID (kComponentId);
    // Registered only once the grid exists, because the callback leads to ShowView, which uses it
    // without a test.
    controller.StateNews().addChangeListener (this);

    modeCombo.setSelectedItemIndex (0, juce::dontSendNotification);
    // Cancel goes back to the setup's file, so it is offered only when the setup has one.
    cancelButton.setVisible (controller.GetCurrentSetupPath().isNotEmpty());
    const auto* group = view->ActiveGroup();
    // Index 1 is "Symmetrical EQ" and 0 "Individual EQ": any non-zero symmetricalEq selects 1, and
    // having no active group selects 0.
    eqCombo.setSelectedItemIndex (group != nullptr && group->symmetricalEq != 0 ? 1 : 0, juce::dontSendNotification);

    // A fresh opening starts from no measurements; a page rebuilt in the middle of the work must
    // leave them for the results it carries over.
    if (replaced == nullptr)
    {
        CalibrationPageCalls::DeleteMeasurementFiles (controller);
        CalibrationPageCalls::ResetMeasurementData (controller);
    }

    const bool localInstalled = CalibrationPageCalls::IsLocalOptimizerInstalled (controller);
    // Cloud is the starting choice and stays so when no local optimiser is installed. With one
    // installed, the group's cloudCalibrated flag goes into the decision, and no active group
    // counts as cloud.
    methodCombo.setSelectedItemIndex (CalibrationPageRules::kCloudMethod, juce::dontSendNotification);
    // setItemEnabled takes an item id, not an index, hence the + 1.
    if (! localInstalled)
        methodCombo.setItemEnabled (CalibrationPageRules::kLocalMethod + 1, false);
    else
        methodCombo.setSelectedItemIndex (CalibrationPageRules::InitialMethod (true, group == nullptr || group->cloudCalibrated),
                                          juce::dontSendNotification);

    // Runs after the defaults above so that the old page's choices win over them. None of these
    // lines notifies, so nothing is requested from the setup here.
    if (replaced != nullptr)
    {
        // Copied apart from the editor's text, as the two can differ: micSerial is not updated
        // while the user types.
        micSerial = replaced->micSerial;
        serialEditor.setText (replaced->serialEditor.getText(), false);
        modeCombo.setSelectedItemIndex (replaced->modeCombo.getSelectedItemIndex(), juce::dontSendNotification);
        // Chosen there: the group may not hold it yet.
        eqCombo.setSelectedItemIndex (replaced->eqCombo.getSelectedItemIndex(), juce::dontSendNotification);
        methodCombo.setSelectedItemIndex (replaced->methodCombo.getSelectedItemIndex(), juce::dontSendNotification);
        // Goes through the same call as a finished optimisation, so the button text, hint and
        // property are restored too. Unsaved results on the old page pass saved = false, which
        // sets unsavedCalibration again here.
        if (replaced->calibrationDone)
            SetCalibrationDone (! replaced->unsavedCalibration);
    }

    setSize (600, 400);
}

// The broadcaster lives on after the page, so a listener left registered would be called on a
// destroyed object. The grid is still alive here, as members are destroyed after this body.
CalibrateComponent::~CalibrateComponent()
{
    controller.StateNews().removeChangeListener (this);
    if (grid != nullptr)
        grid->removeMouseListener (this);
}

// Needs view to be set already. The editor shows the adapter's text as it is, while micSerial and
// the group get the form GroupMicSerial makes of it; without an active group nothing is requested.
void CalibrateComponent::LoadMicSerial()
{
    // The serial the bus side read from the adapter when it came online, or
    // last wrote into it: asking the adapter again is a bus request.
    serialEditor.setText (controller.GetAdapterState().micSerial, true);
    micSerial = CalibrationPageRules::GroupMicSerial (serialEditor.getText());
    if (const auto* group = view->ActiveGroup())
        controller.RequestSetupChange (view->setupId, CalibrationChanges::MicrophoneSerial (group->id, micSerial));
}

// Can be called again: a later call with saved = true clears the unsaved flag, and Cancel then
// leaves without a question. calibrationDone is never set back on this page.
void CalibrateComponent::SetCalibrationDone (bool saved)
{
    calibrationDone = true;
    unsavedCalibration = ! saved;
    // A loudspeaker's editor opened from here now shows this calibration's curves.
    getProperties().set (AcousticEditorComponent::kLocalResultProperty, true);
    skipButton.setButtonText (juce::translate ("Confirm Trimora"));
    skipButton.setTooltip (juce::translate ("Confirm the system calibration and continue to the next phase."));
    resultsHint.setVisible (true);
}

// All three combos report here, but only the EQ choice goes to the group at once, as index 0 or 1.
// Mode and method are read when Start is pressed.
void CalibrateComponent::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &eqCombo)
        if (const auto* group = view->ActiveGroup())
            controller.RequestSetupChange (view->setupId, CalibrationChanges::SymmetricalEq (group->id, eqCombo.getSelectedItemIndex()));
}

void CalibrateComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &controller.StateNews())
        ShowView();
}

// Taking the new snapshot releases the old one, so a group pointer got from view must not be kept
// across this call.
void CalibrateComponent::ShowView()
{
    view = controller.View();
    grid->ShowSetup (view, true);
}

// Receives presses on the page itself as well as those from the grid and its children. A press
// outside a cell, or on a cell without a node name, does nothing.
void CalibrateComponent::mouseDown (const juce::MouseEvent& e)
{
    auto* cell = CalibrationPageSupport::CellPressed (e);
    if (cell == nullptr || cell->GetNodeName().isEmpty())
        return;
    // The loudspeaker's own editor: every family, without the woofer-system partner rule.
    CalibrationPageSupport::ShowAcousticEditor (controller, PageNavigator::For (*this), cell->GetNodeName(), false);
}

void CalibrateComponent::buttonClicked (juce::Button* button)
{
    if (button == &startButton)
        StartCalibration();
    else if (button == &skipButton)
        SkipOrConfirm();
    else if (button == &previousButton)
        GoBack();
    else if (button == &cancelButton)
        CancelPage();
}

// Returns false at the first step that fails or is declined, before any measurement window is
// made. True means launched, not measured.
bool CalibrateComponent::StartCalibration()
{
    auto& ui = controller.GetUi();
    if (! CalibrationStartCheck::Pass (controller, { CalibrationStartCheck::Page::room, 0, true, [&ui]
        {
            return ui.AskOkCancel ("Start Trimora",
                                   "The system will sweep through all loudspeakers. Place your microphone in the primary listening position at ear height, and make sure the room is quiet when measuring.",
                                   "Start", "Cancel");
        } }))
        return false;

    // Both choices are copied before the microphone check, because the combos may no longer exist
    // afterwards. "SinglePoint", index 0, gives 0 and "MultiPoint", index 1, gives 1.
    const int multiPoint = modeCombo.getSelectedItemIndex() != 0 ? 1 : 0;
    const int method = methodCombo.getSelectedItemIndex();
    // The check's window keeps the message loop running: the page may be gone when it ends.
    juce::Component::SafePointer<CalibrateComponent> page (this);
    // The order of the test matters: the check runs first, then the pointer is examined. Past this
    // line the members are used again, which is only valid while the page exists.
    if (! CheckMicrophoneFile (method) || page == nullptr)
        return false;

    MeasurementProgressWindow::Launch (std::make_unique<MeasurementProgressWindow> (controller, this, 0, multiPoint, method, startOptimisation));
    return true;
}

// Records the chosen method in the active group, then has the correction file checked for the
// serial now in the editor, not for micSerial, so a typed serial counts. The method is recorded
// even if the file check then fails.
bool CalibrateComponent::CheckMicrophoneFile (int method)
{
    // Locals only from here: the page may be gone when the window closes.
    auto& c = controller;
    const auto serial = serialEditor.getText();
    const bool cloudMethod = method != CalibrationPageRules::kLocalMethod;
    if (const auto* group = view->ActiveGroup())
        c.RequestSetupChange (view->setupId, CalibrationChanges::CloudCalibrated (group->id, cloudMethod));

    return CalibrationPageSupport::CheckMicrophoneFile (
        c, serial, cloudMethod, true,
        "Microphone correction file could not be downloaded. Please connect to internet or contact Kestrov to get missing file. You can also use default correction file (serial 000001) as a workaround.");
}

// The callback holds the page by SafePointer, since it may come after the page has gone. If the
// write fails the user stays on this page with the results still in memory.
void CalibrateComponent::ShowMainPageAfterWrite (const juce::String& path)
{
    // The page's Confirm: its work is the user's, written after what it asked.
    juce::Component::SafePointer<CalibrateComponent> page (this);
    CalibrationPageSupport::WriteSetupThen (controller, path, false, [page] (bool written)
    {
        if (page != nullptr && written)
            CalibrationPageSupport::ShowMainPageWithTheGroup (page->controller, PageNavigator::For (*page), false);
    });
}

// Without a navigator nothing happens, not even a write.
void CalibrateComponent::SkipOrConfirm()
{
    auto* navigator = PageNavigator::For (*this);
    if (navigator == nullptr)
        return;
    // Decides on a fresh snapshot rather than the one on display, which is renewed only when the
    // state news arrives.
    const auto latest = controller.View();
    auto forward = CalibrationPageRules::DecideForward (latest->hasActiveSubwoofer, latest->hasActiveWooferExtension,
                                                    controller.GetCurrentSetupPath().isNotEmpty());
    switch (forward)
    {
        case CalibrationPageRules::Forward::sybrelPage:
            navigator->ShowPhaseAlignment();
            return;
        case CalibrationPageRules::Forward::oxLemPage:
            navigator->ShowWooferSystem();
            return;
        case CalibrationPageRules::Forward::writeAndShowMainPage:
            ShowMainPageAfterWrite (controller.GetCurrentSetupPath());
            return;
        // The one case that does not return: the setup has no file yet, so the user is asked for
        // one below.
        case CalibrationPageRules::Forward::askForFile:
            break;
    }

    // An empty File means no file was chosen; the page stays as it was and nothing is written.
    const auto file = CalibrationPageSupport::AskForNewSetupFile (controller);
    if (file == juce::File())
        return;
    const auto path = file.getFullPathName();
    ShowMainPageAfterWrite (path);
}

void CalibrateComponent::GoBack()
{
    if (auto* navigator = PageNavigator::For (*this))
        navigator->ShowGroupEditor();
}

void CalibrateComponent::CancelPage()
{
    // Cancel reopens the setup's file, which would drop results kept in memory.
    if (unsavedCalibration && ! controller.GetUi().AskYesNo ("Cancel", kDropUnsavedQuestion))
        return;
    CalibrationPageSupport::ShowMainPageWithTheGroup (controller, PageNavigator::For (*this), true);
}

void CalibrateComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

// Lays out a fixed left column from top to bottom, a centred header, and a square grid in the
// space between the left column and the right margin.
void CalibrateComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    int y = kSingleColumnTop;
    // Each call moves y past the control and its gap. The serial label takes 32 to 56, its editor
    // 56 to 80, and after the gap of 24 the mode label starts at 104; Start ends up at 310.
    auto place = [&y] (juce::Component& c, int height, int gapAfter) {
        c.setBounds (0, y, kColumnWidth, height);
        y += height + gapAfter;
    };
    place (serialLabel, kRowHeight, 0);
    place (serialEditor, kRowHeight, kSectionGap);
    place (modeLabel, kRowHeight, 0);
    place (modeCombo, kRowHeight, kComboGap);
    place (eqCombo, kRowHeight, kComboGap);
    place (methodCombo, kRowHeight, kSectionGap);
    place (instruction, kInstructionHeight, kSectionGap);
    place (startButton, kButtonHeight, 0);

    header->setBounds (w / 2 - TextProgressComponent::kWidth / 2, 0, TextProgressComponent::kWidth, TextProgressComponent::kHeight);

    // At 600 by 400 the area is 300 by 360 from (150, 40), so the side is 300 and the grid sits at
    // (150, 70). The max with 0 keeps a small window from giving a negative size.
    const auto area = juce::Rectangle<int> (kColumnWidth, kTopBand, std::max (0, w - kColumnWidth - kRightMargin), std::max (0, h - kTopBand));
    const int side = std::min (area.getWidth(), area.getHeight());
    grid->setBounds (juce::Rectangle<int> (side, side).withCentre (area.getCentre()));

    // These buttons hang from the bottom edge, unlike the column above, so their distance to Start
    // changes with the window's height.
    previousButton.setBounds (0, h - CalibrationPageSupport::kButtonRowBottomMargin - kButtonHeight, kColumnWidth, kButtonHeight);
    cancelButton.setBounds (0, h - CalibrationPageSupport::kButtonRowBottomMargin - kButtonHeight - kCancelAbovePrevious, kColumnWidth, kButtonHeight);
    skipButton.setBounds (w - kColumnWidth, h - CalibrationPageSupport::kButtonRowBottomMargin - kButtonHeight, kColumnWidth, kButtonHeight);
    resultsHint.setBounds (w - kColumnWidth, kHintTop, kColumnWidth, kHintHeight);
}

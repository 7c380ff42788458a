/*
 * The page that calibrates a woofer system: the user picks a mode, a crossover window and the
 * cloud or local method, pairs loudspeakers by clicking them in the grid, and starts the
 * measurement. Changes go to the controller as requests; its news then brings a new copy of the
 * setup, from which ShowView redraws the grid. Because that copy may lag behind, the page keeps
 * its own mode and crossover values, and a page that replaces another takes them over from it.
 * StartCalibration hands the work to the measurement window, and SetCalibrationDone turns Skip
 * into Confirm, which writes the setup before the main page is shown.
 */
#include "OxLemComponent.h"

#include "AcousticEditorOpening.h"
#include "CalibrationCellPress.h"
#include "CalibrationMicrophoneFile.h"
#include "CalibrationPageLayout.h"
#include "CalibrationPageMoves.h"
#include "CalibrationSetupWrites.h"
#include "NewSetupFileQuestion.h"
#include "CalibrationPageRules.h"
#include "OxLemMeasurementProgressWindow.h"
#include "TextProgressComponent.h"

#include "controller/calibration/CalibrationRoadChanges.h"
#include "controller/calibration/CalibrationStartCheck.h"
#include "controller/calibration/CalibrationPageCalls.h"
#include "controller/calibration/OxLemRules.h"
#include "controller/changes/CalibrationChanges.h"
#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/PageNavigator.h"
#include "ui/main/StrictNumberBox.h"
#include "ui/main/TextLines.h"

namespace
{
    constexpr int kStep = 5;
    constexpr int kColumnTop = 32;
    constexpr int kGap = 7;
    constexpr int kSectionGap = 18;
    constexpr int kSliderWidth = 56;
    constexpr int kSliderHeight = 48;
    constexpr int kDashWidth = 10;
    constexpr int kInstructionHeight = 64;
    // From the top of Cancel to the top of Previous, both placed from the page's bottom edge.
    constexpr int kCancelAbovePrevious = 47;
    constexpr int kHintTop = 264;
    constexpr int kHintHeight = 130;

    juce::Font PageFont() { return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Regular", 14.0f); }

    // The height a label of the column needs for its whole text wrapped at
    // the column's width, and at least atLeast: a longer translation takes
    // more lines rather than being squeezed and cut short.
    int WrappedHeight (const juce::Label& label, int width, int atLeast)
    {
        // Broken as the look and feel draws it, by the language's rules.
        const auto border = label.getBorderSize();
        // Only the width inside the label's border is left for the text.
        const auto lines = TextLines::Break (label.getText(), label.getFont(), (float) (width - border.getLeftAndRight()));
        // With the page's font of 14 and a border of 2 in all, four lines need 58, so an atLeast
        // of 64 stands; five lines need 72 and get it.
        const auto needed = (float) lines.size() * label.getFont().getHeight() + (float) border.getTopAndBottom();
        return std::max (atLeast, (int) std::ceil (needed));
    }
}

// Builds the controls first, then fills them from the group, and last lays the state of the
// replaced page over that; replaced is null when the page opens afresh. Values are set without
// notification throughout, so that building the page stores nothing in the setup.
OxLemComponent::OxLemComponent (WindowDoor& c, OxLemCloudRoad::Runner cloud, const OxLemComponent* replaced)
    : controller (c), cloudRoad (std::move (cloud))
{
    auto setLabel = [this] (juce::Label& label, const char* text, juce::Justification justification) {
        label.setText (juce::translate (text), juce::dontSendNotification);
        label.setFont (PageFont());
        label.setJustificationType (justification);
        addAndMakeVisible (label);
    };
    setLabel (modeLabel, "Calibration Mode", juce::Justification::centredLeft);
    setLabel (crossoverLabel, "Select the crossover limits to main monitor.", juce::Justification::centredLeft);
    setLabel (dashLabel, "-", juce::Justification::centred);
    // Narrow: the dash needs all of its width.
    dashLabel.setBorderSize ({});
    setLabel (hzLabel, "Hz", juce::Justification::centredLeft);
    setLabel (pairInstruction, "Click a woofer extension and monitor icons to define a calibration pair. A pair marked [1] etc.",
              juce::Justification::topLeft);
    setLabel (startInstruction, "Click 'Start Calibration' button and follow instructions.", juce::Justification::topLeft);
    setLabel (resultsHint, "Click the woofer extension or monitor icon to review or edit results after calibration.",
              juce::Justification::topLeft);
    // Keeps the letters at full width: the text wraps onto the second row the layout gives it
    // instead of being squeezed.
    crossoverLabel.setMinimumHorizontalScale (1.0f);
    resultsHint.setVisible (false);

    auto setCombo = [this] (juce::ComboBox& combo, const juce::StringArray& items, const char* tooltip) {
        // Ids start at 1 because a ComboBox uses 0 for "nothing selected"; the item at index n
        // therefore has the id n + 1.
        int id = 1;
        for (auto& item : items)
            combo.addItem (juce::translate (item), id++);
        combo.setEditableText (false);
        combo.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
        combo.setTextWhenNothingSelected (juce::translate (items[0]));
        combo.setTooltip (juce::translate (tooltip));
        combo.addListener (this);
        addAndMakeVisible (combo);
    };
    juce::StringArray modes;
    // Added in the order of the mode numbers, so the selected index is the mode itself.
    for (int m = 0; m < OxLemRules::kModeCount; ++m)
        modes.add (OxLemRules::ModeName (m));
    setCombo (modeCombo, modes, "Select the woofer system operating mode. Check the TQX manual for more info about the modes.");
    // The order must agree with OxLemRules::kCloudMethod and kLocalMethod, which are compared with
    // the selected index.
    setCombo (methodCombo, { "Cloud Quorvel", "Local Quorvel" },
              "Use Cloud Quorvel (recommended) or Local Quorvel (need to be installed separately).");

    for (auto* slider : { &lowerSlider, &upperSlider })
    {
        slider->setSliderStyle (juce::Slider::IncDecButtons);
        slider->setTextBoxStyle (juce::Slider::TextBoxAbove, true, kSliderWidth, kRowHeight);
        StrictNumberBox::ReadTypedTextStrictly (*slider);
        slider->setTooltip (juce::translate ("Select a crossover window for the woofer system calibration algorithm."));
        slider->addListener (this);
        addAndMakeVisible (*slider);
    }
    // At first the two ranges overlap from 200 to 250; once a slider is moved, both are set anew
    // from the stored window.
    lowerSlider.setRange (OxLemRules::kLowestHz, 250, OxLemRules::kStepHz);
    upperSlider.setRange (200, OxLemRules::kHighestHz, OxLemRules::kStepHz);

    auto setButton = [this] (juce::TextButton& button, const char* text, const char* tooltip) {
        button.setButtonText (juce::translate (text));
        if (tooltip != nullptr)
            button.setTooltip (juce::translate (tooltip));
        button.addListener (this);
        addAndMakeVisible (button);
    };
    setButton (startButton, "Start Calibration", "Start the woofer system calibration.");
    setButton (skipButton, "Skip Calibration", "Skip the woofer system calibration and continue to the next phase.");
    setButton (previousButton, "Previous", "Back to the previous page.");
    setButton (cancelButton, "Cancel", nullptr);

    header = std::make_unique<TextProgressComponent> (kStep, TextProgressComponent::StepsOfSetup (controller));
    header->SetStep (kStep);
    addAndMakeVisible (*header);

    // Taken before the grid is made, which needs the setup's grid size; without a setup the grid
    // is 3 wide.
    view = controller.View();
    grid = std::make_unique<CustomHexLayoutComponent> (view->hasSetup ? view->gridSize : 3, false);
    addAndMakeVisible (*grid);
    // Shown once in the page: a cell marks its pair by the page it is in.
    grid->ShowSetup (view, true);
    // A click on a woofer extension and one on a monitor make a pair.
    grid->addMouseListener (this, true);

    // Read into the fields first, then shown: the controls are filled from the fields, not from
    // the group.
    ReadCrossoverSettings();
    ShowCrossoverSettings();
    setComponentID (kComponentId);
    controller.StateNews().addChangeListener (this);
    // Cancel is offered only for a setup that has a file already.
    cancelButton.setVisible (controller.GetCurrentSetupPath().isNotEmpty());

    // The cloud is the starting choice and stays so when no local optimiser is installed.
    methodCombo.setSelectedItemIndex (OxLemRules::kCloudMethod, juce::dontSendNotification);
    const auto* group = view->ActiveGroup();
    // With the local optimiser installed, the group's last method decides; no group counts as
    // calibrated through the cloud.
    if (CalibrationPageCalls::IsLocalWooferOptimizerInstalled (controller))
        methodCombo.setSelectedItemIndex (CalibrationPageRules::InitialMethod (true, group == nullptr || group->cloudCalibrated),
                                          juce::dontSendNotification);
    else
        methodCombo.setItemEnabled (OxLemRules::kLocalMethod + 1, false);

    if (replaced != nullptr)
    {
        // What the user had chosen on the replaced page wins over the method worked out above.
        methodCombo.setSelectedItemIndex (replaced->methodCombo.getSelectedItemIndex(), juce::dontSendNotification);
        // The window moved on the page narrowed the sliders' ranges; what
        // the page stored may still be on its way to the group.
        lowerSlider.setRange (replaced->lowerSlider.getRange(), OxLemRules::kStepHz);
        upperSlider.setRange (replaced->upperSlider.getRange(), OxLemRules::kStepHz);
        // Taken along with the values, since the next move of a slider is judged against this
        // window.
        storedWindow = replaced->storedWindow;
        modeIndex = replaced->modeIndex;
        lowerCrossover = replaced->lowerCrossover;
        upperCrossover = replaced->upperCrossover;
        // Shown only after the ranges are set: a slider forces its value into its range, so the
        // old ranges could change what is shown.
        ShowCrossoverSettings();
        calibrationStarted = replaced->calibrationStarted;
        // Called rather than copying the flag, because the button's words and the hint change with
        // it.
        if (replaced->calibrationDone)
            SetCalibrationDone();
    }

    // Comes last: the change of size calls resized, which uses the header and the grid without
    // checking them.
    setSize (600, 400);
}

OxLemComponent::~OxLemComponent()
{
    // The broadcaster belongs to the controller and outlives the page; left registered, it would
    // call a destroyed listener.
    controller.StateNews().removeChangeListener (this);
    if (grid != nullptr)
        grid->removeMouseListener (this);
}

// Takes mode and crossover from the group in force. Without a group the crossover fields keep what
// they held, and the mode is the one ValidModeIndex gives for 0.
void OxLemComponent::ReadCrossoverSettings()
{
    int stored = 0;
    if (const auto* group = view->ActiveGroup())
    {
        stored = group->bassExtensionMode;
        lowerCrossover = group->bassExtensionLowerHz;
        upperCrossover = group->bassExtensionUpperHz;
    }
    // The starting point from which StoreMovedWindow judges the first move.
    storedWindow = { lowerCrossover, upperCrossover };
    modeIndex = OxLemRules::ValidModeIndex (stored);
}

// Brings the controls in line with the fields, without notification, since comboBoxChanged and
// sliderValueChanged would store the values again. In a mode without a crossover the sliders,
// their dash and both labels are hidden; the fields keep their values for a later mode that shows
// them.
void OxLemComponent::ShowCrossoverSettings()
{
    modeCombo.setSelectedItemIndex (modeIndex, juce::dontSendNotification);
    const bool shown = OxLemRules::ShowsCrossover (modeIndex);
    if (shown)
    {
        lowerSlider.setValue (lowerCrossover, juce::dontSendNotification);
        upperSlider.setValue (upperCrossover, juce::dontSendNotification);
    }
    for (juce::Component* c : { (juce::Component*) &crossoverLabel, (juce::Component*) &lowerSlider, (juce::Component*) &dashLabel,
                                (juce::Component*) &upperSlider, (juce::Component*) &hzLabel })
        c->setVisible (shown);
}

// Puts the wanted window through the rules and requests the outcome for the group, together with
// the mode. Callers read storedWindow afterwards, because it may differ from what they asked for.
// Without a group nothing is requested and storedWindow stays as it was.
void OxLemComponent::StoreWindow (int lower, int upper)
{
    const auto* group = view->ActiveGroup();
    if (group == nullptr)
        return;
    // Kept in the page at once: the request is carried out later, and a second move before that
    // must start from this window, not from the older one in the view.
    storedWindow = OxLemRules::StoreMovedWindow (storedWindow, { lower, upper });
    // The request names the setup and the group the page shows, not whichever is in force when its
    // turn comes.
    controller.RequestSetupChange (view->setupId,
                                   CalibrationChanges::BassExtension (group->id, modeIndex, storedWindow.lower, storedWindow.upper));
}

// Reads both sliders whichever one moved, since the rules judge the window as a pair. The stored
// window is then put back into sliders, ranges and fields, so that all three agree. Without a
// group this returns the sliders to the window stored before.
void OxLemComponent::sliderValueChanged (juce::Slider*)
{
    lowerCrossover = (int) lowerSlider.getValue();
    upperCrossover = (int) upperSlider.getValue();
    StoreWindow (lowerCrossover, upperCrossover);

    const auto stored = storedWindow;
    // Without notification, or this method would be called again from inside itself.
    lowerSlider.setValue (stored.lower, juce::dontSendNotification);
    upperSlider.setValue (stored.upper, juce::dontSendNotification);
    // The limits follow from the window just stored, so they must be worked out anew after each
    // move.
    const auto lowerRange = OxLemRules::LowerSliderRange (stored), upperRange = OxLemRules::UpperSliderRange (stored);
    lowerSlider.setRange (lowerRange.minimum, lowerRange.maximum, OxLemRules::kStepHz);
    upperSlider.setRange (upperRange.minimum, upperRange.maximum, OxLemRules::kStepHz);
    lowerCrossover = stored.lower;
    upperCrossover = stored.upper;
}

void OxLemComponent::comboBoxChanged (juce::ComboBox* combo)
{
    // The method is stored only when a calibration starts.
    if (combo != &modeCombo)
        return;
    // A ComboBox gives -1 when nothing is selected, so the index passes the same check as one read
    // from the group.
    modeIndex = OxLemRules::ValidModeIndex (modeCombo.getSelectedItemIndex());
    StoreWindow (lowerCrossover, upperCrossover);
    // Taken back from the stored window, which the rules may have changed, before the sliders are
    // shown again.
    lowerCrossover = storedWindow.lower;
    upperCrossover = storedWindow.upper;
    ShowCrossoverSettings();
}

void OxLemComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &controller.StateNews())
        ShowView();
}

// Takes the new copy, which later requests and clicks then use. The mode and the sliders are left
// alone: a copy made before the page's last request was carried out would set them back.
void OxLemComponent::ShowView()
{
    view = controller.View();
    grid->ShowSetup (view, true);
}

// Receives presses on the page itself and, through the listener on the grid, those inside its
// cells. A press outside a cell, or on a cell without a loudspeaker, ends at the null check.
void OxLemComponent::mouseDown (const juce::MouseEvent& e)
{
    auto* cell = CalibrationPageSupport::CellPressed (e);
    const auto* node = cell != nullptr ? cell->GetNodeView() : nullptr;
    if (node == nullptr)
        return;
    // Set as soon as the measurement window is launched, not when results arrive; from then on a
    // click opens the editor and no longer changes a pair.
    if (calibrationStarted)
    {
        // After a calibration a cell shows what the woofer system now plays.
        CalibrationPageSupport::ShowAcousticEditor (controller, PageNavigator::For (*this), node->uniqueName, true);
        return;
    }
    // Checked before the request, so that an unsuitable loudspeaker gets an explanation and the
    // pairs stay unchanged.
    if (! OxLemRules::CanBeInPair (node->ModelClass(), node->model))
    {
        controller.GetUi().ShowMessage ("Invalid loudspeaker type selected for the calibration",
                                        "Please select a valid monitor/K236 pair to calibrate the woofer system.", ControllerUi::Icon::info);
        return;
    }
    // The pair's pictures come back with the copy of the setup.
    controller.RequestSetupChange (view->setupId, CalibrationRoadChanges::OxLemPairClick (controller, node->uniqueName));
}

void OxLemComponent::buttonClicked (juce::Button* b)
{
    if (b == &startButton)
        StartCalibration();
    else if (b == &skipButton)
        SkipOrConfirm();
    else if (b == &previousButton)
        GoBack();
    else if (b == &cancelButton)
        CancelPage();
}

// True only when the measurement window was launched. Each refusal before that returns false and
// leaves the page ready for pairing.
bool OxLemComponent::StartCalibration()
{
    // Cleared first: if a check below refuses the start, clicks in the grid make pairs again.
    calibrationStarted = false;
    auto& ui = controller.GetUi();
    // The question is handed over as a callback, so the check itself decides when to ask it and
    // whether it is needed at all.
    if (! CalibrationStartCheck::Pass (controller, { CalibrationStartCheck::Page::wooferSystem, 0, true, [&ui]
        {
            return ui.AskOkCancel ("Start Quorvel",
                                   "System will sweep through all monitors. Place your microphone to the Primary listening position at ear height and make sure room is quiet when measuring.",
                                   "Start", "Cancel");
        } }))
        return false;

    // Read into a local now, while the page and its method box surely exist.
    const bool local = methodCombo.getSelectedItemIndex() == OxLemRules::kLocalMethod;
    // The check's window keeps the message loop running: the page may be gone when it ends.
    juce::Component::SafePointer<OxLemComponent> page (this);
    // Both tests come before any member is used again: launching from a page that is gone would
    // read freed memory.
    if (! CheckMicrophoneFile (local) || page == nullptr)
        return false;

    // The cloud road is passed on without a move, so the page still has it for another start.
    OxLemMeasurementProgressWindow::Launch (std::make_unique<OxLemMeasurementProgressWindow> (controller, this, 0, local, cloudRoad));
    calibrationStarted = true;
    return true;
}

// Finds the microphone's serial, from the group first and otherwise from a connected adapter, and
// lets the shared check see to the correction file. With neither source the serial goes on empty.
// False ends the start.
bool OxLemComponent::CheckMicrophoneFile (bool local)
{
    // Locals only from here: the page may be gone when the window closes.
    auto& c = controller;
    // Hides the member of the same name on purpose: group points into this copy, which must last
    // even if the page does not.
    const auto view = c.View();
    const auto* group = view->ActiveGroup();
    auto serial = group != nullptr ? group->microphoneSerial : juce::String();
    // The serial the bus side read from the adapter when it came online.
    if (serial.isEmpty())
        if (const auto adapter = c.GetAdapterState(); adapter.present)
            serial = CalibrationPageRules::GroupMicSerial (adapter.micSerial);
    // The group's method flag is the room calibration's: its results (the
    // cloud curves kept with the group) and what it says of the group stay
    // as that calibration left them, whichever road the woofer systems take.
    return CalibrationPageSupport::CheckMicrophoneFile (
        c, serial, ! local, false,
        "Microphone correction file could not be downloaded. You can get microphone correction file also from Kestrov website. You can also use default correction file (serial 000001) as a workaround.");
}

// Only the words and the hint change; the button still calls SkipOrConfirm. The constructor calls
// this too, for a page that replaces one already done.
void OxLemComponent::SetCalibrationDone()
{
    calibrationDone = true;
    skipButton.setButtonText (juce::translate ("Confirm Calibration"));
    skipButton.setTooltip (juce::translate ("Confirm the calibration and continue to the next phase."));
    resultsHint.setVisible (true);
}

void OxLemComponent::ShowMainPageAfterWrite (const juce::String& path)
{
    // The page's Confirm: its work is the user's, written after what it asked.
    juce::Component::SafePointer<OxLemComponent> page (this);
    // The callback may run after the page has closed, so it holds the SafePointer and not this.
    // After a failed write the user stays on the page.
    CalibrationPageSupport::WriteSetupThen (controller, path, false, [page] (bool written)
    {
        if (page != nullptr && written)
            CalibrationPageSupport::ShowMainPageWithTheGroup (page->controller, PageNavigator::For (*page), false);
    });
}

// Serves the button under both of its names: either way the setup is written before the main page
// appears. Without a navigator there is nowhere to go, so nothing is asked or written.
void OxLemComponent::SkipOrConfirm()
{
    if (PageNavigator::For (*this) == nullptr)
        return;
    auto path = controller.GetCurrentSetupPath();
    // A setup that was never saved needs a file first. A default File has an empty path, so a user
    // who gives no name stays on the page with nothing written.
    if (path.isEmpty())
        path = CalibrationPageSupport::AskForNewSetupFile (controller).getFullPathName();
    if (path.isNotEmpty())
        ShowMainPageAfterWrite (path);
}

void OxLemComponent::GoBack()
{
    auto* navigator = PageNavigator::For (*this);
    if (navigator == nullptr)
        return;
    // Looks at a fresh copy: with an active subwoofer the page before this one is phase alignment,
    // otherwise the calibration page.
    if (const auto view = controller.View(); view->hasActiveSubwoofer)
        navigator->ShowPhaseAlignment();
    else
        navigator->ShowCalibration();
}

// Leaves without asking for a file or starting a write of the setup here, unlike Confirm.
void OxLemComponent::CancelPage()
{
    CalibrationPageSupport::ShowMainPageWithTheGroup (controller, PageNavigator::For (*this), true);
}

void OxLemComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

// Walks down the left column and returns the bottom of the Start button. With place false it only
// adds up the heights, so GetMinimumSize and resized share one set of sums and cannot drift apart.
// A new control belongs in here, with its height counted in both cases.
int OxLemComponent::LayOutColumn (bool place)
{
    int y = kColumnTop;
    auto next = [&y, place] (juce::Component& c, int height, int gapAfter) {
        if (place)
            c.setBounds (0, y, kColumnWidth, height);
        y += height + gapAfter;
    };
    next (modeLabel, kRowHeight, 0);
    next (modeCombo, kRowHeight, kGap);
    next (methodCombo, kRowHeight, kSectionGap);
    next (crossoverLabel, 2 * kRowHeight, 0);
    if (place)
    {
        // From the left the row runs slider 0 to 56, dash 56 to 66, slider 66 to 122, and Hz takes
        // the rest of the column. The dash sits one row lower, beside the buttons, while Hz stands
        // beside the number.
        lowerSlider.setBounds (0, y, kSliderWidth, kSliderHeight);
        dashLabel.setBounds (kSliderWidth, y + kRowHeight, kDashWidth, kRowHeight);
        upperSlider.setBounds (kSliderWidth + kDashWidth, y, kSliderWidth, kSliderHeight);
        hzLabel.setBounds (2 * kSliderWidth + kDashWidth, y, kColumnWidth - 2 * kSliderWidth - kDashWidth, kRowHeight);
    }
    // Counted even when the mode hides the sliders, so the instructions below do not jump as the
    // mode changes.
    y += kSliderHeight + kSectionGap;
    // Translated text may need more than the usual height; what it takes pushes down everything
    // below it and raises the page's minimum height.
    next (pairInstruction, WrappedHeight (pairInstruction, kColumnWidth, kInstructionHeight), kGap);
    next (startInstruction, WrappedHeight (startInstruction, kColumnWidth, kRowHeight * 2), kGap);
    next (startButton, kButtonHeight, 0);
    return y;
}

// The height at which Cancel sits exactly kGap below the Start button; any lower and the two would
// close up and overlap. The sum mirrors the one resized uses to place Cancel from the bottom. A
// width of 0 sets no demand.
juce::Point<int> OxLemComponent::GetMinimumSize() const
{
    // Measuring places nothing.
    const int columnBottom = const_cast<OxLemComponent*> (this)->LayOutColumn (false);
    return { 0, columnBottom + kGap + kCancelAbovePrevious + kButtonHeight + CalibrationPageSupport::kButtonRowBottomMargin };
}

void OxLemComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    LayOutColumn (true);

    header->setBounds (w / 2 - TextProgressComponent::kWidth / 2, 0, TextProgressComponent::kWidth, TextProgressComponent::kHeight);
    // The space between the left and right columns, below the top band; in a very small page it
    // shrinks to 0 and does not turn negative.
    const auto area = juce::Rectangle<int> (kColumnWidth, kTopBand, std::max (0, w - 2 * kColumnWidth), std::max (0, h - kTopBand));
    // The grid is kept square: an area of 300 by 250 gives a side of 250, centred with 25 free on
    // the left and right.
    const int side = std::min (area.getWidth(), area.getHeight());
    grid->setBounds (juce::Rectangle<int> (side, side).withCentre (area.getCentre()));

    previousButton.setBounds (0, h - CalibrationPageSupport::kButtonRowBottomMargin - kButtonHeight, kColumnWidth, kButtonHeight);
    cancelButton.setBounds (0, h - CalibrationPageSupport::kButtonRowBottomMargin - kButtonHeight - kCancelAbovePrevious, kColumnWidth, kButtonHeight);
    skipButton.setBounds (w - kColumnWidth, h - CalibrationPageSupport::kButtonRowBottomMargin - kButtonHeight, kColumnWidth, kButtonHeight);
    // Placed from the top, unlike the buttons: it ends at 264 + 130 = 394, just inside the 400 the
    // constructor sets.
    resultsHint.setBounds (w - kColumnWidth, kHintTop, kColumnWidth, kHintHeight);
}

/*
 * Runs the wizard page that pairs subwoofers with monitors and sweeps their phase. Clicks on the
 * grid go out as pairing requests, and their marks come back with the next copy of the setup. A
 * sweep is checked, requested for the group in view and followed in a window; its shared report
 * then selects one message. Only a sweep in which no pair went unheard sets sweepDone, which
 * renames Skip to Confirm and makes the page ask before it is left. Skip and Confirm are one
 * button with one path: on to the woofer system page, or write the setup and return to the main
 * page.
 */
#include "SybrelComponent.h"

#include "CalibrationCellPress.h"
#include "CalibrationFileKeeping.h"
#include "CalibrationPageLayout.h"
#include "CalibrationPageMoves.h"
#include "CalibrationSetupWrites.h"
#include "TextProgressComponent.h"

#include "controller/calibration/CalibrationRoadChanges.h"
#include "controller/calibration/CalibrationStartCheck.h"
#include "controller/calibration/CalibrationPageCalls.h"
#include "controller/calibration/CalibrationRuns.h"
#include "controller/changes/CalibrationChanges.h"
#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/PageNavigator.h"

namespace
{
    using Icon = ControllerUi::Icon;
}

SybrelComponent::SybrelComponent (WindowDoor& c, const SybrelComponent* replaced) : controller (c)
{
    setName (kTitle);
    // Both hints share this set-up; the lambda also adds the label to the page, so a label needs
    // no further call to be shown.
    auto setLabel = [this] (juce::Label& label, const char* text)
    {
        label.setText (juce::translate (text), juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::topLeft);
        addAndMakeVisible (label);
    };
    setLabel (pairingHint, "Click subwoofer and monitor icons to define a calibration pair. A pair marked [1] etc.");
    setLabel (instruction, "Click 'Start Calibration' button and follow instructions.");

    auto setButton = [this] (juce::TextButton& b, const char* text, const char* tip)
    {
        b.setButtonText (juce::translate (text));
        b.setTooltip (juce::translate (tip));
        b.addListener (this);
        // This makes the button visible, so Cancel can be hidden only after its setButton() call,
        // as is done further down.
        addAndMakeVisible (b);
    };
    setButton (startButton, "Start Calibration", "Start the subwoofer Sybrel calibration.");
    setButton (skipButton, "Skip Calibration", "Skip the Sybrel calibration and continue to the next phase.");
    setButton (previousButton, "Previous", "Back to the previous page.");
    setButton (cancelButton, "Cancel", "");

    // This copy is taken before the bass management request goes out. The grid therefore starts
    // from the setup as it stood, and the effect of the request arrives through
    // changeListenerCallback().
    const auto view = controller.View();
    // The subwoofers and their monitors play as the group's bass management
    // routes them: sent again on the bus side.
    if (view->hasSetup)
        controller.RequestSetupChange (view->setupId, CalibrationChanges::BassManagement());
    grid = std::make_unique<CustomHexLayoutComponent> (view->hasSetup ? view->gridSize : 3, false);
    addAndMakeVisible (*grid);
    // Shown once in the page: a cell marks its pair by the page it is in.
    grid->ShowSetup (view, true);
    // A click on a subwoofer and one on a monitor make a pair.
    grid->addMouseListener (this, true);

    // The header gets a function and not fixed values, so it reads the group's subwoofer and
    // woofer extension afresh each time a step is set.
    header = std::make_unique<TextProgressComponent> (kStep, TextProgressComponent::StepsOfSetup (controller));
    header->SetStep (kStep);
    addAndMakeVisible (*header);

    controller.StateNews().addChangeListener (this);
    // A setup never saved has no file to go back to.
    cancelButton.setVisible (controller.GetCurrentSetupPath().isNotEmpty());
    // Only the finished sweep has to be carried over by hand, since the pairs are read from the
    // setup. This must follow setButton(), which would otherwise put the Skip caption back.
    if (replaced != nullptr && replaced->sweepDone)
        AskForConfirm();
    // Stays last: setSize() calls resized() at once, and that uses both the header and the grid
    // without a null test.
    setSize (600, 400);
}

// Called after a successful sweep and when a page with a finished sweep is replaced. Nothing on
// the page sets sweepDone back, so a later sweep that fails or is aborted leaves the Confirm
// caption in place. SkipOrConfirm() does not read the flag; GetKeepQuestion() does.
void SybrelComponent::AskForConfirm()
{
    sweepDone = true;
    skipButton.setButtonText (juce::translate ("Confirm Calibration"));
    skipButton.setTooltip (juce::translate ("Confirm the calibration and continue to the next phase."));
}

SybrelComponent::~SybrelComponent()
{
    // Taken off before the members go, so that no news is shown on a destroyed grid.
    controller.StateNews().removeChangeListener (this);
    if (grid != nullptr)
        grid->removeMouseListener (this);
}

void SybrelComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    grid->ShowSetup (controller.View(), true);
}

void SybrelComponent::mouseDown (const juce::MouseEvent& e)
{
    // A cell without a name holds nothing to pair, so a click on it sends no request. Otherwise
    // the name alone is passed on, and the pairing rules decide what the click does.
    auto* cell = CalibrationPageSupport::CellPressed (e);
    if (cell == nullptr || cell->GetNodeName().isEmpty())
        return;
    // The pair's pictures and marks come back with the copy of the setup.
    controller.RequestSetupChange (controller.View().SetupId(), CalibrationRoadChanges::SybrelPairClick (controller, cell->GetNodeName()));
}

void SybrelComponent::buttonClicked (juce::Button* b)
{
    if (b == &startButton)
        StartSweep();
    else if (b == &skipButton)
        SkipOrConfirm();
    else if (b == &previousButton)
        ShowPrevious();
    else if (b == &cancelButton)
        CancelPage();
}

void SybrelComponent::StartSweep()
{
    auto& ui = controller.GetUi();
    // The question to the user is handed over as a function, so the check decides when to ask it.
    // If the check does not pass, the method ends before a run is requested and the page stays as
    // it was.
    if (! CalibrationStartCheck::Pass (controller, { CalibrationStartCheck::Page::phaseAlignment, 0, false, [&ui]
        {
            return ui.AskOkCancel ("Start Sybrel",
                                   "The system will automatically calibrate the correct phase between the subwoofer and monitor pair(s). Place the microphone in the listening position at ear height, and make sure the room is quiet when measuring.",
                                   "Start", "Cancel");
        } }))
        return;

    // The sweep works on the group the page shows, or on none: on the bus
    // side, after the pairs the page asked for; the window follows it.
    const auto view = controller.View();
    // Taken from the copy just read, it ties the run to the group in view; a run that finds
    // another group in force ends in the groupLeft message.
    const auto seen = GroupInForce::SeenBy (*view);
    // The page and the run share ownership of the report, so it stays valid for whichever of them
    // holds it longer.
    auto swept = std::make_shared<SybrelReport>();
    const auto run = controller.RequestCalibrationRun (seen, CalibrationRuns::SybrelSweep (seen, swept));
    // True only if the window followed the run to its end and nobody asked it to stop.
    const bool finished = CalibrationRunState::FollowInWindow (ui, "Measuring", run) && ! run->IsStopAsked();
    // A refused run has its report filled in here: cancelled if a stop was asked for, otherwise
    // groupLeft. Without this an untouched report could pass all the tests below and be announced
    // as a completed sweep.
    if (run->WasRefused())
        (run->IsStopAsked() ? swept->cancelled : swept->groupLeft) = true;
    const auto& report = *swept;

    // The order matters: an aborted sweep is reported as such even if some pairs had already gone
    // unheard, and success is what remains when no other case applies.
    if (! finished || report.cancelled)
        ui.ShowMessage (kTitle, "Sybrel aborted!", Icon::warning);
    else if (report.groupLeft)
        ui.ShowMessage (kTitle, run->WasRefused() ? run->Shown()->refusal
                                                  : juce::String ("The calibration stopped: the group it was started for is no longer the one in force."),
                        Icon::warning);
    else if (! report.pairsHeardNothing.empty())
    {
        // One unheard pair is enough to withhold Confirm. The pairs are listed by number, so 1 and
        // 3 read "1, 3".
        juce::StringArray pairs;
        for (auto n : report.pairsHeardNothing)
            pairs.add (juce::String (n));
        ui.ShowMessage (kTitle,
                        juce::translate ("Sybrel failed: the microphone did not hear subwoofer") + " " + pairs.joinIntoString (", ")
                            + juce::translate (". Its phase was not changed.") + "\n"
                            + juce::translate ("Please check that the microphone is connected and points at the listening position, "
                                               "that the subwoofer and its monitor are switched on and play at the system volume, "
                                               "and that the room is quiet; then run Sybrel again."),
                        Icon::warning);
    }
    else
    {
        ui.ShowMessage ("Sybrel completed", "Sybrel was succesfully completed.", Icon::info);
        AskForConfirm();
    }
}

void SybrelComponent::SkipOrConfirm()
{
    // Looked up before anything is written: without a navigator there is no page to go to, and the
    // setup stays untouched.
    auto* navigator = PageNavigator::For (*this);
    if (navigator == nullptr)
        return;
    // The extension is read from the latest copy, not from the one the page opened with, so a
    // change made in between counts.
    if (const auto view = controller.View(); view->hasActiveWooferExtension)
    {
        navigator->ShowWooferSystem();   // the woofer-system step writes the setup
        return;
    }
    // If the write fails or the naming is given up, the page stays open and the sweep can still be
    // confirmed.
    if (! WriteSetup())
        return;
    // CancelPage() makes the same call with true, to drop what was not written; here the write has
    // just succeeded.
    CalibrationPageSupport::ShowMainPageWithTheGroup (controller, navigator, false);
}

PageWork::Question SybrelComponent::GetKeepQuestion() const
{
    // Pairs clicked without a finished sweep do not lead to a question.
    if (! sweepDone)
        return {};
    return KeepQuestion (kTitle, "The subwoofer phase alignment has not been confirmed. Save it to the setup?");
}

bool SybrelComponent::KeepFinishedRun()
{
    // Unlike SkipOrConfirm(), this writes here even when the group has a woofer extension, because
    // the woofer system step is not going to follow.
    return WriteSetup();
}

bool SybrelComponent::WriteSetup()
{
    // The calibration's files go into the group's folder with the write, as
    // one; a setup never saved is named (and written) first. Either write
    // makes what the page did the user's.
    if (controller.GetCurrentSetupPath().isEmpty())
        if (! CalibrationPageSupport::WriteSetupNamingItFirst (controller))
            return false;
    // Reached only when the setup has a path or has just been named and written, so the files have
    // a folder to go to.
    return CalibrationPageSupport::KeepCalibrationFiles (controller);
}

void SybrelComponent::ShowPrevious()
{
    // Going back neither writes nor drops anything; the requested pairs stay in the controller's
    // setup.
    if (auto* navigator = PageNavigator::For (*this))
        navigator->ShowCalibration();
}

// Pairings and phases made since the setup was last written are dropped.
void SybrelComponent::CancelPage()
{
    CalibrationPageSupport::ShowMainPageWithTheGroup (controller, PageNavigator::For (*this), true);
}


void SybrelComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void SybrelComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    header->setBounds (w / 2 - TextProgressComponent::kWidth / 2, 0, TextProgressComponent::kWidth, TextProgressComponent::kHeight);

    // The column is stacked from the top: the hint at 56, the instruction at 56 + 96 + 24 = 176
    // and Start at 176 + 48 + 24 = 248.
    int y = kColumnTop;
    pairingHint.setBounds (0, y, kButtonWidth, kHintHeight);
    y += kHintHeight + kGap;
    instruction.setBounds (0, y, kButtonWidth, kInstructionHeight);
    y += kInstructionHeight + kGap;
    startButton.setBounds (0, y, kButtonWidth, kButtonHeight);

    // A button's width is kept free on both sides, and std::max stops a small window from giving a
    // negative size. At 600 by 400 the area is 300 by 360, so the grid is a square of 300 starting
    // at y = 70.
    const auto area = juce::Rectangle<int> (kButtonWidth, kTopBand, std::max (0, w - 2 * kButtonWidth), std::max (0, h - kTopBand));
    const int side = std::min (area.getWidth(), area.getHeight());
    grid->setBounds (juce::Rectangle<int> (side, side).withCentre (area.getCentre()));

    previousButton.setBounds (0, h - CalibrationPageSupport::kButtonRowBottomMargin - kButtonHeight, kButtonWidth, kButtonHeight);
    // Counted from the bottom like Previous; with an offset of 47 and a height of 32 a gap of 15
    // remains between the two.
    cancelButton.setBounds (0, h - CalibrationPageSupport::kButtonRowBottomMargin - kButtonHeight - kCancelAbovePrevious, kButtonWidth, kButtonHeight);
    skipButton.setBounds (w - kButtonWidth, h - CalibrationPageSupport::kButtonRowBottomMargin - kButtonHeight, kButtonWidth, kButtonHeight);
}

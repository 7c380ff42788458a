/*
 * Runs the page that sets a group's monitoring level to a loudness standard. A choice in the
 * standard box fills both sliders and decides whether Confirm is open; a click on the grid solos
 * one monitor. Starting a search first requests the standard as uncalibrated, then requests the
 * run, follows it in a window and turns its outcome into a message. The shared state is
 * confirmEnabled: a successful search or the removal item sets it, another choice in the box
 * clears it, and paint() carries it to the button. The grid is redrawn from the controller's copy
 * of the setup whenever news arrives.
 */
#include "RefCalComponent.h"
#include "shell/NumberText.h"

#include "CalibrationCellPress.h"
#include "CalibrationPageLayout.h"
#include "CalibrationPictures.h"
#include "CalibrationSetupWrites.h"
#include "CalibrationPageRules.h"

#include "controller/calibration/CalibrationRules.h"
#include "controller/calibration/CalibrationRuns.h"
#include "controller/changes/CalibrationChanges.h"
#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/PageNavigator.h"
#include "ui/main/StrictNumberBox.h"

namespace
{
    using Icon = ControllerUi::Icon;
}

namespace
{
    // Also trimmed off the top of the grid's area in resized(), so a taller title pushes the grid
    // down.
    constexpr int kTitleHeight = 50;
    constexpr float kTitleFontHeight = 18.0f;
}

RefCalComponent::RefCalComponent (WindowDoor& c, const RefCalComponent* replaced) : controller (c)
{
    // Named as the menu item that opens it, as the wizard's pages name their step.
    title.setText (juce::translate (kPageTitle), juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    title.setFont (juce::Font (kTitleFontHeight, juce::Font::bold));
    addAndMakeVisible (title);
    description.setText (juce::translate ("Calibrate the listening SPL level to standard loudness. The calibrated monitoring level will be set to Level Preset1. "),
                         juce::dontSendNotification);
    description.setJustificationType (juce::Justification::centred);
    description.setFont (juce::Font (15.0f));
    standardCaption.setText (juce::translate ("Standard"), juce::dontSendNotification);
    loudnessCaption.setText (juce::translate ("Standard Loudness Level (LUFS):"), juce::dontSendNotification);
    splCaption.setText (juce::translate ("SPL at Standard\nLevel (dB SPL):"), juce::dontSendNotification);
    for (auto* l : { &description, &standardCaption, &loudnessCaption, &splCaption })
        addAndMakeVisible (*l);

    // Ids start at 1 because a juce::ComboBox keeps 0 for nothing selected. They follow the order
    // of Standards(), and comboBoxChanged() hands the same id to StandardForItem(), so list and
    // lookup must stay in step.
    int id = 1;
    for (const auto& s : ReferenceLevelRules::Standards())
        standard.addItem (juce::translate (s.name), id++);
    standard.setTextWhenNothingSelected (juce::translate ("EBU R128"));
    standard.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
    standard.addListener (this);
    addAndMakeVisible (standard);

    // The ranges must be set before the first standard is selected below: a juce::Slider clamps a
    // value to its range, and a negative loudness would not survive the default range of 0 to 10.
    // Whole steps also let buttonClicked() cast the values to int without losing anything.
    loudnessSlider.setRange (-30.0, 0.0, 1.0);
    splSlider.setRange (70.0, 100.0, 1.0);
    for (auto* s : { &loudnessSlider, &splSlider })
    {
        s->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, 32);
        StrictNumberBox::ReadTypedTextStrictly (*s);
        addAndMakeVisible (*s);
    }

    startButton.setButtonText (juce::translate ("Start Calibration"));
    cancelButton.setButtonText (juce::translate ("Cancel"));
    confirmButton.setButtonText (juce::translate ("Confirm"));
    for (auto* b : { &startButton, &cancelButton, &confirmButton })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }
    confirmButton.setEnabled (false);

    const auto view = controller.View();
    // Without a setup there is no grid size to read, so 3 is used. The grid must exist before the
    // news listener is added and before setSize(), since both lead to code that uses it unchecked.
    grid = std::make_unique<CustomHexLayoutComponent> (view->hasSetup ? view->gridSize : 3, false);
    addAndMakeVisible (*grid);
    // The group's loudspeakers, as the latest copy of the setup shows them,
    // once in the page: a cell labels itself by the page it is in.
    grid->ShowSetup (view, true);
    // A click solos the reference monitor the search listens to.
    grid->addMouseListener (this, true);
    controller.StateNews().addChangeListener (this);
    // The page opens on the first standard (its levels on the sliders),
    // whatever the group holds.
    standard.setSelectedId (1, juce::sendNotificationSync);
    if (replaced != nullptr)
    {
        // The selection comes first because its synchronous callback, comboBoxChanged(),
        // overwrites both sliders and confirmEnabled with the standard's own values. The user's
        // levels and a waiting Confirm are put back after it; in the other order they would be
        // lost.
        standard.setSelectedId (replaced->standard.getSelectedId(), juce::sendNotificationSync);
        loudnessSlider.setValue (replaced->loudnessSlider.getValue(), juce::dontSendNotification);
        splSlider.setValue (replaced->splSlider.getValue(), juce::dontSendNotification);
        confirmEnabled = replaced->confirmEnabled;
        confirmButton.setEnabled (confirmEnabled);
    }
    // setSize() calls resized() at once, so it stays last, when the children laid out there exist.
    setSize (800, 600);
}

RefCalComponent::~RefCalComponent()
{
    // The listeners come off before the members are destroyed, so no news reaches a page whose
    // grid is gone.
    controller.StateNews().removeChangeListener (this);
    if (grid != nullptr)
        grid->removeMouseListener (this);
    standard.removeListener (this);
}

void RefCalComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    grid->ShowSetup (controller.View(), true);
}

void RefCalComponent::mouseDown (const juce::MouseEvent& e)
{
    // The page listens to the grid's nested children too, so a click can land on a part of a cell,
    // and clicks on the bare page arrive here as well. Without a cell, or with a cell that holds
    // no loudspeaker, nothing is requested.
    auto* cell = CalibrationPageSupport::CellPressed (e);
    const auto* node = cell != nullptr ? cell->GetNodeView() : nullptr;
    if (node == nullptr)
        return;
    // Each loudspeaker's picture and mute go out as a request of its own;
    // the grid shows them as the copy of the setup brings them back.
    if (! CalibrationPageRules::CanPlayTheReference (node->ModelClass()))
    {
        // The group plays again, as it does after any click.
        CalibrationPageSupport::ShowPictures (controller, [] (const NodeView& n) { return CalibrationPageRules::ReferenceSoloPicture (n, {}); });
        controller.GetUi().ShowMessage ("Invalid loudspeaker type selected for the calibration",
                                        "Please select a monitor to calibrate the standard reference level, subwoofers not allowed.",
                                        Icon::info);
        return;
    }
    // The name is copied and the lambda holds its own copy, so the request does not depend on a
    // node view that the grid may replace with the next copy of the setup.
    const auto soloed = node->uniqueName;
    CalibrationPageSupport::ShowPictures (controller, [soloed] (const NodeView& n) { return CalibrationPageRules::ReferenceSoloPicture (n, soloed); });
}

juce::String RefCalComponent::StartQuestion (int loudness, int spl)
{
    // The SPL is printed before the loudness, the reverse of the parameter order: loudness -23 and
    // spl 83 give "83dBSPL @-23LUFS". The numbers stay outside translate(), because a text that
    // contains them would match no fixed translation key.
    return juce::translate ("The system will automatically calibrate the standard loudness SPL") + " (" + juce::String (spl)
         + "dBSPL @" + juce::String (loudness) + "LUFS. " + ") "
         + juce::translate ("Place the microphone in the listening position at ear height, and make sure the room is quiet when measuring.");
}

juce::String RefCalComponent::SuccessMessage (float calibratedLevelDb)
{
    return juce::translate ("Reference level calibration was successfully completed.") + "\n\n"
         + juce::translate ("Calibrated monitoring level, now Level Preset 1: ") + NumberText::Decimal (calibratedLevelDb, 1) + " dB";
}

void RefCalComponent::comboBoxChanged (juce::ComboBox*)
{
    // Each choice resets both sliders, so levels set by hand last only until the next one.
    const auto s = ReferenceLevelRules::StandardForItem (standard.getSelectedId());
    loudnessSlider.setValue (s.loudnessLufs, juce::dontSendNotification);
    splSlider.setValue (s.splDb, juce::dontSendNotification);
    // Removal needs no search, so its item opens Confirm at once. Another choice closes it even
    // after a successful search, because the level found belongs to the standard it was searched
    // for. The button follows in paint(), which the repaint below brings about.
    confirmEnabled = standard.getSelectedId() == ReferenceLevelRules::kRemoveCalibrationItem;
    repaint();
}

void RefCalComponent::buttonClicked (juce::Button* b)
{
    // The removal item changes two buttons: Start does nothing, and Confirm removes the
    // calibration instead of keeping a found one.
    const bool removing = standard.getSelectedId() == ReferenceLevelRules::kRemoveCalibrationItem;
    if (b == &cancelButton)
        Leave();
    else if (b == &startButton)
    {
        if (! removing)
            StartCalibration ((int) loudnessSlider.getValue(), (int) splSlider.getValue());
    }
    else if (b == &confirmButton)
    {
        if (removing)
            RemoveCalibration();
        else
            Confirm();
    }
}

void RefCalComponent::StartCalibration (int loudness, int spl)
{
    auto& ui = controller.GetUi();
    // Nothing has been requested yet, so a No leaves the setup as it was.
    if (! ui.AskYesNo (kPageTitle, StartQuestion (loudness, spl)))
        return;
    controller.MicrophonePlaced (0);

    // The standard the search calibrates to, uncalibrated until it succeeds.
    const auto view = controller.View();
    // The search calibrates the group the page shows, or none.
    const auto seen = GroupInForce::SeenBy (*view);
    // Clearing the level along with the new standard keeps an old result from standing beside
    // levels it was not measured for. With no active group this request is left out, but the run
    // is still asked for.
    if (const auto* group = view->ActiveGroup())
        controller.RequestSetupChange (view->setupId, CalibrationChanges::Loudness (group->id, loudness, spl, ReferenceLevelRules::kUncalibratedDb));
    // The search runs on the bus side, after the standard and the soloed
    // monitor the page asked for; the window follows it.
    auto outcome = std::make_shared<ReferenceLevelRules::SearchOutcome> (ReferenceLevelRules::SearchOutcome::failed);
    // The outcome is shared between the page and the run. It starts as failed, so a run that ends
    // without setting it is reported as a failure and not as a success.
    const auto run = controller.RequestCalibrationRun (seen, CalibrationRuns::ReferenceLevel (seen, outcome));
    // Both halves count: the window must have followed the run to its end, and no stop may have
    // been asked for in the meantime.
    const bool finished = CalibrationRunState::FollowInWindow (ui, "Measuring", run) && ! run->IsStopAsked();
    // For a refused run the page sets the outcome itself; otherwise the initial failed value could
    // be shown as a failed calibration.
    if (run->WasRefused())
        *outcome = run->IsStopAsked() ? ReferenceLevelRules::SearchOutcome::cancelled : ReferenceLevelRules::SearchOutcome::refused;

    // Cancelling is tested first, so a stopped search shows neither failure nor success, whatever
    // its outcome holds. A refusal has two texts: the run's own reason when the run was refused,
    // else the group-left text when the outcome alone says so.
    if (! finished || *outcome == ReferenceLevelRules::SearchOutcome::cancelled)
        ui.ShowMessage (kResultTitle, "Operation Canceled!", Icon::warning);
    else if (*outcome == ReferenceLevelRules::SearchOutcome::failed)
        ui.ShowMessage (kResultTitle, "Failed to calibrate!", Icon::warning);
    else if (*outcome == ReferenceLevelRules::SearchOutcome::refused)
        ui.ShowMessage (kResultTitle, run->WasRefused() ? run->Shown()->refusal : juce::String (kGroupLeftText), Icon::warning);
    else
    {
        // The level found, as the search published it.
        const auto found = controller.View();
        // The view is fetched again because the copy taken before the run cannot hold the new
        // level. The active group may be gone by now, hence the null test.
        const auto* group = found->ActiveGroup();
        const float level = group != nullptr ? group->loudnessCalibratedLevel : ReferenceLevelRules::kUncalibratedDb;
        ui.ShowMessage (kResultTitle, SuccessMessage (level), Icon::info);
        // The flag has to change together with the button: paint() sets the button from the flag
        // and would disable it again.
        confirmEnabled = true;
        confirmButton.setEnabled (true);
    }
    repaint();
}

void RefCalComponent::RemoveCalibration()
{
    if (! controller.GetUi().AskYesNo ("Remove Standard Loudness SPL Calibration",
                                       "The standard loudness SPL calibration will be removed, are you sure?"))
        return;
    // The group keeps its standard; only the calibrated level goes.
    const auto view = controller.View();
    // The request carries standard and calibrated level together, so the group's present signal
    // and target levels are handed back unchanged.
    if (const auto* group = view->ActiveGroup())
        controller.RequestSetupChange (view->setupId, CalibrationChanges::Loudness (group->id, group->loudnessSignalLevel,
                                                                                    group->loudnessTargetLevel,
                                                                                    ReferenceLevelRules::kUncalibratedDb));
    WriteSetupAndLeave();
}

void RefCalComponent::Confirm()
{
    // No level is sent from here: the search has already published it in the setup, and only the
    // write is left.
    WriteSetupAndLeave();
}

void RefCalComponent::WriteSetupAndLeave()
{
    // The page may be gone when the callback runs; a SafePointer turns null once its component is
    // deleted. If the setup was not written, the page stays open.
    juce::Component::SafePointer<RefCalComponent> page (this);
    CalibrationPageSupport::WriteSetupNamingItFirst (controller, [page] (bool written)
    {
        if (page != nullptr && written)
            page->Leave();
    });
}

PageWork::Question RefCalComponent::GetKeepQuestion() const
{
    // The removal item needs its own test because it sets confirmEnabled too, without a finished
    // search behind it.
    if (! confirmEnabled || standard.getSelectedId() == ReferenceLevelRules::kRemoveCalibrationItem)
        return {};
    return KeepQuestion (kPageTitle, "The reference level calibration has not been confirmed. Save it to the setup?");
}

bool RefCalComponent::WriteSetup()
{
    // This form takes no callback and returns the result, which KeepFinishedRun() passes on. It
    // does not leave the page; that is up to the caller.
    return CalibrationPageSupport::WriteSetupNamingItFirst (controller);
}

void RefCalComponent::Leave()
{
    if (auto* navigator = PageNavigator::For (*this))
        navigator->ShowMainView();
}

void RefCalComponent::paint (juce::Graphics& g)
{
    // Code that changes only confirmEnabled must call repaint(), as comboBoxChanged() does, or the
    // button keeps its old state.
    confirmButton.setEnabled (confirmEnabled);
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void RefCalComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int column = 220;
    title.setBounds (0, 0, w, kTitleHeight);
    // y advances inside the calls, so each control depends on those above it: from 88 the box
    // lands at 114, the loudness caption at 158, its slider at 184, the SPL caption at 228, its
    // slider at 270 and Start at 326.
    int y = 88;
    standardCaption.setBounds (20, y, column, 24);
    standard.setBounds (20, y += 26, column, 28);
    loudnessCaption.setBounds (20, y += 44, column, 24);
    loudnessSlider.setBounds (20, y += 26, column, 32);
    splCaption.setBounds (20, y += 44, column, 40);
    splSlider.setBounds (20, y += 42, column, 32);
    startButton.setBounds (20, y += 56, kButtonWidth, kButtonHeight);
    description.setBounds (w - kButtonWidth - 10, 88, kButtonWidth, 200);
    cancelButton.setBounds (0, h - CalibrationPageSupport::kButtonRowBottomMargin - kButtonHeight, kButtonWidth, kButtonHeight);
    confirmButton.setBounds (w - kButtonWidth, h - CalibrationPageSupport::kButtonRowBottomMargin - kButtonHeight, kButtonWidth, kButtonHeight);
    // The margin of 250 clears the column, which ends at 240, and is the same on both sides to
    // keep the grid centred. At 800 by 600 the area is 300 by 466, so the grid is a square of 300
    // around the point 400, 325.
    const auto area = getLocalBounds().withTrimmedTop (kTitleHeight).reduced (column + 30, kButtonHeight + 10);
    const int side = std::min (area.getWidth(), area.getHeight());
    grid->setBounds (juce::Rectangle<int> (side, side).withCentre (area.getCentre()));
}

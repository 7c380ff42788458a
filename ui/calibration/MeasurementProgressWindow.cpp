#include "MeasurementProgressWindow.h"

#include "ui/main/NestedLoops.h"
#include "ui/main/PopUpWindows.h"

#include "CalibrateComponent.h"
#include "CalibrationGroupShown.h"
#include "CalibrationPictures.h"
#include "CalibrationSetupWrites.h"
#include "CalibrationPageRules.h"

#include "controller/window/WindowDoor.h"
#include "controller/calibration/CalibrationRuns.h"
#include "controller/calibration/CalibrationStartCheck.h"

namespace
{
    constexpr const char* kPreparingText = "Preparing...";
}

MeasurementProgressWindow::MeasurementProgressWindow (WindowDoor& c, CalibrateComponent* page, int positions,
                                                      int multi, int methodCode, OptimisationStarter starter)
    : WorkerProgressWindow (juce::translate (kTitle), true, true, juce::translate ("Cancel")),
      controller (c),
      parentPage (page),
      positionsMeasured (positions),
      multiPoint (multi),
      method (methodCode),
      startOptimisation (std::move (starter)),
      seen (CalibrationPageSupport::GroupShown (c))
{
    setStatusMessage (juce::translate (kPreparingText));
    if (auto* alert = getAlertWindow())
        HoldWidth (*alert);

    // The worker hears Cancel the moment it is pressed, not at the window's
    // next timer tick: no further capture starts after the press, and one
    // under way ends at its next report. The window stays up and says it is
    // stopping until the worker has ended by itself, so the message thread
    // never waits for it.
    if (auto* alert = getAlertWindow())
    {
        alert->setEscapeKeyCancels (false);
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
            {
                button->addListener (&cancelListener);
                button->onClick = [this, button]
                {
                    cancelPressed = true;
                    setStatusMessage (juce::translate (kStoppingText));
                    button->setEnabled (false);
                };
            }
    }
}

void MeasurementProgressWindow::HoldWidth (juce::AlertWindow& window)
{
    // A window only grows for a new message, never shrinks: made as wide as
    // the longest status needs before it shows, it no longer changes width
    // from one status to the next. Never wider than the framework allows.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const int widest = display != nullptr ? (int) ((float) display->userArea.getWidth() * 0.7f) : kWindowWidth;
    window.setSize (juce::jmax (window.getWidth(), juce::jmin (kWindowWidth, widest)), window.getHeight());
}

MeasurementProgressWindow::~MeasurementProgressWindow()
{
    if (auto* alert = getAlertWindow())
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->removeListener (&cancelListener);
}

void MeasurementProgressWindow::Launch (std::unique_ptr<MeasurementProgressWindow> window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window == nullptr)
        return;
    auto* controller = &window->controller;
    LaunchOwningItself (std::move (window), controller, juce::Thread::Priority::normal);
}

void MeasurementProgressWindow::run()
{
    // The measurement runs on the bus side, after what the page asked before
    // it started (the group's road, the loudspeakers' pictures); this worker
    // shows its progress and passes on a Cancel.
    auto measured = std::make_shared<RoomMeasurementReport::Result>();
    const auto run = controller.RequestCalibrationRun (seen, CalibrationRuns::RoomMeasurement (seen, positionsMeasured, method, measured));
    std::atomic_store (&runState, run);
    // A Cancel pressed before the run was asked for.
    if (threadShouldExit())
        run->RequestStop();
    run->Follow (*this);
    result = run->WasRefused() ? CalibrationRuns::RoomMeasurementRefused (run->IsStopAsked()) : *measured;
}

juce::String MeasurementProgressWindow::HandOverMessage (int methodCode, int loudspeakers, int positions)
{
    const auto name = methodCode == CalibrationPageRules::kLocalMethod ? "Local Trimora" : "Cloud Trimora 2";
    return juce::translate ("The room was measured:") + " " + juce::String (loudspeakers) + " " + juce::translate ("loudspeakers at")
           + " " + juce::String (positions) + " " + juce::translate ("position(s).") + " "
           + juce::translate ("The recordings are in the DSP folder.") + " " + name + " "
           + juce::translate ("optimisation is not available in this version.");
}

void MeasurementProgressWindow::threadComplete (bool userPressedCancel)
{
    const auto outcome = RoomMeasurementReport::Judge (result, userPressedCancel || cancelPressed);
    if (outcome != RoomMeasurementReport::Outcome::measured)
    {
        controller.GetUi().ShowMessage (RoomMeasurementReport::OutcomeTitle (outcome),
                                        outcome == RoomMeasurementReport::Outcome::failed ? RoomMeasurementReport::FailureMessage (result)
                                                                                       : RoomMeasurementReport::OutcomeMessage (outcome),
                                        ControllerUi::Icon::warning);
    }
    else
    {
        ++positionsMeasured;
        if (multiPoint != 0)
            AskForAnotherPosition();
        else
            StartOptimisationNow();
    }
    delete this;
}

void MeasurementProgressWindow::AskForAnotherPosition()
{
    const NestedLoops::Scope loop;
    const bool measure = juce::AlertWindow::showOkCancelBox (
        juce::MessageBoxIconType::QuestionIcon, RoomMeasurementReport::PositionDoneTitle (positionsMeasured),
        juce::translate ("Do you want to make optional measurements around the Primary listening position, or start optimizing?"),
        juce::translate ("Measure"), juce::translate ("Start Optimization"), Utils::ProgramWindow(), nullptr);
    if (! measure)
    {
        StartOptimisationNow();
        return;
    }
    // "Measure": the user carries the microphone to the next position, where
    // the checks listen to it; a start that does not go on gives the
    // loudspeakers back their own pictures.
    auto& c = controller;
    if (! CalibrationStartCheck::Pass (c, { CalibrationStartCheck::Page::room, positionsMeasured, false, nullptr,
                                            [&c] { CalibrationPageSupport::RestoreMeasuredLoudspeakers (c); } }))
        return;

    Launch (std::make_unique<MeasurementProgressWindow> (controller, parentPage.getComponent(), positionsMeasured, multiPoint, method,
                                                         startOptimisation));
}

void MeasurementProgressWindow::StartOptimisationNow()
{
    if (startOptimisation != nullptr)
    {
        startOptimisation (parentPage.getComponent(), positionsMeasured, result.measured, method);
        return;
    }
    EndWithoutOptimisation (controller, method, result.measured, positionsMeasured);
}

void MeasurementProgressWindow::EndWithoutOptimisation (WindowDoor& controller, int methodCode, int loudspeakers, int positions)
{
    juce::Logger::writeToLog ("Room measurement done: " + juce::String (loudspeakers) + " loudspeakers, "
                              + juce::String (positions) + " positions; no optimisation to hand over to");
    CalibrationPageSupport::RestoreMeasuredLoudspeakers (controller);
    controller.GetUi().ShowMessage (kHandOverTitle, HandOverMessage (methodCode, loudspeakers, positions), ControllerUi::Icon::info);
}

void MeasurementProgressWindow::WorkerStopRequested()
{
    if (const auto run = std::atomic_load (&runState))
        run->RequestStop();
}

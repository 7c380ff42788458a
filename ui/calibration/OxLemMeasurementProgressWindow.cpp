/*
 * Has the controller run one woofer-system measurement while a modal window shows its progress,
 * then either warns or opens the optimisation window. Launch starts the worker from the message
 * thread; run() follows the measurement to its end and leaves its outcome in result and mode,
 * which threadComplete reads before the window deletes itself. A Cancel travels the other way,
 * through runState, which is null until run() has stored the run there.
 */
#include "OxLemMeasurementProgressWindow.h"

#include "CalibrationGroupShown.h"
#include "CalibrationSetupWrites.h"
#include "MeasurementProgressWindow.h"

#include "OxLemComponent.h"
#include "OxLemOptimizationProgressWindow.h"

#include "controller/calibration/CalibrationRuns.h"
#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"

OxLemMeasurementProgressWindow::OxLemMeasurementProgressWindow (WindowDoor& c, OxLemComponent* p, int positionIndex,
                                                                bool localOptimisation, OxLemCloudRoad::Runner cloud)
    : WorkerProgressWindow (juce::translate (kTitle), true, true, juce::translate ("Cancel")),
      controller (c),
      page (p),
      position (positionIndex),
      local (localOptimisation),
      cloudRoad (std::move (cloud)),
      seen (CalibrationPageSupport::GroupShown (c))
{
    setStatusMessage (juce::translate ("Preparing..."));
    if (auto* alert = getAlertWindow())
        MeasurementProgressWindow::HoldWidth (*alert);
    // The alert's buttons are found among its children; the listener sets the thread's exit flag
    // at the click itself.
    if (auto* alert = getAlertWindow())
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->addListener (&cancelListener);
}

OxLemMeasurementProgressWindow::~OxLemMeasurementProgressWindow()
{
    // cancelListener is a member and so is destroyed before the base class; the alert's buttons
    // must not keep a pointer to it.
    if (auto* alert = getAlertWindow())
        for (auto* child : alert->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                button->removeListener (&cancelListener);
}

void OxLemMeasurementProgressWindow::Launch (std::unique_ptr<OxLemMeasurementProgressWindow> window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window == nullptr)
        return;
    // Taken first, because the move in the call below empties the unique_ptr.
    auto* controller = &window->controller;
    LaunchOwningItself (std::move (window), controller, juce::Thread::Priority::normal);
}

void OxLemMeasurementProgressWindow::run()
{
    // The measurement runs on the bus side, after what the page asked before
    // it started (the woofer-system window and mode, the pairs, the
    // pictures); this worker shows its progress and passes on a Cancel.
    auto measured = std::make_shared<CalibrationRuns::OxLemMeasured>();
    const auto run = controller.RequestCalibrationRun (seen, CalibrationRuns::OxLemMeasurement (seen, position, measured));
    // Stored before the exit check: an earlier Cancel finds runState null in WorkerStopRequested
    // and is caught by the check, a later one finds the run.
    std::atomic_store (&runState, run);
    // A Cancel pressed before the run was asked for.
    if (threadShouldExit())
        run->RequestStop();
    run->Follow (*this);
    // A refused run gets its result from whether a stop was asked, not from measured.
    result = run->WasRefused() ? CalibrationRuns::OxLemMeasurementRefused (run->IsStopAsked()) : measured->result;
    mode = measured->mode;
}

void OxLemMeasurementProgressWindow::threadComplete (bool userPressedCancel)
{
    const auto outcome = OxLemMeasurementReport::Judge (result, userPressedCancel);
    if (outcome != OxLemMeasurementReport::Outcome::measured)
        controller.GetUi().ShowMessage (juce::translate (OxLemMeasurementReport::OutcomeTitle (outcome)),
                                        juce::translate (OxLemMeasurementReport::OutcomeMessage (outcome)), ControllerUi::Icon::warning);
    else
        OxLemOptimizationProgressWindow::Launch (
            std::make_unique<OxLemOptimizationProgressWindow> (controller, page.getComponent(), result.loudspeakerCount, mode, local,
                                                               cloudRoad));
    // Must stay last: no member may be used after it, and the optimisation window has been given
    // its values by now.
    delete this;
}

void OxLemMeasurementProgressWindow::WorkerStopRequested()
{
    if (const auto run = std::atomic_load (&runState))
        run->RequestStop();
}

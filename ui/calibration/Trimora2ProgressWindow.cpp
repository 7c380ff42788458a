/*
 * Runs a cloud room optimisation on a worker thread behind a progress window. The session given to
 * the constructor moves into the run object, which run() drives on the worker with the window
 * itself as its progress sink. Once the worker has ended, threadComplete() cleans up after a
 * cancel, passes the outcome on and deletes the window.
 */
#include "Trimora2ProgressWindow.h"

#include "CalibrateComponent.h"
#include "OptimisationCompletion.h"

#include "controller/calibration/CalibrationServices.h"
#include "controller/calibration/CloudCalibrationEnvironment.h"
#include "controller/window/WindowDoor.h"

std::unique_ptr<CloudCalibrationSession> Trimora2ProgressWindow::ProgramSession (WindowDoor& controller)
{
    return std::make_unique<CloudTrimora2> (CloudCalibrationEnvironment::For (controller));
}

Trimora2ProgressWindow::Trimora2ProgressWindow (WindowDoor& c, CalibrateComponent* page, int positions, int loudspeakers,
                                                std::unique_ptr<CloudCalibrationSession> session)
    : WorkerProgressWindow (juce::translate (kTitle), true, true, juce::translate ("Cancel")),
      controller (c),
      parentPage (page),
      optimisation (std::move (session), positions, loudspeakers)
{
    setStatusMessage (juce::translate ("Preparing..."));
}

Trimora2ProgressWindow::~Trimora2ProgressWindow() = default;

void Trimora2ProgressWindow::Launch (std::unique_ptr<Trimora2ProgressWindow> window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window == nullptr)
        return;
    // Fetched before the call, since window may already be empty when the other arguments are
    // evaluated.
    auto* controller = &window->controller;
    LaunchOwningItself (std::move (window), controller, juce::Thread::Priority::normal);
}

void Trimora2ProgressWindow::run()
{
    optimisation.Run (*this);
}

void Trimora2ProgressWindow::threadComplete (bool userPressedCancel)
{
    const bool cancelled = userPressedCancel || optimisation.WasCancelled();
    // The worker has ended here: the session is no longer in use by it. It
    // is ended on the service in the background; the user reads the cancel
    // at once.
    if (cancelled)
    {
        if (auto* services = controller.GetCalibration())
            optimisation.CleanUpInBackground (services->GetCloudCleanUps());
        else
            optimisation.CleanUpAfterCancel();
    }
    // A copy, because the callback must not reach into a window that is deleted below. The safe
    // pointer turns null if the page goes first.
    auto page = parentPage;
    OptimisationCompletion::Finish (controller, cancelled, OptimisationCompletion::CloudRoad(), [page] (bool saved)
    {
        if (page != nullptr)
            page->SetCalibrationDone (saved);
    });
    // Has to stay last: the run and its session end with the window.
    delete this;
}

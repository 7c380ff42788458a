#include "Trimora2ProgressWindow.h"

#include "CalibrateComponent.h"
#include "MeasurementProgressWindow.h"
#include "OptimisationCompletion.h"

#include "controller/calibration/CalibrationServices.h"
#include "controller/calibration/CloudCalibrationEnvironment.h"
#include "controller/core/MainController.h"
#include "controller/calibration/RoomMeasurementRun.h"

Trimora2ProgressWindow::SessionMaker& Trimora2ProgressWindow::MakeSession()
{
    static SessionMaker maker = [] (MainController& controller) -> std::unique_ptr<CloudCalibrationSession>
    {
        return std::make_unique<CloudTrimora2> (CloudCalibrationEnvironment::For (controller));
    };
    return maker;
}

Trimora2ProgressWindow::Trimora2ProgressWindow (MainController& c, CalibrateComponent* page, int positions, int loudspeakers)
    : WorkerProgressWindow (kTitle, true, true, juce::translate ("Cancel")),
      controller (c),
      parentPage (page),
      optimisation (MakeSession() (c), positions, loudspeakers)
{
    setStatusMessage (juce::translate ("Preparing..."));
}

Trimora2ProgressWindow::~Trimora2ProgressWindow() = default;

void Trimora2ProgressWindow::Install (MainController& controller)
{
    auto previous = MeasurementProgressWindow::StartOptimisation();
    MeasurementProgressWindow::StartOptimisation() = [&controller, previous] (CalibrateComponent* page, int positions, int loudspeakers, int method)
    {
        if (method == RoomMeasurementRun::kMethodCloud)
            Launch (std::make_unique<Trimora2ProgressWindow> (controller, page, positions, loudspeakers));
        else if (previous != nullptr)
            previous (page, positions, loudspeakers, method);
    };
}

void Trimora2ProgressWindow::Launch (std::unique_ptr<Trimora2ProgressWindow> window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window == nullptr)
        return;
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
    auto page = parentPage;
    OptimisationCompletion::Finish (controller, cancelled, OptimisationCompletion::CloudRoad(), [page] (bool saved)
    {
        if (page != nullptr)
            page->SetCalibrationDone (saved);
    });
    delete this;
}

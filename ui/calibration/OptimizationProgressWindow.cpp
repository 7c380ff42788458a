#include "OptimizationProgressWindow.h"

#include "CalibrateComponent.h"
#include "MeasurementProgressWindow.h"
#include "OptimisationCompletion.h"

#include "controller/MainController.h"
#include "controller/RoomMeasurementRun.h"

OptimizationProgressWindow::OptimizationProgressWindow (MainController& c, CalibrateComponent* page, int positions,
                                                        int loudspeakers)
    : WorkerProgressWindow (kTitle, true, true, juce::translate ("Cancel")),
      controller (c),
      parentPage (page),
      positionsMeasured (positions),
      loudspeakersMeasured (loudspeakers)
{
    setStatusMessage (juce::translate ("Preparing..."));
    graph.setSize (600, 300);
    if (auto* alert = getAlertWindow())
        alert->addCustomComponent (&graph);
}

OptimizationProgressWindow::~OptimizationProgressWindow()
{
    resultTimer.stopTimer();
    if (auto* alert = getAlertWindow())
        alert->removeCustomComponent (0);
}

void OptimizationProgressWindow::Install (MainController& controller)
{
    MeasurementProgressWindow::StartOptimisation() = [&controller] (CalibrateComponent* page, int positions, int loudspeakers, int method)
    {
        if (method != RoomMeasurementRun::kMethodLocal)
        {
            controller.GetUi().ShowMessage (MeasurementProgressWindow::kHandOverTitle,
                                            MeasurementProgressWindow::HandOverMessage (method, loudspeakers, positions),
                                            ControllerUi::Icon::info);
            return;
        }
        Launch (std::make_unique<OptimizationProgressWindow> (controller, page, positions, loudspeakers));
    };
}

void OptimizationProgressWindow::Launch (std::unique_ptr<OptimizationProgressWindow> window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window == nullptr)
        return;
    window->resultTimer.startTimer (1000);
    // From here the window owns itself; threadComplete deletes it.
    window.release()->launchThread (juce::Thread::Priority::normal);
}

void OptimizationProgressWindow::run()
{
    setStatusMessage ("Optimizing... ");
    setProgress (-1.0);   // the optimiser tells no share done
    optimiser.Run (juce::File (controller.GetDspDir()), loudspeakersMeasured, positionsMeasured,
                   [this] { return threadShouldExit(); });
}

juce::String OptimizationProgressWindow::ShowCurrentResult()
{
    juce::String label;
    const auto curve = controller.ReadLocalResponseCurve (nullptr, label, true);
    const auto progressFile = juce::File (controller.GetDspDir()).getChildFile ("trimora.txt");
    const auto status = progressFile.existsAsFile() && label.isNotEmpty()
                            ? juce::translate ("Optimizing") + " " + label
                            : juce::translate ("Initializing optimization algorithm...");
    if (progressFile.existsAsFile())
        graph.SetResponses (curve);
    setStatusMessage (status);
    return status;
}

void OptimizationProgressWindow::threadComplete (bool userPressedCancel)
{
    resultTimer.stopTimer();
    auto page = parentPage;
    OptimisationCompletion::Finish (controller, userPressedCancel, [page]
    {
        if (page != nullptr)
            page->SetCalibrationDone();
    });
    delete this;
}

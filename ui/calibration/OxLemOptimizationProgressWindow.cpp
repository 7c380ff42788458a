/*
 * Runs the optimisation on a worker thread behind a modal progress window and passes its outcome
 * to OxLemCompletion. For the local method a timer reads the progress file while the worker runs;
 * for the cloud method the timer stays off. threadComplete stops the timer, lets the optimisation
 * finish its work after the worker, reports, and deletes the window.
 */
#include "OxLemOptimizationProgressWindow.h"

#include "OxLemCompletion.h"
#include "OxLemComponent.h"

#include "controller/window/WindowDoor.h"
#include "controller/calibration/OxLemRules.h"

OxLemOptimizationProgressWindow::OxLemOptimizationProgressWindow (WindowDoor& c, OxLemComponent* p, int loudspeakerCount,
                                                                  int mode, bool localOptimisation, OxLemCloudRoad::Runner cloudRoad)
    : WorkerProgressWindow (juce::translate (kTitle), true, true, juce::translate ("Cancel")),
      controller (c),
      page (p),
      optimisation (c, loudspeakerCount, mode, localOptimisation, std::move (cloudRoad))
{
    setStatusMessage (juce::translate ("Preparing..."));
}

OxLemOptimizationProgressWindow::~OxLemOptimizationProgressWindow()
{
    // Stopped before the members declared after the timer are destroyed, since its callback works
    // on this window.
    progressTimer.stopTimer();
}

void OxLemOptimizationProgressWindow::Launch (std::unique_ptr<OxLemOptimizationProgressWindow> window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window == nullptr)
        return;
    // The cloud road shows the service's report after each of its polls, and
    // its own steps between them.
    if (window->optimisation.IsLocal())
        window->progressTimer.startTimer (kProgressIntervalMs);
    // Read out before the move below leaves window empty.
    auto* controller = &window->controller;
    LaunchOwningItself (std::move (window), controller, juce::Thread::Priority::normal);
}

void OxLemOptimizationProgressWindow::run()
{
    optimisation.Run (*this);
}

juce::String OxLemOptimizationProgressWindow::ShowProgress()
{
    const auto file = juce::File (controller.GetDspDir()).getChildFile (OxLemRules::kProgressFileName);
    const auto progress = OxLemRules::ReadProgress (file);
    // Without a fraction in the file the bar keeps its last value; only the text changes.
    if (progress.fraction.has_value())
        setProgress (*progress.fraction);
    setStatusMessage (progress.text);
    return progress.text;
}

void OxLemOptimizationProgressWindow::threadComplete (bool userPressedCancel)
{
    progressTimer.stopTimer();
    // The worker has ended here: a cancelled cloud session is no longer in
    // use, and is ended on the service in the background.
    optimisation.RunAfterWorker();
    // The callback captures this copy and not the window, which is deleted below; the pointer
    // turns null if the page is closed first.
    auto p = page;
    OxLemCompletion::Finish (controller, userPressedCancel, optimisation.IsLocal(), optimisation.WasCloudUnreachable(), [p]
    {
        if (p != nullptr)
            p->SetCalibrationDone();
    });
    delete this;
}

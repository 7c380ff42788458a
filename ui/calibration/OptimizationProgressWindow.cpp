/*
 * Runs the local optimiser on a worker thread behind a progress window, while a timer on the
 * message thread shows its curve so far. Each tick draws what the last pool job left in the shared
 * LiveResult, then queues the next read, so the picture is at least one tick behind the file. When
 * the worker ends, threadComplete stops the timer, lets OptimisationCompletion judge and import
 * the results, and deletes the window.
 */
#include "OptimizationProgressWindow.h"
#include "controller/calibration/CalibrationResultFiles.h"

#include "CalibrateComponent.h"
#include "OptimisationCompletion.h"

#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"

OptimizationProgressWindow::OptimizationProgressWindow (WindowDoor& c, CalibrateComponent* page, int positions,
                                                        int loudspeakers)
    : WorkerProgressWindow (juce::translate (kTitle), true, true, juce::translate ("Cancel")),
      controller (c),
      parentPage (page),
      positionsMeasured (positions),
      loudspeakersMeasured (loudspeakers)
{
    setStatusMessage (juce::translate ("Preparing..."));
    graph.setSize (kGraphWidth, kGraphHeight);
    if (auto* alert = getAlertWindow())
        alert->addCustomComponent (&graph);
}

OptimizationProgressWindow::~OptimizationProgressWindow()
{
    // Stopped before the reader goes: a later tick would make a new pool and queue a read for a
    // window being destroyed.
    resultTimer.stopTimer();
    // A read in progress ends first: it uses the controller.
    reader.reset();
    // The graph is a member and is destroyed before the base class, so it must be out of the alert
    // window by then.
    if (auto* alert = getAlertWindow())
        alert->removeCustomComponent (0);
}

void OptimizationProgressWindow::Launch (std::unique_ptr<OptimizationProgressWindow> window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window == nullptr)
        return;
    window->resultTimer.startTimer (1000);
    // Taken before the move: the order in which arguments are evaluated is not fixed, and a moved
    // window is null.
    auto* controller = &window->controller;
    LaunchOwningItself (std::move (window), controller, juce::Thread::Priority::normal);
}

void OptimizationProgressWindow::run()
{
    setStatusMessage (juce::translate ("Optimizing... "));
    setProgress (-1.0);   // the optimiser tells no share done
    // Blocks the worker until the optimiser ends or the callback reports a Cancel. Success is
    // judged afterwards, from the files in the DSP folder.
    optimiser.Run (juce::File (controller.GetDspDir()), loudspeakersMeasured, positionsMeasured,
                   [this] { return threadShouldExit(); });
}

// Reads the file on the calling thread and shows it at once, where the timer's ticks leave the
// read to the pool.
juce::String OptimizationProgressWindow::ShowCurrentResult()
{
    juce::String label;
    const auto view = controller.View();
    const auto curve = CalibrationResultFiles (controller).ReadLocalProgressCurve (*view, label);
    const bool progressFileExists = juce::File (controller.GetDspDir()).getChildFile ("trimora.txt").existsAsFile();
    ShowResult (curve, label, progressFileExists);
    return StatusFor (label, progressFileExists);
}

juce::String OptimizationProgressWindow::StatusFor (const juce::String& label, bool progressFileExists)
{
    // With the file there and the label "Left", the text is "Optimizing Left"; without either one
    // the optimiser counts as still starting.
    return progressFileExists && label.isNotEmpty() ? juce::translate ("Optimizing") + " " + label
                                                    : juce::translate ("Initializing optimization algorithm...");
}

void OptimizationProgressWindow::ShowResult (const ResponseCurve& curve, const juce::String& label, bool progressFileExists)
{
    const auto status = StatusFor (label, progressFileExists);
    // Between two loudspeakers the file holds no curve yet: the last one
    // stays until the next arrives. The graph sizes itself for the editor;
    // here it keeps the window's size.
    if (progressFileExists && ! curve.empty())
    {
        graph.SetResponses (curve);
        graph.setSize (kGraphWidth, kGraphHeight);
    }
    setStatusMessage (status);
}

void OptimizationProgressWindow::ShowLiveResult()
{
    {
        std::unique_lock<std::mutex> g (live->mutex);
        if (live->ready)
        {
            // Cleared so that a result is drawn once, however many ticks pass before the next.
            live->ready = false;
            const auto curve = std::move (live->curve);
            const auto label = live->label;
            const bool exists = live->progressFileExists;
            // Unlocked before drawing, so a reader about to hand over its result need not wait for
            // the graph.
            g.unlock();
            ShowResult (curve, label, exists);
        }
    }
    // The exchange sets the flag and tells whether it was set already: a slow read makes ticks
    // skip their turn instead of piling up jobs.
    if (reading.exchange (true))
        return;   // the last read has not ended yet
    if (reader == nullptr)
        reader = std::make_unique<juce::ThreadPool> (1);
    // The loudspeaker the file names is looked up in the copy of the setup
    // the window shows.
    reader->addJob ([this, result = live, view = controller.View()]
    {
        juce::String label;
        auto curve = CalibrationResultFiles (controller).ReadLocalProgressCurve (*view, label);
        const bool exists = juce::File (controller.GetDspDir()).getChildFile ("trimora.txt").existsAsFile();
        {
            std::lock_guard<std::mutex> g (result->mutex);
            result->curve = std::move (curve);
            result->label = label;
            result->progressFileExists = exists;
            result->ready = true;
        }
        // Cleared last, so that no second job is queued before this result is in place.
        reading = false;
    });
}

void OptimizationProgressWindow::threadComplete (bool userPressedCancel)
{
    // Finish opens boxes and progress windows that let timers run on; no tick may redraw this
    // window meanwhile.
    resultTimer.stopTimer();
    // The callback holds its own SafePointer: the page may close while the user answers the
    // questions.
    auto page = parentPage;
    OptimisationCompletion::Finish (controller, userPressedCancel, [page] (bool saved)
    {
        if (page != nullptr)
            page->SetCalibrationDone (saved);
    });
    delete this;
}

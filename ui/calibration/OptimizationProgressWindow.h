#pragma once

#include "controller/calibration/LocalOptimiserRun.h"
#include "controller/calibration/ResponseCurves.h"
#include "ui/devices/FrequencyGraphComponent.h"
#include "ui/main/WorkerProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>

class CalibrateComponent;
class WindowDoor;

// The local room optimisation: the optimiser runs on the worker thread of a
// modal progress window, started in the DSP folder; once a second the window
// shows the loudspeaker it is working on and its curves from "trimora.txt".
// Cancel kills the optimiser and waits for it. The window owns itself and
// deletes itself once the outcome has been handled.
class OptimizationProgressWindow final : public WorkerProgressWindow
{
public:
    static constexpr const char* kTitle = "Optimizing";
    // The worker answers Cancel within 50 ms and then waits for the killed
    // optimiser; the window waits for the worker, answering, and never
    // stops it by force.
    // The window is a quarter wider than its graph: 700, inside the main
    // window at its smallest.
    static constexpr int kGraphWidth = 560, kGraphHeight = 300;

    OptimizationProgressWindow (WindowDoor& controller, CalibrateComponent* page, int positions, int loudspeakers);
    ~OptimizationProgressWindow() override;

    static void Launch (std::unique_ptr<OptimizationProgressWindow> window);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    // Reads the progress file and redraws; the status text it set.
    juce::String ShowCurrentResult();

private:
    // What a read of the progress file found, handed from the reader.
    struct LiveResult
    {
        std::mutex mutex;
        bool ready = false;
        bool progressFileExists = false;
        juce::String label;
        ResponseCurve curve;
    };

    // The file grows while the optimiser writes it: it is read on a thread
    // of the window's own, one read at a time, and the next tick shows what
    // the last read found. The message thread never reads it.
    void ShowLiveResult();
    static juce::String StatusFor (const juce::String& label, bool progressFileExists);
    void ShowResult (const ResponseCurve& curve, const juce::String& label, bool progressFileExists);

    // The window's own timer drives its progress bar; this one reads the result.
    struct ResultTimer final : juce::Timer
    {
        explicit ResultTimer (OptimizationProgressWindow& w) : window (w) {}
        void timerCallback() override { window.ShowLiveResult(); }
        OptimizationProgressWindow& window;
    };
    ResultTimer resultTimer { *this };
    std::shared_ptr<LiveResult> live = std::make_shared<LiveResult>();
    std::atomic<bool> reading { false };
    // Declared after everything its job uses: it is gone (its job ended)
    // before they are.
    std::unique_ptr<juce::ThreadPool> reader;

    WindowDoor& controller;
    juce::Component::SafePointer<CalibrateComponent> parentPage;
    const int positionsMeasured, loudspeakersMeasured;
    LocalOptimiserRun optimiser;
    FrequencyGraphComponent graph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptimizationProgressWindow)
};

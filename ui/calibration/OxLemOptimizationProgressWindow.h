#pragma once

#include "controller/core/ControllerUi.h"
#include "controller/calibration/OxLemOptimisationRun.h"

#include "ui/main/WorkerProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class WindowDoor;
class OxLemComponent;

// The woofer-system optimisation on the worker thread of a modal progress
// window: the local optimiser in the DSP folder, or a cloud session. Once a
// second the window shows the local optimiser's progress file (its step
// and the share done); the cloud road shows its steps, the place in the
// service's queue and the service's copy of that file. Cancel kills the
// local optimiser and waits for it, or breaks the cloud session's step off
// and ends the session once the worker has ended. The window owns itself
// and deletes itself once the outcome has been handled.
class OxLemOptimizationProgressWindow final : public WorkerProgressWindow,
                                              private ControllerUi::Progress
{
public:
    static constexpr const char* kTitle = "Optimizing";
    // The worker answers Cancel within 50 ms and then waits for the killed
    // optimiser; the window waits for the worker, answering, and never
    // stops it by force.
    static constexpr int kProgressIntervalMs = 1000;

    OxLemOptimizationProgressWindow (WindowDoor& controller, OxLemComponent* page, int loudspeakerCount, int mode,
                                     bool localOptimisation, OxLemCloudRoad::Runner cloudRoad);
    ~OxLemOptimizationProgressWindow() override;

    static void Launch (std::unique_ptr<OxLemOptimizationProgressWindow> window);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    // Reads the progress file and shows it; the status text it set.
    juce::String ShowProgress();

private:
    void SetProgress (double fraction) override { setProgress (fraction); }
    void SetStatus (const juce::String& text) override { setStatusMessage (text); }
    bool ShouldExit() const override { return threadShouldExit(); }

    struct ProgressTimer final : juce::Timer
    {
        explicit ProgressTimer (OxLemOptimizationProgressWindow& w) : window (w) {}
        void timerCallback() override { window.ShowProgress(); }
        OxLemOptimizationProgressWindow& window;
    };
    ProgressTimer progressTimer { *this };

    WindowDoor& controller;
    juce::Component::SafePointer<OxLemComponent> page;
    OxLemOptimisationRun optimisation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OxLemOptimizationProgressWindow)
};

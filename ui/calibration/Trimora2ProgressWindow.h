#pragma once

#include "controller/calibration/CloudRoomOptimisationRun.h"
#include "controller/core/ControllerUi.h"

#include "ui/main/WorkerProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class CalibrateComponent;
class WindowDoor;

// The room optimisation through the cloud calibration service: the session's
// steps run on the worker thread of a modal progress window, which shows
// each step, the place in the service's queue and the service's own progress
// reports. Cancel breaks the step in flight off at once; once the worker has
// ended, a session the service had opened is ended there ("WaitingCanceled"
// or "CalCanceled") in the background. The results are applied as on the
// local road. The window
// owns itself and deletes itself once the outcome has been handled.
class Trimora2ProgressWindow final : public WorkerProgressWindow,
                                     private ControllerUi::Progress
{
public:
    static constexpr const char* kTitle = "Optimizing";
    // The worker leaves a step within moments of Cancel; the window waits
    // for it, answering, and never stops it by force.

    // How a session is made: the program's is ProgramSession; a test's
    // may shorten its pauses and time-outs.
    using SessionMaker = std::function<std::unique_ptr<CloudCalibrationSession> (WindowDoor&)>;
    // A "Cloud Trimora 2" session with the program's cloud, as the
    // controller's settings name it.
    static std::unique_ptr<CloudCalibrationSession> ProgramSession (WindowDoor& controller);

    Trimora2ProgressWindow (WindowDoor& controller, CalibrateComponent* page, int positions, int loudspeakers,
                            std::unique_ptr<CloudCalibrationSession> session);
    ~Trimora2ProgressWindow() override;

    static void Launch (std::unique_ptr<Trimora2ProgressWindow> window);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    void SetProgress (double fraction) override { setProgress (fraction); }
    void SetStatus (const juce::String& text) override { setStatusMessage (text); }
    bool ShouldExit() const override { return threadShouldExit(); }

    // The step in flight is broken off the moment Cancel is pressed, not
    // when its server answers.
    void WorkerStopRequested() override { optimisation.Cancel(); }

    WindowDoor& controller;
    juce::Component::SafePointer<CalibrateComponent> parentPage;
    CloudRoomOptimisationRun optimisation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Trimora2ProgressWindow)
};

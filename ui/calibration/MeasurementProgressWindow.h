#pragma once

#include "controller/core/ControllerUi.h"
#include "controller/window/CalibrationRun.h"
#include "controller/calibration/RoomMeasurementReport.h"
#include "controller/core/GroupInForce.h"

#include "ui/main/WorkerProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

class CalibrateComponent;
class WindowDoor;

// The room measurement at one microphone position on the worker thread of a
// modal progress window; afterwards it asks for a further position
// (multi-point mode) or hands over to the optimisation of the chosen method,
// through what it was handed when it was made.
//
// The window owns itself: Launch hands it over, and it deletes itself once
// the outcome is shown. The worker hears Cancel in every loop, and a capture
// between two of its reports; the window waits for it, answering: the
// worker is never stopped by force while it holds the bus.
class MeasurementProgressWindow final : public WorkerProgressWindow,
                                        private ControllerUi::Progress
{
public:
    static constexpr const char* kTitle = "Measuring";
    static constexpr int kThreadPriority = 5;
    // The measuring windows keep one width whatever their status says.
    static constexpr int kWindowWidth = 560;
    static void HoldWidth (juce::AlertWindow& window);

    // What starts the optimisation once the measurements are in (parent page,
    // positions measured, loudspeakers measured, method). Without one the
    // run ends there with a message saying so.
    using OptimisationStarter = std::function<void (CalibrateComponent*, int positions, int loudspeakers, int method)>;

    // startOptimisation goes on to every further position's window.
    MeasurementProgressWindow (WindowDoor& controller, CalibrateComponent* parentPage, int positionsMeasured,
                               int multiPoint, int method, OptimisationStarter startOptimisation);
    ~MeasurementProgressWindow() override;

    static void Launch (std::unique_ptr<MeasurementProgressWindow> window);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

    // The run's outcome, for the completion and for tests.
    const RoomMeasurementReport::Result& GetResult() const noexcept { return result; }

    // The message shown when no optimisation is there to take over.
    static constexpr const char* kHandOverTitle = "Measurement completed";
    static juce::String HandOverMessage (int method, int loudspeakers, int positions);
    // Where no optimisation of the method takes over: the loudspeakers get
    // their settings back and the user is told where the recordings are.
    static void EndWithoutOptimisation (WindowDoor& controller, int method, int loudspeakers, int positions);

private:
    void SetProgress (double fraction) override { setProgress (fraction); }
    void SetStatus (const juce::String& text) override { setStatusMessage (text); }
    bool ShouldExit() const override { return threadShouldExit(); }
    // Cancel reaches the run on the bus side at the click.
    void WorkerStopRequested() override;

    void AskForAnotherPosition();
    void StartOptimisationNow();

    struct CancelListener final : juce::Button::Listener
    {
        explicit CancelListener (WorkerProgressWindow& w) : window (w) {}
        void buttonClicked (juce::Button*) override { window.signalThreadShouldExit(); }
        WorkerProgressWindow& window;
    };
    CancelListener cancelListener { *this };
    bool cancelPressed = false;

    WindowDoor& controller;
    juce::Component::SafePointer<CalibrateComponent> parentPage;
    int positionsMeasured;
    const int multiPoint;
    const int method;
    const OptimisationStarter startOptimisation;
    // The setup and group shown as the user started the position.
    const GroupInForce seen;
    // The run the worker asked for (std::atomic_load / store: the worker
    // sets it, the window's Cancel reads it).
    std::shared_ptr<CalibrationRunState> runState;
    RoomMeasurementReport::Result result;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeasurementProgressWindow)
};

#pragma once

#include "controller/core/ControllerUi.h"
#include "controller/window/CalibrationRun.h"
#include "controller/calibration/OxLemCloudRoad.h"
#include "controller/calibration/OxLemMeasurementReport.h"
#include "controller/core/GroupInForce.h"

#include "ui/main/WorkerProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class WindowDoor;
class OxLemComponent;

// The woofer-system measurement on the worker thread of a modal progress
// window; afterwards it hands over to the optimisation of the chosen
// method (the cloud one on the road it is handed). The window owns itself: Launch hands it over, and it deletes
// itself once the outcome is shown. The worker hears Cancel the moment it
// is pressed and ends after the capture streaming then, silent.
class OxLemMeasurementProgressWindow final : public WorkerProgressWindow,
                                             private ControllerUi::Progress
{
public:
    static constexpr const char* kTitle = "Measuring";

    OxLemMeasurementProgressWindow (WindowDoor& controller, OxLemComponent* page, int positionIndex, bool localOptimisation,
                                    OxLemCloudRoad::Runner cloudRoad);
    ~OxLemMeasurementProgressWindow() override;

    static void Launch (std::unique_ptr<OxLemMeasurementProgressWindow> window);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    void SetProgress (double fraction) override { setProgress (fraction); }
    void SetStatus (const juce::String& text) override { setStatusMessage (text); }
    bool ShouldExit() const override { return threadShouldExit(); }
    // Cancel reaches the run on the bus side at the click.
    void WorkerStopRequested() override;

    struct CancelListener final : juce::Button::Listener
    {
        explicit CancelListener (WorkerProgressWindow& w) : window (w) {}
        void buttonClicked (juce::Button*) override { window.signalThreadShouldExit(); }
        WorkerProgressWindow& window;
    };
    CancelListener cancelListener { *this };

    WindowDoor& controller;
    juce::Component::SafePointer<OxLemComponent> page;
    const int position;
    const bool local;
    const OxLemCloudRoad::Runner cloudRoad;
    // The setup and group shown as the user started the position.
    const GroupInForce seen;
    // The run the worker asked for (std::atomic_load / store: the worker
    // sets it, the window's Cancel reads it).
    std::shared_ptr<CalibrationRunState> runState;
    int mode = 0;
    OxLemMeasurementReport::Result result;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OxLemMeasurementProgressWindow)
};

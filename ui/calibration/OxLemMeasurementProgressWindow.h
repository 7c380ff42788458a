#pragma once

#include "controller/ControllerUi.h"
#include "controller/OxLemMeasurementRun.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainController;
class OxLemComponent;

// The woofer-system measurement on the worker thread of a modal progress
// window; afterwards it hands over to the optimisation of the chosen
// method. The window owns itself: Launch hands it over, and it deletes
// itself once the outcome is shown. The worker hears Cancel the moment it
// is pressed and ends after the capture streaming then, silent.
class OxLemMeasurementProgressWindow final : public juce::ThreadWithProgressWindow,
                                             private ControllerUi::Progress
{
public:
    static constexpr const char* kTitle = "Measuring";
    // Covers the longest capture and the link's silence limit: the worker is
    // never stopped by force while it holds the bus.
    static constexpr int kCancelTimeOutMs = 15000;

    OxLemMeasurementProgressWindow (MainController& controller, OxLemComponent* page, int positionIndex, bool localOptimisation);
    ~OxLemMeasurementProgressWindow() override;

    static void Launch (std::unique_ptr<OxLemMeasurementProgressWindow> window);

    void run() override;
    void threadComplete (bool userPressedCancel) override;

private:
    void SetProgress (double fraction) override { setProgress (fraction); }
    void SetStatus (const juce::String& text) override { setStatusMessage (text); }
    bool ShouldExit() const override { return threadShouldExit(); }

    struct CancelListener final : juce::Button::Listener
    {
        explicit CancelListener (juce::Thread& t) : thread (t) {}
        void buttonClicked (juce::Button*) override { thread.signalThreadShouldExit(); }
        juce::Thread& thread;
    };
    CancelListener cancelListener { *this };

    MainController& controller;
    juce::Component::SafePointer<OxLemComponent> page;
    const int position;
    const bool local;
    int mode = 0;
    OxLemMeasurementRun::Result result;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OxLemMeasurementProgressWindow)
};

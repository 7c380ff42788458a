#include "OxLemOptimizationProgressWindow.h"

#include "OxLemCompletion.h"
#include "OxLemComponent.h"

#include "controller/MainController.h"
#include "controller/OxLemRules.h"

OxLemOptimizationProgressWindow::OxLemOptimizationProgressWindow (MainController& c, OxLemComponent* p, int loudspeakerCount,
                                                                  int mode, bool localOptimisation)
    : juce::ThreadWithProgressWindow (kTitle, true, true, kCancelTimeOutMs, "Cancel"),
      controller (c),
      page (p),
      optimisation (c, loudspeakerCount, mode, localOptimisation)
{
    setStatusMessage (juce::translate ("Preparing..."));
}

OxLemOptimizationProgressWindow::~OxLemOptimizationProgressWindow()
{
    progressTimer.stopTimer();
}

void OxLemOptimizationProgressWindow::Launch (std::unique_ptr<OxLemOptimizationProgressWindow> window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (window == nullptr)
        return;
    window->progressTimer.startTimer (kProgressIntervalMs);
    // From here the window owns itself; threadComplete deletes it.
    window.release()->launchThread (juce::Thread::Priority::normal);
}

void OxLemOptimizationProgressWindow::run()
{
    optimisation.Run (*this);
}

juce::String OxLemOptimizationProgressWindow::ShowProgress()
{
    const auto file = juce::File (controller.GetDspDir()).getChildFile (OxLemRules::kProgressFileName);
    juce::String text;
    const bool read = file.existsAsFile() && file.getSize() < 65536 && (text = file.loadFileAsString()).isNotEmpty();
    const auto progress = OxLemRules::ProgressOf (text, read);
    if (progress.fraction.has_value())
        setProgress (*progress.fraction);
    setStatusMessage (progress.text);
    return progress.text;
}

void OxLemOptimizationProgressWindow::threadComplete (bool userPressedCancel)
{
    progressTimer.stopTimer();
    auto p = page;
    OxLemCompletion::Finish (controller, userPressedCancel, optimisation.IsLocal(), [p]
    {
        if (p != nullptr)
            p->SetCalibrationDone();
    });
    delete this;
}

// The microphone-file check before a calibration, cancelled by the user: the
// user is told it was cancelled (not that the cloud failed) and nothing is
// measured.
#include "controller/cloud/CloudAccount.h"
#include "controller/ControllerTestSupport.h"
#include "ui/calibration/CalibrationPageSupport.h"

#include <gtest/gtest.h>

namespace
{
// Runs the task on a thread of its own with Cancel already pressed, as a user
// who cancels the check's window at once; notes every message shown.
class CancelledAtOnceUi final : public ControllerUi
{
public:
    struct Shown
    {
        juce::String title, text;
        Icon icon;
    };
    std::vector<Shown> shown;

    void ShowMessage (const juce::String& title, const juce::String& text, Icon icon) override { shown.push_back ({ title, text, icon }); }
    bool AskYesNo (const juce::String&, const juce::String&) override { return false; }
    bool AskOkCancel (const juce::String&, const juce::String&, const juce::String&, const juce::String&) override { return false; }
    void CloseAllWindows() override {}

    bool RunWithProgress (const juce::String&, Task task) override
    {
        struct Worker final : public juce::Thread, public Progress
        {
            explicit Worker (Task& t) : juce::Thread ("cancelled check"), task (t) {}
            void run() override { task (*this); }
            void SetProgress (double) override {}
            void SetStatus (const juce::String&) override {}
            bool ShouldExit() const override { return true; }
            Task& task;
        };
        Worker worker (task);
        worker.startThread();
        worker.waitForThreadToExit (-1);
        return false;
    }
};
}

TEST (MicrophoneCheckCancel, TheUserIsToldTheCheckWasCancelledAndNothingIsMeasured)
{
    SimController sim;
    CancelledAtOnceUi ui;
    sim->SetUi (&ui);

    for (const bool cloudMethod : { false, true })
    {
        ui.shown.clear();
        EXPECT_FALSE (CalibrationPageSupport::CheckMicrophoneFile (*sim, "K241A204711", cloudMethod, true, "no correction file"));
        ASSERT_EQ (ui.shown.size(), 1u) << "cloud method " << cloudMethod;
        EXPECT_EQ (ui.shown[0].text, CloudAccount::kRequestCancelled);
        EXPECT_EQ (ui.shown[0].icon, ControllerUi::Icon::info);
    }
    sim->SetUi (nullptr);
}

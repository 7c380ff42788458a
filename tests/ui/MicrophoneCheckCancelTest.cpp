// The microphone-file check before a calibration, cancelled by the user: the
// user is told it was cancelled (not that the cloud failed) and nothing is
// measured: no loudspeaker receives a capture request and no measurement
// window opens.
#include "AlertBoxes.h"

#include "controller/cloud/CloudAccount.h"
#include "controller/ControllerTestSupport.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualLoudspeaker.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/CalibrationRules.h"
#include "ui/calibration/MeasurementProgressWindow.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kLcrWithSub = 2;

// Answers Start, and runs the task on a thread of its own with Cancel
// already pressed, as a user who cancels the check's window at once; notes
// every message shown.
class CancelledAtOnceUi final : public ControllerUi
{
public:
    struct Shown
    {
        juce::String title, text;
        Icon icon;
    };
    // Kept in order of appearance; the test expects exactly one entry, so an additional message
    // fails it too.
    std::vector<Shown> shown;
    // Counts the calls to RunWithProgress. A second one would mean that the start went on to
    // another task after the cancelled check.
    int tasks = 0;

    void ShowMessage (const juce::String& title, const juce::String& text, Icon icon) override { shown.push_back ({ title, text, icon }); }
    bool AskYesNo (const juce::String&, const juce::String&) override { return false; }
    // Agrees to each such question, so the start gets past its confirmation and reaches the check.
    bool AskOkCancel (const juce::String&, const juce::String&, const juce::String&, const juce::String&) override { return true; }
    void CloseAllWindows() override {}

    // Blocks until the task has ended, so the worker's reference to it stays valid. The wait has
    // no time limit: a task that itself waited for the calling thread would hang the test. The
    // result is false whatever the task did.
    bool RunWithProgress (const juce::String&, Task task) override
    {
        ++tasks;
        struct Worker final : public juce::Thread, public Progress
        {
            explicit Worker (Task& t) : juce::Thread ("cancelled check"), task (t) {}
            void run() override { task (*this); }
            void SetProgress (double) override {}
            void SetStatus (const juce::String&) override {}
            // True from the first poll on, so the task sees the cancel as soon as it asks, with no
            // timing involved.
            bool ShouldExit() const override { return true; }
            Task& task;
        };
        Worker worker (task);
        worker.startThread();
        worker.waitForThreadToExit (-1);
        return false;
    }
};

class MicrophoneCheckCancel : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("room-calibration.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;
        const auto optimiser = sim.home.folder.getChildFile ("Trimora");
        ASSERT_TRUE (optimiser.createDirectory());
        // A few letters of text under the program's name: enough to be found in the folder, but
        // nothing that could run.
        ASSERT_TRUE (optimiser.getChildFile ("Zelbor.exe").replaceWithText ("optimiser"));
        sim.settings.setValue ("OptimizerInstallDir", optimiser.getFullPathName());
        // Points at this machine, so the test depends on no real cloud service.
        sim.settings.setValue ("CloudBaseUrl", "http://127.0.0.1:9/");
        // The setup is opened from a copy in the test's own home folder, so that anything saved
        // during the test leaves the scenario file alone.
        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        // The settings above have to be in place by now: the last used setup is loaded in this
        // call, as the next line checks.
        sim->Initialise ("4.1.0");
        ASSERT_TRUE (sim->IsSetupLoaded());
        // Attached only after the setup is loaded, so messages from loading do not count among
        // those shown.
        sim->SetUi (&ui);
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        // Follows the discovery ticks, so that the group is activated on a network whose devices
        // have been found.
        sim->ActivateGroup (kLcrWithSub, false);
        sim.Ticks (6);
    }

    void TearDown() override
    {
        // Pages() is shared by all CalibrateComponents; without the reset, what one test leaves
        // there would reach the next.
        CalibrateComponent::Pages() = {};
        // ui is declared after sim and so is destroyed first; the controller must not keep a
        // pointer to it.
        sim->SetUi (nullptr);
    }

    // Sums over every loudspeaker on the network, whatever group it is in; devices of other kinds
    // are passed over.
    int CaptureRequests()
    {
        int n = 0;
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d))
                n += s->GetCaptureRequests();
        return n;
    }

    SimController sim { false };
    CancelledAtOnceUi ui;
};
}

TEST_P (MicrophoneCheckCancel, TheUserIsToldTheCheckWasCancelledAndNothingIsMeasured)
{
    CalibrateComponent page (*sim);
    // The synchronous notification runs the page's change handler before this call returns, so the
    // method is in effect when the calibration starts.
    page.GetMethodCombo().setSelectedItemIndex (GetParam(), juce::sendNotificationSync);
    ASSERT_EQ (page.GetMethodCombo().getSelectedItemIndex(), GetParam());

    EXPECT_FALSE (page.StartCalibration());

    EXPECT_EQ (ui.tasks, 1) << "the check ran, and nothing after it";
    ASSERT_EQ (ui.shown.size(), 1u);
    EXPECT_EQ (ui.shown[0].text, CloudAccount::kRequestCancelled);
    EXPECT_EQ (ui.shown[0].icon, ControllerUi::Icon::info);
    // A measurement would have opened its window before the start returned.
    EXPECT_EQ (FindAlertWindow (MeasurementProgressWindow::kTitle), nullptr);
    EXPECT_EQ (CaptureRequests(), 0);
}

// Runs the local method and one other index: if kLocalMethod is 0 the other is 1, otherwise it is
// 0. This keeps the two values distinct.
INSTANTIATE_TEST_SUITE_P (Methods, MicrophoneCheckCancel,
                          ::testing::Values (CalibrationRules::kLocalMethod, CalibrationRules::kLocalMethod == 0 ? 1 : 0),
                          [] (const auto& info) { return std::string (info.param == CalibrationRules::kLocalMethod ? "local" : "cloud"); });

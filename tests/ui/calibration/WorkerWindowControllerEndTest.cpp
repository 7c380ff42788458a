// A progress window that owns itself and refers to the controller, still up
// when the controller goes (a test that gave up on it, a program ending in
// the middle of an optimisation): the window, its timers and its worker end
// with the controller, and nothing touches the controller afterwards.
#include "ui/AlertBoxes.h"

#include "controller/calibration/ChildProcesses.h"
#include "controller/ControllerTestSupport.h"
#include "ui/calibration/OptimizationProgressWindow.h"
#include "ui/main/GuiControllerUi.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Counts its own ticks: a timer of the same period started later than
// another one comes due after it, so two of these ticks mean every such
// timer still alive has fired.
class TickCounter final : private juce::Timer
{
public:
    explicit TickCounter (int periodMs) { startTimer (periodMs); }
    int ticks = 0;

private:
    void timerCallback() override { ++ticks; }
};

class WorkerWindowControllerEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv ("TQX4_OPTIMIZER_SCENARIO", "hang", 1);
        const auto optimiser = sim.home.folder.getChildFile ("Trimora");
        ASSERT_TRUE (optimiser.createDirectory());
        ASSERT_TRUE (juce::File (TQX_OPTIMISER_STANDIN).copyFileTo (optimiser.getChildFile ("zelbor")));
        sim.settings.setValue ("OptimizerInstallDir", optimiser.getFullPathName());
        sim->Initialise ("4.1.0");
        sim->SetUi (&gui);
        ASSERT_TRUE (juce::File (sim->GetDspDir()).createDirectory());
    }

    void TearDown() override
    {
        ::unsetenv ("TQX4_OPTIMIZER_SCENARIO");
        ChildProcesses::KillAll();
        ChildProcesses::WaitUntilNoneRunning (kStateDeadlineMs);
    }

    GuiControllerUi gui;
    SimController sim { false };
};
}

TEST_F (WorkerWindowControllerEnd, AnOptimisationWindowEndsWithItsControllerAndNeverTouchesItAgain)
{
    OptimizationProgressWindow::Launch (std::make_unique<OptimizationProgressWindow> (*sim, nullptr, 1, 4));

    // The optimiser runs (it never ends by itself) and the window's result
    // timer has read the DSP folder through the controller: the status it
    // shows comes from that read (the window starts with its own).
    ASSERT_TRUE (PumpUntilTrue ([] { return ChildProcesses::CountRunning() == 1; }, "the optimiser running"));
    const auto readStatus = juce::translate ("Initializing optimization algorithm...");   // or the loudspeaker it works on
    ASSERT_TRUE (PumpUntilTrue ([&]
    {
        auto* alert = FindAlertWindow (OptimizationProgressWindow::kTitle);
        const auto shown = alert != nullptr ? MessageOf (*alert) : juce::String();
        return shown == readStatus || (shown.startsWith (juce::translate ("Optimizing") + " ") && shown != "Optimizing... ");
    }, "the window showing what its timer read"));

    sim.controller.reset();

    // Gone with the controller: the window, and the optimiser its worker ran.
    EXPECT_EQ (FindAlertWindow (OptimizationProgressWindow::kTitle), nullptr);
    EXPECT_EQ (ChildProcesses::CountRunning(), 0);

    // The window's timers read the controller once a second: a timer of that
    // period started now has fired twice only after any of them left would
    // have. Nothing is left to fire, and no box tells of an outcome.
    TickCounter later (1000);
    ASSERT_TRUE (PumpUntilTrue ([&] { return later.ticks >= 2; }, "two ticks of a timer started after the end"));
    EXPECT_EQ (FindAlertWindow (OptimizationProgressWindow::kTitle), nullptr);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
        {
            EXPECT_FALSE (alert->isVisible()) << alert->getName();
        }
    }
}

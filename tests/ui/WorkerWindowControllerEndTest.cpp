// A progress window that owns itself and refers to the controller, still up
// when the controller goes (a test that gave up on it, a program ending in
// the middle of an optimisation): the window, its timers and its worker end
// with the controller, and nothing touches the controller afterwards.
#include "AlertBoxes.h"

#include "controller/calibration/ChildProcesses.h"
#include "controller/ControllerTestSupport.h"
#include "ui/calibration/OptimizationProgressWindow.h"
#include "ui/main/GuiControllerUi.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
void Pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool PumpUntil (const std::function<bool()>& done, int maxMs)
{
    for (int waited = 0; waited < maxMs && ! done(); waited += 20)
        Pump (20);
    return done();
}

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
        ChildProcesses::WaitUntilNoneRunning (5000);
    }

    GuiControllerUi gui;
    SimController sim { false };
};
}

TEST_F (WorkerWindowControllerEnd, AnOptimisationWindowEndsWithItsControllerAndNeverTouchesItAgain)
{
    OptimizationProgressWindow::Launch (std::make_unique<OptimizationProgressWindow> (*sim, nullptr, 1, 4));

    // The optimiser runs (it never ends by itself) and the window's result
    // timer has read the DSP folder through the controller at least once.
    ASSERT_TRUE (PumpUntil ([] { return ChildProcesses::CountRunning() == 1; }, 5000));
    Pump (1300);
    ASSERT_NE (FindAlertWindow (OptimizationProgressWindow::kTitle), nullptr);

    const auto started = juce::Time::getMillisecondCounter();
    sim.controller.reset();
    const auto endTook = juce::Time::getMillisecondCounter() - started;

    // Gone with the controller: the window, and the optimiser its worker ran.
    EXPECT_EQ (FindAlertWindow (OptimizationProgressWindow::kTitle), nullptr);
    EXPECT_EQ (ChildProcesses::CountRunning(), 0);
    EXPECT_LT (endTook, 5000u);

    // The timers that read the controller once a second would have fired
    // by now; nothing is left to fire, and no box tells of an outcome.
    Pump (2500);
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

// A progress window that owns itself and refers to the controller, still up
// when the controller goes (a test that gave up on it, a program ending in
// the middle of an optimisation): the window, its timers and its worker end
// with the controller, and nothing touches the controller afterwards.
#include "network/ThreadRules.h"
#include "ui/AlertBoxes.h"

#include "controller/calibration/ChildProcesses.h"
#include "controller/ControllerTestSupport.h"
#include "ui/calibration/OptimizationProgressWindow.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/WorkerProgressWindow.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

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

// The program's main window, in memory of its own that nobody can read once
// the window is deleted: a window that still refers to it afterwards ends
// the test at once, instead of reading whatever lies there by then.
class UnreadableAfterItsEnd final : public juce::DocumentWindow
{
public:
    UnreadableAfterItsEnd() : juce::DocumentWindow ("TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true)
    {
        setUsingNativeTitleBar (false);
        setBounds (100, 60, 1000, 700);
        setVisible (true);
    }

    static void* operator new (std::size_t size)
    {
        void* memory = ::mmap (nullptr, Rounded (size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        return memory;
    }

    // The pages stay taken, so that nothing else comes to lie there.
    static void operator delete (void* memory, std::size_t size) { ::mprotect (memory, Rounded (size), PROT_NONE); }

private:
    static std::size_t Rounded (std::size_t size)
    {
        const auto page = (std::size_t) ::sysconf (_SC_PAGESIZE);
        return (size + page - 1) / page * page;
    }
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

    {

        // Gone as at the program's end, the bus side's own work by then.

        ThreadRules::BusSide end;

        sim.controller.reset();

    }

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

// The program takes its main window down before the controller (as every
// program that ends does): a window that ends with the controller and was
// shown over the main window must not centre itself around it as it goes.
TEST_F (WorkerWindowControllerEnd, AWindowShownOverAProgramWindowThatWentFirstNeverTouchesItAgain)
{
    auto* programWindow = new UnreadableAfterItsEnd();
    ASSERT_EQ (Utils::ProgramWindow(), programWindow);
    OptimizationProgressWindow::Launch (std::make_unique<OptimizationProgressWindow> (*sim, nullptr, 1, 4));
    ASSERT_TRUE (PumpUntilTrue ([] { return ChildProcesses::CountRunning() == 1; }, "the optimiser running"));
    ASSERT_TRUE (PumpUntilTrue ([&]
    {
        auto* alert = FindAlertWindow (OptimizationProgressWindow::kTitle);
        return alert != nullptr && alert->isVisible() && programWindow->getScreenBounds().contains (alert->getScreenBounds());
    }, "the window shown over the program's window"));

    delete programWindow;
    {
        // Gone as at the program's end, the bus side's own work by then.
        ThreadRules::BusSide end;
        sim.controller.reset();
    }

    EXPECT_EQ (FindAlertWindow (OptimizationProgressWindow::kTitle), nullptr);
    EXPECT_EQ (ChildProcesses::CountRunning(), 0);
}


namespace
{
// Any window that works for the controller (a cloud session, a firmware
// update): a worker that runs until it is told to stop, a text that
// changes the window's layout, and a part of its own it takes out of the
// alert window as it goes, as the calibration's windows do.
class WorkingWindow final : public WorkerProgressWindow
{
public:
    static constexpr const char* kTitle = "Working for the controller";

    WorkingWindow() : WorkerProgressWindow (kTitle, true, true)
    {
        part.setSize (300, 40);
        getAlertWindow()->addCustomComponent (&part);
    }

    ~WorkingWindow() override
    {
        if (auto* alert = getAlertWindow())
            alert->removeCustomComponent (alert->getNumCustomComponents() - 1);
    }

    void run() override
    {
        setStatusMessage ("Working on it, step by step");
        running = true;
        while (! threadShouldExit())
            juce::Thread::sleep (5);
    }

    static inline std::atomic<bool> running { false };

private:
    juce::Component part;
};
}

TEST_F (WorkerWindowControllerEnd, AnyWindowWorkingForTheControllerEndsSafelyAfterTheProgramWindowWent)
{
    WorkingWindow::running = false;
    auto* programWindow = new UnreadableAfterItsEnd();
    ASSERT_EQ (Utils::ProgramWindow(), programWindow);
    WorkerProgressWindow::LaunchOwningItself (std::make_unique<WorkingWindow>(), &sim->Door());
    ASSERT_TRUE (PumpUntilTrue ([&]
    {
        auto* alert = FindAlertWindow (WorkingWindow::kTitle);
        return WorkingWindow::running && alert != nullptr && alert->isVisible()
            && programWindow->getScreenBounds().contains (alert->getScreenBounds());
    }, "the window working, shown over the program's window"));

    delete programWindow;
    {
        // Gone as at the program's end, the bus side's own work by then.
        ThreadRules::BusSide end;
        sim.controller.reset();
    }

    EXPECT_EQ (FindAlertWindow (WorkingWindow::kTitle), nullptr);
}

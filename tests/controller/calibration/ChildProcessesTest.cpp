// The program's end reaches the optimisers it started: a run still going
// when the program ends is stopped and reaped, so nothing of it writes into
// the DSP folder afterwards.
#include "controller/calibration/ChildProcesses.h"
#include "controller/calibration/LocalOptimiserRun.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <signal.h>
#include <thread>

namespace
{
// An optimiser that never ends by itself, notes its process id and writes
// a file once a second.
juce::File InstallEndlessOptimiser (const juce::File& dsp)
{
    const auto program = dsp.getChildFile ("endless");
    program.replaceWithText ("#!/bin/sh\necho $$ > pid.txt\nwhile true; do date >> late.txt; sleep 1; done\n", false, false, "\n");
    program.setExecutePermission (true);
    return program;
}

// Whether the process the optimiser noted still exists (reaped: it does not).
bool OptimiserProcessExists (const juce::File& dsp)
{
    const int pid = dsp.getChildFile ("pid.txt").loadFileAsString().trim().getIntValue();
    return pid > 0 && (::kill (pid, 0) == 0 || errno != ESRCH);
}

struct EndingCleared
{
    ~EndingCleared() { ChildProcesses::ClearEnding(); }
};
}

TEST (ChildProcesses, TheProgramsEndStopsAndReapsARunningOptimiser)
{
    const EndingCleared cleared;
    TempFolder dsp;
    InstallEndlessOptimiser (dsp.folder);

    LocalOptimiserRun run;
    std::atomic<int> outcome { -1 };
    std::thread worker ([&]
    {
        // Its window never asks it to stop: only the program's end does.
        outcome = (int) run.RunProgram (dsp.folder, "endless", {}, [] { return false; });
    });
    ASSERT_TRUE (WaitUntilTrue ([] { return ChildProcesses::CountRunning() == 1; }, "the optimiser started"));
    ASSERT_TRUE (WaitUntilTrue ([&] { return dsp.folder.getChildFile ("late.txt").existsAsFile(); }, "the optimiser writing"));
    ASSERT_TRUE (OptimiserProcessExists (dsp.folder));

    ChildProcesses::MarkEnding();
    EXPECT_TRUE (ChildProcesses::WaitUntilNoneRunning (kStateDeadlineMs)) << "stopped and reaped";
    worker.join();
    EXPECT_EQ (outcome, (int) LocalOptimiserRun::Outcome::cancelled);

    // Nothing writes into the folder after the end: the process is gone.
    EXPECT_FALSE (OptimiserProcessExists (dsp.folder));
}

TEST (ChildProcesses, AForcedEndKillsTheChildrenAtOnce)
{
    TempFolder dsp;
    InstallEndlessOptimiser (dsp.folder);

    LocalOptimiserRun run;
    std::thread worker ([&] { run.RunProgram (dsp.folder, "endless", {}, [] { return false; }); });
    ASSERT_TRUE (WaitUntilTrue ([] { return ChildProcesses::CountRunning() == 1; }, "the optimiser started"));
    ASSERT_TRUE (WaitUntilTrue ([&] { return OptimiserProcessExists (dsp.folder); }, "the optimiser running"));

    // The run's own loop is not told: the kill alone ends the child.
    ChildProcesses::KillAll();
    EXPECT_TRUE (ChildProcesses::WaitUntilNoneRunning (kStateDeadlineMs));
    worker.join();
    EXPECT_FALSE (OptimiserProcessExists (dsp.folder));
}

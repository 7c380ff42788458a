// The program's end reaches the optimisers it started: a run still going
// when the program ends is stopped and reaped, so nothing of it writes into
// the DSP folder afterwards.
#include "controller/calibration/ChildProcesses.h"
#include "controller/calibration/LocalOptimiserRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// An optimiser that never ends by itself, and writes a file once a second.
juce::File InstallEndlessOptimiser (const juce::File& dsp)
{
    const auto program = dsp.getChildFile ("endless");
    program.replaceWithText ("#!/bin/sh\nwhile true; do date >> late.txt; sleep 1; done\n", false, false, "\n");
    program.setExecutePermission (true);
    return program;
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
    for (int i = 0; i < 500 && ChildProcesses::CountRunning() == 0; ++i)
        juce::Thread::sleep (10);
    ASSERT_EQ (ChildProcesses::CountRunning(), 1);

    juce::Thread::sleep (1200);
    ASSERT_TRUE (dsp.folder.getChildFile ("late.txt").existsAsFile()) << "the optimiser runs";
    ChildProcesses::MarkEnding();
    EXPECT_TRUE (ChildProcesses::WaitUntilNoneRunning (2000)) << "stopped and reaped well within the end's wait";
    worker.join();
    EXPECT_EQ (outcome, (int) LocalOptimiserRun::Outcome::cancelled);

    // Nothing writes into the folder after the end.
    const auto sizeAtEnd = dsp.folder.getChildFile ("late.txt").getSize();
    juce::Thread::sleep (1500);
    EXPECT_EQ (dsp.folder.getChildFile ("late.txt").getSize(), sizeAtEnd);
}

TEST (ChildProcesses, AForcedEndKillsTheChildrenAtOnce)
{
    TempFolder dsp;
    InstallEndlessOptimiser (dsp.folder);

    LocalOptimiserRun run;
    std::thread worker ([&] { run.RunProgram (dsp.folder, "endless", {}, [] { return false; }); });
    for (int i = 0; i < 500 && ChildProcesses::CountRunning() == 0; ++i)
        juce::Thread::sleep (10);
    ASSERT_EQ (ChildProcesses::CountRunning(), 1);

    // The run's own loop is not told: the kill alone ends the child.
    ChildProcesses::KillAll();
    EXPECT_TRUE (ChildProcesses::WaitUntilNoneRunning (2000));
    worker.join();
}

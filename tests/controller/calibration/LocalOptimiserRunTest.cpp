// The local optimiser run end to end on the simulated room: measure, run the
// stand-in optimiser in the DSP folder, take over its results; and the
// optimiser's failures: an error text, a silent crash, a hang that is
// cancelled, a flood of output, an optimiser that is not installed.
#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/RoomResultImport.h"

#include "controller/calibration/LocalOptimiserRules.h"
#include "controller/calibration/LocalOptimiserRun.h"
#include "controller/calibration/RoomMeasurementRun.h"
#include "sim/VirtualTwowayGen2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include "controller/core/SystemSetup.h"

namespace
{
// Discards progress and status and never asks to stop, so a measurement runs to its end.
struct QuietProgress final : public ControllerUi::Progress
{
    void SetProgress (double) override {}
    void SetStatus (const juce::String&) override {}
    bool ShouldExit() const override { return false; }
};

// The stand-in's failure switch for one test.
struct Scenario
{
    // The optimiser is a child process and inherits these variables, so a Scenario must exist
    // before Run() is called. A null name leaves the failure switch unset, for an ordinary run.
    explicit Scenario (const char* name)
    {
        ::setenv ("TQX4_OPTIMIZER_STEP_MS", "0", 1);
        if (name != nullptr)
            ::setenv ("TQX4_OPTIMIZER_SCENARIO", name, 1);
    }
    // Clearing in the destructor also covers a test that returns early from a failed ASSERT, so
    // the switch does not reach the next test.
    ~Scenario()
    {
        ::unsetenv ("TQX4_OPTIMIZER_SCENARIO");
        ::unsetenv ("TQX4_OPTIMIZER_STEP_MS");
    }
};

struct LocalOptimisation : public ::testing::Test
{
    DiscoveredNetwork net;
    std::vector<VirtualTwowayGen2*> speakers;
    // In the order of the serials from 1001; index 2 is the farthest and therefore the reference
    // for both delays and levels.
    const double distances[4] = { 2.0, 2.5, 3.1, 2.2 };   // m, to the microphone

    void SetUp() override
    {
        // JUCE's translation table is shared by the whole process; null makes texts come out
        // untranslated, whatever an earlier test had set.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        for (uint32_t serial : { 1001u, 1002u, 1003u, 1004u })
        {
            speakers.push_back (&net.Add<VirtualTwowayGen2> ("K203A", serial));
            speakers.back()->acoustics.distanceM = distances[serial - 1001];
        }
        net.Discover();
    }

    juce::File Dsp() { return juce::File (net.sim->GetDspDir()); }

    void Measure()
    {
        QuietProgress progress;
        const auto result = RoomMeasurementRun (*net.sim, 0, RoomMeasurementRun::kMethodLocal).Run (progress);
        ASSERT_EQ (result.measured, 4);
        ASSERT_TRUE (Dsp().getChildFile ("zelbor.txt").existsAsFile());
    }

    void Install()
    {
        // The copy must carry kProgramName, because the command looks for the program under that
        // name in the DSP folder.
        ASSERT_TRUE (juce::File (TQX_OPTIMISER_STANDIN).copyFileTo (Dsp().getChildFile (LocalOptimiserRun::kProgramName)));
    }

    juce::StringArray UniqueNames()
    {
        juce::StringArray names;
        for (auto node : net.sim.Nodes())
            names.add (node->GetUniqueName());
        return names;
    }
};

TEST_F (LocalOptimisation, TheCommandStartsTheOptimiserInTheDspFolder)
{
    // The folder name contains spaces on purpose: the folder and the program path must each stay a
    // single argument. Then come the loudspeakers, 5, before the positions, 3.
    const auto command = LocalOptimiserRun::WrappedCommand (juce::File ("/tmp/d s p"), 5, 3);
    ASSERT_EQ (command.size(), 7);
    EXPECT_EQ (command[0], "/bin/sh");
    EXPECT_EQ (command[3], "/tmp/d s p");
    EXPECT_EQ (command[4], "/tmp/d s p/zelbor");
    EXPECT_EQ (command[5], "5");
    EXPECT_EQ (command[6], "3");
}

TEST_F (LocalOptimisation, DelaysAndLevelsOnTheWireFollowTheRoom)
{
    Measure();
    Install();
    Scenario scenario (nullptr);
    // The optimiser works in the DSP folder, but the test's own process must not be moved there;
    // the folder is compared again after the run.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    LocalOptimiserRun run;
    EXPECT_EQ (run.Run (Dsp(), 4, 1, [] { return false; }), LocalOptimiserRun::Outcome::ended);
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingFolder);
    // An outcome of ended says nothing about success, since a run with an error or a crash ends
    // too; the files decide.
    ASSERT_EQ (LocalOptimiserRules::ClassifyRun (Dsp(), UniqueNames()), LocalOptimiserRules::Outcome::results);
    for (auto& name : UniqueNames())
    {
        EXPECT_TRUE (Dsp().getChildFile (name + ".txt").existsAsFile()) << name;
        EXPECT_TRUE (Dsp().getChildFile (name + ".tt").existsAsFile()) << name;
    }
    EXPECT_TRUE (Dsp().getChildFile ("trimora.txt").existsAsFile());

    RoomResultImport (*net.sim).ImportLocalTrimoraResults();
    net.sim.Tick();

    // The farthest loudspeaker plays without delay, the nearer ones wait for
    // its sound; the farthest is the quietest, the nearer ones come down.
    const double farthest = 3.1;
    for (size_t i = 0; i < 4; ++i)
    {
        // Path difference over the speed of sound, in ms: for 2.0 m, (3.1 - 2.0) / 343 * 1000 is
        // about 3.21 ms.
        const double expectedMs = (farthest - distances[i]) / 343.0 * 1000.0;
        EXPECT_NEAR (speakers[i]->DelayMs(), expectedMs, 1.0 / 48.0) << i;
        // Level falls with distance by 20 dB per factor of ten: for 2.0 m, -20 * log10 (1.55) is
        // about -3.8 dB, and for the farthest 0.
        const double expectedDb = -20.0 * std::log10 (farthest / distances[i]);
        EXPECT_NEAR (net.MemberOf (1001 + (uint32_t) i).GetLevel(), expectedDb, 0.5) << i;
        EXPECT_NEAR (speakers[i]->LevelDb() - speakers[2]->LevelDb(), expectedDb, 0.5) << i;
    }
    EXPECT_TRUE (net.sim.Setup().GetActiveGroup()->IsCalibrated());
}

// Two outcomes are expected per case: how the process finished, and what the files it left amount
// to.
struct FailureCase
{
    const char* scenario;
    bool installed;
    LocalOptimiserRun::Outcome outcome;
    LocalOptimiserRules::Outcome files;
};

class OptimiserFailures : public LocalOptimisation, public ::testing::WithParamInterface<FailureCase> {};

TEST_P (OptimiserFailures, LeaveNothingToImport)
{
    const auto& c = GetParam();
    Measure();
    if (c.installed)
        Install();
    Scenario scenario (c.scenario);
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();

    // A hanging optimiser is cancelled after a while, as a user would.
    std::atomic<int> asked { 0 };
    LocalOptimiserRun run;
    // The scenario is tested first, so requests are counted for the hang alone; the eleventh one
    // returns true and cancels the run.
    const auto outcome = run.Run (Dsp(), 4, 1, [&] { return juce::String (c.scenario) == "hang" && ++asked > 10; });

    EXPECT_EQ (outcome, c.outcome);
    EXPECT_EQ (LocalOptimiserRules::ClassifyRun (Dsp(), UniqueNames()), c.files);
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingFolder);
    if (juce::String (c.scenario) == "flood")
    {
        // More than ten million bytes were taken in and the run still ended with results, so heavy
        // output does not stall the optimiser.
        EXPECT_GT (run.GetOutputBytes(), 10 * 1000 * 1000);
    }
}

// Error and crash both count as ended and differ just in the files: the first is failed, the
// second noResults. In the last row nothing is installed, so the run never starts.
INSTANTIATE_TEST_SUITE_P (Scenarios, OptimiserFailures, ::testing::Values (
    FailureCase { "error", true, LocalOptimiserRun::Outcome::ended, LocalOptimiserRules::Outcome::failed },
    FailureCase { "crash", true, LocalOptimiserRun::Outcome::ended, LocalOptimiserRules::Outcome::noResults },
    FailureCase { "hang", true, LocalOptimiserRun::Outcome::cancelled, LocalOptimiserRules::Outcome::noResults },
    FailureCase { "flood", true, LocalOptimiserRun::Outcome::ended, LocalOptimiserRules::Outcome::results },
    FailureCase { "", false, LocalOptimiserRun::Outcome::notStarted, LocalOptimiserRules::Outcome::noResults }));
}

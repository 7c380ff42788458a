// The woofer-system calibration on the simulated bus, without a window: the
// pairing on the grid, the measurement of a woofer extension and its
// monitor, the stand-in optimiser started in the DSP folder, and its
// results taken into the models and sent to the virtual loudspeakers; then
// the roads that end without results.
#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/OxLemCalibration.h"

#include "controller/calibration/OxLemCloudRoad.h"
#include "controller/calibration/OxLemMeasurementRun.h"
#include "controller/calibration/OxLemOptimisationRun.h"
#include "controller/calibration/OxLemRules.h"

#include "models/DeviceModel.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"
#include "sim/oxlem/OxLemEngine.h"
#include "controller/calibration/ChildProcesses.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include "controller/core/SystemSetup.h"

namespace
{
// These serials also begin the names of the recordings and result files checked below, such as
// 4000001_WS.txt.
constexpr uint32_t kMain = 3000101, kWoofer = 4000001, kOther = 2000101;

// Stands in for the progress window: it keeps what it is told for later checks and lets a test
// cancel at a chosen moment.
struct RecordingProgress final : public ControllerUi::Progress
{
    void SetProgress (double f) override { fractions.push_back (f); }
    void SetStatus (const juce::String& text) override
    {
        statuses.add (text);
        // Runs inside the call that reports the status, so a stop set here is in place before the
        // run goes on.
        if (onStatus)
            onStatus (text);
    }
    // Stops at once on the flag, or, when asked to, as soon as a child process is counted as
    // running.
    bool ShouldExit() const override { return stop.load() || (stopOnceTheOptimiserRuns && ChildProcesses::CountRunning() > 0); }

    std::vector<double> fractions;
    juce::StringArray statuses;
    std::function<void (const juce::String&)> onStatus;
    // Atomic, so that it can be set and read from different threads.
    std::atomic<bool> stop { false };
    // The user cancels once the optimiser has started.
    bool stopOnceTheOptimiserRuns = false;
};

// Puts a three-way monitor, a woofer extension and a two-way monitor on the bus. The tests pair
// the first two, measure, optimise and import, and each step leaves files in the DSP folder that
// the next one reads.
class WooferSystemCalibration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        main = &net.Add<VirtualThreewayGen2> ("K207A", kMain, "3");
        woofer = &net.Add<VirtualWooferExtensionGen2> ("K236A", kWoofer, "4");
        net.Add<VirtualTwowayGen2> ("K203A", kOther);
        net.Discover();
        ::setenv ("TQX4_OXLEM_STEP_MS", "0", 1);
    }

    // Environment variables belong to the whole process, so a scenario left set would reach the
    // optimiser of the next test.
    void TearDown() override
    {
        ::unsetenv ("TQX4_OXLEM_SCENARIO");
        ::unsetenv ("TQX4_OXLEM_STEP_MS");
    }

    juce::File Dsp() { return juce::File (net.sim->GetDspDir()); }

    // Selects the woofer extension first; the other order is covered by the pairing test.
    void Pair()
    {
        ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kWoofer)));
        ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kMain)));
    }

    // The lower and upper ends are the crossover window in hertz, which the measurement writes
    // into its configuration and which bounds the optimiser's crossover.
    void SetMode (int mode, int lower = 150, int upper = 250)
    {
        net.sim->GetActiveGroup()->SetBassExtension (mode, lower, upper);
    }

    // Runs in the calling thread and returns when the measurement has ended, so the files can be
    // checked straight away.
    OxLemMeasurementRun::Result Measure (RecordingProgress& progress)
    {
        return OxLemMeasurementRun (*net.sim, 0).Run (progress);
    }

    void InstallStandIn()
    {
        const auto program = Dsp().getChildFile (OxLemRules::kProgramName);
        ASSERT_TRUE (juce::File (TQX_OXLEM_STANDIN).copyFileTo (program));
        program.setExecutePermission (true);
    }

    // The progress is thrown away, so callers judge the run by the files it leaves. Without a
    // cloud runner, passing false takes the cloud road with nobody to do the job.
    void Optimise (bool local, int loudspeakers = 2)
    {
        RecordingProgress progress;
        OxLemOptimisationRun run (*net.sim, loudspeakers, 0, local, nullptr);
        run.Run (progress);
    }

    DiscoveredNetwork net;
    // Both point at devices held by net and give the tests the state that arrived over the bus,
    // beside the controller's models.
    VirtualThreewayGen2* main = nullptr;
    VirtualWooferExtensionGen2* woofer = nullptr;
};

TEST_F (WooferSystemCalibration, AWooferExtensionAndAMonitorClickedInEitherOrderBecomeAPair)
{
    auto& w = net.NodeOf (kWoofer);
    auto& m = net.NodeOf (kMain);
    // With no partner set, the pairs count as incomplete and not as trivially complete.
    EXPECT_FALSE (OxLemCalibration::AreOxLemPairsComplete (net.sim.Setup()));

    // Monitor first, then the woofer extension: linked, and the selection stays on the pair.
    EXPECT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&m));
    EXPECT_EQ (m.GetImageState(), SpeakerNode::kImageLayoutFlashingMute);
    EXPECT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&w));
    // The link is kept on both sides here, each model holding the other's serial.
    EXPECT_EQ (net.MemberOf (kWoofer).GetPhaseCalibratedWith(), net.MemberOf (kMain).GetSerialString());
    EXPECT_EQ (net.MemberOf (kMain).GetPhaseCalibratedWith(), net.MemberOf (kWoofer).GetSerialString());
    EXPECT_EQ (w.GetImageState(), SpeakerNode::kImageLayoutFlashingMute);
    EXPECT_EQ (m.GetImageState(), SpeakerNode::kImageLayoutFlashingMute);
    EXPECT_TRUE (OxLemCalibration::AreOxLemPairsComplete (net.sim.Setup()));

    // A monitor that cannot carry a woofer extension is refused, and the marks go.
    EXPECT_FALSE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kOther)));
    EXPECT_EQ (w.GetImageState(), SpeakerNode::kImageLayout);
    EXPECT_EQ (m.GetImageState(), SpeakerNode::kImageLayout);
    // Either an empty text or "0" counts as no partner.
    EXPECT_TRUE (net.MemberOf (kOther).GetPhaseCalibratedWith().isEmpty() || net.MemberOf (kOther).GetPhaseCalibratedWith() == "0");
}

TEST_F (WooferSystemCalibration, APairIsIncompleteWhenItsMonitorIsOfflineOrMissing)
{
    Pair();
    ASSERT_TRUE (OxLemCalibration::AreOxLemPairsComplete (net.sim.Setup()));
    // No loudspeaker on the bus has this serial, so the link leads nowhere; the empty text below
    // is the case without a link.
    net.MemberOf (kWoofer).SetPhaseCalibratedWith ("999");
    EXPECT_FALSE (OxLemCalibration::AreOxLemPairsComplete (net.sim.Setup()));
    net.MemberOf (kWoofer).SetPhaseCalibratedWith ("");
    EXPECT_FALSE (OxLemCalibration::AreOxLemPairsComplete (net.sim.Setup()));
}

// A calibration mode and the recordings it has to leave, no more and no fewer.
struct ModeCase
{
    int mode;
    std::vector<const char*> files;
};

class WooferSystemMeasurement : public WooferSystemCalibration, public ::testing::WithParamInterface<ModeCase> {};

TEST_P (WooferSystemMeasurement, RecordsTheWoofersOfTheModeAndTheMonitorAndDescribesThePair)
{
    Pair();
    // The lower end differs from the default of 150, so the 175 found in the configuration can
    // only come from this setting.
    SetMode (GetParam().mode, 175, 250);
    // Plants a result of an earlier run, which could otherwise be taken for the outcome of this
    // one.
    ASSERT_TRUE (Dsp().getChildFile ("old_WS.txt").replaceWithText ("{}"));
    RecordingProgress progress;
    const auto result = Measure (progress);

    EXPECT_FALSE (result.failed);
    EXPECT_EQ (result.loudspeakerCount, 2);
    // Recordings and loudspeakers are counted apart: mode 0 records the front and the back woofer
    // and the monitor, so three recordings come from two loudspeakers.
    EXPECT_EQ (result.recordings, (int) GetParam().files.size());
    EXPECT_EQ (OxLemMeasurementRun::Judge (result, false), OxLemMeasurementRun::Outcome::measured);
    for (auto* name : GetParam().files)
        EXPECT_TRUE (Dsp().getChildFile (name).existsAsFile()) << name;
    // Counting the wav files as well shows that nothing beyond the listed names was recorded.
    EXPECT_EQ (Dsp().findChildFiles (juce::File::findFiles, false, "*.wav").size(), (int) GetParam().files.size());
    EXPECT_FALSE (Dsp().getChildFile ("old_WS.txt").exists()) << "an earlier result is gone";

    const auto config = juce::JSON::parse (Dsp().getChildFile (OxLemRules::kConfigFileName).loadFileAsString());
    const auto a = config["Measurement"][0];
    EXPECT_EQ ((int) a["Cal_mode"], GetParam().mode);
    EXPECT_EQ ((int) a["BassExtensionXOMIN"], 175);
    EXPECT_EQ ((int) a["BassExtensionXO"], 250);
    // The list has three entries although one pair was made; that pair stands first.
    ASSERT_EQ (a["Pairs"].size(), 3);
    EXPECT_EQ ((int) a["Pairs"][0]["WE_UID"], (int) kWoofer);
    EXPECT_EQ ((int) a["Pairs"][0]["Main_UID"], (int) kMain);

    // After the run the level is down and polling is on again, so the bus is back in its normal
    // state.
    EXPECT_EQ (net.sim->GetVolume(), -130.0f);
    EXPECT_TRUE (net.sim->IsPollingEnabled());
    int mode = -1, hz = 0;
    net.MemberOf (kWoofer).GetBassExtension (mode, hz);
    EXPECT_EQ (hz, 250) << "the woofer extension played with the window's upper end";
    if (GetParam().mode == 0)
    {
        // Index 6 is read below, so a shorter list has to end the test here. Five texts, beginning
        // with the countdown, come before the front woofer's at index 5.
        ASSERT_GE (progress.statuses.size(), 7);
        EXPECT_EQ (progress.statuses[0], "Measurement starts in 5 Seconds");
        EXPECT_EQ (progress.statuses[5], "Measuring the front woofer...\n\r" + net.NodeOf (kWoofer).GetName());
        EXPECT_TRUE (progress.statuses[6].startsWith ("Measuring the back woofer...\n\r "));
    }
}

// Woofer recordings carry the mode as the first digit after the underscore, 0F0 and 0B0 against
// 2W0, whereas the monitor's name is the same in both modes.
INSTANTIATE_TEST_SUITE_P (Modes, WooferSystemMeasurement, ::testing::Values (
    ModeCase { 0, { "4000001_0F0.wav", "4000001_0B0.wav", "3000101_0X0.wav" } },
    ModeCase { 2, { "4000001_2W0.wav", "3000101_0X0.wav" } }));

TEST_F (WooferSystemCalibration, AStopDuringTheMeasurementEndsItSilentWithTheBusGivenBack)
{
    Pair();
    SetMode (0);
    RecordingProgress progress;
    // The stop is set when the back woofer is announced, so it falls between the first and the
    // second recording.
    progress.onStatus = [&progress] (const juce::String& text)
    {
        if (text.startsWith ("Measuring the back woofer"))
            progress.stop = true;
    };
    const auto result = Measure (progress);
    // A stop is reported apart from a failure, and Judge turns it into the cancelled outcome.
    EXPECT_TRUE (result.stopped);
    EXPECT_FALSE (result.failed);
    EXPECT_EQ (OxLemMeasurementRun::Judge (result, false), OxLemMeasurementRun::Outcome::cancelled);
    EXPECT_EQ (OxLemMeasurementRun::OutcomeMessage (OxLemMeasurementRun::Outcome::cancelled), "You pressed cancel!");
    EXPECT_FALSE (Dsp().getChildFile ("4000001_0B0.wav").exists()) << "no recording starts after the stop";
    EXPECT_FALSE (Dsp().getChildFile ("3000101_0X0.wav").exists());
    EXPECT_EQ (net.sim->GetVolume(), -130.0f);
    // The controller's -130 dB goes out as -120 dB, and it has to be the last level sent.
    EXPECT_EQ (net.sim.RequestsStartingWith ("FF 1F").back(), MasterLevelRequest (-120.0f)) << "silent at the end";
    EXPECT_TRUE (net.sim->IsPollingEnabled());
}

TEST_F (WooferSystemCalibration, AWooferExtensionThatClipsAtEveryLevelFailsWithoutMeasuringItsMonitor)
{
    Pair();
    SetMode (0);
    // So sensitive and so close a woofer overloads the simulated microphone at every level the
    // measurement tries.
    woofer->acoustics.sensitivityDb = 150.0;
    woofer->acoustics.distanceM = 0.1;
    RecordingProgress progress;
    const auto result = Measure (progress);
    EXPECT_TRUE (result.failed);
    EXPECT_EQ (OxLemMeasurementRun::Judge (result, false), OxLemMeasurementRun::Outcome::failed);
    // The first failed recording ends the run: neither the back woofer nor the monitor is recorded
    // after it.
    EXPECT_FALSE (Dsp().getChildFile ("4000001_0B0.wav").exists());
    EXPECT_FALSE (Dsp().getChildFile ("3000101_0X0.wav").exists());
    EXPECT_EQ (net.sim->GetVolume(), -130.0f);
}

TEST_F (WooferSystemCalibration, TheLocalOptimiserResultsReachTheModelsAndTheLoudspeakers)
{
    Pair();
    SetMode (0, 150, 250);
    RecordingProgress measuring;
    // The same count is handed to the optimisation run below.
    ASSERT_EQ (Measure (measuring).loudspeakerCount, 2);
    InstallStandIn();

    RecordingProgress progress;
    // Two loudspeakers in mode 0 on the local road; the null runner is not needed there.
    OxLemOptimisationRun run (*net.sim, 2, 0, true, nullptr);
    run.Run (progress);
    EXPECT_EQ (run.GetLocalOutcome(), LocalOptimiserRun::Outcome::ended);
    EXPECT_EQ (progress.statuses[0], "Optimizing... ");
    // The verdict is read from the files in the folder, and the import below works from those
    // files too.
    ASSERT_EQ (OxLemRules::ClassifyRun (Dsp()), OxLemRules::Outcome::results);
    EXPECT_TRUE (Dsp().getChildFile (OxLemRules::kProgressFileName).existsAsFile());

    const auto result = juce::JSON::parse (Dsp().getChildFile ("4000001_WS.txt").loadFileAsString());
    const int crossover = result["XO_to_main"];
    // The optimiser has to stay inside the window set above, both ends included.
    EXPECT_GE (crossover, 150);
    EXPECT_LE (crossover, 250);
    const auto filters = result["filtergroups"][0]["filters"];
    ASSERT_GE (filters.size(), 1);
    ASSERT_TRUE (Dsp().getChildFile ("3000101_Main.txt").existsAsFile());

    // Cleared so that the log holds only what the import sends.
    net.sim.network.ClearLogs();
    OxLemCalibration (*net.sim).ImportOxLemResults();

    int mode = -1, hz = 0;
    net.MemberOf (kWoofer).GetBassExtension (mode, hz);
    EXPECT_EQ (hz, crossover) << "the woofer extension hands over where the optimiser said";
    EXPECT_EQ (mode, 0);
    // Read from the virtual loudspeaker and not from the model, so the value must have travelled
    // over the bus.
    EXPECT_EQ (main->Live().extensionCrossoverHz, (uint32_t) crossover) << "and the monitor takes over there";
    for (int i = 0; i < filters.size(); ++i)
    {
        // Each filter names its own slot by index, so it is looked up there and not by its place
        // in the list.
        const auto& entry = woofer->BwEntry ((int) filters[i]["ndx"]);
        EXPECT_FALSE (entry.IsFlat()) << i;
        EXPECT_TRUE (entry.IsStable()) << i;
        // The first feed-forward and the first feedback term are compared, with a small margin for
        // the precision lost on the way.
        EXPECT_NEAR (entry.terms[0], (double) filters[i]["coeffs"][0], 1e-6);
        EXPECT_NEAR (entry.terms[3], (double) filters[i]["coeffs"][3], 1e-6);
        EXPECT_LT ((double) filters[i]["db"], 0.0) << "cuts only";
    }
}

// The hand-over to the main monitor comes from the result: only one the
// user's crossover window can hold (150 to 300 Hz) is taken; any other
// refuses both files, naming the loudspeaker and the file, and changes
// nothing in the models or on the bus.
TEST_F (WooferSystemCalibration, ACrossoverNoUserCouldChooseRefusesTheWholeResult)
{
    Pair();
    SetMode (0, 150, 250);
    // The names are set because a refusal starts with the name of the loudspeaker whose file is at
    // fault.
    net.NodeOf (kWoofer).SetName ("Woofer");
    net.NodeOf (kMain).SetName ("Main");
    // Builds the smallest result needed here. The crossover goes in as raw text, so a case can
    // also put in an array or a number far beyond an int.
    const auto file = [] (const juce::String& crossover)
    {
        return "{ \"XO_to_main\": " + crossover + ", \"RateFlatness\": 90, \"RateCorrelated\": 80, \"filtergroups\": [] }";
    };
    // The sixth case pairs a good woofer file with a bad monitor file, so a good half must not be
    // taken alone. The last one sits at the edges: 300.9 is cut to 300 and taken, and 150 is the
    // lowest value allowed.
    const struct
    {
        const char* woofer;
        const char* main;
        const char* refusedStart;   // empty when taken
    } cases[] = {
        { "-100", "200", "Woofer: 4000001_WS.txt: crossover to the main monitor -100 Hz lies outside 150 to 300 Hz" },
        { "0", "200", "Woofer: 4000001_WS.txt: crossover to the main monitor 0 Hz" },
        { "99999999", "200", "Woofer: 4000001_WS.txt: crossover to the main monitor 1e+08 Hz" },
        { "1e300", "200", "Woofer: 4000001_WS.txt: crossover to the main monitor 1e+300 Hz" },
        { "[1,2,3]", "200", "Woofer: 4000001_WS.txt: no crossover to the main monitor" },
        { "200", "20", "Main: 3000101_Main.txt: crossover to the main monitor 20 Hz lies outside" },
        { "300.9", "150", "" },
    };
    for (const auto& c : cases)
    {
        // Names the case in any failure message, since all cases run in one test.
        SCOPED_TRACE (c.woofer + juce::String (" / ") + c.main);
        // The frequencies before the import are kept, so a refused case can show that both models
        // stayed as they were.
        int modeBefore = -1, wooferBefore = 0, mainBefore = 0;
        net.MemberOf (kWoofer).GetBassExtension (modeBefore, wooferBefore);
        net.MemberOf (kMain).GetBassExtension (modeBefore, mainBefore);
        ASSERT_TRUE (Dsp().getChildFile ("4000001_WS.txt").replaceWithText (file (c.woofer)));
        ASSERT_TRUE (Dsp().getChildFile ("3000101_Main.txt").replaceWithText (file (c.main)));
        // Cleared for each case, so an empty log afterwards means that this import sent nothing.
        net.sim.network.ClearLogs();

        juce::StringArray refused;
        const bool taken = OxLemCalibration (*net.sim).ImportOxLemResults (&refused);

        int mode = -1, wooferHz = 0, mainHz = 0;
        net.MemberOf (kWoofer).GetBassExtension (mode, wooferHz);
        net.MemberOf (kMain).GetBassExtension (mode, mainHz);
        if (juce::String (c.refusedStart).isEmpty())
        {
            EXPECT_TRUE (taken) << refused.joinIntoString ("\n");
            EXPECT_EQ (wooferHz, 300);
            // The two files may differ: the woofer extension hands over at 300 Hz and the monitor
            // takes over at 150 Hz, each from its own file.
            EXPECT_EQ (main->Live().extensionCrossoverHz, 150u) << "the monitor takes over where its result says";
            continue;
        }
        EXPECT_FALSE (taken);
        // One refusal is reported for the whole import, from the first file found at fault.
        ASSERT_EQ (refused.size(), 1);
        EXPECT_TRUE (refused[0].startsWith (c.refusedStart)) << refused[0];
        EXPECT_EQ (wooferHz, wooferBefore);
        EXPECT_EQ (mainHz, mainBefore);
        EXPECT_TRUE (net.sim.network.GetRequestLog().empty()) << "nothing sent";
    }
}

TEST_F (WooferSystemCalibration, AFailingOptimiserLeavesItsErrorAndAQuietOneNothing)
{
    Pair();
    SetMode (0);
    RecordingProgress measuring;
    // The return value is not needed; the measurement is run for the files the optimiser reads.
    Measure (measuring);
    InstallStandIn();

    ::setenv ("TQX4_OXLEM_SCENARIO", "error", 1);
    Optimise (true);
    EXPECT_EQ (OxLemRules::ClassifyRun (Dsp()), OxLemRules::Outcome::failed);
    EXPECT_TRUE (Dsp().getChildFile ("error.txt").loadFileAsString().startsWith ("Quorvel failed"));

    ::setenv ("TQX4_OXLEM_SCENARIO", "nothing", 1);
    // A second run in the same folder has to clear the first run's error file, or it would count
    // as failed again.
    Optimise (true);
    EXPECT_EQ (OxLemRules::ClassifyRun (Dsp()), OxLemRules::Outcome::noResults) << "the earlier error does not count for this run";
}

TEST_F (WooferSystemCalibration, CancelKillsAnOptimiserThatNeverEnds)
{
    Pair();
    SetMode (1);
    RecordingProgress measuring;
    Measure (measuring);
    InstallStandIn();
    ::setenv ("TQX4_OXLEM_SCENARIO", "hang", 1);

    RecordingProgress progress;
    // The cancel waits until the optimiser runs; an earlier one would end the run before there was
    // a process to kill.
    progress.stopOnceTheOptimiserRuns = true;
    OxLemOptimisationRun run (*net.sim, 2, 1, true, nullptr);
    run.Run (progress);
    EXPECT_EQ (run.GetLocalOutcome(), LocalOptimiserRun::Outcome::cancelled);
    // A killed optimiser leaves no results and no error, so this is not classed as a failure.
    EXPECT_EQ (OxLemRules::ClassifyRun (Dsp()), OxLemRules::Outcome::noResults);
}

TEST_F (WooferSystemCalibration, AnOptimiserThatIsNotInstalledLeavesNoResults)
{
    Optimise (true);
    EXPECT_EQ (OxLemRules::ClassifyRun (Dsp()), OxLemRules::Outcome::noResults);
}

TEST_F (WooferSystemCalibration, TheCloudRoadWithoutASessionClientObtainsNothing)
{
    // An error file left from before has to go even when no optimiser runs, or this run would be
    // classed as failed.
    ASSERT_TRUE (Dsp().getChildFile ("error.txt").replaceWithText ("an earlier run's"));
    Optimise (false);
    EXPECT_EQ (OxLemRules::ClassifyRun (Dsp()), OxLemRules::Outcome::noResults) << "never the success road";
    EXPECT_FALSE (Dsp().getChildFile ("error.txt").exists());
}

TEST_F (WooferSystemCalibration, TheCloudRoadHandsTheJobToItsRunnerAndTakesItsResults)
{
    Pair();
    SetMode (3);
    RecordingProgress measuring;
    Measure (measuring);
    // The runner works in a folder beside the DSP folder, so results found in the DSP folder later
    // must have been brought back.
    const auto elsewhere = Dsp().getSiblingFile ("cloud-session");
    // Removes what an aborted earlier test may have left, so that only this job's files are in the
    // folder.
    elsewhere.deleteRecursively();
    ASSERT_TRUE (elsewhere.createDirectory());

    OxLemCloudRoad::Job seen;
    // Plays the part of the session: it keeps the job for later checks, copies the files out, runs
    // the engine there and returns the folder with the results.
    const OxLemCloudRoad::Runner cloudRoad = [&] (const OxLemCloudRoad::Job& job)
    {
        seen = job;
        // The session's server runs the same engine on the uploaded files.
        for (const auto& f : job.dspFolder.findChildFiles (juce::File::findFiles, false))
            f.copyFileTo (elsewhere.getChildFile (f.getFileName()));
        EXPECT_TRUE (OxLemEngine::Run (elsewhere, {}).ok);
        return elsewhere;
    };
    RecordingProgress progress;
    OxLemOptimisationRun (*net.sim, 2, 3, false, cloudRoad).Run (progress);
    EXPECT_EQ (seen.loudspeakerCount, 2);
    // The job carries the mode's item id, which is one more than the mode here: 3 becomes 4.
    EXPECT_EQ (seen.modeItemId, 4);
    EXPECT_EQ (seen.dspFolder, Dsp());
    EXPECT_EQ (OxLemRules::ClassifyRun (Dsp()), OxLemRules::Outcome::results);
    EXPECT_TRUE (Dsp().getChildFile ("3000101_Main.txt").existsAsFile());
    elsewhere.deleteRecursively();
}

//==============================================================================
TEST (WooferSystemStandIn, MakesStablePeakingCutsAtTheSampleRate)
{
    // Thirty-six filters in all: four frequencies, three gains and three qualities.
    for (double f : { 30.0, 80.0, 200.0, 1000.0 })
        for (double g : { -0.5, -6.0, -12.0 })
            for (double q : { 0.7, 4.0, 8.0 })
            {
                const auto t = OxLemEngine::Peaking (f, g, q, OxLemEngine::kSampleRate);
                EXPECT_TRUE (OxLemEngine::IsStable (t)) << f << " " << g << " " << q;
                // At DC a peaking filter passes unchanged: (b0 + b1 + b2) / (1 - t3 - t4) = 1.
                EXPECT_NEAR ((t[0] + t[1] + t[2]) / (1.0 - t[3] - t[4]), 1.0, 1e-9);
            }
    // With these feedback terms the poles solve z² - 2.1 z + 1.1 = 0, which gives 1 and 1.1.
    // Neither lies inside the unit circle, so the filter must be refused.
    EXPECT_FALSE (OxLemEngine::IsStable ({ 1.0, 0.0, 0.0, 2.1, -1.1 }));
}

TEST (WooferSystemStandIn, CrossesOverWhereTheLevelsMeetInsideTheWindow)
{
    // The level lists that follow give one value for each of these frequencies, the woofer first
    // and the monitor second.
    const std::vector<double> f { 100.0, 200.0, 400.0 };
    // The woofer falls and the monitor rises: they meet at 200 Hz.
    EXPECT_EQ (OxLemEngine::Crossover (f, { 0.0, -10.0, -20.0 }, { -20.0, -10.0, 0.0 }, 150, 250), 200);
    // They meet below the window: its lower end.
    EXPECT_EQ (OxLemEngine::Crossover (f, { -20.0, -30.0, -40.0 }, { 0.0, 0.0, 0.0 }, 150, 250), 150);
}

TEST (WooferSystemStandIn, CutsTheLargestPeakOfTheBand)
{
    std::vector<double> f, levels;
    // Steps of a twelfth of an octave, so the point nearest to 60 Hz is 59.9 Hz.
    for (double x = 20.0; x <= 400.0; x *= std::pow (2.0, 1.0 / 12.0))
    {
        f.push_back (x);
        // A single bell of 6 dB around 60 Hz. A sixth of an octave away the exponent is -1, which
        // leaves about 2.2 dB.
        levels.push_back (6.0 * std::exp (-std::pow (std::log2 (x / 60.0) * 6.0, 2.0)));
    }
    const auto cuts = OxLemEngine::CutsFor (f, levels, 30.0, 200.0);
    // The first cut is read below, so an empty list has to end the test here.
    ASSERT_FALSE (cuts.empty());
    EXPECT_NEAR (cuts[0].frequencyHz, 60.0, 3.0);
    // The cut has to take away most of the 6 dB peak but may not go deeper than the engine's
    // limit.
    EXPECT_LT (cuts[0].gainDb, -4.0);
    EXPECT_GE (cuts[0].gainDb, -OxLemEngine::kMaxCutDb);
}
}

namespace
{
TEST (WooferSystemScenario, PutsAWooferExtensionAndItsMonitorOnTheBus)
{
    SimController sim;
    ASSERT_EQ (SimulatedScenario::Load (juce::File (TQX_SCENARIO_DIR).getChildFile ("woofer-system.json"), sim.network), "");
    int woofers = 0, threeWays = 0;
    for (auto* d : sim.network.GetDevices())
    {
        // Every device on the bus is tested against both types, so the adapter and other
        // loudspeakers add 0 to either count.
        woofers += dynamic_cast<VirtualWooferExtensionGen2*> (d) != nullptr ? 1 : 0;
        threeWays += dynamic_cast<VirtualThreewayGen2*> (d) != nullptr ? 1 : 0;
    }
    EXPECT_EQ (woofers, 1);
    EXPECT_EQ (threeWays, 1);
    // The scenario also has to switch on the room model, as the sweep's fixture does by hand.
    EXPECT_TRUE (sim.adapter.microphone.room);
}
}

// The woofer-system optimisation through the cloud without a window, against
// the cloud stand-in's calibration service on the simulated bus: the reply
// words and the file each fetches, the steps and progress the user sees, a
// busy service whose woofer-system optimiser's filters and crossover reach
// the woofer extension and its monitor, the service's failures, a cloud that
// does not answer, and the cancel with its words.
#include "CloudCalibrationTestSupport.h"
#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/OxLemCalibration.h"

#include "controller/cloud/CloudService.h"
#include "controller/calibration/OxLemCloudRoad.h"
#include "controller/calibration/OxLemCloudRun.h"
#include "controller/calibration/OxLemMeasurementRun.h"
#include "controller/calibration/OxLemOptimisationRun.h"
#include "controller/calibration/OxLemRules.h"
#include "models/DeviceModel.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"
#include "sim/oxlem/OxLemEngine.h"
#include "support/WaitFor.h"

#include <future>
#include <thread>
#include "controller/core/SystemSetup.h"
#include "controller/calibration/WooferExtensionCount.h"

namespace
{
using CloudCalibrationTest::Fixture;
using CloudCalibrationTest::Recorder;

// The result files are named after these serials: the woofer extension's is "4000001_WS.txt" and
// the monitor's "3000101_Main.txt". Changing a serial here means changing the names spelled out in
// the tests below.
constexpr uint32_t kMain = 3000101, kWoofer = 4000001;

// The reply is matched as a whole word and with its case, so "quorveldone" and
// "QuorvelProbablyDone" name no file. An empty name means there is nothing to fetch.
TEST (CloudQuorvelReplies, NameTheFileToFetch)
{
    const struct { const char* reply; const char* file; } cases[] = {
        { "QuorvelDone", "ToDownload.zip" },
        { "PreCalibrationFailed", "error.txt" },
        { "QuorvelFailed", "error.txt" },
        { "QuorvelCrashed", "error.txt" },
        { "TrimoraDone", "" },          // the room's word is none of this run's
        { "TrimoraFailed", "" },
        { "quorveldone", "" },
        { "QuorvelProbablyDone", "" },
        { "", "" },
    };
    CloudQuorvel session (0, {});
    for (auto& c : cases)
        EXPECT_EQ (session.FileToDownload (c.reply), c.file) << c.reply;
}

TEST (CloudQuorvelRoad, CarriesTheCountAndModeAndShowsTheProgressFile)
{
    // Two different numbers, so that a swap would show: the first becomes param1 and the second
    // param2, both as text.
    const auto road = OxLemCloudRun::Road (4, 3);
    EXPECT_EQ (road.param1, "4");
    EXPECT_EQ (road.param2, "3");
    EXPECT_EQ (road.uploadStatus, "Uploading measurement data to Kestrov Cloud...");
    EXPECT_EQ (road.runStatus, "Quorvel is running in the Kestrov Cloud...");

    TempFolder folder;
    const auto file = folder / "ox_lem_progress.txt";
    // A progress of -1.0 means that no value was reported at all, only the text. A report whose
    // CurrentStep is empty or missing counts as not started: its StepPercent of 50 is then ignored
    // too.
    const struct { const char* content; const char* text; double progress; } cases[] = {
        { R"({"CurrentStep":3,"TotalSteps":12,"StepString":"EQ","StepPercent":25})", "Step  3/12 : EQ", 0.25 },
        { R"({"CurrentStep":"","TotalSteps":12,"StepPercent":50})", "Initializing...", -1.0 },
        { R"({"TotalSteps":12,"StepPercent":50})", "Initializing...", -1.0 },
        { "{}", "Initializing...", -1.0 },
        { "not json", "Initializing...", -1.0 },
        { nullptr, "Initializing...", -1.0 },   // no report yet
    };
    for (auto& c : cases)
    {
        // Removed before each case, so that the case without content really finds no file instead
        // of the one before it.
        file.deleteFile();
        if (c.content != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (c.content));
        }
        Recorder shown;
        road.showReport (shown, file);
        // Exactly one status per report. This has to be an assertion that stops the test, as the
        // next line reads the first status.
        ASSERT_EQ (shown.Statuses().size(), 1) << (c.content != nullptr ? c.content : "none");
        EXPECT_EQ (shown.Statuses()[0], c.text);
        const auto values = shown.Values();
        EXPECT_EQ (values.empty() ? -1.0 : values.back(), c.progress) << (c.content != nullptr ? c.content : "none");
    }
}

// A woofer extension paired with its three-way monitor, measured in the
// mode given, and the cloud road installed against the stand-in.
class CloudQuorvelRun : public Fixture
{
protected:
    // The order matters: the devices must be discovered before their nodes can be selected as a
    // pair, and the measurement needs the pair and its crossover range. It leaves the recordings
    // in the DSP folder that each optimisation below works on.
    void SetUp() override
    {
        Fixture::SetUp();
        // Without mappings the texts stay in English whatever an earlier test installed, and the
        // status lines can be compared word for word.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        main = &net.Add<VirtualThreewayGen2> ("K207A", kMain, "3");
        woofer = &net.Add<VirtualWooferExtensionGen2> ("K236A", kWoofer, "4");
        net.Discover();
        ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kWoofer)));
        ASSERT_TRUE (OxLemCalibration (*net.sim).SelectOxLemPair (&net.NodeOf (kMain)));
        // 150 and 250 are the limits the optimised crossover is later checked against.
        net.sim->GetActiveGroup()->SetBassExtension (0, 150, 250);
        Recorder measuring;
        ASSERT_EQ (OxLemMeasurementRun (*net.sim, 0).Run (measuring).loudspeakerCount, 2);

        OxLemCloudRun::Services services;
        services.serverAvailable = [this] { return CloudService (CloudAddresses::FromBaseUrl (standIn.GetBaseUrl())).IsCloudServerAvailable(); };
        // Called during a run, not here. It captures the fixture, so the runner must not be used
        // after the fixture has gone.
        services.makeSession = [this] (const OxLemCloudRoad::Job& job) -> std::unique_ptr<CloudCalibrationSession>
        {
            auto environment = Environment();
            // The session has to work in the folder the job names, because the run and the import
            // look for the results there and not in the fixture's own environment.
            environment.dspFolder = job.dspFolder;
            const auto view = net.sim->View();
            // Counted when the session is made, so a change to the setup before the run is taken
            // into account. The count decides how long the run may take before it times out.
            auto kind = CloudCalibrationKind::WooferSystem (CountActiveWooferExtensions (*view));
            // Short enough to see the service's steps: at 150 ms a step, as the queue test sets
            // it, about three polls fall into each one.
            kind.statusPollMs = 50;
            return std::make_unique<CloudCalibrationSession> (kind, environment);
        };
        cloudRoad = OxLemCloudRun::MakeRunner (services);
    }

    // The test framework calls this after a failed assertion too, so a run still held by the
    // service is released however the test ended.
    void TearDown() override
    {
        service->ReleaseRuns();
    }

    juce::File DspDir() { return juce::File (net.sim->GetDspDir()); }

    DiscoveredNetwork net;
    // Both point at devices added to the network above, which hands out references. They are not
    // owned here and are valid only as long as the network is.
    VirtualThreewayGen2* main = nullptr;
    VirtualWooferExtensionGen2* woofer = nullptr;
    // The cloud road each run is handed: the stand-in's, with short polls.
    OxLemCloudRoad::Runner cloudRoad;
};

// The expected result comes from running the engine directly on a copy of the recordings, and the
// downloaded files must equal it as text. This relies on the engine giving the same output for the
// same input.
TEST_F (CloudQuorvelRun, ABusyServiceQueuesThenItsFiltersAndCrossoverReachTheWooferSystem)
{
    // What the stand-in's optimiser makes of the same recordings, run here.
    TempFolder expected;
    // Copied before the cloud run, which adds its own files to the folder. Otherwise the reference
    // would not start from the same input.
    for (const auto& f : DspDir().findChildFiles (juce::File::findFiles, false))
        ASSERT_TRUE (f.copyFileTo (expected.folder.getChildFile (f.getFileName())));
    ASSERT_TRUE (OxLemEngine::Run (expected.folder, {}).ok);

    // With 3 the user sees place 2, then place 1, and then the upload begins. The service counts
    // four turn checks for this, as checked further down.
    service->SetAvailability (CloudCalibrationService::Availability::busy, 3);
    service->SetStepMs (150);
    Recorder progress;
    OxLemOptimisationRun run (*net.sim, 2, 0, false, cloudRoad);
    run.Run (progress);
    // A run that reached its end has already ended its session, so nothing is left for the step
    // after the worker.
    EXPECT_FALSE (run.HasWorkAfterWorker());

    // The steps as the user saw them, in order.
    const auto s = progress.Statuses();
    ASSERT_GE (s.size(), 8) << s.joinIntoString (" | ");
    EXPECT_EQ (s[0], "Initializing tasks...");
    EXPECT_EQ (s[1], "Cloud server is busy, please wait...");
    EXPECT_EQ (s[2], "Your place in queue: 2");
    const auto upload = s.indexOf ("Uploading measurement data to Kestrov Cloud...");
    const auto running = s.indexOf ("Quorvel is running in the Kestrov Cloud...");
    const auto download = s.indexOf ("Downloading calibration data from Kestrov Cloud...");
    // A text that was not shown has the index -1, so each later text in this chain must be present
    // for the comparison before it to hold.
    EXPECT_LT (s.indexOf ("Your place in queue: 1"), s.indexOf ("Getting ready for upload..."));
    EXPECT_LT (s.indexOf ("Getting ready for upload..."), upload);
    EXPECT_LT (upload, running);
    EXPECT_LT (running, download);
    EXPECT_EQ (s[s.size() - 1], "Extracting files...");
    // Only statuses between the start of the run and the download count. The two spaces after
    // "Step" belong to the format made from the progress file.
    bool optimiserStep = false;
    for (int i = running + 1; i < download; ++i)
        optimiserStep = optimiserStep || s[i].startsWith ("Step  ");
    EXPECT_TRUE (optimiserStep) << "the service's progress file while it ran: " << s.joinIntoString (" | ");

    const auto v = progress.Values();
    // Looked up as exact values, with no tolerance. Other values may lie between them, since only
    // their presence is asked for.
    for (double step : { 0.2, 0.4, 0.6, 0.8 })
        EXPECT_NE (std::find (v.begin(), v.end(), step), v.end()) << step;
    EXPECT_EQ (v.front(), 0.0);
    EXPECT_EQ (v.back(), 1.0);

    const auto session = OnlySession();
    EXPECT_EQ (session.calType, "OxLem");
    EXPECT_EQ (session.param1, "2") << "the loudspeakers measured";
    // The run was given mode 0, but the service receives the item id 1. The two numberings must
    // not be mixed up.
    EXPECT_EQ (session.param2, "1") << "the mode's item id";
    EXPECT_TRUE (session.destroyed);
    EXPECT_EQ (session.statuses.back(), "Completed");
    EXPECT_EQ (service->GetTurnChecks(), 4);

    // The downloaded results are the optimiser's.
    ASSERT_EQ (OxLemRules::ClassifyRun (DspDir()), OxLemRules::Outcome::results);
    EXPECT_FALSE (DspDir().getChildFile ("error.txt").exists());
    for (auto* name : { "4000001_WS.txt", "3000101_Main.txt" })
        EXPECT_EQ (DspDir().getChildFile (name).loadFileAsString(), expected.folder.getChildFile (name).loadFileAsString()) << name;

    // Imported, they reach the virtual loudspeakers as the local road's do.
    const auto result = juce::JSON::parse (DspDir().getChildFile ("4000001_WS.txt").loadFileAsString());
    // A missing property reads as 0 and would fail the lower limit of 150, so the range check also
    // proves that the value is there.
    const int crossover = result["XO_to_main"];
    EXPECT_GE (crossover, 150);
    EXPECT_LE (crossover, 250);
    OxLemCalibration (*net.sim).ImportOxLemResults();
    // The start value of 0 lies outside the range, so the comparison holds only if the import
    // really set the crossover.
    int mode = -1, hz = 0;
    net.MemberOf (kWoofer).GetBassExtension (mode, hz);
    EXPECT_EQ (hz, crossover);
    // The crossover has to arrive at both ends: in the woofer extension's member and in the
    // monitor itself, or the two would split the band at different frequencies.
    EXPECT_EQ (main->Live().extensionCrossoverHz, (uint32_t) crossover);
    const auto filters = result["filtergroups"][0]["filters"];
    // With an empty list the loop below would pass without having checked a single filter.
    ASSERT_GE (filters.size(), 1);
    for (int i = 0; i < filters.size(); ++i)
    {
        // The place in the device comes from the filter's own "ndx", not from its position in the
        // list.
        const auto& entry = woofer->BwEntry ((int) filters[i]["ndx"]);
        EXPECT_TRUE (entry.IsStable()) << i;
        EXPECT_NEAR (entry.terms[0], (double) filters[i]["coeffs"][0], 1e-6) << i;
        EXPECT_NEAR (entry.terms[4], (double) filters[i]["coeffs"][4], 1e-6) << i;
    }
}

// Nothing is run or sent here: the session is only made from the program's own services and asked
// for its settings. The pair from the setup has one woofer extension, hence the time-out for 1.
TEST_F (CloudQuorvelRun, TheProgramsSessionIsAWooferSystemSessionOnTheDspFolder)
{
    const auto services = OxLemCloudRun::ServicesOf (*net.sim);
    OxLemCloudRoad::Job job;
    job.dspFolder = DspDir();
    const auto session = services.makeSession (job);
    ASSERT_NE (session, nullptr);
    EXPECT_EQ (session->GetKind().calType, "OxLem");
    EXPECT_EQ (session->GetKind().runTimeoutMs, CloudCalibrationKind::WooferSystemRunTimeoutMs (1)) << "one woofer extension";
    EXPECT_EQ (session->GetDspFolder(), DspDir());
    EXPECT_EQ (session->GetStatusFile(), DspDir().getChildFile ("ox_lem_progress.txt"));
}

TEST_F (CloudQuorvelRun, AQueueThatNeverTurnsTimesOutWithoutEndingTheSession)
{
    auto transport = QueueThatNeverTurns();
    OxLemCloudRun::Services services;
    // The transport is captured as a shared copy, so it outlives the session and can still be
    // asked afterwards what was sent through it.
    services.makeSession = [this, transport] (const OxLemCloudRoad::Job& job) -> std::unique_ptr<CloudCalibrationSession>
    {
        auto environment = Environment();
        environment.dspFolder = job.dspFolder;
        return std::make_unique<CloudQuorvel> (1, environment, transport);
    };
    // Replaces the runner from the setup. It must happen before the run is built, which is handed
    // the runner in its constructor.
    cloudRoad = OxLemCloudRun::MakeRunner (services);
    Recorder progress;
    OxLemOptimisationRun run (*net.sim, 2, 0, false, cloudRoad);
    run.Run (progress);
    EXPECT_FALSE (run.HasWorkAfterWorker());
    // One question per poll until the limit is used up: the limit in seconds divided by the
    // seconds each poll stands for.
    EXPECT_EQ (transport->Asks ("qisitmyturn.php").size(), (size_t) (CloudCalibrationSession::kQueueLimitSeconds / CloudCalibrationSession::kQueueSecondsPerPoll));
    EXPECT_TRUE (transport->Asks ("sessiondestroy.php").empty()) << "the session is not ended on the service";
    EXPECT_EQ (transport->Asks ("DbUpdateStatus.php").back().Parameter ("current_status"), "QueueTimeout");
    EXPECT_EQ (OxLemRules::ClassifyRun (DspDir()), OxLemRules::Outcome::failed);
    EXPECT_EQ (DspDir().getChildFile ("error.txt").loadFileAsString(),
               "Waiting time is up but Cloud is still busy. Please try to calibrate a few minutes later!");
    EXPECT_FALSE (progress.Statuses().contains ("Getting ready for upload..."));
}

// The service's failures: its text (or the client's) in "error.txt", no
// result, the session ended.
struct FailureCase
{
    CloudCalibrationService::RunOutcome outcome;
    // Only the beginning is compared, so an outcome may add details after it.
    const char* errorStart;
};

// Found by the test framework through the type's namespace. Without it a failing case would be
// shown as the raw bytes of the structure.
void PrintTo (const FailureCase& c, std::ostream* out)
{
    *out << "outcome " << (int) c.outcome;
}

class CloudQuorvelFailure : public CloudQuorvelRun, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P (CloudQuorvelFailure, LeavesTheErrorTextAndNoResult)
{
    service->SetRunOutcome (GetParam().outcome);
    // Planted before the run, so that an archive carrying a file of this name, or a clean-up after
    // the failure, would be noticed by the changed text.
    const auto dataFile = DspDir().getChildFile ("_Varnoke.mat");
    ASSERT_TRUE (dataFile.replaceWithText ("the optimiser's data, as installed"));
    Recorder progress;
    OxLemOptimisationRun (*net.sim, 2, 0, false, cloudRoad).Run (progress);
    EXPECT_EQ (dataFile.loadFileAsString(), "the optimiser's data, as installed");
    EXPECT_EQ (OxLemRules::ClassifyRun (DspDir()), OxLemRules::Outcome::failed);
    EXPECT_TRUE (DspDir().getChildFile ("error.txt").loadFileAsString().startsWith (GetParam().errorStart))
        << DspDir().getChildFile ("error.txt").loadFileAsString();
    EXPECT_TRUE (DspDir().findChildFiles (juce::File::findFiles, false, "*_WS.txt").isEmpty());
    EXPECT_TRUE (DspDir().findChildFiles (juce::File::findFiles, false, "*_Main.txt").isEmpty());
    // Beside the DSP folder is where an entry named "../outside.txt" would land.
    EXPECT_FALSE (DspDir().getSiblingFile ("outside.txt").exists());
    EXPECT_TRUE (OnlySession().destroyed);
}

// The three archive outcomes share one error text. What sets them apart is the harm each could do,
// which the checks on the planted data file and on "outside.txt" look for.
INSTANTIATE_TEST_SUITE_P (Outcomes, CloudQuorvelFailure, ::testing::Values (
    FailureCase { CloudCalibrationService::RunOutcome::preCalibrationFailed, "The measurements are too quiet" },
    FailureCase { CloudCalibrationService::RunOutcome::trimoraFailed, "Quorvel failed: the woofer system could not be optimised" },
    FailureCase { CloudCalibrationService::RunOutcome::crashed, "Quorvel stopped unexpectedly." },
    // A server error from the run is the run's failure: nothing is downloaded.
    FailureCase { CloudCalibrationService::RunOutcome::errorPage, "Exception occurred calling RunQuorvel function!" },
    FailureCase { CloudCalibrationService::RunOutcome::unknownWord, "Failed to download calibration data from the Cloud." },
    FailureCase { CloudCalibrationService::RunOutcome::truncatedArchive, "An error occurred while extracting calibration data" },
    FailureCase { CloudCalibrationService::RunOutcome::hostileArchive, "An error occurred while extracting calibration data" },
    FailureCase { CloudCalibrationService::RunOutcome::optimiserFileArchive, "An error occurred while extracting calibration data" }));

TEST_F (CloudQuorvelRun, ACloudThatDoesNotAnswerTheServerCheckObtainsNothing)
{
    // Silent at the root, then not there at all.
    standIn.SetScriptSilent ("/");
    Recorder progress;
    OxLemOptimisationRun (*net.sim, 2, 0, false, cloudRoad).Run (progress);
    // No results is a different outcome from failed: without a session there is no error text, so
    // "error.txt" must be absent as well.
    EXPECT_EQ (OxLemRules::ClassifyRun (DspDir()), OxLemRules::Outcome::noResults) << "never the success road";
    EXPECT_FALSE (DspDir().getChildFile ("error.txt").exists());
    EXPECT_TRUE (service->GetSessions().empty()) << "no session was opened";

    standIn.Stop();
    OxLemOptimisationRun (*net.sim, 2, 0, false, cloudRoad).Run (progress);
    EXPECT_EQ (OxLemRules::ClassifyRun (DspDir()), OxLemRules::Outcome::noResults);
    EXPECT_FALSE (DspDir().getChildFile ("error.txt").exists());
}

// Cancel while queued and while the optimiser runs: the worker leaves the
// step in flight, the session is ended with its word only after the
// worker, and nothing is obtained.
struct CancelCase
{
    // Compared as the beginning of a status. The first status that matches triggers the cancel.
    const char* cancelAtStatus;
    bool busy;
    // Null where no script needs to be silenced, as in the queue, where the run is waiting anyway.
    const char* silentScript;
    const char* word;
};

void PrintTo (const CancelCase& c, std::ostream* out)
{
    *out << c.word;
}

class CloudQuorvelCancel : public CloudQuorvelRun, public ::testing::WithParamInterface<CancelCase>
{
};

// Run ends on the worker with the session still open. Only RunAfterWorker then reports the word
// and ends the session, and afterwards it has no work left.
TEST_P (CloudQuorvelCancel, TheWordIsSentOnceTheWorkerHasEnded)
{
    const auto& c = GetParam();
    realPause = true;
    // A thousand places keep the turn from coming before the cancel does.
    if (c.busy)
        service->SetAvailability (CloudCalibrationService::Availability::busy, 1000);
    if (c.silentScript != nullptr)
        standIn.SetScriptSilent (c.silentScript);

    Recorder progress;
    // The user's Cancel from another thread, once, and over before the run is checked.
    std::thread cancel;
    progress.onStatus = [&c, &cancel, &progress] (const juce::String& text)
    {
        // A status can be shown more than once. Assigning to a thread that is still joinable would
        // terminate the program, so the check keeps it to one cancel.
        if (text.startsWith (c.cancelAtStatus) && ! cancel.joinable())
            cancel = std::thread ([&progress] { progress.exit = true; });
    };
    OxLemOptimisationRun run (*net.sim, 2, 0, false, cloudRoad);
    auto worker = std::async (std::launch::async, [&] { run.Run (progress); });
    // The deadline's outcome is only noted here. Both threads are waited for before it is
    // asserted, because leaving the test with a joinable thread would terminate the program.
    const bool left = worker.wait_for (std::chrono::milliseconds (kStateDeadlineMs)) == std::future_status::ready;
    worker.wait();
    if (cancel.joinable())
        cancel.join();
    ASSERT_TRUE (left) << "the worker did not leave the step";

    ASSERT_TRUE (run.HasWorkAfterWorker()) << progress.Statuses().joinIntoString (" | ");
    EXPECT_FALSE (OnlySession().destroyed) << "nothing ended while the worker ran";
    standIn.ClearScriptReplies();
    run.RunAfterWorker();
    EXPECT_FALSE (run.HasWorkAfterWorker());
    EXPECT_EQ (OnlySession().statuses.back(), c.word);
    EXPECT_TRUE (OnlySession().destroyed);
    EXPECT_TRUE (DspDir().findChildFiles (juce::File::findFiles, false, "*_WS.txt").isEmpty()) << "nothing to import";
    EXPECT_FALSE (DspDir().getChildFile ("ToDownload.zip").exists());
}

INSTANTIATE_TEST_SUITE_P (Steps, CloudQuorvelCancel, ::testing::Values (
    CancelCase { "Cloud server is busy, please wait...", true, nullptr, "WaitingCanceled" },
    CancelCase { "Quorvel is running in the Kestrov Cloud...", false, "quorvelrun.php", "CalCanceled" }));

// Cancel while the cloud keeps silent about opening the session: there is
// no session to end, so nothing is sent after the cancel, and a cancel is no
// error the user would later read from "error.txt".
TEST_F (CloudQuorvelRun, ACancelBeforeTheCloudOpenedASessionSendsNothingAndWritesNoError)
{
    realPause = true;
    standIn.SetScriptSilent ("DbUpsertMachineAndCloudSession.php");
    Recorder progress;
    OxLemOptimisationRun run (*net.sim, 2, 0, false, cloudRoad);
    auto worker = std::async (std::launch::async, [&] { run.Run (progress); });
    ASSERT_TRUE (WaitUntilTrue ([this] { return standIn.GetRequests ("DbUpsertMachineAndCloudSession.php").size() == 1; },
                                "the session's opening in flight"));
    // Taken while the opening call hangs, so that call is already counted and whatever comes later
    // was sent after the cancel.
    const auto before = standIn.GetScripts().size();
    progress.exit = true;
    ASSERT_TRUE (WaitUntilTrue ([&] { return worker.wait_for (std::chrono::seconds (0)) == std::future_status::ready; },
                                "the worker leaving the call"));
    worker.get();

    standIn.ClearScriptReplies();
    // Called although there is no session to end: it must then do nothing, which the comparison
    // below shows.
    run.RunAfterWorker();
    const auto scripts = standIn.GetScripts();
    // Compared with an empty list rather than by its size, so a failure names the scripts that
    // were called.
    EXPECT_EQ (std::vector<std::string> (scripts.begin() + (long) before, scripts.end()), std::vector<std::string>())
        << "nothing sent after the cancel";
    EXPECT_FALSE (DspDir().getChildFile ("error.txt").exists()) << "a cancel is no error";
    EXPECT_EQ (OxLemRules::ClassifyRun (DspDir()), OxLemRules::Outcome::noResults);
}
}

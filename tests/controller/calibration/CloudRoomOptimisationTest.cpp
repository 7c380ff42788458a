// The room optimisation through the cloud without a window: the status line
// and progress the user sees step by step, the service's progress reports,
// the queue, the cancel and its words; then the import of the result into
// the group on the simulated bus.
#include "CloudCalibrationTestSupport.h"
#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/RoomResultImport.h"

#include "controller/calibration/CloudRoomOptimisationRun.h"
#include "controller/calibration/CloudSessionCleanUps.h"
#include "controller/calibration/LocalOptimiserRules.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/WaitFor.h"

#include <future>
#include <mutex>
#include <thread>
#include "controller/core/SystemSetup.h"

namespace
{
using CloudCalibrationTest::Fixture;
using CloudCalibrationTest::Recorder;

// ---- the service's progress report -------------------------------------------------------------

TEST (CloudStatusReport, CurrentStateMovesTheProgress)
{
    const struct { const char* state; double progress; } states[] = {
        { "1", 0.43 }, { "2", 0.46 }, { "3", 0.5 }, { "4", 0.53 }, { "5", 0.56 },
    };
    for (auto& s : states)
        EXPECT_DOUBLE_EQ (CloudStatusReport::ProgressOfState (s.state).value_or (-1.0), s.progress) << s.state;
    for (auto* other : { "0", "6", "7", "", "3.0", " 3", "three" })
        EXPECT_FALSE (CloudStatusReport::ProgressOfState (other).has_value()) << other;
}

TEST (CloudStatusReport, FromTheFile)
{
    TempFolder folder;
    const auto file = folder / "totqx.json";
    const struct { const char* content; const char* text; double progress; } cases[] = {
        { "{\"currentstate\":\"3\",\"description\":\"Optimizing Left (1/4)\"}", "Optimizing Left (1/4)", 0.5 },
        { "{\"currentstate\":3,\"description\":\"Optimizing\"}", "Optimizing", 0.5 },   // a number reads as its text
        { "{\"currentstate\":\"7\",\"description\":\"Later\"}", "Later", -1.0 },
        { "{\"description\":\"No state\"}", "No state", -1.0 },
        { "{\"currentstate\":\"2\"}", "", 0.46 },
        { "not json at all", "", -1.0 },
        { "[1,2,3]", "", -1.0 },
        { "", "", -1.0 },
    };
    for (auto& c : cases)
    {
        ASSERT_TRUE (file.replaceWithText (c.content));
        const auto report = CloudStatusReport::Read (file);
        EXPECT_EQ (report.text, c.text) << c.content;
        EXPECT_DOUBLE_EQ (report.progress.value_or (-1.0), c.progress) << c.content;
    }
    file.deleteFile();
    EXPECT_EQ (CloudStatusReport::Read (file).text, "Initializing...");
    EXPECT_FALSE (CloudStatusReport::Read (file).progress.has_value());

    // A report that describes itself at length shows a few kilobytes of it.
    ASSERT_TRUE (file.replaceWithText ("{\"description\":\"" + juce::String::repeatedString ("x", 100000) + "\"}"));
    EXPECT_LE (CloudStatusReport::Read (file).text.length(), CloudCalibrationSession::kMaxServerTextBytes);
}

// ---- the steps as the user sees them ------------------------------------------------------------

class CloudRoomRun : public Fixture
{
protected:
    std::unique_ptr<CloudRoomOptimisationRun> MakeRun (std::shared_ptr<CloudCalibrationTransport> transport = {})
    {
        auto kind = CloudCalibrationKind::Room();
        kind.statusPollMs = 50;
        return std::make_unique<CloudRoomOptimisationRun> (std::make_unique<CloudCalibrationSession> (kind, Environment(), transport), 1, 2);
    }
};

TEST_F (CloudRoomRun, AFreeServiceGoesStraightToTheUploadAndEndsAtOne)
{
    service->SetStepMs (300);
    timeoutScale = 0.01;
    auto run = MakeRun();
    Recorder progress;
    run->Run (progress);

    const auto statuses = progress.Statuses();
    EXPECT_EQ (statuses[0], "Initializing tasks...");
    EXPECT_EQ (statuses[1], "Getting ready for upload...") << "no queue text";
    EXPECT_EQ (statuses[2], "Uploading measurement data to the Kestrov Cloud...");
    EXPECT_EQ (statuses[3], "Trimora is running in the Kestrov Cloud...");
    EXPECT_TRUE (statuses.contains ("Optimizing Left (1/2)")) << statuses.joinIntoString (" | ");
    EXPECT_TRUE (statuses.contains ("Downloading calibration data from Kestrov Cloud..."));
    EXPECT_EQ (statuses[statuses.size() - 1], "Extracting files...");

    const auto values = progress.Values();
    EXPECT_EQ (values.front(), 0.0);
    EXPECT_TRUE (std::find (values.begin(), values.end(), 0.5) != values.end()) << "the service's state 3";
    EXPECT_EQ (values.back(), 1.0);
    EXPECT_EQ (run->GetResult(), "ExtractOK");
    EXPECT_EQ (run->GetSession(), nullptr) << "the session was ended";
    EXPECT_TRUE (OnlySession().destroyed);
    EXPECT_EQ (OnlySession().param1, "2") << "loudspeakers";
    EXPECT_EQ (OnlySession().param2, "1") << "positions";
    EXPECT_TRUE (Dsp ("totqx.json").existsAsFile());
    EXPECT_FALSE (Dsp ("error.txt").exists());
}

TEST_F (CloudRoomRun, AServerErrorFromTheRunReportsTheRunsFailure)
{
    standIn.SetScriptReply ("trimorav2Run.php", "Internal Server Error", 500);
    auto run = MakeRun();
    Recorder progress;
    run->Run (progress);
    EXPECT_EQ (run->GetResult(), CloudOptimisationRun::kRunFailed);
    EXPECT_EQ (ErrorText(), "Exception occurred calling RunTrimora function!");
    EXPECT_TRUE (standIn.GetRequests ("trimoraDownload.php").empty()) << "nothing to download";
    EXPECT_EQ (run->GetSession(), nullptr);
    EXPECT_TRUE (OnlySession().destroyed);
}

TEST_F (CloudRoomRun, ABusyServiceShowsThePlaceInQueue)
{
    service->SetAvailability (CloudCalibrationService::Availability::busy, 3);
    auto run = MakeRun();
    Recorder progress;
    run->Run (progress);
    const auto statuses = progress.Statuses();
    EXPECT_EQ (statuses[1], "Cloud server is busy, please wait...");
    EXPECT_EQ (statuses[2], "Your place in queue: 2");
    EXPECT_TRUE (statuses.contains ("Your place in queue: 1"));
    EXPECT_EQ (progress.Values().back(), 1.0);
}

TEST_F (CloudRoomRun, AQueueTimeOutLeavesTheSessionWithoutEndingIt)
{
    auto transport = QueueThatNeverTurns();
    auto run = MakeRun (transport);
    Recorder progress;
    run->Run (progress);
    EXPECT_EQ (run->GetSession(), nullptr);
    EXPECT_EQ (run->GetResult(), "WaitingTimeIsUp");
    EXPECT_TRUE (transport->Asks ("sessiondestroy.php").empty());
    EXPECT_EQ (progress.Statuses()[progress.Statuses().size() - 1], "Your place in queue: 3");
    EXPECT_EQ (ErrorText(), "Waiting time is up but Cloud is still busy. Please try to calibrate a few minutes later!");
}

TEST_F (CloudRoomRun, AFailedStepEndsTheSessionAndLeavesItsMessage)
{
    standIn.SetScriptReply ("createfolder.php", "0");
    auto run = MakeRun();
    Recorder progress;
    run->Run (progress);
    EXPECT_EQ (run->GetSession(), nullptr);
    EXPECT_TRUE (OnlySession().destroyed);
    EXPECT_EQ (ErrorText(), "Could not create working folder for user in the Cloud. Please try to calibrate again!");
    EXPECT_EQ (progress.Values().back(), 0.0);
}

// Cancel in each step: the step in flight ends at once, the session stays
// for the clean-up, which sends the word that fits.
struct CancelCase
{
    const char* cancelAtStatus;
    bool busy;
    const char* word;
};

class CancelInEveryStep : public CloudRoomRun, public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P (CancelInEveryStep, TheCleanUpAfterTheWorkerSendsItsWord)
{
    const auto& c = GetParam();
    if (c.busy)
        service->SetAvailability (CloudCalibrationService::Availability::busy, 1000);
    // The service never answers the step the cancel comes in.
    const std::map<std::string, const char*> silentScript {
        { "Getting ready for upload...", "createfolder.php" },
        { "Uploading measurement data to the Kestrov Cloud...", "uploaduserdata.php" },
        { "Trimora is running in the Kestrov Cloud...", "trimorav2Run.php" },
        { "Downloading calibration data from Kestrov Cloud...", "trimoraDownload.php" },
    };
    if (auto it = silentScript.find (c.cancelAtStatus); it != silentScript.end())
        standIn.SetScriptSilent (it->second);

    auto run = MakeRun();
    auto* raw = run.get();
    Recorder progress;
    // In the queue the pause is what the cancel interrupts.
    realPause = true;
    // The user's Cancel from another thread, once, and over before the run is checked.
    std::thread cancel;
    progress.onStatus = [&c, &cancel, raw] (const juce::String& text)
    {
        if (text.startsWith (c.cancelAtStatus) && ! cancel.joinable())
            cancel = std::thread ([raw] { raw->Cancel(); });
    };
    auto worker = std::async (std::launch::async, [&] { run->Run (progress); });
    const bool left = worker.wait_for (std::chrono::milliseconds (kStateDeadlineMs)) == std::future_status::ready;
    worker.wait();
    if (cancel.joinable())
        cancel.join();
    ASSERT_TRUE (left) << "the worker did not leave the step";

    ASSERT_TRUE (run->WasCancelled());
    ASSERT_NE (run->GetSession(), nullptr) << "kept for the clean-up";
    EXPECT_FALSE (OnlySession().destroyed) << "nothing ended while the worker ran";
    EXPECT_EQ (run->CancelStatus(), c.word);
    standIn.ClearScriptReplies();
    run->CleanUpAfterCancel();
    EXPECT_EQ (run->GetSession(), nullptr);
    EXPECT_EQ (OnlySession().statuses.back(), c.word);
    EXPECT_TRUE (OnlySession().destroyed);
}

INSTANTIATE_TEST_SUITE_P (Steps, CancelInEveryStep, ::testing::Values (
    CancelCase { "Cloud server is busy, please wait...", true, "WaitingCanceled" },
    CancelCase { "Getting ready for upload...", false, "CalCanceled" },
    CancelCase { "Uploading measurement data to the Kestrov Cloud...", false, "CalCanceled" },
    CancelCase { "Trimora is running in the Kestrov Cloud...", false, "CalCanceled" },
    CancelCase { "Downloading calibration data from Kestrov Cloud...", false, "CalCanceled" }));

TEST_F (CloudRoomRun, ACancelAfterTheEndSendsNothing)
{
    auto run = MakeRun();
    Recorder progress;
    run->Run (progress);
    ASSERT_EQ (run->GetSession(), nullptr);
    run->Cancel();
    EXPECT_EQ (run->CancelStatus(), "");
    const auto before = standIn.GetRequests().size();
    run->CleanUpAfterCancel();
    EXPECT_EQ (standIn.GetRequests().size(), before);
}

// Cancel while the cloud keeps silent about the session's first call: no
// session was opened, so nothing is sent to end one, and a cancel is no
// error the user would later read from "error.txt".
TEST_F (CloudRoomRun, ACancelBeforeTheCloudOpenedASessionSendsNothingAndWritesNoError)
{
    pingAnswer.reset();   // the session asks the stand-in itself
    standIn.SetBehaviour (CloudStandIn::Behaviour::silent);
    auto run = MakeRun();
    Recorder progress;
    auto worker = std::async (std::launch::async, [&] { run->Run (progress); });
    ASSERT_TRUE (WaitUntilTrue ([this] { return standIn.GetRequests ("ping.php").size() == 1; }, "the ping in flight"));
    run->Cancel();
    ASSERT_TRUE (WaitUntilTrue ([&] { return worker.wait_for (std::chrono::seconds (0)) == std::future_status::ready; },
                                "the worker leaving the ping"));
    worker.get();

    EXPECT_TRUE (run->WasCancelled());
    EXPECT_EQ (run->CancelStatus(), "");
    CloudSessionCleanUps cleanUps;
    run->CleanUpInBackground (cleanUps);
    EXPECT_TRUE (cleanUps.IsIdle()) << "no clean-up started";
    EXPECT_EQ (run->GetSession(), nullptr);
    EXPECT_EQ (standIn.GetScripts(), (std::vector<std::string> { "ping.php" }));
    EXPECT_FALSE (Dsp ("error.txt").exists());
}

// A session the service opened is ended in the background: the clean-up
// hands over at once while the service still holds its report; once the
// service answers, the session is ended with its word. The program's end
// breaks a clean-up still waiting off without waiting for the service.
TEST_F (CloudRoomRun, TheCleanUpOfAnOpenedSessionRunsInTheBackgroundAndTheEndBreaksItOff)
{
    // Time-outs far beyond any load: the service holds the report for as
    // long as the test likes, and only the end itself can break it off.
    timeoutScale = 100.0;
    for (const bool programEnds : { false, true })
    {
        standIn.ClearScriptReplies();
        standIn.SetScriptSilent ("trimorav2Run.php");
        auto run = MakeRun();
        Recorder progress;
        // The user's Cancel from another thread, once, and over before the
        // run is checked or goes (the status may be told more than once).
        std::thread cancel;
        progress.onStatus = [&run, &cancel] (const juce::String& text)
        {
            if (text.startsWith ("Trimora is running") && ! cancel.joinable())
                cancel = std::thread ([r = run.get()] { r->Cancel(); });
        };
        run->Run (progress);
        if (cancel.joinable())
            cancel.join();
        ASSERT_TRUE (run->WasCancelled());
        ASSERT_EQ (run->CancelStatus(), "CalCanceled");
        const auto id = run->GetSession()->GetSessionId().toStdString();

        standIn.HoldScript ("DbUpdateStatus.php");
        CloudSessionCleanUps cleanUps;
        run->CleanUpInBackground (cleanUps);
        EXPECT_EQ (run->GetSession(), nullptr) << "handed over";
        ASSERT_TRUE (WaitUntilTrue ([&] { return ! standIn.GetRequests ("DbUpdateStatus.php").empty()
                                                 && standIn.GetRequests ("DbUpdateStatus.php").back().parameters.count ("session_id") == 1
                                                 && standIn.GetRequests ("DbUpdateStatus.php").back().parameters.find ("current_status")->second == "CalCanceled"; },
                                    "the cancel report held by the service"));
        EXPECT_FALSE (cleanUps.IsIdle());

        const auto session = [&]
        {
            for (auto& s : service->GetSessions())
                if (s.id == id)
                    return s;
            return CloudCalibrationService::Session();
        };
        if (programEnds)
        {
            cleanUps.BreakOffAll();
            EXPECT_TRUE (cleanUps.IsIdle());
            EXPECT_FALSE (session().destroyed) << "the end did not wait for the service";
        }
        else
        {
            standIn.HoldScript ("DbUpdateStatus.php", false);
            ASSERT_TRUE (WaitUntilTrue ([&] { return cleanUps.IsIdle(); }, "the clean-up's end"));
            // The service takes the held report in its own time, the client
            // may have stopped waiting for its answer.
            EXPECT_TRUE (WaitUntilTrue ([&]
            {
                const auto s = session();
                return s.destroyed && ! s.statuses.empty() && s.statuses.back() == "CalCanceled";
            }, "the session ended with the cancel's word"));
        }
        EXPECT_FALSE (Dsp ("error.txt").exists()) << "a cancel is no error";
    }
}

// ---- the import into the group ----------------------------------------------------------------

struct CloudImport : public ::testing::Test
{
    // The settings sent after the import: a broadcast before each node,
    // one in each member's settings and one after the last.
    static constexpr int kSendBroadcasts = 3 + 3 + 1;
    DiscoveredNetwork net;

    void SetUp() override
    {
        for (uint32_t serial : { 1001u, 1002u, 1003u })
            net.Add<VirtualTwowayGen2> ("K203A", serial);
        net.Discover();
    }

    juce::File Result (const juce::String& json)
    {
        const auto file = juce::File (net.sim->GetDspDir()).getChildFile ("totqx.json");
        file.replaceWithText (json);
        return file;
    }

    static juce::String Entry (const juce::String& uid, double delaySeconds, double level)
    {
        return "{\"uid\":" + uid + ",\"delayrel\":" + juce::String (delaySeconds, 6) + ",\"levelrelativedb\":" + juce::String (level)
             + ",\"filter\":{\"sos\":[{\"type\":\"NOTCH\",\"fc\":120,\"g\":-4,\"q\":5}]}}";
    }
};

TEST_F (CloudImport, ThreeMembersTwoEntriesSendSixBroadcastsAndTakeTheirOwn)
{
    net.sim.network.ClearLogs();
    const auto before = juce::Time::getCurrentTime();
    RoomResultImport (*net.sim).ImportCloudTrimoraResults (Result ("{\"speaker\":[" + Entry ("1001", 0.002, -2) + "," + Entry ("\"1003\"", 0.001, -1) + "]}"));
    // Six while the entries are offered, four around the settings sent after.
    EXPECT_EQ (net.sim.CountRequests ("FF 04"), 6 + kSendBroadcasts);
    EXPECT_NEAR (net.MemberOf (1001).GetDelay(), 2.0, 1e-3) << "a number uid";
    EXPECT_NEAR (net.MemberOf (1003).GetDelay(), 1.0, 1e-3) << "a text uid";
    EXPECT_NEAR (net.MemberOf (1001).GetLevel(), -2.0, 1e-6);
    EXPECT_NEAR (net.MemberOf (1002).GetDelay(), 0.0, 1e-9) << "no entry of its own";
    // Stamped with the day of the import, whichever side of midnight.
    const auto stamp = net.sim.Setup().GetActiveGroup()->GetCalibrated();
    EXPECT_TRUE (stamp == LocalOptimiserRules::CalibratedText (before)
                 || stamp == LocalOptimiserRules::CalibratedText (juce::Time::getCurrentTime())) << stamp;
}

TEST_F (CloudImport, ASingleEntryAndDamagedResults)
{
    const struct { juce::String json; int broadcasts; double delay1002; } cases[] = {
        { "{\"speaker\":" + Entry ("1002", 0.003, 0) + "}", 3, 3.0 },   // a single object
        // A result with nothing for any member changes nothing, not even
        // the stamp, and sends nothing.
        { "not json", 0, 0.0 },
        { "{\"f\":[1,2]}", 0, 0.0 },                                 // no "speaker"
        { "{\"speaker\":[]}", 0, 0.0 },
        { "{\"speaker\":[{\"delayrel\":0.004}]}", 0, 0.0 },          // no uid
        { "[" + juce::String::repeatedString ("[", 200) + "]", 0, 0.0 },   // too deep for the parser
    };
    for (auto& c : cases)
    {
        net.MemberOf (1002).SetDelay (0.0, false);
        net.sim.network.ClearLogs();
        RoomResultImport (*net.sim).ImportCloudTrimoraResults (Result (c.json));
        // A refused result sends nothing, not even the settings after an import.
        EXPECT_EQ (net.sim.CountRequests ("FF 04"), c.broadcasts > 0 ? c.broadcasts + kSendBroadcasts : 0) << c.json.substring (0, 40);
        EXPECT_NEAR (net.MemberOf (1002).GetDelay(), c.delay1002, 1e-3) << c.json.substring (0, 40);
    }
    // No file at all: nothing changes, the group is not stamped.
    net.sim.Setup().GetActiveGroup()->SetCalibrationTexts ("", "");
    EXPECT_FALSE (RoomResultImport (*net.sim).ImportCloudTrimoraResults (juce::File (net.sim->GetDspDir()).getChildFile ("missing.json")));
    EXPECT_EQ (net.sim.Setup().GetActiveGroup()->GetCalibrated(), "");
}

TEST_F (CloudImport, MembersOutsideTheGroupAreNeitherBroadcastForNorImported)
{
    net.MemberOf (1003).SetGroupOn (false);
    net.sim.network.ClearLogs();
    RoomResultImport (*net.sim).ImportCloudTrimoraResults (Result ("{\"speaker\":[" + Entry ("1003", 0.002, -2) + "," + Entry ("1001", 0.001, -1) + "]}"));
    EXPECT_EQ (net.sim.CountRequests ("FF 04"), 4 + kSendBroadcasts - 1) << "no settings for the member outside";
    EXPECT_NEAR (net.MemberOf (1003).GetDelay(), 0.0, 1e-9);
}
}

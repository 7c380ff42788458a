// The cloud calibration session client: how it reads the service's replies
// (tables, without a server), then whole sessions against the cloud
// stand-in's calibration service: free, busy, full, a queue that never
// turns, runs that fail, and what comes back damaged.
#include "CloudCalibrationTestSupport.h"

#include "controller/calibration/CloudCalibrationKind.h"
#include "support/WaitFor.h"

#include <future>
#include <thread>

namespace
{
using CloudCalibrationTest::Fixture;
using Session = CloudCalibrationSession;

// ---- replies read without a server ---------------------------------------------------------

TEST (CloudCalibrationReplies, ServerStatusAndCount)
{
    // A count of FULL decides first, whatever the valid status word. After that, free takes both
    // the word FREE and a count of exactly 0: FREE with 2 is still busy because others are
    // waiting. An empty count has no character that is not a digit, so it passes as a number, but
    // it is not 0 and reads as busy. Both texts are compared untrimmed and with their case.
    const struct { const char* status; const char* count; const char* expected; } cases[] = {
        { "FREE", "0", "ServerFree" },
        { "FREE", "2", "ServerBusy" },
        { "FREE", "", "ServerBusy" },          // an empty count counts as digits
        { "BUSY", "0", "ServerBusy" },
        { "BUSY", "FULL", "ServerFull" },
        { "FREE", "FULL", "ServerFull" },
        { "free", "0", "NoResponse" },         // the word in lower case
        { "FREE", "2a", "NoResponse" },        // a count with letters
        { "FREE\n", "0", "NoResponse" },       // a trailing line break
        { "FREE", "0\n", "NoResponse" },
        { "NoResponse", "0", "NoResponse" },
        { "FREE", "NoResponse", "NoResponse" },
        { "<html>503</html>", "0", "NoResponse" },
    };
    // The loop uses EXPECT, so one wrong row does not hide the rows after it. The streamed pair
    // tells which row failed.
    for (auto& c : cases)
        EXPECT_EQ (Session::ServerStatusOf (c.status, c.count), c.expected) << c.status << " / " << c.count;
}

// The reply is used only for its marker: without one the result is empty, which is how InitTasks
// can tell a refused upsert from an id. SessionOpeningFailures sends "session: S1" for that case.
TEST (CloudCalibrationReplies, SessionIdOfUpsert)
{
    // Removal of the marker is plain text replacement, not parsing. With two markers,
    // "sessionid:S1 sessionid:S2" loses both and keeps the space between the ids, giving "S1 S2".
    const struct { const char* reply; const char* id; } cases[] = {
        { "sessionid:S17", "S17" },
        { "sessionid:S17\n", "S17\n" },                    // nothing is trimmed
        { "sessionid:S1 sessionid:S2", "S1 S2" },         // every marker removed
        { "SESSIONID:S17", "" },                           // the marker's case matters
        { "S17", "" },
        { "", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (Session::SessionIdOfUpsert (c.reply), juce::String (c.id)) << c.reply;
}

// The all-zero adapter is skipped even when it comes first. The address that is taken loses its
// dashes and goes to upper case, so 0a-1b-2c-3d-4e-5f becomes 0A1B2C3D4E5F. With no usable adapter
// the result is empty, not an error text.
TEST (CloudCalibrationReplies, HardwareAddress)
{
    EXPECT_EQ (Session::MacAddressOf ({ "00-00-00-00-00-00", "0a-1b-2c-3d-4e-5f" }), "0A1B2C3D4E5F");
    EXPECT_EQ (Session::MacAddressOf ({ "00-00-00-00-00-00" }), "");
    EXPECT_EQ (Session::MacAddressOf ({}), "");
}

TEST (CloudCalibrationReplies, ServerTextsAreCapped)
{
    EXPECT_EQ (Session::CapServerText ("short"), "short");
    // The letter takes two bytes in UTF-8, so 5000 of them make 10000 bytes. A cut counted in
    // bytes can fall in the middle of such a letter, which plain ASCII text would never show.
    const auto longText = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa4"), 5000);   // 10000 bytes
    const auto capped = Session::CapServerText (longText);
    // The limit covers the whole result, the closing dots included. The cut must therefore leave
    // room for them, and step back to a whole character, or the validity check below fails.
    EXPECT_LE (capped.getNumBytesAsUTF8(), (size_t) Session::kMaxServerTextBytes);
    EXPECT_TRUE (capped.endsWith ("..."));
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (capped.toRawUTF8(), (int) capped.getNumBytesAsUTF8()));
}

TEST (CloudCalibrationKinds, WooferSystemRunTimeOuts)
{
    // The time-out grows by one block of 1320000 ms (22 minutes) for each full three extensions: 2
    // / 3 is 0, so one block; 5 / 3 is 1, so two blocks, 2640000 ms; 8 / 3 is 2, so three blocks,
    // 3960000 ms. The rows sit on both sides of the steps at 3 and 6.
    const struct { int extensions; int ms; } cases[] = {
        { 0, 1320000 }, { 1, 1320000 }, { 2, 1320000 }, { 3, 2640000 }, { 5, 2640000 }, { 6, 3960000 }, { 8, 3960000 },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (CloudCalibrationKind::WooferSystemRunTimeoutMs (c.extensions), c.ms) << c.extensions;
        // The finished kind must carry the same value as the helper function, because the session
        // is handed the kind and not the number of extensions.
        EXPECT_EQ (CloudCalibrationKind::WooferSystem (c.extensions).runTimeoutMs, c.ms) << c.extensions;
    }
    EXPECT_EQ (CloudCalibrationKind::Room().runTimeoutMs, 1200000);
}

TEST (CloudCalibrationKinds, TheTwoKindsDifferOnlyWhereTheyMust)
{
    const auto room = CloudCalibrationKind::Room();
    const auto woofer = CloudCalibrationKind::WooferSystem (2);
    // In each row, a and b are what the two kinds hold, and the other two columns are the names
    // expected of them. The expected names are written out in full: they must match the scripts,
    // files and words of the service, so a renamed constant on the client's side has to fail here.
    const struct { juce::String a, b, roomValue, wooferValue; } rows[] = {
        { room.descriptionFile, woofer.descriptionFile, "totrimora.json", "ox_lem_config.txt" },
        { room.statusFile, woofer.statusFile, "totqx.json", "ox_lem_progress.txt" },
        { room.statusScript, woofer.statusScript, "totqxJSON.php", "oxlemprogresstxt.php" },
        { room.runScript, woofer.runScript, "trimorav2Run.php", "quorvelrun.php" },
        { room.doneWord, woofer.doneWord, "TrimoraDone", "QuorvelDone" },
        { room.downloadScript, woofer.downloadScript, "trimoraDownload.php", "quorvelDownload.php" },
        { room.durationScript, woofer.durationScript, "DbUpdateTrimoraDuration.php", "DbUpdateQuorvelDuration.php" },
        { room.descriptionMissingStatus, woofer.descriptionMissingStatus, "ToTrimoraMissing", "oxlemTXTMissing" },
        { room.calType, woofer.calType, "", "OxLem" },
    };
    for (auto& r : rows)
    {
        EXPECT_EQ (r.a, r.roomValue);
        EXPECT_EQ (r.b, r.wooferValue);
    }
    EXPECT_EQ (room.statusPollMs, 1000);
    EXPECT_EQ (woofer.statusPollMs, 2000);
    EXPECT_EQ (room.keepAliveMs, 20000);
    EXPECT_EQ (woofer.keepAliveMs, 10000);
    // These words take the place of the room's Trimora ones, while PreCalibrationFailed is shared:
    // the room's run can answer with it too, as the run outcomes further down show.
    EXPECT_EQ (woofer.failureWords, juce::StringArray ({ "PreCalibrationFailed", "QuorvelFailed", "QuorvelCrashed" }));
}

// This tests the service's side of the upload. The session tests take UploadOK as proof that the
// archive was laid out properly, and that proof is worth only as much as CheckUpload's refusals.
TEST (CloudCalibrationUpload, LayoutCheckOfTheStandIn)
{
    const auto wav = CloudCalibrationTest::SweepWav (0.002);
    const std::string wavBytes (static_cast<const char*> (wav.getData()), wav.getSize());
    const std::string description = "{\"speakers\":[{\"uid\":\"1001\"}]}";
    // Builds an archive in memory, with entry names exactly as given, so that wrong separators and
    // missing folders can be tried.
    const auto zip = [] (const std::vector<std::pair<std::string, std::string>>& files)
    {
        juce::ZipFile::Builder builder;
        // The builder takes over the stream and reads it when the archive is written. The last
        // stream argument makes it keep its own copy of the bytes. Level 0 stores the entry
        // without compression.
        for (auto& f : files)
            builder.addEntry (new juce::MemoryInputStream (f.second.data(), f.second.size(), true), 0, f.first, juce::Time());
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        // The length is passed on because an archive contains zero bytes, at which a plain C
        // string would end.
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    };
    // The first row is the accepted layout, and the others change one thing in it. Entry names
    // need the DSP_Cloud folder and a backslash: the same name with a forward slash counts as
    // outside the folder. The recordings are looked up from the uids in the description, so with
    // uid 1001 a file 1002.wav does not help.
    const struct { std::vector<std::pair<std::string, std::string>> files; std::string answer; } cases[] = {
        { { { "DSP_Cloud\\1001.wav", wavBytes }, { "DSP_Cloud\\totrimora.json", description } }, "success" },
        { { { "DSP_Cloud\\1001.wav", wavBytes } }, "The archive holds no totrimora.json." },
        { { { "DSP_Cloud/1001.wav", wavBytes }, { "DSP_Cloud\\totrimora.json", description } }, "The archive holds an entry outside DSP_Cloud: DSP_Cloud/1001.wav" },
        { { { "1001.wav", wavBytes }, { "DSP_Cloud\\totrimora.json", description } }, "The archive holds an entry outside DSP_Cloud: 1001.wav" },
        { { { "DSP_Cloud\\1001.wav", "RIFF...." }, { "DSP_Cloud\\totrimora.json", description } }, "1001.wav is no WAV recording." },
        { { { "DSP_Cloud\\1002.wav", wavBytes }, { "DSP_Cloud\\totrimora.json", description } }, "No recording 1001.wav in the archive." },
        { { { "DSP_Cloud\\1001.wav", wavBytes }, { "DSP_Cloud\\totrimora.json", "[]" } }, "The measurement description totrimora.json names no loudspeaker." },
    };
    for (auto& c : cases)
        EXPECT_EQ (CloudCalibrationService::CheckUpload (zip (c.files), "totrimora.json"), c.answer);
    // The bytes begin with the signature of a ZIP entry but have no directory at the end, so a
    // check of the first bytes alone would let them through.
    EXPECT_EQ (CloudCalibrationService::CheckUpload ("PK\x03\x04 broken", "totrimora.json"), "The uploaded file is no ZIP archive of measurements.");
}

// ---- whole sessions against the stand-in -------------------------------------------------------

TEST_F (Fixture, AFreeServiceCalibratesTheRoomAndTheSessionEnds)
{
    // The service answers; its optimiser takes what a loaded machine gives
    // it. The real time-outs are far above that.
    auto s = Session();
    // The steps build on one another: the session id comes from here, the folder from
    // TasksBeforeUpload, the archive from the upload. ASSERT stops the test at the first failed
    // step, and ErrorText adds the reason the session left in error.txt.
    ASSERT_EQ (s->InitTasks(), "InitTasksOK") << ErrorText();
    EXPECT_FALSE (s->IsWaitingInQueue());
    EXPECT_EQ (macSetting, "0A1B2C3D4E5F") << "found once and stored";
    EXPECT_EQ (s->GetSessionId(), "S1-0A1B2C3D4E5F");
    ASSERT_EQ (s->TasksBeforeUpload(), "TasksBeforeUploadOK") << ErrorText();
    ASSERT_EQ (s->UploadMeasurementData(), "UploadOK") << ErrorText();
    const auto reply = s->RunCalibration();
    EXPECT_EQ (reply, "TrimoraDone") << "the reply is trimmed";
    // The run's word is not a file name. FileToDownload turns it into one, and TrimoraDone stands
    // for the archive with the results.
    EXPECT_EQ (s->FileToDownload (reply), "ToDownload.zip");
    ASSERT_EQ (s->DownloadCalData ("ToDownload.zip"), "DownloadOK");
    ASSERT_EQ (s->ExtractCalData(), "ExtractOK") << ErrorText();
    s->EndSession();

    EXPECT_FALSE (Dsp ("error.txt").exists());
    // During the run the same file name is used for progress reports. The parsed speaker list
    // shows that unpacking has put the result there.
    juce::var result;
    ASSERT_TRUE (juce::JSON::parse (Dsp ("totqx.json").loadFileAsString(), result).wasOk());
    ASSERT_EQ (result.getProperty ("speaker", {}).size(), 2);
    // Left is 1 ms closer than Right: it waits that long (within a sample).
    EXPECT_NEAR ((double) result["speaker"][0].getProperty ("delayrel", {}), 0.001, 1.0 / 48000.0);
    // The loudspeaker farthest away is the reference and gets no delay. The tolerance is one
    // sample at 48 kHz, about 0.02 ms, against the 1 ms that is expected for the other.
    EXPECT_NEAR ((double) result["speaker"][1].getProperty ("delayrel", {}), 0.0, 1.0 / 48000.0);

    // From here on the test looks at what the service recorded, not at what the client returned. A
    // step that reported success without reaching the service would show up here.
    const auto record = OnlySession();
    EXPECT_TRUE (record.started && record.folderCreated && record.uploaded && record.destroyed);
    EXPECT_EQ (record.macAddress, "0A1B2C3D4E5F");
    EXPECT_EQ (record.location, "Finland");
    EXPECT_EQ (record.param1, "2");
    // The whole list is compared, so order and number count: a status sent twice, left out or sent
    // too early fails the test.
    EXPECT_EQ (record.statuses, (std::vector<std::string> { "FolderCreated", "DataZipped", "Uploaded", "Calibrating...", "Downloaded", "Completed" }));

    // The measurement archive as the service received it.
    const auto uploads = standIn.GetRequests ("uploaduserdata.php");
    ASSERT_EQ (uploads.size(), 1u);
    // The session id has to be the first part and the archive the second, since the parts are
    // checked by position.
    ASSERT_EQ (uploads[0].parts.size(), 2u);
    EXPECT_EQ (uploads[0].parts[0].name, "session_id");
    EXPECT_EQ (uploads[0].parts[1].fileName, "ToUpload.zip");
    EXPECT_EQ (uploads[0].parts[1].contentType, "application/zip");
    juce::ZipFile zip (Dsp ("ToUpload.zip"));
    // Two loudspeakers give two recordings, and the description makes the third entry and comes
    // last. The names carry the backslash that CheckUpload insists on.
    ASSERT_EQ (zip.getNumEntries(), 3);
    EXPECT_EQ (zip.getEntry (0)->filename, "DSP_Cloud\\1001.wav");
    EXPECT_EQ (zip.getEntry (2)->filename, "DSP_Cloud\\totrimora.json");

    // The session must be destroyed once, not merely at some point: EndSession is the only call
    // here that ends it. The service must also be marked as no longer in use exactly once.
    const auto scripts = standIn.GetScripts();
    EXPECT_EQ (std::count (scripts.begin(), scripts.end(), "sessiondestroy.php"), 1);
    const auto inuse = standIn.GetRequests ("DbUpdateInuseField.php");
    ASSERT_EQ (inuse.size(), 1u);
    EXPECT_EQ (inuse[0].parameters.find ("yes_or_no")->second, "no");
}

TEST_F (Fixture, ABusyServiceIsWaitedForAndTheWaitingNumberGoes)
{
    // The 3 is the number of turn checks answered with not yet, so the fourth check ends the wait.
    service->SetAvailability (CloudCalibrationService::Availability::busy, 3);
    auto s = Session();
    ASSERT_EQ (s->InitTasks(), "InitTasksOK") << ErrorText();
    ASSERT_TRUE (s->IsWaitingInQueue());
    EXPECT_EQ (s->GetWaitingNumber(), "7");

    juce::StringArray places;
    // WaitForTurn blocks until the turn comes or the queue times out. It reports the place through
    // the callback after each refused check, hence three places for four checks.
    s->WaitForTurn ([&places] (const juce::String& place) { places.add (place); });
    EXPECT_FALSE (s->IsWaitingInQueue());
    EXPECT_FALSE (s->HasQueueTimedOut());
    EXPECT_EQ (service->GetTurnChecks(), 4) << "three times not yet, then yes";
    // A pause of 5000 ms follows a refused check and not the successful one: four checks, three
    // pauses, 15 seconds.
    EXPECT_EQ (pauses.load(), 3);
    EXPECT_EQ (pausedMs.load(), 3 * 5000);
    EXPECT_EQ (places, juce::StringArray ({ "2", "1", "1" }));

    // By the time the start of the session has succeeded, the waiting number must have been given
    // back, once, or it would go on holding a place in the queue.
    ASSERT_EQ (s->TasksBeforeUpload(), "TasksBeforeUploadOK");
    const auto deletes = standIn.GetRequests ("qdeletewaitingnumber.php");
    ASSERT_EQ (deletes.size(), 1u);
    EXPECT_EQ (deletes[0].parameters.find ("waiting_number")->second, "7");
    // The reported time counts 5 seconds for each check, the successful one included: 4 x 5 = 20,
    // although the pauses add up to 15.
    EXPECT_EQ (deletes[0].parameters.find ("waiting_time")->second, "20");
    s->EndSession();
}

TEST_F (Fixture, AQueueThatNeverTurnsTimesOutOnTheHundredAndFirstCheck)
{
    // This transport answers in place of the service and keeps the requests it gets, which Asks
    // returns by script name.
    auto transport = QueueThatNeverTurns();
    auto s = Session (CloudCalibrationKind::Room(), transport);
    ASSERT_EQ (s->InitTasks(), "InitTasksOK");
    ASSERT_TRUE (s->IsWaitingInQueue());
    // An empty callback is allowed: the wait has to work with nobody listening for the place.
    s->WaitForTurn ({});

    EXPECT_TRUE (s->HasQueueTimedOut());
    // A hundred checks go out, each followed by a question for the place and a pause. The next
    // round takes the waited time from 500 to 505 seconds, which ends the wait before another
    // question is sent. That is why 505 stands beside 100 requests.
    EXPECT_EQ (transport->Asks ("qisitmyturn.php").size(), 100u);
    EXPECT_EQ (transport->Asks ("qplaceinlist.php").size(), 100u);
    EXPECT_EQ (pauses.load(), 100);
    EXPECT_EQ (pausedMs.load(), 100 * 5000);
    EXPECT_EQ (s->GetWaitedSeconds(), 505);
    EXPECT_EQ (s->GetPlaceInQueue(), "3");
    // Giving up cleans up as a successful wait does: the number goes back once, with the session
    // it belongs to and the time waited. After that the service gets a single status,
    // QueueTimeout.
    const auto deletes = transport->Asks ("qdeletewaitingnumber.php");
    ASSERT_EQ (deletes.size(), 1u);
    EXPECT_EQ (deletes[0].Parameter ("waiting_number"), "7");
    EXPECT_EQ (deletes[0].Parameter ("session_id"), "S1");
    EXPECT_EQ (deletes[0].Parameter ("waiting_time"), "505");
    const auto reports = transport->Asks ("DbUpdateStatus.php");
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].Parameter ("current_status"), "QueueTimeout");
    EXPECT_EQ (ErrorText(), "Waiting time is up but Cloud is still busy. Please try to calibrate a few minutes later!");
}

TEST_F (Fixture, SessionOpeningFailures)
{
    const struct
    {
        // Each row brings the fixture into one failing state, starting from a state in which
        // InitTasks would succeed.
        std::function<void (Fixture&)> arrange;
        const char* message;
    } cases[] = {
        { [] (Fixture& f) { f.service->SetAvailability (CloudCalibrationService::Availability::full); },
          "Currently Cloud server is full of requests, please try to calibrate a few minutes later!" },
        { [] (Fixture& f) { f.standIn.SetScriptReply ("qnumberofrequests.php", "3 waiting"); },
          "Failed to get Cloud server status. Please check your Internet connection and try to calibrate again!" },
        { [] (Fixture& f) { f.identity.userId = ""; },
          "Username or user ID is empty. Please restart TQX and try to calibrate again!" },
        { [] (Fixture& f) { f.adapters = { "00-00-00-00-00-00" }; },
          "User mac address could not be detected." },
        { [] (Fixture& f) { f.standIn.SetScriptReply ("DbUpsertMachineAndCloudSession.php", "session: S1"); },
          "An error occurred during database upsert in the Cloud." },
        { [] (Fixture& f)
          {
              // Busy makes the session ask for a waiting number, and only then does the second
              // line matter: 7a is not all digits and must not be taken for 7.
              f.service->SetAvailability (CloudCalibrationService::Availability::busy, 2);
              f.standIn.SetScriptReply ("qgetwaitingnumber.php", "7a");
          },
          "An error occurred while getting waiting number from the Cloud, please try to calibrate again!" },
    };
    for (auto& c : cases)
    {
        // Everything a row may have changed is put back before the next one is arranged. The
        // stored hardware address matters most: InitTasks stores what it finds, and with an
        // address stored the row with the all-zero adapter would no longer fail.
        standIn.ClearScriptReplies();
        service->SetAvailability (CloudCalibrationService::Availability::free);
        identity = { "5001", "engineer", "nonlogged", "" };
        adapters = { "0a-1b-2c-3d-4e-5f" };
        macSetting = {};
        c.arrange (*this);
        auto s = Session();
        // The caller gets the message as the step's result, and the same text is left in
        // error.txt.
        EXPECT_EQ (s->InitTasks(), c.message);
        EXPECT_EQ (ErrorText(), c.message);
    }
    // The user data was asked for once more before giving up.
    EXPECT_EQ (userDataLoads, 1);
}

// A step answered with a redirect to another server: the session id, the
// login id and the measurements stay with the service, and the step fails
// as one that got no answer.
TEST_F (Fixture, NoStepFollowsARedirectToAnotherServer)
{
    CloudStandIn elsewhere;
    // The other server echoes the session id, which is the very answer a session start needs. If
    // the redirect were followed, the step would succeed and the test would notice.
    elsewhere.AddScript ("CloudTrimora/sessionstart.php", true, [] (const CloudStandIn::ReceivedRequest& r)
    {
        return CloudStandIn::ScriptAnswer { 200, r.parameters.count ("session_id") > 0 ? r.parameters.find ("session_id")->second : "" };
    });
    ASSERT_TRUE (elsewhere.Start());
    // A logged-in user, so that there is a login id that could travel along with a redirect.
    identity = { "1001", "Demo Engineer", "loggedin", "demo-login-0001" };
    const auto elsewhereScript = [&elsewhere] (const char* script)
    {
        return elsewhere.GetBaseUrl() + "KestrovCloud/CloudServices/1.2/CloudTrimora/" + script;
    };
    // The second column is the name of the step expected to fail, not a message. The order of the
    // rows matters for the request count below: the upload row also starts a session, so placed
    // first it would leave two requests to sessionstart.php.
    const struct { const char* script; const char* failure; } steps[] = {
        { "sessionstart.php", "TasksBeforeUpload" },
        { "uploaduserdata.php", "UploadMeasurementData" },
    };
    for (auto& step : steps)
    {
        standIn.ClearScriptReplies();
        // Status 307 asks the client to repeat the request with the same method and body, so
        // following it would send the measurement archive itself to the other server.
        standIn.SetScriptRedirect (step.script, elsewhereScript (step.script), 307);
        auto s = Session();
        ASSERT_EQ (s->InitTasks(), "InitTasksOK") << step.script;
        auto result = s->TasksBeforeUpload();
        if (juce::String (step.failure) == "UploadMeasurementData")
        {
            // The upload can be reached only after a session start that works, so this row needs
            // the earlier step to succeed.
            ASSERT_EQ (result, "TasksBeforeUploadOK") << step.script;
            result = s->UploadMeasurementData();
            EXPECT_NE (result, "UploadOK") << step.script;
        }
        else
        {
            EXPECT_NE (result, "TasksBeforeUploadOK") << step.script;
        }
        EXPECT_EQ (ErrorText(), result) << step.script;
        s->EndSession();
        // One request and no more: the step neither follows the redirect nor tries again.
        EXPECT_EQ (standIn.GetRequests (step.script).size(), 1u) << step.script;
        // Any request at all counts here, not just one for the script of this row.
        EXPECT_TRUE (elsewhere.GetRequests().empty()) << step.script << ": the session reached another server";
    }
    EXPECT_TRUE (log.Contains ("not followed: it leads to another server")) << log.Lines().joinIntoString ("\n");
}

TEST_F (Fixture, TheSessionPingsTheServiceItselfWhenNoPingIsGiven)
{
    // Without a ping handed to it, the session has to ask the service's ping script before it
    // opens.
    pingAnswer = {};
    auto s = Session();
    EXPECT_EQ (s->InitTasks(), "InitTasksOK");
    EXPECT_EQ (standIn.GetRequests ("CloudTrimora/ping.php").size(), 1u);
    // The answer is compared as it comes: success followed by a line break is refused.
    standIn.SetScriptReply ("ping.php", "success\n");
    auto refused = Session();
    EXPECT_EQ (refused->InitTasks(), "Could not communicate with the cloud server!");
    EXPECT_EQ (ErrorText(), "Could not communicate with the cloud server!");
}

TEST_F (Fixture, AStoredHardwareAddressIsSentAndAFailedLocationSaysNotDetected)
{
    // With no adapters at all, detection would come back empty and InitTasks would fail. That it
    // succeeds shows the stored address is used first.
    macSetting = "AABBCCDDEEFF";
    adapters = {};
    // The lookup of the location may fail without stopping the session. The record then gets a
    // fixed word in place of a country.
    standIn.SetScriptReply ("/json/", "{\"status\":\"fail\"}");
    auto s = Session();
    ASSERT_EQ (s->InitTasks(), "InitTasksOK");
    EXPECT_EQ (OnlySession().macAddress, "AABBCCDDEEFF");
    EXPECT_EQ (OnlySession().location, "NotDetected");
}

// The value holds the characters that change meaning in an address: an ampersand ends a parameter,
// an equals sign splits it, a plus reads as a space, and %2F would be decoded to a slash.
TEST_F (Fixture, EveryValueInAnAddressIsEncoded)
{
    // A stored address the service builds its session id from.
    macSetting = "AB&CD=EF +%2F";
    auto s = Session();
    ASSERT_EQ (s->InitTasks(), "InitTasksOK");
    EXPECT_TRUE (s->GetSessionId().contains ("AB&CD=EF +%2F"));
    ASSERT_EQ (s->TasksBeforeUpload(), "TasksBeforeUploadOK") << ErrorText();
    // The result is ignored on purpose: the test is about the request that goes out, not about
    // whether there is such a file to fetch.
    s->DownloadCalData ("error.txt");
    s->EndSession();

    for (auto* script : { "createfolder.php", "DbUpdateStatus.php", "trimoraDownload.php", "sessiondestroy.php" })
    {
        const auto requests = standIn.GetRequests (script);
        ASSERT_FALSE (requests.empty()) << script;
        for (auto& r : requests)
        {
            // Checked from both ends: the decoded parameter must equal the session id to the last
            // character, and the raw address must hold %26 where the ampersand was. Either check
            // alone could pass with the value encoded twice or not at all.
            EXPECT_EQ (r.parameters.find ("session_id")->second, s->GetSessionId().toStdString()) << script;
            EXPECT_EQ (r.target.find ("AB&CD"), std::string::npos) << r.target;
            EXPECT_NE (r.target.find ("%26"), std::string::npos) << r.target;
        }
    }
    EXPECT_EQ (standIn.GetRequests ("trimoraDownload.php")[0].parameters.find ("file_to_download")->second, "error.txt");
}

TEST_F (Fixture, MissingMeasurementsAreReportedBeforeAnythingIsUploaded)
{
    const struct { bool wav, description; const char* status; } cases[] = {
        { true, false, "ToTrimoraMissing" },
        { false, true, "WavMissing" },
        { false, false, "AllMeasDataMissing" },
    };
    for (auto& c : cases)
    {
        // The rows share one folder, so it is emptied and written anew; otherwise a file left from
        // the row before could fill the gap this row is about.
        for (auto& f : dsp.folder.findChildFiles (juce::File::findFiles, false))
            f.deleteFile();
        CloudCalibrationTest::WriteRoom (dsp.folder, { { "1001", "Left", "mon", 0.002 } });
        if (! c.wav)
            Dsp ("1001.wav").deleteFile();
        if (! c.description)
            Dsp ("totrimora.json").deleteFile();
        auto s = Session();
        ASSERT_EQ (s->InitTasks(), "InitTasksOK");
        // The user reads the same sentence in all three cases. Which part is missing goes to the
        // service only, as the last status of the session.
        EXPECT_EQ (s->TasksBeforeUpload(), "Part of measurement data is missing. Please measure the KJV system again!");
        EXPECT_EQ (service->GetSession (s->GetSessionId().toStdString()).statuses.back(), c.status);
        EXPECT_FALSE (Dsp ("ToUpload.zip").exists());
        s->EndSession();
    }
}

// ---- bad replies, call by call ---------------------------------------------------------------

struct BadReply
{
    // Names the script whose reply is replaced. It also decides how far RunToStep takes the
    // session and which request gets the short time-out.
    const char* script;
    std::string body;
    // The HTTP status sent with the body. Even a correct word must not count when it arrives with
    // an error status.
    int status;
    // When set, the script never answers, and body and status are not used.
    bool silent;
    const char* expected;   // the step's result
    const char* fileText = nullptr;   // what error.txt holds, when not the result
};

// The table holds a marker, not the 50 MB itself: every test process builds the whole table when it
// starts, and copying such bodies there made each start take seconds.
const std::string kHugeMarker = "<50 MB of x>";

std::string Huge()
{
    return kHugeMarker;
}

// Puts the real 50 MB in place of the marker just before the reply is set, so the memory is used
// only in a test that sends it.
std::string BodyOf (const BadReply& c)
{
    return c.body == kHugeMarker ? std::string (50 * 1024 * 1024, 'x') : c.body;
}

const char* const kStatusFailed = "Failed to get Cloud server status. Please check your Internet connection and try to calibrate again!";
const char* const kSessionIdFailed = "Invalid session ID found in the Cloud. Please try to calibrate again!";
const char* const kFolderFailed = "Could not create working folder for user in the Cloud. Please try to calibrate again!";
const char* const kUploadFailed = "An exception occurred while uploading data to the cloud. Please check your Internet connection and try to calibrate again!";
// The two run messages differ in what came back: this one is for a reply that was read but holds
// no known word, the next for a run with an error status, an oversized body or no answer.
const char* const kRunNoValue = "There is no ToDownload.zip nor error.txt in server after Trimora.";
const char* const kRunException = "Exception occurred calling RunTrimora function!";
const char* const kPage = "<html><body><h1>502 Bad Gateway</h1></body></html>";

class BadReplies : public Fixture, public ::testing::WithParamInterface<BadReply>
{
};

// Runs the session up to the step the script serves; the step's result.
juce::String RunToStep (Fixture& f, Session& s, const std::string& script)
{
    juce::ignoreUnused (f);
    if (script == "qserverstatus.php")
        return s.InitTasks();
    if (s.InitTasks() != "InitTasksOK")
        return "opening failed";
    // Both scripts are called within TasksBeforeUpload, so a bad reply from either shows as the
    // result of that step.
    if (script == "createfolder.php" || script == "sessionstart.php")
        return s.TasksBeforeUpload();
    if (s.TasksBeforeUpload() != "TasksBeforeUploadOK")
        return "start failed";
    if (script == "uploaduserdata.php")
        return s.UploadMeasurementData();
    if (s.UploadMeasurementData() != "UploadOK")
        return "upload failed";
    if (script == "trimorav2Run.php")
        return s.RunCalibration();
    const auto reply = s.RunCalibration();
    const auto downloaded = s.DownloadCalData (s.FileToDownload (reply));
    // A download answered with status 200 counts as DownloadOK whatever its body holds. Damage
    // shows when the file is unpacked, so the session goes on to ExtractCalData.
    if (downloaded != "DownloadOK")
        return downloaded;
    return s.ExtractCalData();
}

TEST_P (BadReplies, EachStepFailsWithItsMessageAndTheFileSaysSo)
{
    const auto& c = GetParam();
    // Only a silent script needs a short time-out; the answering steps
    // (the run among them) get the real ones, far above their work.
    timeoutScale = c.silent ? 0.0001 : 1.0;
    // The factor applies to this one script, so the steps before it cannot time out by accident.
    timeoutScaleOnly = c.script;
    if (c.silent)
        standIn.SetScriptSilent (c.script);
    else
        standIn.SetScriptReply (c.script, BodyOf (c), c.status);
    auto s = Session();
    const auto result = RunToStep (*this, *s, c.script);
    standIn.ClearScriptReplies();
    EXPECT_EQ (result, c.expected) << c.script << " " << c.body.substr (0, 40);
    // One row is a success: the run's reply is trimmed, so TrimoraDone between line breaks is
    // accepted and leaves no error text to compare.
    if (juce::String (c.expected) != "TrimoraDone")
    {
        // Most steps return the message they write. A failed run returns its word or nothing, so
        // its rows give the file's text separately.
        EXPECT_EQ (ErrorText(), c.fileText != nullptr ? c.fileText : c.expected) << c.script;
        EXPECT_LE (Dsp ("error.txt").getSize(), Session::kMaxServerTextBytes);
    }
    s->EndSession();
}

// Replies are matched exactly, case and line breaks included, except for the run's word, which is
// trimmed. An upload refusal that can be read becomes the message itself, line break and all; an
// empty or oversized one gets the fixed text. The oversized download is accepted as a file and
// fails at unpacking.
INSTANTIATE_TEST_SUITE_P (PerCall, BadReplies, ::testing::Values (
    BadReply { "qserverstatus.php", "FREE\n", 200, false, kStatusFailed },
    BadReply { "qserverstatus.php", "Free", 200, false, kStatusFailed },
    BadReply { "qserverstatus.php", "", 200, false, kStatusFailed },
    BadReply { "qserverstatus.php", kPage, 502, false, kStatusFailed },
    BadReply { "qserverstatus.php", "FREE", 503, false, kStatusFailed },   // the word on an error page
    BadReply { "qserverstatus.php", Huge(), 200, false, kStatusFailed },
    BadReply { "qserverstatus.php", "", 200, true, kStatusFailed },
    // The service's first session id here (see the free service's test), with a line break.
    BadReply { "sessionstart.php", "S1-0A1B2C3D4E5F\n", 200, false, kSessionIdFailed },
    BadReply { "sessionstart.php", "s1-0a1b2c3d4e5f", 200, false, kSessionIdFailed },
    BadReply { "sessionstart.php", "", 200, false, kSessionIdFailed },
    BadReply { "sessionstart.php", kPage, 500, false, kSessionIdFailed },
    BadReply { "sessionstart.php", "", 200, true, kSessionIdFailed },
    BadReply { "createfolder.php", "1\n", 200, false, kFolderFailed },
    BadReply { "createfolder.php", "", 200, false, kFolderFailed },
    BadReply { "createfolder.php", kPage, 500, false, kFolderFailed },
    BadReply { "createfolder.php", Huge(), 200, false, kFolderFailed },
    BadReply { "createfolder.php", "", 200, true, kFolderFailed },
    BadReply { "uploaduserdata.php", "success\n", 200, false, "success\n" },
    BadReply { "uploaduserdata.php", "Success", 200, false, "Success" },
    BadReply { "uploaduserdata.php", "", 200, false, kUploadFailed },
    BadReply { "uploaduserdata.php", kPage, 500, false, kUploadFailed },
    BadReply { "uploaduserdata.php", Huge(), 200, false, kUploadFailed },
    BadReply { "uploaduserdata.php", "", 200, true, kUploadFailed },
    BadReply { "trimorav2Run.php", "\r\n TrimoraDone \r\n", 200, false, "TrimoraDone" },
    BadReply { "trimorav2Run.php", "trimoradone", 200, false, "trimoradone", kRunNoValue },
    BadReply { "trimorav2Run.php", "", 200, false, "", kRunNoValue },
    BadReply { "trimorav2Run.php", kPage, 500, false, "", kRunException },
    BadReply { "trimorav2Run.php", Huge(), 200, false, "", kRunException },
    BadReply { "trimorav2Run.php", "", 200, true, "", kRunException },
    BadReply { "trimoraDownload.php", "ToDownload.zip\n", 200, false, "An error occurred while extracting calibration data to your computer." },
    BadReply { "trimoraDownload.php", "", 200, false, "An error occurred while extracting calibration data to your computer." },
    BadReply { "trimoraDownload.php", kPage, 404, false, "Failed to download calibration data from the Cloud." },
    BadReply { "trimoraDownload.php", Huge(), 200, false, "An error occurred while extracting calibration data to your computer." },
    BadReply { "trimoraDownload.php", "", 200, true, "Failed to download calibration data from the Cloud." }));

TEST_F (Fixture, AnUploadRefusalBecomesTheErrorTextCutToSize)
{
    // 10000 bytes are few enough to be read as a reply but too many to show. The text is therefore
    // cut to the limit, unlike the 50 MB reply, which is replaced by the fixed upload message.
    standIn.SetScriptReply ("uploaduserdata.php", std::string (10000, 'e'));
    auto s = Session();
    ASSERT_EQ (s->InitTasks(), "InitTasksOK");
    ASSERT_EQ (s->TasksBeforeUpload(), "TasksBeforeUploadOK");
    const auto result = s->UploadMeasurementData();
    EXPECT_LE (result.getNumBytesAsUTF8(), (size_t) Session::kMaxServerTextBytes);
    // Result and file hold the same cut text, so the file obeys the limit as well.
    EXPECT_EQ (ErrorText(), result);
    EXPECT_TRUE (log.Contains ("In CloudTrimora.UploadMeasurementData(), response from server: eeee"));
    s->EndSession();
}

// ---- the run's outcomes ------------------------------------------------------------------------

struct RunCase
{
    CloudCalibrationService::RunOutcome outcome;
    // What RunCalibration returns. It is empty when the service answers with an error page.
    const char* reply;
    const char* download;
    // Compared only after a successful download, so it stays empty in rows where the download
    // fails.
    const char* extract;
    const char* errorStartsWith;   // the text left in error.txt; empty for none
};

class RunOutcomes : public Fixture, public ::testing::WithParamInterface<RunCase>
{
};

TEST_P (RunOutcomes, TheServiceFailureOrTheBrokenArchiveIsWhatTheUserReads)
{
    const auto& c = GetParam();
    service->SetRunOutcome (c.outcome);
    // A file that is in the folder before the session starts. One of the outcomes sends an archive
    // aimed at it, and the check at the end wants its text unchanged.
    const auto dataFile = Dsp ("_Varnoke.mat");
    ASSERT_TRUE (dataFile.replaceWithText ("the optimiser's data, as installed"));
    auto s = Session();
    ASSERT_EQ (s->InitTasks(), "InitTasksOK");
    ASSERT_EQ (s->TasksBeforeUpload(), "TasksBeforeUploadOK");
    ASSERT_EQ (s->UploadMeasurementData(), "UploadOK");
    const auto reply = s->RunCalibration();
    EXPECT_EQ (reply, c.reply);
    // An unknown or empty reply is passed on like any other. The download then fails, and its
    // message is what remains in error.txt in place of the one the run wrote.
    const auto downloaded = s->DownloadCalData (s->FileToDownload (reply));
    EXPECT_EQ (downloaded, c.download);
    if (downloaded == "DownloadOK")
    {
        // ErrorTXTExists means that the archive was unpacked and brought the service's own error
        // text. That is a failed calibration, though nothing went wrong with the transfer.
        EXPECT_EQ (s->ExtractCalData(), c.extract);
    }
    s->EndSession();

    EXPECT_TRUE (ErrorText().startsWith (c.errorStartsWith)) << ErrorText();
    // Progress reports and the result share this name, so the file must be gone after any of these
    // outcomes, or an old report could be imported. The line after it checks that an archive entry
    // could not climb out of the DSP folder.
    EXPECT_FALSE (Dsp ("totqx.json").exists()) << "no result may be left to import";
    EXPECT_FALSE (dsp.folder.getParentDirectory().getChildFile ("outside.txt").exists());
    EXPECT_EQ (dataFile.loadFileAsString(), "the optimiser's data, as installed");
    EXPECT_TRUE (OnlySession().destroyed);
}

// Three groups: the service fails and explains itself in an archive; the reply gives no file to
// fetch; the run reports TrimoraDone but the archive is cut short or holds entries that must not
// be unpacked. In the last group nothing is wrong until ExtractCalData.
INSTANTIATE_TEST_SUITE_P (Service, RunOutcomes, ::testing::Values (
    RunCase { CloudCalibrationService::RunOutcome::preCalibrationFailed, "PreCalibrationFailed", "DownloadOK", "ErrorTXTExists", "The measurements are too quiet" },
    RunCase { CloudCalibrationService::RunOutcome::trimoraFailed, "TrimoraFailed", "DownloadOK", "ErrorTXTExists", "Trimora could not find" },
    RunCase { CloudCalibrationService::RunOutcome::crashed, "TrimoraCrashed", "DownloadOK", "ErrorTXTExists", "Trimora stopped unexpectedly" },
    RunCase { CloudCalibrationService::RunOutcome::errorPage, "", "Failed to download calibration data from the Cloud.", "", "Failed to download calibration data" },
    RunCase { CloudCalibrationService::RunOutcome::unknownWord, "TrimoraProbablyDone", "Failed to download calibration data from the Cloud.", "", "Failed to download calibration data" },
    RunCase { CloudCalibrationService::RunOutcome::truncatedArchive, "TrimoraDone", "DownloadOK", "An error occurred while extracting calibration data to your computer.", "An error occurred while extracting" },
    RunCase { CloudCalibrationService::RunOutcome::hostileArchive, "TrimoraDone", "DownloadOK", "An error occurred while extracting calibration data to your computer.", "An error occurred while extracting" },
    RunCase { CloudCalibrationService::RunOutcome::optimiserFileArchive, "TrimoraDone", "DownloadOK", "An error occurred while extracting calibration data to your computer.", "An error occurred while extracting" }));

TEST_F (Fixture, TheStatusPollsRunDuringTheRunOnlyAndHaveEndedWhenItReturns)
{
    // Stretches the run so that many polls at 50 ms fit into it; with the kind's usual 1000 ms
    // there would be hardly one.
    service->SetStepMs (400);
    auto kind = CloudCalibrationKind::Room();
    kind.statusPollMs = 50;
    // The run answers after about a second; the other steps keep their real
    // time-outs, far above their work on a slow machine too.
    timeoutScale = 0.01;
    // Scaled by 0.01, the room's 1200000 ms leave 12 seconds for the run, still well above the
    // second or so it takes.
    timeoutScaleOnly = kind.runScript;
    auto s = Session (kind);
    // Atomic because RunCalibration blocks its caller while the reports come in, so they may
    // arrive on another thread.
    std::atomic<int> reports { 0 };
    s->onStatusReport = [&reports] { ++reports; };
    ASSERT_EQ (s->InitTasks(), "InitTasksOK");
    ASSERT_EQ (s->TasksBeforeUpload(), "TasksBeforeUploadOK");
    ASSERT_EQ (s->UploadMeasurementData(), "UploadOK");
    EXPECT_TRUE (standIn.GetRequests ("totqxJSON.php").empty()) << "no poll before the run";

    ASSERT_EQ (s->RunCalibration(), "TrimoraDone");
    // Taken after RunCalibration has returned, and compared again after 300 ms, which is six poll
    // intervals. A poller still alive would raise the number.
    const auto polls = standIn.GetRequests ("totqxJSON.php").size();
    EXPECT_GT (polls, 3u);
    EXPECT_GT (reports.load(), 3);
    EXPECT_TRUE (Dsp ("totqx.json").existsAsFile()) << "the last report";

    // No poll after the run: the status file cannot change under the unpacking.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    EXPECT_EQ (standIn.GetRequests ("totqxJSON.php").size(), polls);
    ASSERT_EQ (s->DownloadCalData ("ToDownload.zip"), "DownloadOK");
    ASSERT_EQ (s->ExtractCalData(), "ExtractOK");
    juce::var result;
    // The same file that held the last report must now hold the speaker list. A poll arriving
    // after the unpacking would have overwritten it.
    ASSERT_TRUE (juce::JSON::parse (Dsp ("totqx.json").loadFileAsString(), result).wasOk());
    EXPECT_TRUE (result.getProperty ("speaker", {}).isArray()) << "the result, not a progress report";
    s->EndSession();
}

TEST_F (Fixture, AFailedRunPolledMeanwhileLeavesNoReportUnderTheResultsName)
{
    // A run slow enough for several status polls, as on a loaded machine.
    service->SetStepMs (400);
    service->SetRunOutcome (CloudCalibrationService::RunOutcome::trimoraFailed);
    auto kind = CloudCalibrationKind::Room();
    kind.statusPollMs = 50;
    auto s = Session (kind);
    ASSERT_EQ (s->InitTasks(), "InitTasksOK");
    ASSERT_EQ (s->TasksBeforeUpload(), "TasksBeforeUploadOK");
    ASSERT_EQ (s->UploadMeasurementData(), "UploadOK");

    EXPECT_EQ (s->RunCalibration(), "TrimoraFailed");
    EXPECT_GT (standIn.GetRequests ("totqxJSON.php").size(), 1u) << "polled during the run";
    // Checked straight after the run and before any download, so RunCalibration itself has to
    // remove the report when the run fails. After a successful run the last report may stay,
    // because unpacking replaces it.
    EXPECT_FALSE (Dsp ("totqx.json").exists()) << "no progress report may pass for a result";
    s->EndSession();
}

TEST_F (Fixture, AbortBreaksOffARunTheServiceNeverAnswers)
{
    standIn.SetScriptSilent ("trimorav2Run.php");
    auto s = Session();
    ASSERT_EQ (s->InitTasks(), "InitTasksOK");
    ASSERT_EQ (s->TasksBeforeUpload(), "TasksBeforeUploadOK");
    ASSERT_EQ (s->UploadMeasurementData(), "UploadOK");

    // RunCalibration blocks, so it runs on a thread of its own. The future is declared after the
    // session and waits for the call when it is destroyed, so the session outlives the call that
    // uses it.
    auto run = std::async (std::launch::async, [&s] { return s->RunCalibration(); });
    // The abort must hit a request that is already waiting at the server; sent earlier, it would
    // merely keep the run from starting.
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! standIn.GetRequests ("trimorav2Run.php").empty(); }, "the run at the server"));
    s->Abort();
    // The room's own time-out is 20 minutes, so a return within this deadline can only come from
    // the abort.
    ASSERT_EQ (run.wait_for (std::chrono::milliseconds (kStateDeadlineMs)), std::future_status::ready) << "still waiting for the server";
    EXPECT_EQ (run.get(), "");
    EXPECT_FALSE (standIn.GetRequests ("trimorav2Run.php").empty());

    // The cancel's reports go out once the abort is reset.
    s->ResetAbort();
    s->DbUpdateStatus ("CalCanceled");
    s->EndSession();
    // CalCanceled has to stay the last status: ending the session must not add one that makes the
    // cancelled run look completed.
    EXPECT_EQ (OnlySession().statuses.back(), "CalCanceled");
    EXPECT_TRUE (OnlySession().destroyed);
    standIn.SetScriptSilent ("trimorav2Run.php", false);
}

TEST_F (Fixture, TheWooferSystemKindSendsItsCalibrationType)
{
    // The file's content does not matter to this test, which checks that the description is found
    // under this kind's name and packed as the last entry.
    Dsp ("ox_lem_config.txt").replaceWithText ("config");
    auto s = Session (CloudCalibrationKind::WooferSystem (1));
    ASSERT_EQ (s->InitTasks(), "InitTasksOK");
    // The type is known to the service as soon as InitTasks has returned, before any folder or
    // upload.
    EXPECT_EQ (OnlySession().calType, "OxLem");
    ASSERT_EQ (s->TasksBeforeUpload(), "TasksBeforeUploadOK");
    juce::ZipFile zip (Dsp ("ToUpload.zip"));
    EXPECT_EQ (zip.getEntry (zip.getNumEntries() - 1)->filename, "DSP_Cloud\\ox_lem_config.txt");
    ASSERT_EQ (s->UploadMeasurementData(), "UploadOK");
    s->EndSession();
}
}

namespace
{
TEST_F (Fixture, KeepAlivesRunFromTheStartOfTheSessionToItsEnd)
{
    auto kind = CloudCalibrationKind::Room();
    // Short enough that the 200 ms waits in this test span five intervals, so a keep-alive sent
    // too early or too late would be seen.
    kind.keepAliveMs = 40;
    auto s = Session (kind);
    ASSERT_EQ (s->InitTasks(), "InitTasksOK");
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_EQ (OnlySession().keepAlives, 0) << "not before the session started";
    ASSERT_EQ (s->TasksBeforeUpload(), "TasksBeforeUploadOK");
    EXPECT_TRUE (WaitUntilTrue ([&] { return OnlySession().keepAlives >= 2; }, "two keep-alives"));
    s->EndSession();
    // Read after EndSession has returned. The number must stay the same from here, so no
    // keep-alive may be still on its way at that point.
    const auto afterEnd = OnlySession().keepAlives;
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_EQ (OnlySession().keepAlives, afterEnd) << "none after the end";
}
}

#include "controller/DiscoveredNetwork.h"
#include "sim/VirtualTwowayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"
#include "controller/calibration/WooferExtensionCount.h"

namespace
{
TEST (CloudCalibrationKinds, OnlyWooferExtensionsPlayingInTheGroupCount)
{
    // One two-way loudspeaker and three extensions: the count of 3 shows that the loudspeaker
    // itself is left out.
    DiscoveredNetwork net;
    net.Add<VirtualTwowayGen2> ("K203A", 1001);
    for (uint32_t serial : { 4001u, 4002u, 4003u })
        net.Add<VirtualWooferExtensionGen2> ("K237A", serial, "4");
    net.Discover();
    const auto three = net.sim->View();
    EXPECT_EQ (CountActiveWooferExtensions (*three), 3);
    // Three extensions are the first number that needs a second block: 2 x 1320000 = 2640000 ms.
    EXPECT_EQ (CloudCalibrationKind::WooferSystem (CountActiveWooferExtensions (*three)).runTimeoutMs, 2 * 1320000);
    // The extension stays in the network but no longer plays in the group. The change is published
    // and a new view fetched before counting again, since the count works on a view and not on the
    // devices.
    net.MemberOf (4003).SetGroupOn (false);
    net.sim->PublishView();
    const auto two = net.sim->View();
    EXPECT_EQ (CountActiveWooferExtensions (*two), 2);
    // With 2 of 3 extensions playing, the time-out falls back to one block, although all three are
    // still discovered.
    EXPECT_EQ (CloudCalibrationKind::WooferSystem (CountActiveWooferExtensions (*two)).runTimeoutMs, 1320000);
}
}

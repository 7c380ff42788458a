/*
 * Carries one calibration through the cloud service by HTTP requests: admission and queue, session
 * start, packing and upload of the recordings, the run, then download and unpacking. InitTasks
 * obtains the session id the later requests carry, so it has to come first. The steps block their
 * caller, while a background thread sends keep-alives and, during the run, polls the status
 * report. A step that fails without being cancelled leaves its message in the error file, and
 * ExtractCalData unpacks nothing while that file exists. Separate abort flags serve the steps and
 * the background thread.
 */
#include "CloudCalibrationSession.h"
#include "models/ParserGuard.h"

#include "controller/calibration/CloudResultArchive.h"

namespace
{
// Time-outs in milliseconds, before Request applies the environment's scale. The two transfers get
// 300000 ms, five minutes, since they move whole archives; the others exchange short texts.
constexpr int kPingTimeoutMs = 10000;
constexpr int kStatusTimeoutMs = 10000;
constexpr int kUpsertTimeoutMs = 10000;
constexpr int kWaitingNumberTimeoutMs = 10000;
constexpr int kTurnTimeoutMs = 10000;
constexpr int kPlaceTimeoutMs = 5000;
constexpr int kDeleteWaitingNumberTimeoutMs = 5000;
constexpr int kSessionStartTimeoutMs = 10000;
constexpr int kCreateFolderTimeoutMs = 10000;
constexpr int kKeepAliveTimeoutMs = 3000;
constexpr int kStatusReportTimeoutMs = 5000;
constexpr int kSessionDestroyTimeoutMs = 3000;
constexpr int kInuseTimeoutMs = 3000;
constexpr int kUploadTimeoutMs = 300000;
constexpr int kDurationTimeoutMs = 5000;
constexpr int kPollTimeoutMs = 2000;
constexpr int kDownloadTimeoutMs = 300000;
constexpr int kLocationTimeoutMs = 3000;

constexpr const char* kSessionIdMarker = "sessionid:";
// These English texts are also the keys juce::translate looks up, so a changed wording needs its
// translations changed with it.
constexpr const char* kPingFailed = "Could not communicate with the cloud server!";
constexpr const char* kServerFullMessage = "Currently Cloud server is full of requests, please try to calibrate a few minutes later!";
constexpr const char* kStatusFailedMessage = "Failed to get Cloud server status. Please check your Internet connection and try to calibrate again!";
constexpr const char* kNoUserMessage = "Username or user ID is empty. Please restart TQX and try to calibrate again!";
constexpr const char* kNoMacMessage = "User mac address could not be detected.";
constexpr const char* kUpsertMessage = "An error occurred during database upsert in the Cloud.";
constexpr const char* kWaitingNumberMessage = "An error occurred while getting waiting number from the Cloud, please try to calibrate again!";
constexpr const char* kQueueTimeoutMessage = "Waiting time is up but Cloud is still busy. Please try to calibrate a few minutes later!";
constexpr const char* kSessionIdMessage = "Invalid session ID found in the Cloud. Please try to calibrate again!";
constexpr const char* kFolderMessage = "Could not create working folder for user in the Cloud. Please try to calibrate again!";
constexpr const char* kMissingDataMessage = "Part of measurement data is missing. Please measure the KJV system again!";
constexpr const char* kZipFailedMessage = "Failed to copy/compress measurement data.";
constexpr const char* kUploadExceptionMessage = "An exception occurred while uploading data to the cloud. Please check your Internet connection and try to calibrate again!";
constexpr const char* kDownloadFailedMessage = "Failed to download calibration data from the Cloud.";
constexpr const char* kExtractFailedMessage = "An error occurred while extracting calibration data to your computer.";

bool RealPause (int ms, const CloudAbort& abort)
{
    return abort.Wait (ms);
}
}

CloudCalibrationSession::CloudCalibrationSession (CloudCalibrationKind k, Environment e, std::shared_ptr<CloudCalibrationTransport> t)
    : kind (std::move (k)), environment (std::move (e)), transport (std::move (t))
{
    if (transport == nullptr)
        transport = std::make_shared<CloudCalibrationTransport>();
}

CloudCalibrationSession::~CloudCalibrationSession()
{
    // Only ends the thread, which uses this object's members. The service is told of the end by
    // EndSession alone.
    StopBackground();
}

// ---- reading replies -------------------------------------------------------------------------

bool CloudCalibrationSession::IsDigitsOnly (const juce::String& text)
{
    return text.containsOnly ("0123456789");
}

// Combines the two replies, s the state and c the number of requests. "FULL" wins over either
// state; "FREE" with "0" is free; "FREE" with "3" or "BUSY" with "0" is busy and leads to the
// queue. A text outside these forms, such as an error page, counts as no response.
juce::String CloudCalibrationSession::ServerStatusOf (const juce::String& s, const juce::String& c)
{
    if (c != "FULL" && ! IsDigitsOnly (c))
        return kNoResponse;
    if (s != "FREE" && s != "BUSY")
        return kNoResponse;
    if (c == "FULL")
        return kServerFull;
    if (s == "FREE" && c == "0")
        return kServerFree;
    return kServerBusy;
}

juce::String CloudCalibrationSession::SessionIdOfUpsert (const juce::String& reply)
{
    if (! reply.contains (kSessionIdMarker))
        return {};
    // "sessionid:abc" becomes "abc". A reply with nothing after the marker gives an empty id,
    // which InitTasks treats as a failure.
    return reply.replace (kSessionIdMarker, "");
}

juce::String CloudCalibrationSession::MacAddressOf (const juce::StringArray& addresses)
{
    for (auto& a : addresses)
    {
        const auto digits = a.removeCharacters ("-:").toUpperCase();
        // Adapters without a hardware address can report zeros only; they are passed over. The
        // first other one wins, without separators and in capitals: "0a-1b" becomes "0A1B".
        if (digits.isNotEmpty() && ! digits.containsOnly ("0"))
            return digits;
    }
    return {};
}

juce::String CloudCalibrationSession::CapServerText (const juce::String& text)
{
    if (text.getNumBytesAsUTF8() <= (size_t) kMaxServerTextBytes)
        return text;
    auto p = text.getCharPointer();
    size_t bytes = 0;
    juce::String cut;
    auto start = p;
    while (! p.isEmpty())
    {
        const auto size = juce::CharPointer_UTF8::getBytesRequiredFor (*p);
        // Counts whole characters in UTF-8 bytes and keeps 3 bytes free for the dots, so the
        // result stays within the limit and no character is cut in half. With a limit of 10, a
        // longer plain text would keep 7 letters.
        if (bytes + size > (size_t) kMaxServerTextBytes - 3)
            break;
        bytes += size;
        ++p;
    }
    return juce::String (start, p) + "...";
}

// The location is extra information: whatever goes wrong here gives kNotDetected, and the
// calibration goes on. The country comes from outside, so it is cut to 100 characters.
juce::String CloudCalibrationSession::LocationOf (const CloudReply& reply)
{
    if (! reply.IsOk())
        return kNotDetected;
    juce::var document;
    if (ParserGuard::ParseJson (reply.Text(), document).failed() || document.getDynamicObject() == nullptr)
        return kNotDetected;
    if (document.getProperty ("status", {}).toString() != "success")
        return kNotDetected;
    return document.getProperty ("country", {}).toString().substring (0, 100);
}

// ---- requests --------------------------------------------------------------------------------

CloudRequest CloudCalibrationSession::Request (const juce::String& script, int timeoutMs) const
{
    CloudRequest r;
    r.address = environment.serviceUrl + script;
    // The scale applies to every script, or only to the one named in timeoutScaleOnly. A scale of
    // 0.01 turns 10000 ms into 100 ms; the floor of 1 ms keeps rounding from giving 0.
    const bool scaled = environment.timeoutScaleOnly.isEmpty() || environment.timeoutScaleOnly == script;
    r.timeoutMs = scaled ? juce::jmax (1, juce::roundToInt (timeoutMs * environment.timeoutScale)) : timeoutMs;
    // The small limit suits replies of a word or a short text. Requests that fetch a report or an
    // archive raise it themselves.
    r.maxReplyBytes = kMaxWordReplyBytes;
    return r;
}

CloudReply CloudCalibrationSession::Call (CloudRequest request, bool logged)
{
    // After a cancel no further request goes out, so the remaining steps run through quickly. A
    // request the cancel broke off is not logged as a connection failure.
    if (abort.IsAborted())
        return {};
    auto reply = transport->Send (request, abort);
    if (! reply.received && logged && ! abort.IsAborted())
    {
        CloudConnection::LogFailure (request.address);
        if (reply.status != 0 && reply.status != CloudReply::kStatusOk)
            juce::Logger::writeToLog ("\tHTTP status " + juce::String (reply.status));
    }
    return reply;
}

// Returns failureValue when no reply arrived, so each caller picks a text that its own comparison
// will reject.
juce::String CloudCalibrationSession::CallForText (CloudRequest request, bool logged, const juce::String& failureValue)
{
    const auto reply = Call (std::move (request), logged);
    return reply.received ? reply.Text() : failureValue;
}

// For messages to the service whose outcome changes nothing here: a failure is neither logged nor
// returned. It still blocks until the reply or the time-out.
void CloudCalibrationSession::Report (CloudRequest request)
{
    Call (std::move (request), false);
}

juce::String CloudCalibrationSession::Translated (const juce::String& text)
{
    // The user reads the error file as it stands: the client's own words go
    // into it in the user's language (a server's words as they came).
    return juce::translate (text);
}

void CloudCalibrationSession::Log (const juce::String& call, const juce::String& text) const
{
    juce::Logger::writeToLog ("In " + kind.logWord + "." + call + "(), " + CapServerText (text));
}

juce::String CloudCalibrationSession::Fail (const juce::String& message)
{
    WriteErrorFile (message);
    return message;
}

void CloudCalibrationSession::WriteErrorFile (const juce::String& message)
{
    // A step the user's cancel broke off did not fail: the file would tell
    // of an error that did not happen.
    if (abort.IsAborted())
    {
        juce::Logger::writeToLog ("\tCancelled: " + message.substring (0, 200));
        return;
    }
    const auto file = GetErrorFile();
    file.deleteFile();
    juce::FileOutputStream out (file, 16384);
    if (! out.openedOk())
        return;
    // FileOutputStream opens an existing file at its end. Should the delete above not have worked,
    // going back to 0 and truncating still replaces the old text instead of adding to it.
    out.setPosition (0);
    out.truncate();
    out.writeText (message, false, false, nullptr);
    out.flush();
}

// Needs sessionId, so it is of use only after InitTasks. Being a Report, it is dropped once the
// user has cancelled.
void CloudCalibrationSession::DbUpdateStatus (const juce::String& status)
{
    Report (Request ("DbUpdateStatus.php", kStatusReportTimeoutMs).With ("session_id", sessionId).With ("current_status", status));
}

// ---- session opening -------------------------------------------------------------------------

bool CloudCalibrationSession::PingCloud()
{
    // An environment may bring its own ping; otherwise the service's script has to answer exactly
    // "success".
    if (environment.pingCloud != nullptr)
        return environment.pingCloud();
    return CallForText (Request ("ping.php", kPingTimeoutMs), false, {}) == "success";
}

juce::String CloudCalibrationSession::GetServerStatus()
{
    const auto s = CallForText (Request ("qserverstatus.php", kStatusTimeoutMs), true, kNoResponse);
    const auto c = CallForText (Request ("qnumberofrequests.php", kStatusTimeoutMs), true, kNoResponse);
    return ServerStatusOf (s, c);
}

juce::String CloudCalibrationSession::GetLocation()
{
    if (environment.geolocationUrl.isEmpty())
        return kNotDetected;
    CloudRequest r;
    r.address = environment.geolocationUrl;
    r.timeoutMs = juce::jmax (1, juce::roundToInt (kLocationTimeoutMs * environment.timeoutScale));
    r.maxReplyBytes = kMaxWordReplyBytes;
    if (abort.IsAborted())
        return kNotDetected;
    // Uses the transport directly, as the address is that of another service and not a script
    // below serviceUrl. A failure is therefore not logged either.
    return LocationOf (transport->Send (r, abort));
}

juce::String CloudCalibrationSession::GetMACAddress()
{
    const auto found = MacAddressOf (environment.macAddresses != nullptr ? environment.macAddresses() : juce::StringArray());
    if (found.isNotEmpty())
        return found;
    Log ("GetMACAddress", kNoMacAddress);
    return kNoMacAddress;
}

// Registers computer and session in one request; the reply carries the session id behind a marker.
// Without a reply it returns kEmpty, which holds no marker and so ends as a missing id.
juce::String CloudCalibrationSession::DbUpsertMachineAndCloudSession()
{
    auto r = Request ("DbUpsertMachineAndCloudSession.php", kUpsertTimeoutMs);
    r.method = CloudRequest::Method::postForm;
    const auto who = environment.identity != nullptr ? environment.identity() : Environment::Identity();
    r.With ("user_id", who.userId).With ("mac_address", macAddress).With ("computer", environment.computerType)
     .With ("tqx_version", environment.appVersion).With ("cloud_version", environment.cloudApiVersion)
     .With ("location", location).With ("param1", param1).With ("param2", param2);
    if (kind.calType.isNotEmpty())
        r.With ("cal_type", kind.calType);
    return CallForText (std::move (r), true, kEmpty);
}

juce::String CloudCalibrationSession::WaitingNumberOf (const juce::String& session)
{
    const auto reply = Call (Request ("qgetwaitingnumber.php", kWaitingNumberTimeoutMs).With ("session_id", session), true);
    // "0" stands for no number throughout the session: InitTasks fails on it, and
    // TasksBeforeUpload skips the delete for it.
    if (! reply.received)
        return "0";
    const auto text = reply.Text();
    return IsDigitsOnly (text) ? text : juce::String ("0");
}

// The order matters: reachability and load come first, so an unavailable service costs the user no
// further steps; identity, location and hardware address have to be known before the upsert sends
// them; and the waiting number is asked for by the session id the upsert returned. Returns
// kInitTasksOk or the translated message also written to the error file.
juce::String CloudCalibrationSession::InitTasks()
{
    if (! PingCloud())
        return Fail (Translated (kPingFailed));

    const auto status = GetServerStatus();
    // Busy is no failure: the session is still registered, then gets a waiting number and has to
    // pass WaitForTurn.
    if (status == kServerBusy)
        waitingInQueue = true;
    else if (status == kServerFull)
        return Fail (Translated (kServerFullMessage));
    else if (status != kServerFree)
        return Fail (Translated (kStatusFailedMessage));

    auto who = environment.identity != nullptr ? environment.identity() : Environment::Identity();
    // One more attempt at an incomplete identity; it is read again afterwards because the first
    // copy does not change.
    if ((who.userName.isEmpty() || who.userId.isEmpty()) && environment.loadUserData != nullptr)
    {
        environment.loadUserData();
        who = environment.identity != nullptr ? environment.identity() : Environment::Identity();
    }
    if (who.userName.isEmpty() || who.userId.isEmpty())
    {
        juce::Logger::writeToLog ("Username or user ID is empty. User name: " + who.userName + ", User ID: " + who.userId);
        return Fail (Translated (kNoUserMessage));
    }

    location = GetLocation();

    // The stored address takes precedence, so the computer keeps the same one between calibrations
    // even if the system lists its adapters in another order. It is looked up and stored only when
    // the setting is empty.
    macAddress = environment.readMacSetting != nullptr ? environment.readMacSetting() : juce::String();
    if (macAddress.isEmpty())
    {
        macAddress = GetMACAddress();
        if (macAddress == kNoMacAddress)
            return Fail (Translated (kNoMacMessage));
        if (environment.writeMacSetting != nullptr)
            environment.writeMacSetting (macAddress);
    }

    const auto reply = DbUpsertMachineAndCloudSession();
    sessionId = SessionIdOfUpsert (reply);
    // A reply that names no session leaves nothing to start, end or poll.
    if (sessionId.isEmpty())
        return Fail (Translated (kUpsertMessage));

    if (waitingInQueue)
    {
        const auto number = WaitingNumberOf (sessionId);
        if (number == "0")
            return Fail (Translated (kWaitingNumberMessage));
        waitingNumber = number;
    }
    return kInitTasksOk;
}

// ---- the queue ---------------------------------------------------------------------------------

juce::String CloudCalibrationSession::GetPlaceInQueue() const
{
    // The lock lets another thread, such as the display's, read the place while CheckMyTurn
    // replaces it.
    std::lock_guard<std::mutex> g (placeLock);
    return placeInQueue;
}

void CloudCalibrationSession::DeleteWaitingNumber (const juce::String& number)
{
    Report (Request ("qdeletewaitingnumber.php", kDeleteWaitingNumberTimeoutMs)
                .With ("waiting_number", number).With ("session_id", sessionId).With ("waiting_time", juce::String (waitedSeconds.load())));
}

void CloudCalibrationSession::CheckMyTurn (const juce::String& number)
{
    // Waiting time is counted in polls, not measured by a clock, and the first poll already
    // counts. A total equal to the limit still asks once more.
    waitedSeconds += kQueueSecondsPerPoll;
    if (waitedSeconds <= kQueueLimitSeconds)
    {
        const auto turn = CallForText (Request ("qisitmyturn.php", kTurnTimeoutMs).With ("waiting_number", number), true, {});
        if (turn == "YES")
        {
            // Ends the loop in WaitForTurn. Any reply other than "YES" or "NotYet", a failed
            // request included, changes nothing, and the next poll asks again.
            waitingInQueue = false;
        }
        else if (turn == "NotYet")
        {
            const auto place = Call (Request ("qplaceinlist.php", kPlaceTimeoutMs).With ("waiting_number", number), true);
            if (place.received)
            {
                std::lock_guard<std::mutex> g (placeLock);
                placeInQueue = CapServerText (place.Text());
            }
        }
        return;
    }

    // Past the limit the place in the queue is given back before the time-out is reported, so that
    // others do not wait behind an abandoned number.
    DeleteWaitingNumber (waitingNumber);
    DbUpdateStatus ("QueueTimeout");
    queueTimedOut = true;
    WriteErrorFile (Translated (kQueueTimeoutMessage));
}

// Returns on the session's turn, at the queue's time-out or on a cancel. The caller has to tell
// these apart by the session's state, as nothing is returned.
void CloudCalibrationSession::WaitForTurn (const std::function<void (const juce::String&)>& onPlace)
{
    const auto pause = environment.pause != nullptr ? environment.pause : RealPause;
    while (waitingInQueue && ! abort.IsAborted())
    {
        CheckMyTurn (waitingNumber);
        if (queueTimedOut || ! waitingInQueue)
            return;
        // A pause returning false ends the wait at once, so a cancel need not last until the next
        // poll. onPlace follows the pause and runs on the calling thread.
        if (! pause (kQueuePauseMs, abort))
            return;
        if (onPlace != nullptr)
            onPlace (GetPlaceInQueue());
    }
}

// ---- session start and upload ------------------------------------------------------------------

juce::String CloudCalibrationSession::SessionStart()
{
    auto r = Request ("sessionstart.php", kSessionStartTimeoutMs);
    r.method = CloudRequest::Method::postForm;
    const auto who = environment.identity != nullptr ? environment.identity() : Environment::Identity();
    r.With ("session_id", sessionId).With ("mac_address", macAddress).With ("computer", environment.computerType)
     .With ("location", location).With ("param1", param1).With ("param2", param2).With ("user_id", who.userId)
     .With ("login_status", who.loginStatus).With ("login_id", who.loginId).With ("user_name", who.userName);
    return CallForText (std::move (r), true, kEmpty);
}

juce::String CloudCalibrationSession::CreateFolder()
{
    const auto reply = Call (Request ("createfolder.php", kCreateFolderTimeoutMs).With ("session_id", sessionId), true);
    DbUpdateStatus (reply.received ? "FolderCreated" : "CreatingFolderFailed");
    return reply.received ? reply.Text() : juce::String (kEmpty);
}

juce::String CloudCalibrationSession::TasksBeforeUpload()
{
    // The service confirms the start by echoing the id. Any other text, kEmpty for a missing reply
    // included, means the session was not opened.
    if (SessionStart() != sessionId)
        return Fail (Translated (kSessionIdMessage));

    // Started as soon as the session is open, so keep-alives already cover the packing and the
    // upload, which can take longer than one keep-alive period.
    StartBackground();

    // Whoever came through the queue gives the number back now that the session is running.
    if (waitingNumber != "0")
        DeleteWaitingNumber (waitingNumber);

    if (CreateFolder() != "1")
        return Fail (Translated (kFolderMessage));

    const auto zipped = CopyAndZipMeasData();
    if (zipped != kDataZipped)
        return Fail (Translated (zipped));
    return kTasksBeforeUploadOk;
}

// Puts the recordings and the description into the upload archive, all under DSP_Cloud. Both are
// required: recordings without the description, or the reverse, fail with a status saying which is
// missing. Returns kDataZipped or an untranslated message, which TasksBeforeUpload translates.
juce::String CloudCalibrationSession::CopyAndZipMeasData()
{
    const auto folder = environment.dspFolder;
    const auto zip = folder.getChildFile (kUploadZip);
    // Removed before anything is checked, so an archive from an earlier calibration cannot be
    // taken for this one.
    zip.deleteFile();

    // Only the folder itself is searched, not its subfolders; sorting gives the archive a fixed
    // order whatever the file system lists first.
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.wav", juce::File::FollowSymlinks::no);
    files.sort();
    const auto description = folder.getChildFile (kind.descriptionFile);
    const bool hasDescription = description.existsAsFile();

    if (files.isEmpty() || ! hasDescription)
    {
        DbUpdateStatus (files.isEmpty() ? (hasDescription ? "WavMissing" : "AllMeasDataMissing") : kind.descriptionMissingStatus);
        Log ("CopyAndZipMeasData", kMissingDataMessage);
        return kMissingDataMessage;
    }
    files.add (description);

    juce::ZipFile::Builder builder;
    // Compression level 0 stores the files as they are, which makes a larger upload but costs no
    // time for packing.
    for (auto& f : files)
        builder.addFile (f, 0, "DSP_Cloud\\" + f.getFileName());
    zip.deleteFile();
    {
        juce::FileOutputStream out (zip, 16384);
        if (out.openedOk())
        {
            builder.writeToStream (out, nullptr);
            out.flush();
        }
        if (out.getStatus().failed())
            zip.deleteFile();
    }

    if (zip.existsAsFile())
    {
        DbUpdateStatus (kDataZipped);
        return kDataZipped;
    }
    DbUpdateStatus ("CopyZipFailed");
    Log ("CopyAndZipMeasData", kZipFailedMessage);
    return kZipFailedMessage;
}

// Sends the archive CopyAndZipMeasData left in the folder. "success" is the only good answer;
// other text is the service's own explanation and goes to the user untranslated, cut to the size
// limit.
juce::String CloudCalibrationSession::UploadMeasurementData()
{
    auto r = Request ("uploaduserdata.php", kUploadTimeoutMs);
    r.method = CloudRequest::Method::postForm;
    r.With ("session_id", sessionId);
    r.files.push_back ({ "file", environment.dspFolder.getChildFile (kUploadZip), "application/zip" });
    const auto reply = Call (std::move (r), true);
    const auto body = reply.received ? reply.Text() : juce::String();
    if (body == "success")
    {
        DbUpdateStatus ("Uploaded");
        return kUploadOk;
    }
    // An empty reply tells the user nothing: it counts as none.
    if (body.isEmpty())
    {
        WriteErrorFile (Translated (kUploadExceptionMessage));
        DbUpdateStatus ("UploadFailed");
        return kUploadExceptionMessage;
    }
    const auto text = CapServerText (body);
    WriteErrorFile (text);
    DbUpdateStatus ("UploadFailed");
    Log ("UploadMeasurementData", "response from server: " + text);
    return text;
}

// ---- the run ---------------------------------------------------------------------------------

juce::String CloudCalibrationSession::RunCalibration()
{
    {
        // Set under the lock before the thread is started or woken: an already running thread sees
        // pollingStarted and begins a fresh poll period, a new one finds both flags ready.
        std::lock_guard<std::mutex> g (backgroundLock);
        pollingOn = true;
        pollingStarted = true;
    }
    StartBackground();
    DbUpdateStatus ("Calibrating...");

    const auto call = "Run" + kind.logWord;
    // Blocks for the whole calibration, up to the kind's time-out. Status polls and keep-alives go
    // on in the background thread meanwhile.
    const auto reply = Call (Request (kind.runScript, kind.runTimeoutMs).With ("session_id", sessionId), true);
    juce::String result;
    if (reply.received)
    {
        result = CapServerText (reply.Text().trim());
        DbUpdateDuration();
        // Even the failure words are proper answers here, as the service then holds an error text
        // to download. Only a reply outside the kind's words is reported as a run without a value.
        if (! kind.IsRunWord (result))
        {
            WriteErrorFile (Translated (kind.runNoValueMessage));
            DbUpdateStatus (kind.runNoValueStatus);
            Log (call, "response from server: " + result);
        }
    }
    else
    {
        DbUpdateStatus (kind.runExceptionStatus);
        WriteErrorFile (Translated (kind.runExceptionMessage));
    }
    // Has to precede the delete below: a poll still in flight could otherwise write the report
    // again after it was removed.
    StopPolling();
    // The status report may share the result's name: a run that brings no
    // result archive (it failed, or answered a word of no meaning) leaves
    // no report behind that could pass for a result. A slow run is polled
    // more often and so always leaves one.
    if (kind.statusFileIsResult && result != kind.doneWord)
        GetStatusFile().deleteFile();
    return result;
}

void CloudCalibrationSession::DbUpdateDuration()
{
    Report (Request (kind.durationScript, kDurationTimeoutMs).With ("session_id", sessionId));
}

// The result archive for the done word, the error text for a failure word, and an empty name for
// anything else, which DownloadCalData refuses without a download request.
juce::String CloudCalibrationSession::FileToDownload (const juce::String& runReply) const
{
    if (runReply == kind.doneWord)
        return kDownloadZip;
    if (kind.failureWords.contains (runReply))
        return kErrorFile;
    return {};
}

// ---- download and unpacking ------------------------------------------------------------------

juce::String CloudCalibrationSession::DownloadCalData (const juce::String& fileName)
{
    bool ok = false;
    if (fileName == kDownloadZip || fileName == kErrorFile)
    {
        auto r = Request (kind.downloadScript, kDownloadTimeoutMs).With ("session_id", sessionId).With ("file_to_download", fileName);
        if (fileName == kDownloadZip)
        {
            const auto target = environment.dspFolder.getChildFile (kDownloadZip);
            // Deleted first, so that finding the file afterwards proves this download brought it.
            target.deleteFile();
            r.maxReplyBytes = kMaxDownloadBytes;
            if (! abort.IsAborted())
            {
                // The archive goes straight to disk instead of through Call, which is why the
                // abort check and the failure log are repeated here.
                const auto reply = transport->SendToFile (r, target, abort);
                ok = reply.received && target.existsAsFile();
                if (! reply.received && ! abort.IsAborted())
                    CloudConnection::LogFailure (r.address);
            }
        }
        else
        {
            const auto reply = Call (r, true);
            if (reply.received)
            {
                // The service's own words, as the user will read them.
                WriteErrorFile (CapServerText (reply.Text()));
                ok = GetErrorFile().existsAsFile();
            }
        }
    }
    if (ok)
    {
        DbUpdateStatus ("Downloaded");
        return kDownloadOk;
    }
    WriteErrorFile (Translated (kDownloadFailedMessage));
    DbUpdateStatus ("DownloadFailed");
    Log ("DownloadCalData", kDownloadFailedMessage);
    return kDownloadFailedMessage;
}

juce::String CloudCalibrationSession::ExtractCalData()
{
    // The error file may come from the service or from an earlier step of this session; either way
    // there is no result to unpack.
    if (GetErrorFile().exists())
        return kErrorTxtExists;

    // The polls have ended: whatever the status report left under the
    // result's name must not pass for a result the archive did not bring.
    StopPolling();
    if (kind.statusFileIsResult)
        GetStatusFile().deleteFile();

    // The callback answers whether unpacking may go on, which lets a cancel reach into a long
    // extraction.
    const auto extracted = CloudResultArchive::Extract (environment.dspFolder.getChildFile (kDownloadZip), environment.dspFolder,
                                                        [this] { return ! abort.IsAborted(); });
    if (extracted.failed())
    {
        WriteErrorFile (Translated (kExtractFailedMessage));
        DbUpdateStatus ("UnzippingFailed");
        Log ("ExtractCalData", juce::String (kExtractFailedMessage) + " " + extracted.getErrorMessage());
        return kExtractFailedMessage;
    }
    DbUpdateStatus ("Completed");
    return kExtractOk;
}

// ---- the end ---------------------------------------------------------------------------------

void CloudCalibrationSession::SessionDestroy()
{
    Report (Request ("sessiondestroy.php", kSessionDestroyTimeoutMs).With ("session_id", sessionId));
}

void CloudCalibrationSession::DbUpdateInuseField (const juce::String& yesOrNo)
{
    Report (Request ("DbUpdateInuseField.php", kInuseTimeoutMs).With ("mac_address", macAddress).With ("yes_or_no", yesOrNo));
}

void CloudCalibrationSession::EndSession()
{
    // The thread is ended first, so no keep-alive can follow the request that destroys the
    // session.
    StopBackground();
    // The exchange lets exactly one caller send the closing requests, even when several threads
    // end the session at once.
    if (ended.exchange (true))
        return;
    SessionDestroy();
    DbUpdateInuseField ("no");
}

// Breaks off the step's request and the background thread's alike. The thread itself keeps running
// until StopBackground.
void CloudCalibrationSession::Abort()
{
    abort.Abort();
    backgroundAbort.Abort();
}

// Needed between a cancel and EndSession: Call sends nothing while the flag is set, so the service
// would not hear that the session ended.
void CloudCalibrationSession::ResetAbort()
{
    abort.Reset();
}

// ---- keep-alive and status polls ---------------------------------------------------------------

void CloudCalibrationSession::KeepAlive()
{
    if (backgroundAbort.IsAborted())
        return;
    // Uses backgroundAbort, so stopping the thread can break this off without cancelling the step
    // the caller is in. The reply is ignored; the next period tries again.
    transport->Send (Request ("keepalive_sess.php", kKeepAliveTimeoutMs).With ("session_id", sessionId), backgroundAbort);
}

void CloudCalibrationSession::PollStatus()
{
    if (backgroundAbort.IsAborted())
        return;
    auto r = Request (kind.statusScript, kPollTimeoutMs).With ("session_id", sessionId);
    r.maxReplyBytes = kMaxStatusReportBytes;
    // Written beside the report and renamed over it: the display never
    // reads half a report.
    transport->SendToFile (r, GetStatusFile(), backgroundAbort);
}

void CloudCalibrationSession::StartBackground()
{
    std::lock_guard<std::mutex> g (backgroundLock);
    // At most one thread runs per session: a second call only wakes it. After StopBackground no
    // new one starts, since backgroundStop is not cleared again.
    if (background.joinable() || backgroundStop)
    {
        backgroundChanged.notify_all();
        return;
    }
    background = std::thread ([this] { BackgroundLoop(); });
}

// Ends the polls but leaves the thread running for keep-alives during the download. A second call
// returns early, so ExtractCalData may repeat it. It must not be called from onStatusReport: that
// runs with pollLock held, and waiting for the same lock would never end.
void CloudCalibrationSession::StopPolling()
{
    {
        std::lock_guard<std::mutex> g (backgroundLock);
        if (! pollingOn)
            return;
        pollingOn = false;
    }
    backgroundAbort.Abort();
    {
        // Waits for a poll in flight (and its display) to end.
        std::lock_guard<std::mutex> poll (pollLock);
    }
    // Cleared only after the poll has ended; left set, it would suppress the later keep-alives
    // too.
    backgroundAbort.Reset();
}

void CloudCalibrationSession::StopBackground()
{
    {
        std::lock_guard<std::mutex> g (backgroundLock);
        backgroundStop = true;
        pollingOn = false;
    }
    backgroundChanged.notify_all();
    // Breaks off a request in flight, so the join need not wait for its time-out.
    backgroundAbort.Abort();
    // A thread cannot join itself: called from onStatusReport, this only sets the flag, and a
    // later call from another thread does the join.
    if (background.joinable() && background.get_id() != std::this_thread::get_id())
        background.join();
}

// Serves two timers with one thread. backgroundLock guards the flags and is given up for each
// request, so the other methods never wait on the network for it.
void CloudCalibrationSession::BackgroundLoop()
{
    using Clock = std::chrono::steady_clock;
    auto nextKeepAlive = Clock::now() + std::chrono::milliseconds (kind.keepAliveMs);
    auto nextPoll = Clock::now() + std::chrono::milliseconds (kind.statusPollMs);
    std::unique_lock<std::mutex> g (backgroundLock);
    while (! backgroundStop)
    {
        // Polling has just been switched on: the time set at thread start may be long past, so the
        // first poll comes one full period from now.
        if (pollingStarted)
        {
            pollingStarted = false;
            nextPoll = Clock::now() + std::chrono::milliseconds (kind.statusPollMs);
        }
        // Sleeps until the nearer of the two times. For a room, with polls every 1000 ms and
        // keep-alives every 20000 ms, that is mostly the next poll; with polling off only the
        // keep-alive counts.
        auto wake = nextKeepAlive;
        if (pollingOn && nextPoll < wake)
            wake = nextPoll;
        backgroundChanged.wait_until (g, wake, [this] { return backgroundStop || pollingStarted; });
        if (backgroundStop)
            break;
        const auto now = Clock::now();
        if (now >= nextKeepAlive)
        {
            g.unlock();
            KeepAlive();
            g.lock();
            // Counted from the end of the request, so slow replies stretch the interval rather
            // than letting requests pile up.
            nextKeepAlive = Clock::now() + std::chrono::milliseconds (kind.keepAliveMs);
        }
        // If polling was switched on during the keep-alive above, pollingStarted is still set and
        // the loop first starts its period anew.
        if (pollingOn && ! pollingStarted && now >= nextPoll)
        {
            g.unlock();
            {
                // Taken before backgroundLock, while StopPolling releases backgroundLock before it
                // takes this one; holding both in opposite orders could lock up the two threads.
                std::lock_guard<std::mutex> poll (pollLock);
                bool stillPolling;
                {
                    std::lock_guard<std::mutex> check (backgroundLock);
                    // Looked at again because StopPolling may have run between the unlock and
                    // pollLock. Without this a late poll could write the report after its removal.
                    stillPolling = pollingOn;
                }
                if (stillPolling)
                {
                    PollStatus();
                    // Called on this thread, and not for a poll that was broken off.
                    if (onStatusReport != nullptr && ! backgroundAbort.IsAborted())
                        onStatusReport();
                }
            }
            g.lock();
            nextPoll = Clock::now() + std::chrono::milliseconds (kind.statusPollMs);
        }
    }
}

#pragma once

#include "CloudCalibrationKind.h"
#include "CloudCalibrationTransport.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// One optimisation computed by the cloud calibration service, as a session:
// the computer is registered and a session opened (queueing while the
// service is busy), the session started, the measurements packed and
// uploaded, the optimiser run, the result archive (or the service's error
// text) downloaded and unpacked into the DSP folder, and the session ended.
// Every failing step leaves its message in "error.txt" there and returns
// the same text; the caller ends the session and shows the file. A step the
// user's cancel broke off (Abort) writes no file: a cancel is no error.
//
// The same client serves the room (CloudCalibrationKind::Room) and the
// woofer system (CloudCalibrationKind::WooferSystem). The steps block their
// caller (a worker thread) until the service answered or the time-out ended;
// Abort breaks off the step in flight from any other thread. The keep-alive
// and the status poll run on a thread of the session's own, never on the
// message thread, and both have ended when StopPolling, EndSession or the
// destructor returns.
class CloudCalibrationSession
{
public:
    // What the session takes from the program: the service's address, the
    // user's identity, the stored hardware address and the computer's own.
    struct Environment
    {
        juce::String serviceUrl;            // calibration service address, ends in "/"
        juce::String geolocationUrl;        // plain-HTTP JSON address of a geolocation service
        juce::String cloudApiVersion;
        juce::String appVersion;
        juce::File dspFolder;
        struct Identity
        {
            juce::String userId, userName, loginStatus, loginId;
        };
        std::function<Identity()> identity;
        std::function<void()> loadUserData;          // asks the service for the user once more
        // The service's ping; without one the session asks "ping.php" itself,
        // so that Abort breaks it off too.
        std::function<bool()> pingCloud;
        std::function<juce::String()> readMacSetting;
        std::function<void (const juce::String&)> writeMacSetting;
        std::function<juce::StringArray()> macAddresses;  // "aa-bb-..." as the system lists them
        juce::String computerType;                  // "pc", "mac" or empty
        // Multiplies the request time-outs: every request's, or only those of
        // the script timeoutScaleOnly names (tests make a silent server
        // cheap, while the steps before it keep time-outs far above their work).
        double timeoutScale = 1.0;
        juce::String timeoutScaleOnly;
        // The pause of the queue between two turn checks; a test passes one
        // that does not sleep. Returns false when aborted.
        std::function<bool (int ms, const CloudAbort&)> pause;
    };

    // Result words.
    static constexpr const char* kInitTasksOk = "InitTasksOK";
    static constexpr const char* kTasksBeforeUploadOk = "TasksBeforeUploadOK";
    static constexpr const char* kDataZipped = "DataZipped";
    static constexpr const char* kUploadOk = "UploadOK";
    static constexpr const char* kDownloadOk = "DownloadOK";
    static constexpr const char* kExtractOk = "ExtractOK";
    static constexpr const char* kErrorTxtExists = "ErrorTXTExists";
    static constexpr const char* kServerFree = "ServerFree";
    static constexpr const char* kServerBusy = "ServerBusy";
    static constexpr const char* kServerFull = "ServerFull";
    static constexpr const char* kNoResponse = "NoResponse";
    static constexpr const char* kNotDetected = "NotDetected";
    static constexpr const char* kNoMacAddress = "NoMacAddress";
    static constexpr const char* kEmpty = "empty";

    static constexpr const char* kUploadZip = "ToUpload.zip";
    static constexpr const char* kDownloadZip = "ToDownload.zip";
    static constexpr const char* kErrorFile = "error.txt";

    static constexpr int kQueuePauseMs = 5000;
    static constexpr int kQueueSecondsPerPoll = 5;
    static constexpr int kQueueLimitSeconds = 500;
    // Server texts shown to the user or stored for them are cut here.
    static constexpr int kMaxServerTextBytes = 4096;
    // A reply word or id is short; anything longer is no answer of the service.
    static constexpr int kMaxWordReplyBytes = 64 * 1024;
    static constexpr int kMaxStatusReportBytes = 1024 * 1024;
    static constexpr int kMaxDownloadBytes = 256 * 1024 * 1024;

    CloudCalibrationSession (CloudCalibrationKind kind, Environment environment,
                             std::shared_ptr<CloudCalibrationTransport> transport = {});
    virtual ~CloudCalibrationSession();

    const CloudCalibrationKind& GetKind() const noexcept { return kind; }

    // The two calibration parameters as decimal texts, set before InitTasks.
    juce::String param1, param2;

    // ---- the steps, in calling order ----------------------------------------------------------

    juce::String InitTasks();
    // One turn check of the queue (waiting number as given by InitTasks).
    void CheckMyTurn (const juce::String& waitingNumber);
    // Checks the turn until it comes, the queue times out or the session is
    // aborted, pausing kQueuePauseMs between checks; onPlace hears the place
    // in queue after each pause.
    void WaitForTurn (const std::function<void (const juce::String& place)>& onPlace);
    juce::String TasksBeforeUpload();
    juce::String UploadMeasurementData();
    // The run with its status polls; the service's word, trimmed, or empty.
    juce::String RunCalibration();
    // "ToDownload.zip" or "error.txt"; any other name is never fetched.
    juce::String DownloadCalData (const juce::String& fileName);
    juce::String ExtractCalData();
    void EndSession();

    // The file the run's reply asks for: the archive, the error text, or nothing.
    juce::String FileToDownload (const juce::String& runReply) const;

    // ---- reports and helpers ----------------------------------------------------------------

    void DbUpdateStatus (const juce::String& status);
    void WriteErrorFile (const juce::String& message);
    bool PingCloud();
    juce::String GetServerStatus();
    juce::String GetLocation();
    juce::String GetMACAddress();
    juce::String CopyAndZipMeasData();

    // Breaks off the step in flight and every later one (any thread). The
    // reports of a cancel are sent after ResetAbort.
    void Abort();
    void ResetAbort();
    bool IsAborted() const { return abort.IsAborted(); }

    // Hears each status report once it is stored (on the session's thread).
    std::function<void()> onStatusReport;
    // Stops the status poll; a poll in flight is broken off and has ended
    // when this returns.
    void StopPolling();

    // ---- state the driver reads -----------------------------------------------------------

    bool IsWaitingInQueue() const noexcept { return waitingInQueue; }
    bool HasQueueTimedOut() const noexcept { return queueTimedOut; }
    juce::String GetPlaceInQueue() const;
    juce::String GetWaitingNumber() const { return waitingNumber; }
    juce::String GetSessionId() const { return sessionId; }
    int GetWaitedSeconds() const noexcept { return waitedSeconds; }
    juce::File GetDspFolder() const { return environment.dspFolder; }
    juce::File GetStatusFile() const { return environment.dspFolder.getChildFile (kind.statusFile); }
    juce::File GetErrorFile() const { return environment.dspFolder.getChildFile (kErrorFile); }
    bool IsEnded() const noexcept { return ended; }

    // ---- how replies are read, without a server ---------------------------------------------

    // The status word of the two queue replies (either "NoResponse" when it did not come).
    static juce::String ServerStatusOf (const juce::String& status, const juce::String& count);
    // The session id of an upsert reply; empty when it holds no "sessionid:".
    static juce::String SessionIdOfUpsert (const juce::String& reply);
    static bool IsDigitsOnly (const juce::String& text);
    // The first non-zero address, without separators, upper case; empty when none.
    static juce::String MacAddressOf (const juce::StringArray& addresses);
    // At most kMaxServerTextBytes of UTF-8, cut at a character boundary.
    static juce::String CapServerText (const juce::String& text);
    static juce::String LocationOf (const CloudReply& reply);

protected:
    CloudRequest Request (const juce::String& script, int timeoutMs) const;
    CloudReply Call (CloudRequest request, bool logged);
    // The reply's text when it came, else failureValue.
    juce::String CallForText (CloudRequest request, bool logged, const juce::String& failureValue);
    void Report (CloudRequest request);   // fire and forget
    juce::String Fail (const juce::String& message);
    // The client's own words in the user's language.
    static juce::String Translated (const juce::String& text);
    void Log (const juce::String& call, const juce::String& text) const;

    juce::String DbUpsertMachineAndCloudSession();
    juce::String WaitingNumberOf (const juce::String& session);
    void DeleteWaitingNumber (const juce::String& number);
    juce::String SessionStart();
    juce::String CreateFolder();
    void KeepAlive();
    void PollStatus();
    void SessionDestroy();
    void DbUpdateInuseField (const juce::String& yesOrNo);
    void DbUpdateDuration();

    void StartBackground();
    void StopBackground();
    void BackgroundLoop();

    const CloudCalibrationKind kind;
    const Environment environment;
    std::shared_ptr<CloudCalibrationTransport> transport;
    CloudAbort abort;

    std::atomic<bool> waitingInQueue { false }, queueTimedOut { false }, ended { false };
    mutable std::mutex placeLock;
    juce::String placeInQueue;
    juce::String waitingNumber { "0" };
    juce::String location, macAddress, sessionId;
    std::atomic<int> waitedSeconds { 0 };

    // The session's own thread: keep-alive once started, status polls during the run.
    std::mutex backgroundLock;
    std::condition_variable backgroundChanged;
    std::thread background;
    bool backgroundStop = false, pollingOn = false, pollingStarted = false;
    CloudAbort backgroundAbort;
    std::mutex pollLock;   // held by a poll in flight

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudCalibrationSession)
};

// The room-calibration client.
class CloudTrimora2 final : public CloudCalibrationSession
{
public:
    explicit CloudTrimora2 (Environment e, std::shared_ptr<CloudCalibrationTransport> t = {})
        : CloudCalibrationSession (CloudCalibrationKind::Room(), std::move (e), std::move (t)) {}
    juce::String RunCloudTrimora() { return RunCalibration(); }
};

// The woofer-system client; its run may take longer with more woofer extensions.
class CloudQuorvel final : public CloudCalibrationSession
{
public:
    CloudQuorvel (int activeWooferExtensions, Environment e, std::shared_ptr<CloudCalibrationTransport> t = {})
        : CloudCalibrationSession (CloudCalibrationKind::WooferSystem (activeWooferExtensions), std::move (e), std::move (t)) {}
    juce::String RunCloudQuorvel() { return RunCalibration(); }
};

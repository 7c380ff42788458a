/*
 * Takes one cloud calibration session through its steps in a fixed order and shows each on the
 * Progress object. After a step the code first asks whether the run was cancelled, and only then
 * looks at the step's result. A failed or finished run ends the session here, while a cancelled
 * one leaves it open for CleanUpAfterCancel. While the session works, its callback reads the
 * status file again and passes the text and progress on.
 */
#include "CloudRoomOptimisationRun.h"

// The whole text is compared, so "3" gives 0.5 while "03" or an empty string gives none. The
// values lie between kRunProgress (0.4) and kDownloadProgress (0.6), which keeps the bar from
// going back when the next step begins.
std::optional<double> CloudStatusReport::ProgressOfState (const juce::String& state)
{
    static const std::pair<const char*, double> states[] = { { "1", 0.43 }, { "2", 0.46 }, { "3", 0.5 }, { "4", 0.53 }, { "5", 0.56 } };
    for (auto& s : states)
        if (state == s.first)
            return s.second;
    return std::nullopt;
}

CloudStatusReport CloudStatusReport::Read (const juce::File& file)
{
    CloudStatusReport report;
    // Set before the file is opened, so that a report that is not there yet returns this line.
    report.text = juce::translate (kNoReportYet);
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return report;

    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, CloudCalibrationSession::kMaxStatusReportBytes);
    juce::var document;
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
    if (juce::JSON::parse (text, document).failed() || document.getDynamicObject() == nullptr)
    {
        // Only the text is cleared; progress is still unset, so the bar stays where it was.
        report.text = {};
        return report;
    }
    report.text = CloudCalibrationSession::CapServerText (document.getProperty ("description", {}).toString());
    report.progress = ProgressOfState (document.getProperty ("currentstate", {}).toString());
    return report;
}

CloudRoomOptimisationRun::CloudRoomOptimisationRun (std::unique_ptr<CloudCalibrationSession> s, int p, int l)
    : session (std::move (s)), positions (p), loudspeakers (l)
{
}

CloudRoomOptimisationRun::~CloudRoomOptimisationRun() = default;

void CloudRoomOptimisationRun::Cancel()
{
    // Set before Abort: when the step that is broken off returns, stop() must already see a cancel
    // and not a plain failure.
    cancelled = true;
    // Keeps the worker from destroying the session between the null test and Abort.
    std::lock_guard<std::mutex> g (sessionLock);
    if (session != nullptr)
        session->Abort();
}

void CloudRoomOptimisationRun::End()
{
    // Called without the lock, so Cancel can still get at the session while the service is being
    // told; only the reset needs the lock.
    session->EndSession();
    std::lock_guard<std::mutex> g (sessionLock);
    session.reset();
}

juce::String CloudRoomOptimisationRun::CancelStatus() const
{
    if (session == nullptr)
        return {};
    return session->IsWaitingInQueue() ? "WaitingCanceled" : "CalCanceled";
}

void CloudRoomOptimisationRun::CleanUpAfterCancel()
{
    if (session == nullptr)
        return;
    // Taken while the session is still there, since End destroys it and the word depends on its
    // queue state.
    const auto status = CancelStatus();
    // Lifts the abort that Cancel left behind before the session is used for the status update and
    // its end.
    session->ResetAbort();
    session->DbUpdateStatus (status);
    End();
}

void CloudRoomOptimisationRun::Run (ControllerUi::Progress& progress)
{
    if (session == nullptr)
        return;
    const auto t = [] (const char* text) { return juce::translate (text); };
    // Cancel is heard between the steps too; a step in flight was broken off.
    const auto stop = [this, &progress]
    {
        // A cancel can come from the progress window or from another thread calling Cancel. The
        // test of the flag keeps a cancel already made from aborting a second time.
        if (progress.ShouldExit() && ! cancelled)
            Cancel();
        return cancelled.load();
    };

    session->param1 = juce::String (loudspeakers);
    session->param2 = juce::String (positions);
    const auto statusFile = session->GetStatusFile();
    // Holds progress by reference, so the object must live as long as the session can call this;
    // the file is copied in.
    session->onStatusReport = [&progress, statusFile]
    {
        const auto report = CloudStatusReport::Read (statusFile);
        if (report.progress)
            progress.SetProgress (*report.progress);
        progress.SetStatus (report.text);
    };

    progress.SetProgress (0.0);
    progress.SetStatus (t ("Initializing tasks..."));
    const auto opened = session->InitTasks();
    // Must come before the test of the result: a step that was broken off may report failure, and
    // End would then take away the session that CleanUpAfterCancel needs.
    if (stop())
        return;
    if (opened != CloudCalibrationSession::kInitTasksOk)
        return End();

    if (session->IsWaitingInQueue())
    {
        progress.SetStatus (t ("Cloud server is busy, please wait..."));
        session->WaitForTurn ([&progress] (const juce::String& place)
        {
            progress.SetStatus (juce::translate ("Your place in queue: ") + place);
        });
        if (stop())
            return;
        if (session->HasQueueTimedOut())
        {
            // The client told the service and left its message; nothing more to end.
            std::lock_guard<std::mutex> g (sessionLock);
            session.reset();
            return;
        }
    }

    progress.SetStatus (t ("Getting ready for upload..."));
    const auto started = session->TasksBeforeUpload();
    if (stop())
        return;
    if (started != CloudCalibrationSession::kTasksBeforeUploadOk)
        return End();

    progress.SetProgress (kUploadProgress);
    progress.SetStatus (t ("Uploading measurement data to the Kestrov Cloud..."));
    const auto uploaded = session->UploadMeasurementData();
    if (stop())
        return;
    if (uploaded != CloudCalibrationSession::kUploadOk)
        return End();

    progress.SetProgress (kRunProgress);
    progress.SetStatus (t ("Trimora is running in the Kestrov Cloud..."));
    const auto reply = session->RunCalibration();
    if (stop())
        return;
    progress.SetProgress (kDownloadProgress);

    progress.SetStatus (t ("Downloading calibration data from Kestrov Cloud..."));
    // The reply is not tested on its own; FileToDownload picks the file from it, and the next
    // result looked at is that of the download.
    const auto downloaded = session->DownloadCalData (session->FileToDownload (reply));
    if (stop())
        return;
    if (downloaded != CloudCalibrationSession::kDownloadOk)
        return End();

    progress.SetProgress (kExtractProgress);
    progress.SetStatus (t ("Extracting files..."));
    const auto extracted = session->ExtractCalData();
    if (stop())
        return;
    // A failed extraction leaves the bar at 0.8, but the session is ended either way.
    if (extracted == CloudCalibrationSession::kExtractOk)
        progress.SetProgress (1.0);
    End();
}

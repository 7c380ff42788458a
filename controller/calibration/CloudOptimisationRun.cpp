#include "CloudOptimisationRun.h"

#include "CloudSessionCleanUps.h"

CloudOptimisationRun::CloudOptimisationRun (std::unique_ptr<CloudCalibrationSession> s, Road r)
    : session (std::move (s)), road (std::move (r))
{
}

CloudOptimisationRun::~CloudOptimisationRun() = default;

void CloudOptimisationRun::Cancel()
{
    cancelled = true;
    std::lock_guard<std::mutex> g (sessionLock);
    if (session != nullptr)
        session->Abort();
}

void CloudOptimisationRun::End()
{
    session->EndSession();
    std::lock_guard<std::mutex> g (sessionLock);
    session.reset();
}

juce::String CloudOptimisationRun::CancelStatus() const
{
    if (session == nullptr || session->GetSessionId().isEmpty())
        return {};
    return session->IsWaitingInQueue() ? "WaitingCanceled" : "CalCanceled";
}

namespace
{
// The user's cancel aborted the session: its abort is cleared (by the caller,
// before any break-off of the program's end can come) so that the reports of
// the cancel go out.
void EndCancelled (CloudCalibrationSession& session, const juce::String& status)
{
    session.DbUpdateStatus (status);
    session.EndSession();
}
}

std::shared_ptr<CloudCalibrationSession> CloudOptimisationRun::TakeCancelledSession (juce::String& status)
{
    status = CancelStatus();
    std::shared_ptr<CloudCalibrationSession> cancelled;
    {
        std::lock_guard<std::mutex> g (sessionLock);
        cancelled = std::move (session);
    }
    if (cancelled != nullptr && status.isEmpty())
    {
        juce::Logger::writeToLog ("\tCancelled before the cloud opened a session: nothing to end there");
        return {};
    }
    return cancelled;
}

void CloudOptimisationRun::CleanUpAfterCancel()
{
    juce::String status;
    if (const auto cancelled = TakeCancelledSession (status))
    {
        cancelled->ResetAbort();
        EndCancelled (*cancelled, status);
    }
}

void CloudOptimisationRun::CleanUpInBackground (CloudSessionCleanUps& cleanUps)
{
    juce::String status;
    if (const auto cancelled = TakeCancelledSession (status))
    {
        // Cleared here, on this thread: a break-off from now on stays.
        cancelled->ResetAbort();
        cleanUps.Start ([cancelled, status] { EndCancelled (*cancelled, status); }, [cancelled] { cancelled->Abort(); });
    }
}

void CloudOptimisationRun::Run (ControllerUi::Progress& progress)
{
    if (session == nullptr)
        return;
    const auto t = [] (const juce::String& text) { return juce::translate (text); };
    // Cancel is heard between the steps too; a step in flight was broken off.
    const auto stop = [this, &progress]
    {
        if (progress.ShouldExit() && ! cancelled)
            Cancel();
        if (cancelled)
            result = {};
        return cancelled.load();
    };

    session->param1 = road.param1;
    session->param2 = road.param2;
    const auto statusFile = session->GetStatusFile();
    if (road.showReport != nullptr)
        session->onStatusReport = [&progress, statusFile, show = road.showReport] { show (progress, statusFile); };

    progress.SetProgress (0.0);
    progress.SetStatus (t ("Initializing tasks..."));
    result = session->InitTasks();
    if (stop())
        return;
    if (result != CloudCalibrationSession::kInitTasksOk)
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
            result = kWaitingTimeIsUp;
            std::lock_guard<std::mutex> g (sessionLock);
            session.reset();
            return;
        }
    }

    progress.SetStatus (t ("Getting ready for upload..."));
    result = session->TasksBeforeUpload();
    if (stop())
        return;
    if (result != CloudCalibrationSession::kTasksBeforeUploadOk)
        return End();

    progress.SetProgress (kUploadProgress);
    progress.SetStatus (t (road.uploadStatus));
    result = session->UploadMeasurementData();
    if (stop())
        return;
    if (result != CloudCalibrationSession::kUploadOk)
        return End();

    progress.SetProgress (kRunProgress);
    progress.SetStatus (t (road.runStatus));
    const auto reply = session->RunCalibration();
    if (stop())
        return;
    // A run the service did not answer (a server error, a time-out) has left
    // its own failure in the error file: there is nothing to download, and
    // trying would only put a download failure in its place.
    const auto fileToDownload = session->FileToDownload (reply);
    if (reply.isEmpty())
    {
        result = kRunFailed;
        return End();
    }
    progress.SetProgress (kDownloadProgress);

    progress.SetStatus (t ("Downloading calibration data from Kestrov Cloud..."));
    result = session->DownloadCalData (fileToDownload);
    if (stop())
        return;
    if (result != CloudCalibrationSession::kDownloadOk)
        return End();

    progress.SetProgress (kExtractProgress);
    progress.SetStatus (t ("Extracting files..."));
    result = session->ExtractCalData();
    if (stop())
        return;
    if (result == CloudCalibrationSession::kExtractOk)
        progress.SetProgress (1.0);
    End();
}

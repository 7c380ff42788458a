#pragma once

#include "CloudCalibrationSession.h"
#include "ControllerUi.h"

#include <memory>
#include <optional>

// The service's progress report during the room optimisation ("totqx.json"
// while it runs): its "description" is the status line, its "currentstate"
// moves the progress.
struct CloudStatusReport
{
    static constexpr const char* kNoReportYet = "Initializing...";

    juce::String text;
    std::optional<double> progress;   // none: the progress stays as it is

    // "1" 0.43, "2" 0.46, "3" 0.5, "4" 0.53, "5" 0.56; anything else none.
    static std::optional<double> ProgressOfState (const juce::String& state);
    // The report in the file; "Initializing..." (translated) when there is
    // none yet, an empty line for a file that is no JSON object. The line is
    // cut to a few kilobytes.
    static CloudStatusReport Read (const juce::File& file);
};

// The room optimisation through the cloud, without a window: the session's
// steps in their order with the status line and the progress the user sees
// (through ControllerUi::Progress), on the caller's worker thread.
//
// Cancel breaks the step in flight off at once. The session is then kept
// until the worker has returned: CleanUpAfterCancel (after the worker has
// ended, never while it still uses the session) tells the service
// "WaitingCanceled" or "CalCanceled" and ends the session.
class CloudRoomOptimisationRun
{
public:
    // Progress values of the steps.
    static constexpr double kUploadProgress = 0.2;
    static constexpr double kRunProgress = 0.4;
    static constexpr double kDownloadProgress = 0.6;
    static constexpr double kExtractProgress = 0.8;

    CloudRoomOptimisationRun (std::unique_ptr<CloudCalibrationSession> session, int positions, int loudspeakers);
    ~CloudRoomOptimisationRun();

    void Run (ControllerUi::Progress& progress);

    // From any thread.
    void Cancel();
    bool WasCancelled() const noexcept { return cancelled; }

    // The session still open after a cancel (null once it was ended).
    CloudCalibrationSession* GetSession() const noexcept { return session.get(); }
    // The status word the cleanup sends, or empty when there is no session.
    juce::String CancelStatus() const;
    void CleanUpAfterCancel();

private:
    void End();

    std::unique_ptr<CloudCalibrationSession> session;
    const int positions, loudspeakers;
    std::atomic<bool> cancelled { false };
    std::mutex sessionLock;   // Cancel against the end of the session

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudRoomOptimisationRun)
};

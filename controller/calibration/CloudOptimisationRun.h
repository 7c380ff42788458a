#pragma once

#include "CloudCalibrationSession.h"
#include "controller/core/ControllerUi.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// One optimisation through the cloud calibration service, without a window:
// the session's steps in their order with the status line and the progress
// the user sees (through ControllerUi::Progress), on the caller's worker
// thread. The room and the woofer system take the same road; a Road tells
// them apart by the session's two parameters, the texts of the upload and
// of the run, and how the service's progress report is shown.
//
// Cancel breaks the step in flight off at once. The session is then kept
// until the worker has returned: CleanUpAfterCancel (after the worker has
// ended, never while it still uses the session) tells the service
// "WaitingCanceled" or "CalCanceled" and ends the session; CleanUpInBackground
// does the same on a thread of its own, so the user is not held meanwhile.
// A cancel before the service gave a session id leaves no session to end:
// nothing is sent then.
class CloudSessionCleanUps;

class CloudOptimisationRun
{
public:
    // Progress values of the steps.
    static constexpr double kUploadProgress = 0.2;
    static constexpr double kRunProgress = 0.4;
    static constexpr double kDownloadProgress = 0.6;
    static constexpr double kExtractProgress = 0.8;

    // The run's result when the queue wait timed out.
    static constexpr const char* kWaitingTimeIsUp = "WaitingTimeIsUp";
    // The run got no usable answer; its failure is in the error file.
    static constexpr const char* kRunFailed = "RunFailed";

    struct Road
    {
        juce::String param1, param2;
        juce::String uploadStatus;   // untranslated
        juce::String runStatus;      // untranslated
        // Shows the service's progress report, the status file as last
        // polled (on the session's own thread).
        std::function<void (ControllerUi::Progress&, const juce::File& statusFile)> showReport;
    };

    CloudOptimisationRun (std::unique_ptr<CloudCalibrationSession> session, Road road);
    virtual ~CloudOptimisationRun();

    void Run (ControllerUi::Progress& progress);

    // The answer of the step the run ended with ("ExtractOK" when it went
    // through, "WaitingTimeIsUp" after a queue time-out); empty after a cancel.
    juce::String GetResult() const { return result; }

    // From any thread.
    void Cancel();
    bool WasCancelled() const noexcept { return cancelled; }

    // The session still open after a cancel (null once it was ended).
    CloudCalibrationSession* GetSession() const noexcept { return session.get(); }
    // The status word the cleanup sends, or empty when there is no session
    // (none made, one already ended, or one the service never opened).
    juce::String CancelStatus() const;
    void CleanUpAfterCancel();
    // The same, handed to the clean-ups of the program; returns at once.
    void CleanUpInBackground (CloudSessionCleanUps& cleanUps);

private:
    void End();
    // The session a cancel left to end on the service, and its word; null
    // when there is none to end.
    std::shared_ptr<CloudCalibrationSession> TakeCancelledSession (juce::String& status);

    std::unique_ptr<CloudCalibrationSession> session;
    const Road road;
    juce::String result;
    std::atomic<bool> cancelled { false };
    std::mutex sessionLock;   // Cancel against the end of the session

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloudOptimisationRun)
};

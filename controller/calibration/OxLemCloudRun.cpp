/*
 * Turns one optimisation job into one cloud session. The runner first asks the server check, then
 * wraps a new session in a CloudOptimisationRun and runs it on the calling thread while a second
 * thread watches for the user's Cancel. What a cancelled session still needs is handed back
 * through the job, or done before the runner returns. The services come in as functions, so the
 * runner does not depend on the window door.
 */
#include "OxLemCloudRun.h"

#include "CloudCalibrationEnvironment.h"
#include "CalibrationServices.h"
#include "controller/cloud/CloudService.h"
#include "controller/window/WindowDoor.h"
#include "OxLemRules.h"
#include "controller/calibration/WooferExtensionCount.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace OxLemCloudRun
{
namespace
{
// Breaks the session's step in flight off as soon as the user's Cancel is
// seen: the steps themselves wait on the service, not on the user.
class CancelWatch
{
public:
    CancelWatch (ControllerUi::Progress& progress, CloudOptimisationRun& run)
        : watcher ([this, &progress, &run]
          {
              std::unique_lock<std::mutex> g (lock);
              while (! done)
              {
                  if (progress.ShouldExit())
                  {
                      run.Cancel();
                      return;
                  }
                  // The wait lets go of the lock, so the destructor can set done. A Cancel is
                  // noticed after about 20 ms at most, and the destructor's notify cuts the wait
                  // short.
                  changed.wait_for (g, std::chrono::milliseconds (kCancelPollMs));
              }
          })
    {
    }

    // Setting done under the lock means the watcher cannot miss it between its test and its wait.
    // The join keeps the thread from using progress or run after their owner has moved on.
    ~CancelWatch()
    {
        {
            std::lock_guard<std::mutex> g (lock);
            done = true;
        }
        changed.notify_all();
        watcher.join();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::thread watcher;   // last: started once the members above exist
};
}

CloudOptimisationRun::Road Road (int loudspeakerCount, int modeItemId)
{
    CloudOptimisationRun::Road road;
    road.param1 = juce::String (loudspeakerCount);
    road.param2 = juce::String (modeItemId);
    road.uploadStatus = kUploadStatus;
    road.runStatus = kRunStatus;
    road.showReport = [] (ControllerUi::Progress& progress, const juce::File& statusFile)
    {
        const auto report = OxLemRules::ReadProgress (statusFile);
        // A report without a fraction leaves the bar where it was and changes only the text.
        if (report.fraction.has_value())
            progress.SetProgress (*report.fraction);
        progress.SetStatus (report.text);
    };
    return road;
}

OxLemCloudRoad::Runner MakeRunner (Services services)
{
    return [services] (const OxLemCloudRoad::Job& job) -> juce::File
    {
        if (job.progress == nullptr || services.makeSession == nullptr)
            return {};
        auto& progress = *job.progress;
        if (services.serverAvailable != nullptr && ! services.serverAvailable())
        {
            juce::Logger::writeToLog ("Cloud Quorvel: the cloud server did not answer; no session was opened");
            // After a Cancel the flag stays unset, so the completion does not blame the cloud for
            // a run the user ended.
            if (job.cloudUnreachable != nullptr && ! progress.ShouldExit())
                *job.cloudUnreachable = true;
            return {};
        }
        if (progress.ShouldExit())
            return {};

        // Shared, because the clean-up below captures it and may run after this call has returned.
        auto run = std::make_shared<CloudOptimisationRun> (services.makeSession (job), Road (job.loudspeakerCount, job.modeItemId));
        {
            // The inner block joins the watcher before WasCancelled is asked, so no late Cancel
            // can arrive after that test and leave a session without its clean-up.
            CancelWatch watch (progress, *run);
            run->Run (progress);
        }
        if (run->WasCancelled() && run->GetSession() != nullptr)
        {
            auto* cleanUps = services.cleanUps;
            const auto cleanUp = [run, cleanUps]
            {
                if (cleanUps != nullptr)
                    run->CleanUpInBackground (*cleanUps);
                else
                    run->CleanUpAfterCancel();
            };
            if (job.afterWorker != nullptr)
                *job.afterWorker = cleanUp;
            else
                cleanUp();
        }
        // Answered after a failed or cancelled run too; the caller tells the cases apart by the
        // files in the folder.
        return job.dspFolder;
    };
}

Services ServicesOf (WindowDoor& door)
{
    Services services;
    // The functions keep a reference to the door, so it must outlive these services and any runner
    // made from them.
    services.serverAvailable = [&door]
    {
        auto* cloud = door.GetCloud();
        return cloud != nullptr && cloud->IsCloudServerAvailable();
    };
    services.makeSession = [&door] (const OxLemCloudRoad::Job&) -> std::unique_ptr<CloudCalibrationSession>
    {
        // Counted in the published copy: the worker waits for no lock.
        const auto view = door.View();
        return std::make_unique<CloudQuorvel> (CountActiveWooferExtensions (*view), CloudCalibrationEnvironment::For (door));
    };
    // Without a calibration object cleanUps stays null, and a cancelled session is then ended on
    // the thread that runs the clean-up.
    if (auto* calibration = door.GetCalibration())
        services.cleanUps = &calibration->GetCloudCleanUps();
    return services;
}
}

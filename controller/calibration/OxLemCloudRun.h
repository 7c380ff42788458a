#pragma once

#include "CloudOptimisationRun.h"
#include "OxLemCloudRoad.h"

#include <functional>
#include <memory>

class WindowDoor;

// The woofer-system optimisation through the cloud ("Cloud Quorvel"): one
// CloudQuorvel session on the cloud road of the optimisation run, with the
// loudspeakers measured and the mode's item id as its parameters, and the
// service's "ox_lem_progress.txt" shown as the local optimiser's progress
// file is. A cloud server that does not answer the server check leaves
// nothing (the run ends as one without results, and the job says that the
// cloud could not be reached); every other failure leaves the session's
// "error.txt".
namespace OxLemCloudRun
{
    constexpr const char* kUploadStatus = "Uploading measurement data to Kestrov Cloud...";
    constexpr const char* kRunStatus = "Quorvel is running in the Kestrov Cloud...";
    // How often the worker looks for the user's Cancel while a step waits on the service.
    constexpr int kCancelPollMs = 20;

    CloudOptimisationRun::Road Road (int loudspeakerCount, int modeItemId);

    struct Services
    {
        // The server check before anything else; none: taken as answered.
        std::function<bool()> serverAvailable;
        std::function<std::unique_ptr<CloudCalibrationSession> (const OxLemCloudRoad::Job&)> makeSession;
        // Where a cancelled session is ended once the worker has ended; none:
        // on the thread that runs the job's work after the worker.
        CloudSessionCleanUps* cleanUps = nullptr;
    };

    // The runner of the cloud road on these services.
    OxLemCloudRoad::Runner MakeRunner (Services services);

    // The program's services: its cloud's server check and a CloudQuorvel
    // session whose run may take longer for every three woofer extensions
    // in the active group.
    Services ServicesOf (WindowDoor& controller);
}

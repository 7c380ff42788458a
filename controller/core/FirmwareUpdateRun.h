#pragma once

#include "network/FirmwareUpdateProgress.h"

#include <functional>

class AdapterDevice;
class Clock;

// A firmware update of one device, from start to the device's restart, on
// the calling thread (the bus side's run thread, FirmwareRuns). The adapter's busy flag
// pauses the controller's network service for the whole update and a
// settling time after it, while the device restarts into its new firmware;
// the waits are measured on the bus's clock and end early on a cancel.
namespace FirmwareUpdateRun
{
    constexpr int kSettleMs = 3000;
    constexpr int kFinishMs = 1000;
    // Waits are cut into slices so that a cancel ends them early.
    constexpr int kWaitSliceMs = 50;

    constexpr const char* kAlmostDoneText = NEEDS_TRANS ("Almost done...");

    using Update = std::function<bool (FirmwareUpdateProgress& progress)>;

    // Runs update (a node's or the adapter's updater) with the service
    // paused by busyAdapter (null: nothing to pause), then lets the device
    // settle. True when update reported the device took its image.
    bool WithServicePaused (AdapterDevice* busyAdapter, Clock& clock, const Update& update, FirmwareUpdateProgress& progress);

    // The adapter's own updater. An online adapter running firmware no image
    // here improves on is left as it is, and that is no failure.
    bool UpdateAdapter (AdapterDevice& adapter, FirmwareUpdateProgress& progress);
}

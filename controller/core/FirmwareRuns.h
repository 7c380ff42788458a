#pragma once

#include "controller/window/CalibrationRun.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

// A firmware update a page asks of the bus side (WindowDoor::
// RequestCalibrationRun), made on the bus side's run thread for the group
// the page shows, as a calibration's runs are: refused with a word while
// another run is under way or when that group is no longer in force. The
// update pauses the network service until the device has restarted
// (FirmwareUpdateRun); a stop the page asks reaches the updater, which stops
// only where the device is left as it was.
struct FirmwareUpdateAsked
{
    CalibrationRun run;
    // Whether the device took its image, once the run has ended.
    std::shared_ptr<const std::atomic<bool>> taken;
};

namespace FirmwareRuns
{
    // The loudspeaker of the open setup with the unique name.
    FirmwareUpdateAsked OfLoudspeaker (const juce::String& uniqueName);
    // The TQX Adapter.
    FirmwareUpdateAsked OfAdapter();
}

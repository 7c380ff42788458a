#pragma once

#include "CloudOptimisationRun.h"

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

// The room optimisation through the cloud: the loudspeakers measured and
// the positions as the session's parameters, the service's "totqx.json"
// reports as the status line.
class CloudRoomOptimisationRun final : public CloudOptimisationRun
{
public:
    CloudRoomOptimisationRun (std::unique_ptr<CloudCalibrationSession> session, int positions, int loudspeakers);

    static Road RoomRoad (int positions, int loudspeakers);
};

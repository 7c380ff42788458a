#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include "controller/calibration/CalibrationResultFiles.h"
#include "controller/calibration/CalibrationRuns.h"
#include "controller/calibration/RoomResultSet.h"

class WindowDoor;

// What ends a room optimisation, local or through the cloud: the user's
// cancel, the optimiser's "error.txt", a run that left no result at all, or
// results the user saves with the group (the setup saved first when it has
// no file yet). Through the controller's user interface, so tests answer the
// questions.
namespace OptimisationCompletion
{
    enum class Outcome { aborted, failed, noResults, declined, applied };

    constexpr const char* kFailureTitle = "Local calibration failed";
    constexpr const char* kNoResultMessage = "The optimiser ended without results. Nothing was changed.";

    constexpr const char* kCloudFailureTitle = "Trimora2 cloud calibration failed";
    constexpr const char* kDataMissingTitle = "Calibration data missing";
    constexpr const char* kDataMissingMessage = "Calibration data was not received from the server.";

    // Results that cannot be applied, or that leave loudspeakers out.
    constexpr const char* kImportTitle = "Importing results";
    constexpr const char* kRefusedMessage = "The results hold values no loudspeaker can take. Nothing was changed.";
    constexpr const char* kMissingMessage = "There is no result for these loudspeakers:";
    constexpr const char* kApplyTheRestQuestion = "Apply the results of the other loudspeakers?";
    constexpr const char* kGroupGoneMessage = "The group that was measured no longer exists. Nothing was changed.";
    constexpr const char* kGroupLeftMessage
        = "The calibration stopped: the group it was started for is no longer the one in force.";
    constexpr int kMaxListedLoudspeakers = 20;

    // What the box of a failed run says: the optimiser's "error.txt"; one
    // too large to show says so, and that nothing was changed.
    constexpr const char* kNothingChanged = "Nothing was changed.";
    juce::String ErrorReportText (WindowDoor& controller, const juce::File& errorFile);

    // The text of a refused import, and the question for a partial one.
    juce::String DescribeRefused (const RoomResultSet& results);
    juce::String DescribeMissing (const RoomResultSet& results);


    // What tells the two roads apart.
    struct Road
    {
        juce::String failureTitle;
        // Tells the run left results to apply; shows its own message when not.
        std::function<bool (WindowDoor&)> hasResults;
        // Its results are read and checked, then applied, on the bus side;
        // without, the optimiser's own files are kept as they are.
        bool readsResults = false;
        RoomResultSet::Road results = RoomResultSet::Road::local;
    };
    Road LocalRoad();
    Road CloudRoad();

    // Back to the measured group, the results read and checked, the user
    // asked about loudspeakers without a result, then applied: each step
    // by request on the bus side, the progress window following it, and
    // refused when another group came in force meanwhile. The
    // calibration's files are staged for the setup's write. False (the
    // user told why) when nothing was applied.
    bool ImportResults (WindowDoor& controller, const Road& road, CalibrationResultFiles::KeptFiles& staged);

    // onApplied runs after the results were imported and copied (the
    // calibration page shows the calibration as done).
    Outcome Finish (WindowDoor& controller, bool cancelled, const std::function<void (bool saved)>& onApplied);
    Outcome Finish (WindowDoor& controller, bool cancelled, const Road& road, const std::function<void (bool saved)>& onApplied);
}

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class MainController;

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
    constexpr const char* kCloudResultFile = "totqx.json";
    constexpr const char* kDataMissingTitle = "Calibration data missing";
    constexpr const char* kDataMissingMessage = "Calibration data was not received from the server.";

    // What tells the two roads apart.
    struct Road
    {
        juce::String failureTitle;
        // Tells the run left results to apply; shows its own message when not.
        std::function<bool (MainController&)> hasResults;
        std::function<void (MainController&)> import;
    };
    Road LocalRoad();
    Road CloudRoad();

    // onApplied runs after the results were imported and copied (the
    // calibration page shows the calibration as done).
    Outcome Finish (MainController& controller, bool cancelled, const std::function<void (bool saved)>& onApplied);
    Outcome Finish (MainController& controller, bool cancelled, const Road& road, const std::function<void (bool saved)>& onApplied);
}

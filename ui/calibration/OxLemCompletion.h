#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class WindowDoor;

// What ends a woofer-system optimisation: the user's cancel, the
// optimiser's (or the cloud session's) "error.txt", a run that left no
// woofer-system result at all, or results the user saves with the group
// (the setup saved first when it has no file yet). Through the controller's
// user interface, so tests answer the questions.
namespace OxLemCompletion
{
    enum class Outcome { aborted, failed, noResults, declined, applied };

    constexpr const char* kFailureTitle = "Cloud calibration failed";
    constexpr const char* kMissingTitle = "Calibration data missing";
    constexpr const char* kLocalMissingMessage = "The woofer-system optimiser ended without results. Nothing was changed.";
    constexpr const char* kCloudMissingMessage = "Calibration data was not received from the server.";

    // onApplied runs after the results were imported and copied.
    // cloudUnreachable: the cloud road could not reach the cloud (the
    // missing results' message says so).
    Outcome Finish (WindowDoor& controller, bool cancelled, bool local, bool cloudUnreachable,
                    const std::function<void()>& onApplied);

    // The message of a run without results.
    juce::String MissingMessage (bool local, bool cloudUnreachable);
}

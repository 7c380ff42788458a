#pragma once

#include "ControllerUi.h"

#include <juce_core/juce_core.h>

#include <functional>

// The cloud road of the woofer-system optimisation: the one place where a
// cloud calibration session plugs into the optimisation run. The run calls
// the installed runner on its worker thread; the runner drives one session
// (upload of "ox_lem_config.txt" and the recordings, the optimisation in the
// cloud, download and extraction) and answers the folder it left the
// session's files in. Until a runner is installed the cloud road ends on the
// failure road with a message that says so.
namespace OxLemCloudRoad
{
    struct Job
    {
        juce::File dspFolder;        // the configuration and the recordings; the results are expected here
        int loudspeakerCount = 0;    // the session's first parameter
        int modeItemId = 1;          // the session's second parameter: the mode index + 1
        ControllerUi::Progress* progress = nullptr;   // status text, bar, and the user's Cancel (ShouldExit)
    };

    // Answers the folder that holds what the session obtained: the result
    // files ("<woofer uid>_WS.txt", "<monitor serial>_Main.txt") or the
    // session's "error.txt" with the reason it failed; normally dspFolder
    // itself. An empty File when the session obtained nothing (the run then
    // ends as one without results). Must return soon after ShouldExit turns
    // true.
    using Runner = std::function<juce::File (const Job& job)>;

    // The installed runner; empty until the cloud session client installs one.
    Runner& Installed();

    constexpr const char* kNotAvailableMessage =
        "Cloud Quorvel is not available in this version of TQX4. Please choose Local Quorvel and start the calibration again.";
}

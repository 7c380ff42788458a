#pragma once

#include "controller/core/ControllerUi.h"

#include <juce_core/juce_core.h>

#include <functional>

// The cloud road of the woofer-system optimisation: the one place where a
// cloud calibration session plugs into the optimisation run. Whoever makes
// the run hands it the runner (the program its cloud's, OxLemCloudRun; a
// test its own), and the run calls it on its worker thread; the runner drives one session
// (upload of "ox_lem_config.txt" and the recordings, the optimisation in the
// cloud, download and extraction) and answers the folder it left the
// session's files in. Without a runner, or with a cloud that is not
// reachable, the run obtains nothing and ends as one without results.
namespace OxLemCloudRoad
{
    struct Job
    {
        juce::File dspFolder;        // the configuration and the recordings; the results are expected here
        int loudspeakerCount = 0;    // the session's first parameter
        int modeItemId = 1;          // the session's second parameter: the mode index + 1
        ControllerUi::Progress* progress = nullptr;   // status text, bar, and the user's Cancel (ShouldExit)
        // What must still happen once the worker has ended (a cancelled
        // session is ended on the service, in the background where the
        // runner has the program's clean-ups, so it returns at once): the
        // runner leaves it here; null when nobody runs it later, and the
        // runner then does it itself before it returns.
        std::function<void()>* afterWorker = nullptr;
        // Set by the runner when the cloud could not be reached, so nothing
        // was asked of it; the completion says so.
        bool* cloudUnreachable = nullptr;
    };

    // Answers the folder that holds what the session obtained: the result
    // files ("<woofer uid>_WS.txt", "<monitor serial>_Main.txt") or the
    // session's "error.txt" with the reason it failed; normally dspFolder
    // itself. An empty File when the session obtained nothing (the run then
    // ends as one without results). Must return soon after ShouldExit turns
    // true.
    using Runner = std::function<juce::File (const Job& job)>;

}

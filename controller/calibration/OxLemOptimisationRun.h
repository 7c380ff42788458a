#pragma once

#include "controller/core/ControllerUi.h"
#include "LocalOptimiserRun.h"
#include "OxLemCloudRoad.h"

#include <juce_core/juce_core.h>

#include <functional>

class WindowDoor;

// The woofer-system optimisation on a worker thread: the local optimiser
// "ox_lem" run in the DSP folder (it takes everything from there), or one
// cloud session through the cloud road it is handed. Either leaves its result files or
// "error.txt" in the DSP folder; the completion judges them.
class OxLemOptimisationRun
{
public:
    // cloudRoad: what runs the cloud method's session; none: the cloud
    // method obtains nothing and ends as a run without results.
    OxLemOptimisationRun (WindowDoor& controller, int loudspeakerCount, int mode, bool local, OxLemCloudRoad::Runner cloudRoad);

    void Run (ControllerUi::Progress& progress);

    bool IsLocal() const noexcept { return local; }
    LocalOptimiserRun::Outcome GetLocalOutcome() const noexcept { return localOutcome; }

    // Whether the cloud road left work for after the worker (ending a
    // cancelled session on the service), and that work; call it once the
    // worker has ended. With the program's clean-ups it returns at once.
    bool HasWorkAfterWorker() const noexcept { return afterWorker != nullptr; }
    void RunAfterWorker();

    // The cloud road found the cloud unreachable and asked it nothing.
    bool WasCloudUnreachable() const noexcept { return cloudUnreachable; }

private:
    void RunCloud (ControllerUi::Progress& progress, const juce::File& dsp);

    WindowDoor& controller;
    const int loudspeakerCount, mode;
    const bool local;
    const OxLemCloudRoad::Runner cloudRoad;
    LocalOptimiserRun optimiser;
    LocalOptimiserRun::Outcome localOutcome = LocalOptimiserRun::Outcome::notStarted;
    std::function<void()> afterWorker;
    bool cloudUnreachable = false;

    JUCE_DECLARE_NON_COPYABLE (OxLemOptimisationRun)
};

#pragma once

#include "ControllerUi.h"
#include "LocalOptimiserRun.h"

#include <juce_core/juce_core.h>

class MainController;

// The woofer-system optimisation on a worker thread: the local optimiser
// "ox_lem" run in the DSP folder (it takes everything from there), or one
// cloud session through the cloud road. Either leaves its result files or
// "error.txt" in the DSP folder; the completion judges them.
class OxLemOptimisationRun
{
public:
    OxLemOptimisationRun (MainController& controller, int loudspeakerCount, int mode, bool local);

    void Run (ControllerUi::Progress& progress);

    bool IsLocal() const noexcept { return local; }
    LocalOptimiserRun::Outcome GetLocalOutcome() const noexcept { return localOutcome; }

private:
    void RunCloud (ControllerUi::Progress& progress, const juce::File& dsp);

    MainController& controller;
    const int loudspeakerCount, mode;
    const bool local;
    LocalOptimiserRun optimiser;
    LocalOptimiserRun::Outcome localOutcome = LocalOptimiserRun::Outcome::notStarted;

    JUCE_DECLARE_NON_COPYABLE (OxLemOptimisationRun)
};

#pragma once

#include "controller/core/ControllerUi.h"
#include "controller/core/GroupInForce.h"
#include "OxLemMeasurementReport.h"
#include "OxLemRules.h"

#include <juce_core/juce_core.h>

class MainController;
class WindowDoor;
class SpeakerNode;

// The woofer-system measurement: for each woofer extension of the group its
// woofer(s) (front and back in "Complementary", the whole unit in the other
// modes) and then the monitor it is paired with, each recorded into the DSP
// folder at a level that is neither clipped nor too quiet (up to five
// attempts). After every kept recording the optimiser's configuration is
// rewritten.
//
// Runs on a worker thread. The stop request is heard before every attempt
// and in every wait; a capture already streaming runs to its end first.
// Whichever way the run ends the system is left at -130 dB and the cells
// back in their plain state.
class OxLemMeasurementRun : public OxLemMeasurementReport
{
public:
    // seen: the setup and group the page showed (empty: the ones in force as
    // the run begins); the run measures that group or none.
    OxLemMeasurementRun (WindowDoor& controller, int positionIndex, GroupInForce seen = {});

    Result Run (ControllerUi::Progress& progress);

private:
    void Wait (ControllerUi::Progress& progress, int ms);
    // One recording with its attempts; false when it was not kept.
    bool Record (ControllerUi::Progress& progress, SpeakerNode& node, const OxLemRules::Recording& recording, Result& result);

    MainController& controller;
    const int position;
    const GroupInForce seen;
    int mode = 0;
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (OxLemMeasurementRun)
};

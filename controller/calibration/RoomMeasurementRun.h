#pragma once

#include "controller/core/ControllerUi.h"
#include "controller/core/GroupInForce.h"
#include "RoomMeasurementReport.h"

#include <juce_core/juce_core.h>

#include <vector>

class MainController;
class WindowDoor;
class SpeakerNode;

// The room measurement at one microphone position: every loudspeaker of the
// active group plays its measurement signal in turn while the adapter
// records; a capture that is too loud or too quiet is taken again at another
// level, up to five times. Each kept capture is a WAV file in the DSP folder
// and an entry of the optimiser's description file.
//
// Runs on a worker thread. The stop request is heard in every loop and every
// wait, and by a capture between two of its reports; after it nothing more
// is sent but the silence. The system is left at -130 dB whichever way the
// run ends.
class RoomMeasurementRun : public RoomMeasurementReport
{
public:
    // positionsMeasured: 0 for the primary position, k for optional position k.
    // seen: the setup and group the page showed (empty: the ones in force as
    // the run begins); the run measures that group or none.
    RoomMeasurementRun (WindowDoor& controller, int positionsMeasured, int method, GroupInForce seen = {});

    Result Run (ControllerUi::Progress& progress);

private:
    void Wait (ControllerUi::Progress& progress, int ms);
    bool MeasureOne (ControllerUi::Progress& progress, SpeakerNode& node, Result& result);

    MainController& controller;
    const int position;
    const int method;
    const GroupInForce seen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomMeasurementRun)
};

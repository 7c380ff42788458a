#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class WindowDoor;

// What a calibration page asks of the calibration's own side by the door it
// holds: the measurement road's files and whether the optimisers are
// installed. Each
// call makes the road's object for the call on the bus side; the page never
// sees the loudspeakers those objects walk.
namespace CalibrationPageCalls
{
    // The DSP folder without earlier recordings, responses and uploads,
    // then the partner flags and what the optimisers wrote there cleared:
    // a calibration starts afresh.
    void DeleteMeasurementFiles (WindowDoor& door);
    void ResetMeasurementData (WindowDoor& door);
    // The room optimiser "trimora" and the woofer-system optimiser "ox_lem"
    // are in the optimiser install folder.
    bool IsLocalOptimizerInstalled (WindowDoor& door);
    bool IsLocalWooferOptimizerInstalled (WindowDoor& door);
}

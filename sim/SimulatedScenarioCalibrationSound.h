#pragma once

#include "VirtualLoudspeaker.h"

class SimulatedKNetNetwork;
class VirtualTqxAdapter;

// What the measurement microphone of a scenario hears during the two level
// calibrations, from the scenario's own geometry: a subwoofer and the monitor
// playing its tone cancel where the subwoofer's phase undoes the difference of
// their ways to the microphone, and a monitor playing the reference signal is
// as loud as its sensitivity, level and distance make it.
namespace SimulatedScenarioCalibrationSound
{
    // Peak of the reference signal, dB re full scale, as the monitors play it.
    constexpr double kReferenceSignalDbFs = -20.0;

    // The subwoofer phase (whole degrees, -180 exclusive to 180) at which the
    // pair cancels at hz.
    int NullPhase (double subwooferDistanceM, double monitorDistanceM, double hz);

    // The system volume (dB) at which a monitor's reference signal reaches targetSpl at the microphone.
    double CalibratedVolumeDb (const VirtualLoudspeaker::Acoustics& monitor, int targetSpl);

    // Lets the adapter's microphone hear the network's loudspeakers while they
    // play the phase alignment's tone or the reference signal.
    void Install (SimulatedKNetNetwork& network, VirtualTqxAdapter& adapter);
}

#pragma once

class SimulatedKNetNetwork;
class VirtualTqxAdapter;

// What the measurement microphone of a scenario hears during the two level
// calibrations, from what the loudspeakers play: a subwoofer and the monitor
// playing its tone sum at the microphone with the levels, filters, delays
// and latencies each of them runs and the ways they travel, so that they
// cancel where the subwoofer's phase undoes the difference of their
// arrivals; a monitor playing the reference signal is as loud as its
// sensitivity, its levels and filters in the signal's band and its distance
// make it. The adapter's meters read what is heard.
namespace SimulatedScenarioCalibrationSound
{
    // The reference signal: pink noise from 500 Hz to 2 kHz, RMS dB re
    // full scale, as the monitors play it.
    constexpr double kReferenceSignalDbFs = -20.0;
    constexpr double kReferenceBandLowHz = 500.0, kReferenceBandHighHz = 2000.0;
    // The adapter's RMS meter reads 0 dB re its full scale at this sound
    // pressure level.
    constexpr double kMeterFullScaleSpl = 114.0;

    // Lets the adapter's microphone hear the network's loudspeakers while they
    // play the phase alignment's tone or the reference signal.
    void Install (SimulatedKNetNetwork& network, VirtualTqxAdapter& adapter);
}

#pragma once

// What the measurement microphone hears during the two level calibrations:
// a subwoofer and its monitor playing the same tone, and a monitor playing its
// reference signal at the system volume. Scenario switches give the failures.
class SimulatedCalibrationRoom
{
public:
    struct Scenario
    {
        int nullPhase = 0;              // the subwoofer phase at which the pair cancels
        double loudestDb = -20.0;       // dBFS at the microphone in phase
        double nullDb = -45.0;          // dBFS at the null
        float calibratedVolumeDb = -12.0f;  // the volume at which the reference reaches targetSpl
        int targetSpl = 73;
        bool noSignal = false;          // every reading -186
        bool tooLoud = false;           // 40 dB above the target at any volume
        bool jitter = false;            // +-1 dB, the sign turning every second
    };

    static constexpr double kSilentDb = -186.0;

    explicit SimulatedCalibrationRoom (Scenario scenario) : s (scenario) {}

    // RMS at the microphone with the subwoofer at this phase (dBFS).
    double PairLevelDb (int subwooferPhase, double nowMs = 0.0);
    // Sound level at the microphone (whole dB SPL) at this system volume,
    // as a level meter in SPL reads it.
    int ReferenceSpl (float volumeDb, double nowMs = 0.0);
    // The same for the adapter's meter (its full scale the scenarios' too,
    // SimulatedScenarioCalibrationSound::kMeterFullScaleSpl):
    // dB re its full scale, inside the step its truncation toward zero
    // reads as ReferenceSpl, never on the step's edge, where a rounding
    // decides between two readings.
    double ReferenceAtTheAdapterDbFs (float volumeDb, double nowMs = 0.0);

private:
    static int Jitter (double nowMs);

    Scenario s;
};

#include "SimulatedCalibrationRoom.h"

#include "SimulatedScenarioCalibrationSound.h"

#include <cmath>

double SimulatedCalibrationRoom::PairLevelDb (int subwooferPhase, double nowMs)
{
    if (s.noSignal)
        return kSilentDb;
    // Two tones of amplitudes 1 and b: the ratio of their sum in and out of
    // phase, (1 + b) / (1 - b), is the depth of the null.
    const auto depth = std::pow (10.0, (s.loudestDb - s.nullDb) / 20.0);
    const auto b = (depth - 1.0) / (depth + 1.0);
    const auto theta = (subwooferPhase - s.nullPhase + 180) * 3.14159265358979323846 / 180.0;
    const auto re = 1.0 + b * std::cos (theta);
    const auto im = b * std::sin (theta);
    const auto level = s.loudestDb + 20.0 * std::log10 (std::sqrt (re * re + im * im) / (1.0 + b));
    return level + (s.jitter ? Jitter (nowMs) : 0);
}

int SimulatedCalibrationRoom::ReferenceSpl (float volumeDb, double nowMs)
{
    if (s.noSignal)
        return static_cast<int> (kSilentDb) + 114;
    // An overloaded microphone (or a noise in the room) reads loud at any volume.
    if (s.tooLoud)
        return s.targetSpl + 40;
    auto spl = static_cast<double> (s.targetSpl) + (volumeDb - s.calibratedVolumeDb);
    return static_cast<int> (std::trunc (spl)) + (s.jitter ? Jitter (nowMs) : 0);
}

double SimulatedCalibrationRoom::ReferenceAtTheAdapterDbFs (float volumeDb, double nowMs)
{
    constexpr double kInsideTheStep = 0.5;
    return ReferenceSpl (volumeDb, nowMs) - SimulatedScenarioCalibrationSound::kMeterFullScaleSpl - kInsideTheStep;
}

int SimulatedCalibrationRoom::Jitter (double nowMs)
{
    // The sign turns every second, so two readings a second apart never agree.
    return (static_cast<long long> (std::floor (nowMs / 1000.0)) % 2 == 0) ? 1 : -1;
}

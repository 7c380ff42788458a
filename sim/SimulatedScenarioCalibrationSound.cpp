#include "SimulatedScenarioCalibrationSound.h"

#include "SimulatedCalibrationRoom.h"
#include "SimulatedKNetNetwork.h"
#include "VirtualSubwooferGen2.h"
#include "VirtualSubwooferSound.h"
#include "VirtualTqxAdapter.h"

#include <cmath>

namespace
{
    // The signal-mode payloads: the phase alignment's tone frame, and the
    // reference signal (a noise mode that plays).
    bool PlaysTone (const VirtualLoudspeaker& l)
    {
        const auto& p = l.GetLastSignalMode();
        return p.size() >= 2 && p[0] == 0x08 && p[1] == 0x8C;
    }

    bool PlaysReference (const VirtualLoudspeaker& l)
    {
        const auto& p = l.GetLastSignalMode();
        return p.size() >= 2 && p[0] != VirtualLoudspeaker::kCaptureMode && p[0] != 0x08 && (p[1] & 0x80) != 0;
    }

    int WrappedDegrees (double degrees)
    {
        auto p = std::fmod (degrees, 360.0);
        if (p > 180.0 + 1e-6)
            p -= 360.0;
        if (p <= -180.0 + 1e-6)
            p += 360.0;
        return (int) std::lround (p);
    }

    struct Listener
    {
        SimulatedKNetNetwork& network;
        SimulatedCalibrationRoom::Scenario base;

        std::optional<double> operator() (double nowMs) const
        {
            VirtualSubwooferGen2* subwoofer = nullptr;
            VirtualLoudspeaker* toneMonitor = nullptr;
            VirtualLoudspeaker* referenceMonitor = nullptr;
            for (auto* device : network.GetDevices())
            {
                auto* l = dynamic_cast<VirtualLoudspeaker*> (device);
                if (l == nullptr)
                    continue;
                if (auto* s = dynamic_cast<VirtualSubwooferGen2*> (l); s != nullptr && PlaysTone (*s))
                    subwoofer = s;
                else if (PlaysTone (*l))
                    toneMonitor = l;
                else if (referenceMonitor == nullptr && PlaysReference (*l))
                    referenceMonitor = l;
            }

            if (subwoofer != nullptr)
            {
                const double hz = subwoofer->Live().crossoverHz;
                auto s = base;
                const auto monitorDistance = toneMonitor != nullptr ? toneMonitor->acoustics.distanceM : subwoofer->acoustics.distanceM;
                s.nullPhase = SimulatedScenarioCalibrationSound::NullPhase (subwoofer->acoustics.distanceM, monitorDistance, hz);
                // The phase the subwoofer plays: its delay as a part of a period at the tone.
                const auto played = WrappedDegrees (subwoofer->DelayMs() * hz * 0.36);
                return SimulatedCalibrationRoom (s).PairLevelDb (played, nowMs) - 0.5;
            }
            if (referenceMonitor != nullptr)
            {
                const auto gain = referenceMonitor->GetMasterGain();
                if (gain <= 0.0)
                    return std::nullopt;
                auto s = base;
                s.calibratedVolumeDb = (float) SimulatedScenarioCalibrationSound::CalibratedVolumeDb (referenceMonitor->acoustics, s.targetSpl);
                const auto volume = (float) std::round (20.0 * std::log10 (gain) * 10.0) / 10.0f;
                // Half a dB below the whole value, so the meter's truncation gives it back.
                return SimulatedCalibrationRoom (s).ReferenceSpl (volume, nowMs) - 114 - 0.5;
            }
            return std::nullopt;
        }
    };
}

namespace SimulatedScenarioCalibrationSound
{
int NullPhase (double subwooferDistanceM, double monitorDistanceM, double hz)
{
    // The subwoofer's sound arrives later by the difference of the ways; it
    // cancels the monitor's where the phase it plays adds up to half a period.
    const auto lagDegrees = 360.0 * hz * (subwooferDistanceM - monitorDistanceM) / VirtualSubwooferSound::kSpeedOfSoundMs;
    return WrappedDegrees (180.0 - lagDegrees);
}

double CalibratedVolumeDb (const VirtualLoudspeaker::Acoustics& monitor, int targetSpl)
{
    const auto splAtZeroVolume = monitor.sensitivityDb + monitor.levelDb - 20.0 * std::log10 (std::max (monitor.distanceM, 0.1))
                                 + kReferenceSignalDbFs;
    return targetSpl - splAtZeroVolume;
}

void Install (SimulatedKNetNetwork& network, VirtualTqxAdapter& adapter)
{
    adapter.microphone.calibrationSound = Listener { network, {} };
}
}

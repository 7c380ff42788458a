#include "SimulatedScenarioCalibrationSound.h"

#include "SimulatedKNetNetwork.h"
#include "VirtualSubwooferGen2.h"
#include "VirtualTqxAdapter.h"

#include <cmath>
#include <complex>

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

    // A sine's RMS below its peak.
    constexpr double kSineRmsDb = -3.0103;
    // Below every noise the adapter adds: silence.
    constexpr double kSilenceDbFs = -200.0;
    // The reference band is summed in steps of a twelfth of an octave: pink
    // noise carries the same power in each.
    constexpr int kBandStepsPerOctave = 12;

    double DbFs (double power)
    {
        return power > 0.0 ? std::max (kSilenceDbFs, 10.0 * std::log10 (power)) : kSilenceDbFs;
    }

    struct Listener
    {
        SimulatedKNetNetwork& network;
        const VirtualTqxAdapter::Microphone& microphone;

        // The pair at the subwoofer's crossover, RMS dB re the microphone's full scale.
        double PairDbFs (const VirtualSubwooferGen2& subwoofer, const VirtualLoudspeaker* monitor) const
        {
            const double hz = subwoofer.Live().crossoverHz;
            auto pressure = subwoofer.PlayedAtMicrophone (hz, microphone.fullScaleSpl);
            if (monitor != nullptr)
                pressure += monitor->PlayedAtMicrophone (hz, microphone.fullScaleSpl);
            return DbFs (std::norm (pressure)) + kSineRmsDb;
        }

        // The reference signal as the meter reads it: its band's power
        // through everything the monitor plays.
        double ReferenceMeterDb (const VirtualLoudspeaker& monitor) const
        {
            const int steps = (int) std::lround (std::log2 (SimulatedScenarioCalibrationSound::kReferenceBandHighHz
                                                            / SimulatedScenarioCalibrationSound::kReferenceBandLowHz)
                                                 * kBandStepsPerOctave);
            double power = 0.0;
            for (int i = 0; i <= steps; ++i)
            {
                const double hz = SimulatedScenarioCalibrationSound::kReferenceBandLowHz * std::pow (2.0, i / (double) kBandStepsPerOctave);
                power += std::norm (monitor.PlayedAtMicrophone (hz, microphone.fullScaleSpl));
            }
            const double heardDbFs = DbFs (power / (steps + 1)) + SimulatedScenarioCalibrationSound::kReferenceSignalDbFs;
            if (heardDbFs <= kSilenceDbFs)
                return kSilenceDbFs;
            return heardDbFs + microphone.fullScaleSpl - SimulatedScenarioCalibrationSound::kMeterFullScaleSpl;
        }

        std::optional<double> operator() (double) const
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
                return PairDbFs (*subwoofer, toneMonitor);
            if (referenceMonitor != nullptr)
                return ReferenceMeterDb (*referenceMonitor);
            return std::nullopt;
        }
    };
}

namespace SimulatedScenarioCalibrationSound
{
void Install (SimulatedKNetNetwork& network, VirtualTqxAdapter& adapter)
{
    adapter.microphone.calibrationSound = Listener { network, adapter.microphone };
}
}

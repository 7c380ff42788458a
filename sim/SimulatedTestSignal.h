#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The sweep a simulated loudspeaker plays in capture mode, and where a
// recording holds it: an exponential sweep from 20 Hz to 20 kHz with short
// fades, as long as the capture less a fixed allowance for the loudspeaker's
// processing latency and the sound's way to the microphone at the start and
// a quiet tail at the end. The stand-in optimisers read the recordings with
// the same sweep, as a real optimiser knows the signal it asked for.
namespace SimulatedTestSignal
{
constexpr double kStartHz = 20.0;
constexpr double kEndHz = 20000.0;
constexpr double kFadeSeconds = 0.005;
constexpr double kArrivalAllowanceSeconds = 0.030;
constexpr double kTailSeconds = 0.100;

inline int SweepSamples (int captureSamples, double sampleRate)
{
    return captureSamples - (int) ((kArrivalAllowanceSeconds + kTailSeconds) * sampleRate);
}

inline std::vector<float> Sweep (int samples, double sampleRate)
{
    constexpr double kPi = 3.14159265358979323846;
    std::vector<float> signal ((size_t) std::max (samples, 0));
    if (samples <= 1)
        return signal;

    const double duration = samples / sampleRate;
    const double rate = std::log (kEndHz / kStartHz);
    const int fade = std::min ((int) (kFadeSeconds * sampleRate), samples / 2);
    for (int i = 0; i < samples; ++i)
    {
        const double t = i / sampleRate;
        const double phase = 2.0 * kPi * kStartHz * duration / rate * (std::exp (t / duration * rate) - 1.0);
        double gain = 1.0;
        if (i < fade)
            gain = 0.5 - 0.5 * std::cos (kPi * i / fade);
        else if (i >= samples - fade)
            gain = 0.5 - 0.5 * std::cos (kPi * (samples - 1 - i) / fade);
        signal[(size_t) i] = (float) (gain * std::sin (phase));
    }
    return signal;
}
}

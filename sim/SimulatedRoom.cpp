/*
 * Gives each loudspeaker a repeatable room and filters sound through it. ShapeFor turns serial,
 * microphone position and family into corner frequencies and modes, and Apply turns that shape
 * into a chain of biquads and runs the samples through it. No state outlives a call, so each Apply
 * starts with its filters at rest. Levels measures a recording independently of any shape.
 */
#include "SimulatedRoom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SimulatedRoom
{

namespace
{
    constexpr double kPi = 3.14159265358979323846;

    // One RBJ biquad in direct form I.
    struct Biquad
    {
        // The coefficients are stored already divided by a0, and the defaults pass the input
        // through unchanged.
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        float Process (float in)
        {
            const double y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older samples must be shifted before the newer ones are overwritten, or both
            // delays would hold the same value.
            x2 = x1; x1 = in; y2 = y1; y1 = y;
            return (float) y;
        }

        static Biquad Make (double b0, double b1, double b2, double a0, double a1, double a2)
        {
            Biquad f;
            f.b0 = b0 / a0; f.b1 = b1 / a0; f.b2 = b2 / a0; f.a1 = a1 / a0; f.a2 = a2 / a0;
            return f;
        }

        static Biquad HighPass (double hz, double rate)
        {
            // 0.7071 is the Butterworth Q: the response is about 3 dB down at the corner, with no
            // bump before it.
            const double w = 2.0 * kPi * hz / rate, c = std::cos (w), alpha = std::sin (w) / (2.0 * 0.7071);
            return Make ((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
        }

        static Biquad LowPass (double hz, double rate)
        {
            const double w = 2.0 * kPi * hz / rate, c = std::cos (w), alpha = std::sin (w) / (2.0 * 0.7071);
            return Make ((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
        }

        static Biquad Peak (double hz, double gainDb, double q, double rate)
        {
            // The divisor is 40 because the gain at the centre is a squared: 6 dB gives a = 1.41
            // and a factor of about 2.
            const double a = std::pow (10.0, gainDb / 40.0), w = 2.0 * kPi * hz / rate, c = std::cos (w);
            const double alpha = std::sin (w) / (2.0 * q);
            return Make (1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
        }
    };

    // A small repeatable generator: the same serial and position always
    // give the same room.
    struct Seeded
    {
        // A zero state would stay zero through every shift and xor, so a zero seed is replaced.
        explicit Seeded (uint32_t seed) : state (seed != 0 ? seed : 0x2545F491u) {}
        double Next()   // 0 .. 1
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return state / 4294967295.0;
        }
        uint32_t state;
    };
}

Family FamilyOfType (const char* type)
{
    if (type != nullptr && std::strcmp (type, "1") == 0)
        return Family::subwoofer;
    if (type != nullptr && std::strcmp (type, "4") == 0)
        return Family::wooferSystem;
    return Family::monitor;
}

Shape ShapeFor (uint32_t serial, int microphonePosition, Family family)
{
    Shape shape;
    switch (family)
    {
        case Family::subwoofer:    shape.lowCornerHz = 22.0; shape.highCornerHz = 150.0; break;
        case Family::wooferSystem: shape.lowCornerHz = 25.0; shape.highCornerHz = 400.0; break;
        case Family::monitor:      shape.lowCornerHz = 45.0; shape.highCornerHz = 20000.0; break;
    }

    // Unsigned arithmetic wraps, so large serials are fine. The family is not part of the seed and
    // changes only the corners, not the modes.
    Seeded random (serial * 2654435761u ^ (uint32_t) (microphonePosition + 1) * 40503u);
    const int count = 2 + (random.Next() < 0.5 ? 1 : 0);
    for (int i = 0; i < count; ++i)
    {
        // Modes lie between 35 and 235 Hz, with 3 to 10 dB of boost or, less often, cut, and a Q
        // of 3 to 10. They share one random sequence, so an extra draw here would change the rooms
        // of existing serials.
        Mode m;
        m.frequencyHz = 35.0 + 200.0 * random.Next();
        m.gainDb = (random.Next() < 0.7 ? 1.0 : -1.0) * (3.0 + 7.0 * random.Next());
        m.q = 3.0 + 7.0 * random.Next();
        shape.modes.push_back (m);
    }
    return shape;
}

void Apply (const Shape& shape, std::vector<float>& pressure, double sampleRate)
{
    std::vector<Biquad> chain;
    if (shape.lowCornerHz > 0.0)
        chain.push_back (Biquad::HighPass (shape.lowCornerHz, sampleRate));
    // A corner too near half the sample rate is left out: 20000 Hz is skipped at 44100 (limit
    // 19845) but applied at 48000 (limit 21600).
    if (shape.highCornerHz > 0.0 && shape.highCornerHz < sampleRate * 0.45)
        chain.push_back (Biquad::LowPass (shape.highCornerHz, sampleRate));
    for (auto& m : shape.modes)
        chain.push_back (Biquad::Peak (m.frequencyHz, m.gainDb, m.q, sampleRate));

    for (auto& x : pressure)
    {
        float y = x;
        for (auto& f : chain)
            y = f.Process (y);
        x = y;
    }
}

void Levels (const std::vector<int16_t>& recording, double& peakDb, double& rmsDb)
{
    peakDb = rmsDb = -200.0;
    double peak = 0.0, sum = 0.0;
    for (auto v : recording)
    {
        const double x = v / 32767.0;
        peak = std::max (peak, std::abs (x));
        sum += x * x;
    }
    if (peak > 0.0)
        peakDb = 20.0 * std::log10 (peak);
    // The sum is already squared, hence 10 rather than 20. A constant 16384 gives about -6 dB for
    // both peak and RMS.
    if (! recording.empty() && sum > 0.0)
        rmsDb = 10.0 * std::log10 (sum / (double) recording.size());
}

}

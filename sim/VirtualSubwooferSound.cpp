/*
 * Provides the filter arithmetic of the simulated subwoofers. Words or terms received from the bus
 * are decoded into a Peaking, described by frequency, gain and Q, and PeakingSection designs a
 * biquad from it for whatever rate is needed. A list of sections can then be evaluated at one
 * frequency or run over a signal in place, and a delay exists in the same two forms.
 */
#include "VirtualSubwooferSound.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kFullScale = 8388607.0;
    constexpr double kButterworthQ = 0.70710678118654752;
    // Below this a peaking filter does nothing audible: it counts as flat.
    constexpr double kFlatDb = 0.001;

    // Two's complement in 24 bits: 0xFFFFFF gives -1 and 0x800000 gives -8388608, one step beyond
    // the negative of kFullScale.
    double Signed24 (uint32_t word)
    {
        word &= 0xFFFFFF;
        return word & 0x800000 ? (double) word - 16777216.0 : (double) word;
    }

    // Dividing by a0 makes the leading denominator term 1, which Run and ResponseAt take for
    // granted.
    VirtualSubwooferSound::Section Normalised (double b0, double b1, double b2, double a0, double a1, double a2)
    {
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    bool Usable (double hz, double sampleRate)
    {
        return std::isfinite (hz) && hz > 0.0 && hz < sampleRate / 2.0;
    }
}

namespace VirtualSubwooferSound
{
    std::complex<double> Section::ResponseAt (double hz, double sampleRate) const
    {
        const double w = 2.0 * kPi * hz / sampleRate;
        const auto z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
        return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
    }

    void Section::Run (std::vector<float>& signal) const
    {
        if (IsFlat())
            return;
        // The history starts at zero on every call, so a signal has to be passed whole; split into
        // blocks it would restart at each one.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& s : signal)
        {
            const double x0 = s;
            const double y0 = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older value moves first, otherwise it would be overwritten before it is kept.
            x2 = x1;
            x1 = x0;
            y2 = y1;
            y1 = y0;
            s = (float) y0;
        }
    }

    Section PeakingSection (const Peaking& p, double sampleRate)
    {
        // The negated Q test also catches NaN. Whatever is refused here becomes a flat section
        // that leaves the signal unchanged.
        if (p.flat || std::fabs (p.gainDb) < kFlatDb || ! Usable (p.frequency, sampleRate) || ! (p.q > 0.0))
            return {};
        const double w0 = 2.0 * kPi * p.frequency / sampleRate;
        const double alpha = std::sin (w0) / (2.0 * p.q);
        // A is the square root of the linear gain, since it acts once in the numerator and once in
        // the denominator: +6 dB gives about 1.41, and 1.41 squared is the gain of 2 at the
        // centre.
        const double A = std::pow (10.0, p.gainDb / 40.0);
        const double c = -2.0 * std::cos (w0);
        return Normalised (1.0 + alpha * A, c, 1.0 - alpha * A, 1.0 + alpha / A, c, 1.0 - alpha / A);
    }

    Section ButterworthLowPass (double hz, double sampleRate)
    {
        const double w0 = 2.0 * kPi * hz / sampleRate;
        const double alpha = std::sin (w0) / (2.0 * kButterworthQ);
        const double c = std::cos (w0);
        return Normalised ((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    Section ButterworthHighPass (double hz, double sampleRate)
    {
        const double w0 = 2.0 * kPi * hz / sampleRate;
        const double alpha = std::sin (w0) / (2.0 * kButterworthQ);
        const double c = std::cos (w0);
        return Normalised ((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
    }

    // Two equal Butterworth sections, each 3 dB down at the crossover, give 6 dB together. An
    // unusable frequency gives an empty list, which filters nothing.
    std::vector<Section> LowPassCrossover (double hz, double sampleRate)
    {
        if (! Usable (hz, sampleRate))
            return {};
        const auto s = ButterworthLowPass (hz, sampleRate);
        return { s, s };
    }

    std::vector<Section> HighPassCrossover (double hz, double sampleRate)
    {
        if (! Usable (hz, sampleRate))
            return {};
        const auto s = ButterworthHighPass (hz, sampleRate);
        return { s, s };
    }

    Peaking DecodeFixedPoint (uint32_t cWord, uint32_t rate, uint32_t aWord, uint32_t kWord)
    {
        Peaking p;
        // The integer division rate / 2 below would give 0 for a rate of 1 and end up as a
        // divisor.
        if (rate < 2)
            return p;
        // The clamp keeps acos in its domain, as 0x800000 scales to slightly below -1. The lower
        // limit of K keeps 1 + k away from zero.
        const double c = std::clamp (Signed24 (cWord) / kFullScale, -1.0, 1.0);
        const double k = std::clamp (Signed24 (kWord) / kFullScale, -0.999999, 1.0);
        // Half of the word range is unity gain, so 0x400000 is about 0 dB and 0xFFFFFF about +12
        // dB.
        const double linear = 2.0 * (double) (aWord & 0xFFFFFF) / kFullScale;
        if (linear <= 0.0)
            return p;

        // C = -cos (2 pi F / R); K = (1 - t) / (1 + t) with t = tan (pi F / (R/2) / Q / 2).
        p.frequency = std::acos (-c) * rate / (2.0 * kPi);
        p.gainDb = 20.0 * std::log10 (linear);
        const double halfBandwidth = std::atan ((1.0 - k) / (1.0 + k));
        const double nyquist = (double) (rate / 2);
        // Solves the relation above for Q. With C = 0, K = 0 and a rate of 48000, the frequency is
        // 12000, the half bandwidth pi / 4 and Q is 1. K at its maximum leaves no bandwidth, and Q
        // becomes 0, which PeakingSection treats as flat.
        p.q = halfBandwidth > 0.0 ? p.frequency * kPi / nyquist / (2.0 * halfBandwidth) : 0.0;
        p.flat = std::fabs (p.gainDb) < kFlatDb;
        return p;
    }

    Peaking DecodeFloatTerms (const std::array<float, 5>& t, double sampleRate)
    {
        Peaking p;
        // Pass-through terms need their own exit: the formulas below would read them as a 0 dB
        // peak at a quarter of the rate.
        if (t == std::array<float, 5> { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f })
            return p;
        // A normalised peaking filter: a0 = 1 + alpha/A before normalising, so
        // 1 + a2 = 2 / a0, cos w0 = -a1 / (1 + a2), b0 - b2 = 2 alpha A / a0.
        const double b0 = t[0], b2 = t[2], a1 = -t[3], a2 = -t[4];
        if (! (1.0 + a2 > 0.0))
            return p;
        const double a0 = 2.0 / (1.0 + a2);
        const double alphaOverA = a0 - 1.0;
        const double alphaTimesA = (b0 - b2) * a0 / 2.0;
        // Both must be positive for the square root and the logarithm. Their product is alpha
        // squared and their ratio A squared: 0.2 and 0.05 give alpha 0.1 and about 12 dB.
        if (! (alphaOverA > 0.0 && alphaTimesA > 0.0))
            return p;
        const double w0 = std::acos (std::clamp (-a1 / (1.0 + a2), -1.0, 1.0));
        const double alpha = std::sqrt (alphaTimesA * alphaOverA);
        p.flat = false;
        p.gainDb = 20.0 * std::log10 (alphaTimesA / alphaOverA);
        p.frequency = w0 * sampleRate / (2.0 * kPi);
        p.q = std::sin (w0) / (2.0 * alpha);
        return p;
    }

    std::complex<double> ResponseAt (const std::vector<Section>& sections, double hz, double sampleRate)
    {
        std::complex<double> h = 1.0;
        for (const auto& s : sections)
            h *= s.ResponseAt (hz, sampleRate);
        return h;
    }

    void Run (const std::vector<Section>& sections, std::vector<float>& signal)
    {
        for (const auto& s : sections)
            s.Run (signal);
    }

    void Delay (std::vector<float>& signal, double seconds, double sampleRate)
    {
        // Rounds to whole samples, so 1 ms at 48000 is 48, and treats a negative time as no delay.
        // The length stays the same: silence enters at the front and the end drops off.
        const auto shift = (size_t) std::max (0LL, std::llround (seconds * sampleRate));
        if (shift == 0)
            return;
        if (shift >= signal.size())
        {
            std::fill (signal.begin(), signal.end(), 0.0f);
            return;
        }
        // The ranges overlap and the samples move towards the end, so copying must start from the
        // back.
        std::move_backward (signal.begin(), signal.end() - (long) shift, signal.end());
        std::fill (signal.begin(), signal.begin() + (long) shift, 0.0f);
    }

    // Unlike Delay it keeps fractions of a sample and accepts a negative time, which advances the
    // phase. 5 ms at 50 Hz is a quarter turn back.
    std::complex<double> DelayAt (double seconds, double hz)
    {
        return std::polar (1.0, -2.0 * kPi * hz * seconds);
    }
}

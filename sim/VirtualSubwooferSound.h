#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

// How the simulated subwoofers (and the QJ monitors behind a QJ subwoofer)
// sound: the filters they were sent, turned back into what they do to the
// signal, and the crossover that splits a subwoofer from its satellites.
//
// The crossover is a fourth-order Linkwitz-Riley pair (two second-order
// Butterworth sections in a row): a subwoofer's low-pass and a satellite's
// high-pass at the same frequency sum flat and in phase, so the bass of a
// subwoofer and a monitor adds up or cancels by their delays alone - which is
// what the phase alignment listens for.
namespace VirtualSubwooferSound
{
    constexpr double kSpeedOfSoundMs = 343.0;

    // One second-order section: y = b0 x0 + b1 x1 + b2 x2 - a1 y1 - a2 y2.
    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

        bool IsFlat() const noexcept { return b0 == 1.0 && b1 == 0.0 && b2 == 0.0 && a1 == 0.0 && a2 == 0.0; }
        std::complex<double> ResponseAt (double hz, double sampleRate) const;
        void Run (std::vector<float>& signal) const;
    };

    // A peaking filter as a processor runs it (cookbook form).
    struct Peaking
    {
        bool flat = true;          // no filter at all (0 dB or never written)
        double frequency = 0.0;    // Hz
        double gainDb = 0.0;
        double q = 0.0;
    };

    Section PeakingSection (const Peaking& p, double sampleRate);
    Section ButterworthLowPass (double hz, double sampleRate);
    Section ButterworthHighPass (double hz, double sampleRate);

    // The crossover sections at hz; none when hz leaves no band below Nyquist.
    std::vector<Section> LowPassCrossover (double hz, double sampleRate);
    std::vector<Section> HighPassCrossover (double hz, double sampleRate);

    // A fixed-point filter as the first-generation processors take it: C
    // (-cos of the centre angle), the sample rate R, A (half the linear gain)
    // and K (the bandwidth term), 24-bit words, high byte first.
    Peaking DecodeFixedPoint (uint32_t cWord, uint32_t rate, uint32_t aWord, uint32_t kWord);

    // Five floating-point terms b0, b1, b2, -a1, -a2 of a peaking filter
    // normalised to a0 = 1, as the generation-2 processors take them.
    Peaking DecodeFloatTerms (const std::array<float, 5>& terms, double sampleRate);

    std::complex<double> ResponseAt (const std::vector<Section>& sections, double hz, double sampleRate);
    void Run (const std::vector<Section>& sections, std::vector<float>& signal);

    // Delays the signal by whole samples (the start filled with silence).
    void Delay (std::vector<float>& signal, double seconds, double sampleRate);

    // Phase of a delay at a frequency.
    std::complex<double> DelayAt (double seconds, double hz);
}

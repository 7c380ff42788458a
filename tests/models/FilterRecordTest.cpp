#include "models/FilterRecord.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    FilterRecord MakeFilter (const char* type, double frequency, double gain, double q, double sampleRate)
    {
        FilterRecord r;
        r.type = type;
        r.frequency = frequency;
        r.gain = gain;
        r.q = q;
        r.sampleRate = sampleRate;
        r.ComputeCoefficients();
        return r;
    }
}

// ---- acoustic behaviour --------------------------------------------------------

struct ResponseCase
{
    const char* name;
    const char* type;
    double frequency, gain, q, sampleRate;
    float probeHz;
    float expectedDb;
    float toleranceDb;
};

class FilterResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P (FilterResponse, MatchesTheFilterShape)
{
    const auto& c = GetParam();
    const auto filter = MakeFilter (c.type, c.frequency, c.gain, c.q, c.sampleRate);
    EXPECT_NEAR (filter.GetResponseDb (c.probeHz), c.expectedDb, c.toleranceDb);
}

INSTANTIATE_TEST_SUITE_P (Physics, FilterResponse, ::testing::Values (
    // A peaking filter reaches its gain at the centre and leaves the rest alone.
    ResponseCase { "PeakAtCentre", "NOTCH", 1000, 6, 1, 48000, 1000, 6.0f, 0.001f },
    ResponseCase { "PeakFlatLow", "NOTCH", 1000, 6, 1, 48000, 10, 0.0f, 0.01f },
    ResponseCase { "PeakFlatHigh", "NOTCH", 1000, 6, 1, 48000, 23000, 0.0f, 0.01f },
    ResponseCase { "NotchDepth", "NOTCH", 1000, -20, 4, 48000, 1000, -20.0f, 0.001f },
    ResponseCase { "NotchFlatAway", "NOTCH", 1000, -20, 4, 48000, 20, 0.0f, 0.01f },
    // Shelves: the gain on their plateau, 0 dB on the far side, half the gain at the corner.
    ResponseCase { "LowShelfPlateau", "LOWSHELF", 100, -6, 0.5, 48000, 1, -6.0f, 0.01f },
    ResponseCase { "LowShelfCorner", "LOWSHELF", 100, -6, 0.5, 48000, 100, -3.0f, 0.01f },
    ResponseCase { "LowShelfFlatAbove", "LOWSHELF", 100, -6, 0.5, 48000, 10000, 0.0f, 0.01f },
    ResponseCase { "HighShelfPlateau", "HISHELF", 6000, 4, 0.5, 48000, 23999, 4.0f, 0.01f },
    ResponseCase { "HighShelfCorner", "HISHELF", 6000, 4, 0.5, 48000, 6000, 2.0f, 0.01f },
    ResponseCase { "HighShelfFlatBelow", "HISHELF", 6000, 4, 0.5, 48000, 20, 0.0f, 0.01f },
    // Butterworth Q: -3 dB at the corner, passband flat, 12 dB per octave beyond.
    ResponseCase { "LowPassCorner", "LOWPASS", 1000, 1, 0.7071, 48000, 1000, -3.01f, 0.01f },
    ResponseCase { "LowPassPassband", "LOWPASS", 1000, 1, 0.7071, 48000, 20, 0.0f, 0.01f },
    ResponseCase { "LowPassStopband", "LOWPASS", 1000, 1, 0.7071, 48000, 10000, -42.7f, 0.5f },
    ResponseCase { "HighPassCorner", "HIPASS", 1000, 1, 0.7071, 48000, 1000, -3.01f, 0.01f },
    ResponseCase { "HighPassPassband", "HIPASS", 1000, 1, 0.7071, 48000, 20000, 0.0f, 0.01f },
    ResponseCase { "HighPassStopband", "HIPASS", 1000, 1, 0.7071, 48000, 100, -40.0f, 0.5f },
    // At 0 dB nothing is a filter, not even a low-pass or high-pass.
    ResponseCase { "LowPassAtZeroGainIsIdentity", "LOWPASS", 1000, 0, 0.7071, 48000, 10000, 0.0f, 0.0f },
    ResponseCase { "HighPassAtZeroGainIsIdentity", "HIPASS", 1000, 0, 0.7071, 48000, 100, 0.0f, 0.0f },
    ResponseCase { "PeakAtZeroGainIsIdentity", "NOTCH", 1000, 0, 1, 48000, 1000, 0.0f, 0.0f },
    ResponseCase { "CoefficientTypeIsIdentity", "COEFF", 1000, 6, 1, 48000, 1000, 0.0f, 0.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

// A record that cannot describe a filter must not poison a response sum
// with NaN: it computes as the identity and answers 0 dB.
struct DegenerateCase
{
    const char* name;
    double frequency, gain, q, sampleRate;
    bool onlyGainIsBad;   // then only the types that use the gain are concerned
};

class DegenerateFilter : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P (DegenerateFilter, ComputesAsIdentityWithFiniteZeroResponse)
{
    const auto& c = GetParam();
    for (auto* type : { "NOTCH", "LOWSHELF", "HISHELF", "LOWPASS", "HIPASS" })
    {
        const bool usesGain = juce::String (type) != "LOWPASS" && juce::String (type) != "HIPASS";
        if (c.onlyGainIsBad && ! usesGain)
            continue;
        const auto filter = MakeFilter (type, c.frequency, c.gain, c.q, c.sampleRate);
        EXPECT_TRUE (filter.IsIdentity()) << type;
        for (float probe : { 0.0f, 100.0f, 1000.0f, 24000.0f })
            EXPECT_EQ (filter.GetResponseDb (probe), 0.0f) << type << " at " << probe;
    }
}

INSTANTIATE_TEST_SUITE_P (Faults, DegenerateFilter, ::testing::Values (
    DegenerateCase { "ZeroQ", 1000, 6, 0, 48000, false },
    DegenerateCase { "NegativeQ", 1000, 6, -2, 48000, false },
    DegenerateCase { "ZeroSampleRate", 1000, 6, 1, 0, false },
    DegenerateCase { "NegativeSampleRate", 1000, 6, 1, -48000, false },
    DegenerateCase { "NaNSampleRate", 1000, 6, 1, std::nan (""), false },
    DegenerateCase { "NaNFrequency", std::nan (""), 6, 1, 48000, false },
    DegenerateCase { "InfiniteQ", 1000, 6, INFINITY, 48000, false },
    DegenerateCase { "NaNGain", 1000, std::nan (""), 1, 48000, true },
    DegenerateCase { "InfiniteGain", 1000, INFINITY, 1, 48000, true },
    DegenerateCase { "HugeGain", 1000, 1.0e6, 1, 48000, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (FilterRecord, ResponseStaysFiniteAcrossTheBandForEveryType)
{
    // Includes the zeros on the unit circle: a low-pass at Nyquist, a
    // high-pass at 0 Hz, a corner at 0 Hz and beyond Nyquist.
    for (auto* type : { "NOTCH", "LOWSHELF", "HISHELF", "LOWPASS", "HIPASS" })
        for (double f0 : { 0.0, 20.0, 1000.0, 24000.0, 30000.0 })
            for (double gain : { -30.0, -0.5, 12.0 })
                for (double q : { 0.05, 0.7071, 30.0 })
                {
                    const auto filter = MakeFilter (type, f0, gain, q, 48000);
                    for (float f : { 0.0f, 1.0f, 997.0f, 23999.0f, 24000.0f, 48000.0f })
                        ASSERT_TRUE (std::isfinite (filter.GetResponseDb (f))) << type << " f0 " << f0 << " at " << f;
                }
}

TEST (FilterRecord, LowPassIgnoresAGainThatIsNotANumber)
{
    // The gain only decides between identity (0 dB) and filter for it.
    const auto filter = MakeFilter ("LOWPASS", 1000, std::nan (""), 0.7071, 48000);
    EXPECT_NEAR (filter.GetResponseDb (1000.0f), -3.01f, 0.01f);
}

TEST (FilterRecord, LowPassHasADeepFiniteFloorAtNyquist)
{
    const auto filter = MakeFilter ("LOWPASS", 1000, 1, 0.7071, 48000);
    const float db = filter.GetResponseDb (24000.0f);
    EXPECT_TRUE (std::isfinite (db));
    EXPECT_LT (db, -150.0f);
}

// ---- record contract -----------------------------------------------------------

TEST (FilterRecord, NewRecordHoldsTheIdentitySetUntilComputed)
{
    FilterRecord r;
    EXPECT_EQ (r.index, 1);
    EXPECT_EQ (r.scope, "DEVICE");
    EXPECT_EQ (r.type, "NOTCH");
    EXPECT_EQ (r.sampleRate, 96000.0);
    EXPECT_TRUE (r.IsIdentity());
    EXPECT_EQ (r.b0, 1.0);

    r.frequency = 1000;
    r.gain = 0;
    r.ComputeCoefficients();
    EXPECT_TRUE (r.IsIdentity()) << "0 dB keeps the identity set";
}

TEST (FilterRecord, ComputedCoefficientsAreNormalisedToA0)
{
    for (auto* type : { "LOWSHELF", "HISHELF", "LOWPASS", "HIPASS" })
        EXPECT_DOUBLE_EQ (MakeFilter (type, 500, -4, 0.8, 48000).a0, 1.0) << type;

    // The peaking filter is divided by its a0 in single precision.
    EXPECT_NEAR (MakeFilter ("NOTCH", 500, -4, 0.8, 48000).a0, 1.0, std::ldexp (1.0, -24));
}

TEST (FilterRecord, UnknownTypeKeepsItsCoefficients)
{
    auto r = MakeFilter ("NOTCH", 1000, 6, 1, 48000);
    const double b1 = r.b1, a2 = r.a2;
    r.type = "notch";   // names are compared with case
    r.gain = -12;
    r.ComputeCoefficients();
    EXPECT_EQ (r.b1, b1);
    EXPECT_EQ (r.a2, a2);
}

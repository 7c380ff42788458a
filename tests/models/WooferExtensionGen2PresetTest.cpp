// The bass-extension presets: the maker's rows reach the loudspeaker to the
// last bit of single precision, and every table is built as the processor
// expects (pass-through rows, peaking, Butterworth high- and low-pass pairs,
// all-pass sections) and runs stably in single precision.
#include "WooferExtensionGen2TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{

using WooferExtensionGen2Presets::BwTable;
using WooferExtensionGen2Presets::FwTable;
using WooferExtensionGen2Presets::Row;
using WooferExtensionGen2Presets::Table;

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;

// |H| of one section at a frequency, in double precision.
double Magnitude (const Row& r, double hz)
{
    const double w = 2.0 * kPi * hz / kRate;
    const std::complex<double> z1 = std::polar (1.0, -w), z2 = std::polar (1.0, -2.0 * w);
    return std::abs (r[0] + r[1] * z1 + r[2] * z2) / std::abs (1.0 - r[3] * z1 - r[4] * z2);
}

bool StableAsSent (const Row& r)
{
    const double a1 = -(double) (float) r[3], a2 = -(double) (float) r[4];
    return std::fabs (a2) < 1.0 && std::fabs (a1) < 1.0 + a2;
}

const Row kPassThrough { 1, 0, 0, 0, 0 };

// ---- the maker's rows on the wire ------------------------------------------------------------------

struct GivenRow
{
    const char* name;
    bool fw;
    int row;
    const char* terms;
};

class WooferGivenRows : public ::testing::TestWithParam<GivenRow> {};

TEST_P (WooferGivenRows, GoOutAsTheirSinglePrecisionFloats)
{
    const auto& c = GetParam();
    OnlineWooferExtensionGen2 t;
    t.model.SetBassExtensionMode (-1, false);
    const auto sent = t.Sent();
    char head[32];
    std::snprintf (head, sizeof (head), "05 10 %s %02X ", c.fw ? "12" : "11", c.row);
    EXPECT_NE (std::find (sent.begin(), sent.end(), head + std::string (c.terms)), sent.end()) << head << c.terms;
}

INSTANTIATE_TEST_SUITE_P (
    WooferExtensionGen2, WooferGivenRows,
    ::testing::Values (
        GivenRow { "BwPeaking", false, 2, "FF 1C 80 3F 46 F7 FF BF 0D B5 7F 3F 46 F7 FF 3F 0C EF 7F BF" },
        GivenRow { "BwHighPass", false, 6, "D3 3E 7F 3F D3 3E FF BF D3 3E 7F 3F A8 3E FF 3F FC 7D 7E BF" },
        GivenRow { "BwHighPassRepeated", false, 8, "D3 3E 7F 3F D3 3E FF BF D3 3E 7F 3F A8 3E FF 3F FC 7D 7E BF" },
        GivenRow { "BwLowPass", false, 10, "91 FC E9 38 91 FC 69 39 91 FC E9 38 C4 FE FA 3F C7 1A 76 BF" },
        GivenRow { "BwAllPass", false, 14, "58 98 7E 3F 7C 32 FF BF 00 00 80 3F 7C 32 FF 3F 58 98 7E BF" },
        GivenRow { "BwGainedAllPass", false, 16, "95 F6 F4 40 4E 84 75 C1 A5 78 F6 40 37 02 FF 3F 03 6F 7E BF" },
        GivenRow { "FwGainedAllPass", true, 14, "3A 24 86 3F 7F A6 0B C0 9F 65 91 3F CB E1 F5 3F BC 2E 6C BF" }),
    [] (const auto& info) { return std::string (info.param.name); });

// ---- the layout of every table -------------------------------------------------------------------

struct PresetMode
{
    const char* name;
    int mode;
};

class WooferPresetLayout : public ::testing::TestWithParam<PresetMode> {};

TEST_P (WooferPresetLayout, BwTableIsBuiltAsTheProcessorExpects)
{
    const Table& t = BwTable (GetParam().mode);
    for (int i : { 0, 1, 17, 18, 19 })
        EXPECT_EQ (t[(size_t) i], kPassThrough) << "row " << i;

    for (int i = 2; i <= 5; ++i)
    {
        EXPECT_EQ (t[(size_t) i][1], -t[(size_t) i][3]) << "peaking: b1 equals a1, row " << i;
        EXPECT_NEAR (Magnitude (t[(size_t) i], 0.0), 1.0, 1e-4) << "peaking passes DC, row " << i;
    }

    EXPECT_EQ (t[8], t[6]);
    EXPECT_EQ (t[9], t[7]);
    EXPECT_EQ (t[12], t[10]);
    EXPECT_EQ (t[13], t[11]);
    for (int i : { 6, 7 })
    {
        EXPECT_LT (Magnitude (t[(size_t) i], 0.0), 1e-4) << "high-pass blocks DC (below -80 dB), row " << i;
        EXPECT_NEAR (Magnitude (t[(size_t) i], kRate / 2), 1.0, 1e-4) << "row " << i;
    }
    for (int i : { 10, 11 })
    {
        EXPECT_LT (Magnitude (t[(size_t) i], kRate / 2), 1e-4) << "low-pass blocks Nyquist, row " << i;
        EXPECT_NEAR (Magnitude (t[(size_t) i], 0.0), 1.0, 1e-4) << "row " << i;
    }

    for (int i : { 14, 15 })
    {
        const auto& r = t[(size_t) i];
        EXPECT_NEAR (r[0], -r[4], 1e-9) << "all-pass: b0 equals a2, row " << i;
        EXPECT_NEAR (r[1], -r[3], 1e-9) << "row " << i;
        EXPECT_EQ (r[2], 1.0) << "row " << i;
        for (double hz : { 20.0, 200.0, 5000.0 })
            EXPECT_NEAR (Magnitude (r, hz), 1.0, 1e-6) << "row " << i << " at " << hz << " Hz";
    }

    const auto& gained = t[16];
    EXPECT_GE (gained[0], 3.4);
    EXPECT_LE (gained[0], 7.7);
    const double gain = Magnitude (gained, 20.0);
    for (double hz : { 300.0, 5000.0 })
        EXPECT_NEAR (Magnitude (gained, hz), gain, 1e-4 * gain) << "a flat make-up gain at " << hz << " Hz";

    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (StableAsSent (t[(size_t) i])) << "row " << i;
}

TEST_P (WooferPresetLayout, FwTableIsBuiltAsTheProcessorExpects)
{
    const Table& t = FwTable (GetParam().mode);
    for (int i : { 0, 1, 15, 16, 17, 18, 19 })
        EXPECT_EQ (t[(size_t) i], kPassThrough) << "row " << i;
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ (t[(size_t) i][1], -t[(size_t) i][3]) << "row " << i;
    EXPECT_EQ (t[8], t[6]);
    EXPECT_EQ (t[9], t[7]);
    EXPECT_EQ (t[12], t[10]);
    EXPECT_EQ (t[13], t[11]);
    EXPECT_LT (Magnitude (t[6], 0.0), 1e-4);
    EXPECT_LT (Magnitude (t[10], kRate / 2), 1e-4);

    const auto& gained = t[14];
    const double gain = Magnitude (gained, 20.0);
    EXPECT_GT (gain, 1.0);
    EXPECT_NEAR (Magnitude (gained, 1000.0), gain, 1e-4 * gain);

    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (StableAsSent (t[(size_t) i])) << "row " << i;
}

INSTANTIATE_TEST_SUITE_P (WooferExtensionGen2, WooferPresetLayout,
                          ::testing::Values (PresetMode { "Mode2", 2 }, PresetMode { "Mode3", 3 }, PresetMode { "Mode4", 4 },
                                             PresetMode { "Default", -1 }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (WooferExtensionGen2Presets, ModesTwoThreeAndTheDefaultShareTheFwFilters)
{
    for (int mode : { 2, 3 })
        for (int i = 2; i <= 13; ++i)
            EXPECT_EQ (FwTable (mode)[(size_t) i], FwTable (-1)[(size_t) i]) << "mode " << mode << " row " << i;
    EXPECT_NE (FwTable (4)[2], FwTable (-1)[2]);
    EXPECT_NE (FwTable (2)[14], FwTable (-1)[14]) << "each mode has its own gain section";
}

TEST (WooferExtensionGen2Presets, EveryOtherModeIsTheDefaultAndZeroSwitchesItOff)
{
    for (int mode : { 1, -1, 5, 7, -100 })
    {
        EXPECT_EQ (&BwTable (mode), &BwTable (-1)) << mode;
        EXPECT_EQ (&FwTable (mode), &FwTable (-1)) << mode;
    }
    for (const auto& row : BwTable (0))
        EXPECT_EQ (row, kPassThrough);
    for (const auto& row : FwTable (0))
        EXPECT_EQ (row, kPassThrough);
    EXPECT_NE (BwTable (2), BwTable (3));
    EXPECT_NE (BwTable (3), BwTable (4));
    EXPECT_NE (BwTable (4), BwTable (-1));
}

TEST (WooferExtensionGen2Presets, ModesOneSevenAndTheDefaultLoadTheSameBanks)
{
    WooferExtensionGen2 a, b, c;
    a.SetBassExtensionMode (1, false);
    b.SetBassExtensionMode (7, false);
    EXPECT_EQ (a.GetBwBank(), c.GetBwBank());
    EXPECT_EQ (b.GetFwBank(), c.GetFwBank());
    c.SetBassExtensionMode (0, false);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (c.GetBwBank().entries[(size_t) i].IsPassThrough()) << i;
}

} // namespace

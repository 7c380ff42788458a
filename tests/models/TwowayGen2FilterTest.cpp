// Shelves and notches of the two-way generation-2 monitors: what the
// loudspeaker receives and runs, the limits the setters apply, the read-back
// of the sample-rate words, and that values no processor can run never reach
// the wire.
#include "TwowayGen2TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// ---- golden frames -----------------------------------------------------------------

struct GoldenFilter
{
    const char* name;
    std::function<void (TwowayGen2&)> set;
    // The whole request as hex bytes: address 05, command 10, selector 0E, the slot, five
    // little-endian floats and a closing 00. The slot numbers all twenty filters in one row: low
    // shelves 00 and 01, high shelves 02 and 03, then the notches, so notch index 2 travels as 06
    // and index 15 as 13 hex, which is 19.
    const char* request;
};

class FilterFrames : public ::testing::TestWithParam<GoldenFilter> {};

// Compares the full list, not just the last entry, so a setter that sends its filter twice or adds
// another request fails as well.
TEST_P (FilterFrames, CarryTheProcessorsSinglePrecisionTerms)
{
    OnlineTwowayGen2 t;
    GetParam().set (t.model);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { GetParam().request }));
}

// NotchCut can be checked by hand with the usual peaking formula at 48 kHz: 1000 Hz, -6 dB and Q 2
// give a0 = 1.0461, so the first float is 1.0231 / 1.0461 = 0.978 (97 5F 7A 3F). The last two
// floats are the feedback terms with their sign turned, which is why the fourth is +1.8955 where
// the second is -1.8955. A flat filter is 1.0 followed by four zeros.
INSTANTIATE_TEST_SUITE_P (
    TwowayGen2, FilterFrames,
    ::testing::Values (
        GoldenFilter { "NotchCut", [] (TwowayGen2& m) { float f = 1000, g = -6, q = 2; m.SetNotch (2, f, g, q, false); },
                       "05 10 0E 06 97 5F 7A 3F 5E A0 F2 BF 11 11 6F 3F 5E A0 F2 3F A9 70 69 BF 00" },
        GoldenFilter { "NotchBoostLimitedToSix", [] (TwowayGen2& m) { float f = 1000, g = 9, q = 1; m.SetNotch (0, f, g, q, false); },
                       "05 10 0E 04 41 A0 85 3F DE 99 F2 BF 0C 23 5E 3F DE 99 F2 3F 8E 63 69 BF 00" },
        GoldenFilter { "NotchAtZeroDbIsFlat", [] (TwowayGen2& m) { float f = 1000, g = 0, q = 3; m.SetNotch (15, f, g, q, false); },
                       "05 10 0E 13 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" },
        GoldenFilter { "LowShelfGentleSlope", [] (TwowayGen2& m) { float f = 100, g = -6; m.SetLowShelf (0, f, g, false); },
                       "05 10 0E 00 5A 1A 7E 3F ED 81 F9 BF 41 F1 74 3F 00 80 F9 3F 77 0F 73 BF 00" },
        GoldenFilter { "HighShelfSteepSlope", [] (TwowayGen2& m) { float f = 6000, g = 3; m.SetHighShelf (0, f, g, false); },
                       "05 10 0E 02 2B 67 A3 3F FB D7 92 BF 65 F6 83 3E 86 71 41 3F 5E 2C 12 BE 00" },
        GoldenFilter { "SecondHighShelfBoostIsFlat", [] (TwowayGen2& m) { float f = 6000, g = 2; m.SetHighShelf (1, f, g, false); },
                       "05 10 0E 03 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" },
        GoldenFilter { "ShelfAtEightHertzIsFlat", [] (TwowayGen2& m) { float f = 8, g = -6; m.SetLowShelf (1, f, g, false); },
                       "05 10 0E 01 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" }),
    [] (const auto& info) { return std::string (info.param.name); });

// ---- limits ------------------------------------------------------------------------------

struct NotchLimit
{
    const char* name;
    float gain, q;              // given
    // What must be found in three places after the call: the caller's variables, the stored notch
    // and the loudspeaker. For values already in range these equal the given ones.
    float limitedGain, limitedQ;
};

class NotchLimits : public ::testing::TestWithParam<NotchLimit> {};

// The setter takes its arguments by reference and writes the limited values back, so the test
// needs named variables and reads them again after the call.
TEST_P (NotchLimits, AreStoredSentAndHandedBack)
{
    const auto& c = GetParam();
    OnlineTwowayGen2 t;
    float f = 1000, g = c.gain, q = c.q;
    t.model.SetNotch (3, f, g, q, false);

    EXPECT_EQ (g, c.limitedGain) << "the caller's variable carries the limit";
    EXPECT_EQ (q, c.limitedQ);

    float sf = 0, sg = 0, sq = 0;
    t.model.GetNotch (3, sf, sg, sq);
    EXPECT_EQ (sf, 1000.0f);
    EXPECT_EQ (sg, c.limitedGain);
    EXPECT_EQ (sq, c.limitedQ);

    const auto held = t.device.NotchAt (3);
    // A flat filter is only 1, 0, 0, 0, 0 and holds no trace of a frequency or Q, so the
    // comparisons below would mean nothing for it.
    ASSERT_FALSE (held.flat);
    EXPECT_NEAR (held.frequency, 1000.0, 0.5);
    EXPECT_NEAR (held.gainDb, c.limitedGain, 0.01);
    // The loudspeaker receives filter terms, not frequency, gain and Q, so these are worked back
    // from single-precision numbers and need a tolerance. For Q it is relative: 0.3 at Q 30 but
    // 0.001 at Q 0.1.
    EXPECT_NEAR (held.q, c.limitedQ, 0.01 * c.limitedQ);
}

INSTANTIATE_TEST_SUITE_P (
    TwowayGen2, NotchLimits,
    ::testing::Values (NotchLimit { "BoostAboveSix", 9.0f, 1.0f, 6.0f, 1.0f },
                       NotchLimit { "DeepCutKept", -20.0f, 4.0f, -20.0f, 4.0f },
                       NotchLimit { "QOfZero", -6.0f, 0.0f, -6.0f, 0.1f },
                       NotchLimit { "NegativeQ", -6.0f, -2.0f, -6.0f, 0.1f },
                       NotchLimit { "QAboveThirty", -6.0f, 45.0f, -6.0f, 30.0f }),
    [] (const auto& info) { return std::string (info.param.name); });

struct ShelfLimit
{
    const char* name;
    bool low;
    int index;
    float frequency, gain;
    // Kept apart from the held gain because the two can differ: a shelf at 8 Hz is stored with its
    // -6 dB but runs flat, so the loudspeaker holds 0 dB.
    float storedGain;
    double heldGainDb;     // what the loudspeaker runs at full effect
};

class ShelfLimits : public ::testing::TestWithParam<ShelfLimit> {};

TEST_P (ShelfLimits, AreStoredAndPlayed)
{
    const auto& c = GetParam();
    OnlineTwowayGen2 t;
    float f = c.frequency, g = c.gain;
    if (c.low)
        t.model.SetLowShelf (c.index, f, g, false);
    else
        t.model.SetHighShelf (c.index, f, g, false);
    EXPECT_EQ (g, c.storedGain);

    float sf = 0, sg = 0;
    if (c.low)
        t.model.GetLowShelf (c.index, sf, sg);
    else
        t.model.GetHighShelf (c.index, sf, sg);
    EXPECT_EQ (sf, c.frequency);
    EXPECT_EQ (sg, c.storedGain);

    const double held = c.low ? t.device.LowShelfGainDb (c.index) : t.device.HighShelfGainDb (c.index);
    EXPECT_NEAR (held, c.heldGainDb, 0.01);
}

// The limit depends on the shelf, not only on its kind. The first high shelf may boost by 3 dB, so
// 5 becomes 3, while the second may only cut, so 2 becomes 0. Cuts down to -12 dB are stored as
// given.
INSTANTIATE_TEST_SUITE_P (
    TwowayGen2, ShelfLimits,
    ::testing::Values (ShelfLimit { "FirstHighShelfToThree", false, 0, 6000.0f, 5.0f, 3.0f, 3.0 },
                       ShelfLimit { "SecondHighShelfToZero", false, 1, 6000.0f, 2.0f, 0.0f, 0.0 },
                       ShelfLimit { "FirstLowShelfCut", true, 0, 100.0f, -6.0f, -6.0f, -6.0 },
                       ShelfLimit { "SecondLowShelfCutKept", true, 1, 200.0f, -12.0f, -12.0f, -12.0 },
                       ShelfLimit { "LowShelfAtEightHertzStoredButFlat", true, 0, 8.0f, -6.0f, -6.0f, 0.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Guards against a high shelf built as a low shelf or with its corner misplaced. With the corner
// at 6000 Hz, 100 Hz must stay untouched, and 20000 Hz must be within half a decibel of the full
// -6 dB.
TEST (TwowayGen2Filters, HighShelfReachesItsGainOnlyAboveItsCorner)
{
    OnlineTwowayGen2 t;
    float f = 6000, g = -6;
    t.model.SetHighShelf (0, f, g, false);
    EXPECT_NEAR (t.device.FilterResponseDb (100.0), 0.0, 0.05);
    EXPECT_NEAR (t.device.FilterResponseDb (20000.0), -6.0, 0.5);
}

// ---- numbers and indexes the processor cannot take ------------------------------------------

struct Unplayable
{
    const char* name;
    std::function<void (TwowayGen2&)> set;
    // Separates two kinds of bad input. A value that is no finite number or an index outside the
    // bank is dropped entirely; a finite value whose filter cannot be run still sends a request,
    // but with flat terms, so the slot does not go on playing its previous filter.
    bool sendsFlat;   // false: nothing sent at all
};

class UnplayableFilters : public ::testing::TestWithParam<Unplayable> {};

TEST_P (UnplayableFilters, NeverReachTheWireAsTheyCame)
{
    OnlineTwowayGen2 t;
    LogCapture log;
    // Taken before the call, so that a setter which stores first and checks afterwards is caught
    // by the comparison at the end.
    const auto before = t.Block();
    GetParam().set (t.model);
    const auto sent = t.Sent();

    EXPECT_EQ (t.device.GetUnplayableFilterWrites(), 0);
    if (GetParam().sendsFlat)
    {
        ASSERT_EQ (sent.size(), 1u);
        // Skips the first twelve characters, four bytes of three characters each such as "05 10 0E
        // 04 ", because the slot differs between the cases while the flat terms and the closing 00
        // do not.
        EXPECT_EQ (sent[0].substr (12), Terms::kFlat + " 00");
    }
    else
    {
        EXPECT_TRUE (sent.empty());
        EXPECT_EQ (t.Block(), before) << "nothing stored";
    }
    EXPECT_FALSE (log.Lines().isEmpty()) << "the user's log says why";
}

// NaN compares false with everything, so a plain "greater than 6" limit would let it through, and
// minus infinity passes any limit that only checks the top. Both therefore need a test of their
// own in the setters.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The index cases matter because slots are counted through: notch -1 would land on slot 3, the
// second high shelf, and high shelf 2 on slot 4, the first notch. The finite cases fail in the
// arithmetic. 30000 Hz lies above 24000, half the sample rate; -3000 dB makes an amplitude factor
// of 1e-75, far below the smallest float; and at 1 Hz the cosine differs from 1 by about 9e-9,
// finer than a float's step there.
INSTANTIATE_TEST_SUITE_P (
    TwowayGen2, UnplayableFilters,
    ::testing::Values (
        Unplayable { "NotchFrequencyNaN", [] (TwowayGen2& m) { float f = kNaN, g = -6, q = 1; m.SetNotch (0, f, g, q, false); }, false },
        Unplayable { "NotchGainMinusInfinity", [] (TwowayGen2& m) { float f = 1000, g = -kInf, q = 1; m.SetNotch (0, f, g, q, false); }, false },
        Unplayable { "NotchQNaN", [] (TwowayGen2& m) { float f = 1000, g = -6, q = kNaN; m.SetNotch (0, f, g, q, false); }, false },
        Unplayable { "ShelfGainNaN", [] (TwowayGen2& m) { float f = 100, g = kNaN; m.SetLowShelf (0, f, g, false); }, false },
        Unplayable { "NotchIndexSixteen", [] (TwowayGen2& m) { float f = 1000, g = -6, q = 1; m.SetNotch (16, f, g, q, false); }, false },
        Unplayable { "NotchIndexNegative", [] (TwowayGen2& m) { float f = 1000, g = -6, q = 1; m.SetNotch (-1, f, g, q, false); }, false },
        Unplayable { "ShelfIndexTwo", [] (TwowayGen2& m) { float f = 100, g = -6; m.SetHighShelf (2, f, g, false); }, false },
        Unplayable { "NotchAboveNyquist", [] (TwowayGen2& m) { float f = 30000, g = -6, q = 1; m.SetNotch (0, f, g, q, false); }, true },
        Unplayable { "NotchAtNegativeFrequency", [] (TwowayGen2& m) { float f = -500, g = -6, q = 1; m.SetNotch (0, f, g, q, false); }, true },
        Unplayable { "NotchCutTooDeepForSinglePrecision", [] (TwowayGen2& m) { float f = 1000, g = -3000, q = 1; m.SetNotch (0, f, g, q, false); }, true },
        Unplayable { "NotchTooLowForSinglePrecision", [] (TwowayGen2& m) { float f = 1, g = 3, q = 1; m.SetNotch (0, f, g, q, false); }, true },
        Unplayable { "ShelfAboveNyquist", [] (TwowayGen2& m) { float f = 40000, g = -6; m.SetHighShelf (0, f, g, false); }, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TwowayGen2Filters, GettersOutsideTheBankLeaveTheCallersValues)
{
    OnlineTwowayGen2 t;
    // Marker values that no getter would produce by chance. They are shared by the three calls, so
    // one getter writing to any of them shows up below.
    float f = 7, g = 8, q = 9;
    t.model.GetNotch (16, f, g, q);
    t.model.GetLowShelf (-1, f, g);
    t.model.GetHighShelf (2, f, g);
    EXPECT_EQ (f, 7.0f);
    EXPECT_EQ (g, 8.0f);
    EXPECT_EQ (q, 9.0f);
    EXPECT_TRUE (t.Sent().empty());
}

// ---- sample-rate words -----------------------------------------------------------------------

TEST (TwowayGen2Filters, NotchWithoutSampleRateAsksOnceAndTakesTheProcessingRate)
{
    OnlineTwowayGen2 t;
    t.Load ("Notch:3\r\nFrequency:800\r\nGain:-4\r\nQ_Value:2\r\nSR:0\r\n");
    // The getter asks only while this word is 0, so the test checks its starting point first. The
    // setup text counts notches from 1 and the word is addressed by slot: "Notch:3" is index 2 and
    // slot 6.
    ASSERT_EQ (t.model.GetSampleRateWord (6), 0);

    float f = 0, g = 0, q = 0;
    t.model.GetNotch (2, f, g, q);
    // Reading uses selector 8E where writing uses 0E, followed by the slot alone. Only the sample
    // rate is taken from the answer; frequency, gain and Q still come from the stored notch.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 8E 06" }));
    EXPECT_EQ (t.model.GetSampleRateWord (6), 48000);
    EXPECT_EQ (f, 800.0f);
    EXPECT_EQ (g, -4.0f);
    EXPECT_EQ (q, 2.0f);

    t.model.GetNotch (2, f, g, q);
    EXPECT_TRUE (t.Sent().empty()) << "read once";
}

TEST (TwowayGen2Filters, ShelfWithoutSampleRateTakesTheOneTheLoudspeakerReports)
{
    OnlineTwowayGen2 t;
    t.device.reportedSampleRate = 96000;
    t.Load ("HP_Shelve:2\r\nFrequency:5000\r\nGain:-2\r\nSR:0\r\n");

    // The first call is refused on purpose. The word has to stay 0 then, because storing a guessed
    // rate would stop the getter from asking again once the loudspeaker answers.
    t.device.RefuseRequests (0x10, 0x8E);
    float f = 0, g = 0;
    t.model.GetHighShelf (1, f, g);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 8E 03" }));
    EXPECT_EQ (t.model.GetSampleRateWord (3), 0) << "a refused read leaves the word for the next call";

    t.device.AcceptAllRequests();
    t.model.GetHighShelf (1, f, g);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 8E 03" }));
    EXPECT_EQ (t.model.GetSampleRateWord (3), 96000);
    EXPECT_EQ (f, 5000.0f);
    EXPECT_EQ (g, -2.0f);

    // The list has to follow the word just read. At a fixed 48000 Hz the drawn curve would not
    // match the filter that runs at 96000 Hz.
    const auto filters = t.model.GetFilters();
    EXPECT_EQ (filters[3].sampleRate, 96000.0) << "drawn at the rate the loudspeaker runs";
}

// No engine is set, so there is nobody to ask. The stored values are returned all the same and the
// word stays 0, which lets a later call on a connected model read it.
TEST (TwowayGen2Filters, OfflineGetterDoesNotAsk)
{
    TwowayGen2 model;
    auto in = StreamOf ("Notch:1\r\nFrequency:800\r\nGain:-4\r\nQ_Value:2\r\nSR:0\r\nData_End:\r\n");
    ASSERT_TRUE (model.LoadBlock (*in));
    float f = 0, g = 0, q = 0;
    model.GetNotch (0, f, g, q);
    EXPECT_EQ (model.GetSampleRateWord (4), 0);
    EXPECT_EQ (f, 800.0f);
}

// Covers the two setter calls that might skip the word: a notch that is only sent and not stored,
// and a shelf set to the values it already has. Both leave 48000 in place of the 0 that was
// loaded.
TEST (TwowayGen2Filters, SettersSetTheWordWhatever)
{
    OnlineTwowayGen2 t;
    t.Load ("Notch:1\r\nFrequency:800\r\nGain:-4\r\nQ_Value:2\r\nSR:0\r\n"
            "LP_Shelve:1\r\nFrequency:100\r\nGain:-1\r\nSR:0\r\n");
    float f = 500, g = -3, q = 1;
    t.model.SetNotch (0, f, g, q, true);
    float sf = 100, sg = -1;
    t.model.SetLowShelf (0, sf, sg, false);
    EXPECT_EQ (t.model.GetSampleRateWord (4), 48000);
    EXPECT_EQ (t.model.GetSampleRateWord (0), 48000);
}

// ---- the filter list ------------------------------------------------------------------------

TEST (TwowayGen2Filters, ListDescribesEveryFilterInSlotOrder)
{
    TwowayGen2 model;
    float f = 2000, g = -5, q = 4;
    // Notch index 1 is entry 5 of the list, after two low shelves, two high shelves and notch 0.
    // Every other filter keeps its default, which the checks on entries 0, 2 and 4 rely on.
    model.SetNotch (1, f, g, q, false);

    const auto list = model.GetFilters();
    ASSERT_EQ (list.size(), 20u);
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].index, (int) i);
        EXPECT_EQ (list[i].scope, "DEVICE");
        EXPECT_EQ (list[i].sampleRate, 48000.0);
        const char* type = i < 2 ? "LOWSHELF" : i < 4 ? "HISHELF" : "NOTCH";
        EXPECT_EQ (list[i].type, type) << i;
    }
    EXPECT_EQ (list[0].frequency, 100.0);
    EXPECT_EQ (list[2].frequency, 6000.0);
    EXPECT_EQ (list[0].q, TwowayGen2Filters::kGentleShelfQ) << "drawn with the slope the low shelf is sent with";
    EXPECT_EQ (list[2].q, TwowayGen2Filters::kSteepShelfQ);
    EXPECT_EQ (list[4].frequency, 1000.0);
    EXPECT_TRUE (list[4].IsIdentity());
    EXPECT_EQ (list[5].frequency, 2000.0);
    EXPECT_EQ (list[5].q, 4.0);
    // At its centre frequency a notch reaches its full gain whatever its Q, so this links the
    // listed values to the curve drawn from them.
    EXPECT_NEAR (list[5].GetResponseDb (2000.0f), -5.0f, 0.01f);
}

} // namespace

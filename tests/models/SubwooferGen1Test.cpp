// The first-generation subwoofer models (the plain ones and the QJ
// subwoofer) against their simulated loudspeakers: what is stored, what goes
// out on the bus and what the subwoofer then plays.
#include "SubwooferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using Requests = std::vector<std::string>;

// Both kinds where they behave alike.
template <typename Fixture>
class FirstGenerationSubwoofer : public ::testing::Test {};

using Kinds = ::testing::Types<OnlineSubwooferGen1, OnlineQJSubwoofer>;
// TypeParam is the model together with its simulated loudspeaker, not the model alone. The loops
// below create a new one for each case, so no stored value or request carries over from the case
// before.
TYPED_TEST_SUITE (FirstGenerationSubwoofer, Kinds);

// ---- delay and phase ------------------------------------------------------------------

TYPED_TEST (FirstGenerationSubwoofer, DelayCarriesThePhaseAsPartOfAPeriodAtTheCrossover)
{
    // The last three bytes are the delay in samples, 48 to the millisecond, rounded to the
    // nearest: 8.8235 ms is 423.5 samples and goes out as 424, hex 1A8. The headroom is 200 ms
    // less the delay and the phase part, cut to whole milliseconds. It leaves out the video delay,
    // hence 200 - 10 - 5 = 185 in the fourth case, and it may be negative: 200 - 200 - 5.88 gives
    // -5.
    struct Case
    {
        const char* lines;
        double ms;
        double stored;
        const char* samples;
        int headroom;
    };
    const Case cases[] = {
        // 3.5 ms + a quarter period at 85 Hz (2.9412 ms) = 309 samples.
        { "Phase(degrees):90\r\nCrossover_Frequency:85\r\n", 3.5, 3.5, "00 01 35", 193 },
        // A lag plays as the rest of the period: -90 degrees is 8.8235 ms.
        { "Phase(degrees):-90\r\nCrossover_Frequency:85\r\n", 0.0, 0.0, "00 01 A8", 191 },
        // Full band has no period to shift.
        { "Phase(degrees):90\r\nCrossover_Frequency:1\r\n", 10.0, 10.0, "00 01 E0", 190 },
        // The video delay comes on top: 10 + 20 + half a period at 100 Hz.
        { "Phase(degrees):180\r\nCrossover_Frequency:100\r\nVideo_Delay:20\r\n", 10.0, 10.0, "00 06 90", 185 },
        // Whatever phase and video delay add, 200 ms is the most it plays.
        { "Phase(degrees):180\r\nCrossover_Frequency:85\r\nVideo_Delay:30\r\n", 250.0, 200.0, "00 25 80", -5 },
        { "Phase(degrees):180\r\nCrossover_Frequency:85\r\n", 150.0, 150.0, "00 1D 3A", 44 },
        { "Phase(degrees):180\r\nCrossover_Frequency:1\r\n", 150.0, 150.0, "00 1C 20", 50 },
    };
    for (const auto& c : cases)
    {
        // Load only fills the model and sends nothing, so the one request expected below comes
        // from SetDelay.
        TypeParam t;
        t.Load (c.lines);
        EXPECT_TRUE (t.model.SetDelay (c.ms, false)) << c.lines;
        EXPECT_DOUBLE_EQ (t.model.GetDelay(), c.stored) << c.lines;
        EXPECT_EQ (t.Sent(), (Requests { std::string ("05 10 02 00 ") + c.samples })) << c.lines;
        EXPECT_EQ (t.model.GetDelayHeadroom(), c.headroom) << c.lines;
    }
}

// The phase has no request of its own; it travels inside the delay. Since the crossover sets the
// length of a period, changing it makes the delay stale, and the new delay follows right behind
// the new crossover.
TYPED_TEST (FirstGenerationSubwoofer, PhaseAndCrossoverResendTheDelay)
{
    TypeParam t;
    t.model.SetDelay (3.5, false);
    // Sent() hands over the requests made since its last call and empties the list. A bare call
    // like this drops those of the preparation, so that the next comparison sees only the step
    // under test.
    t.Sent();

    t.model.SetPhase (90, false);
    int degrees = 0;
    t.model.GetPhase (degrees);
    EXPECT_EQ (degrees, 90);
    EXPECT_EQ (t.Sent(), (Requests { "05 10 02 00 00 01 35" }));
    // The subwoofer plays whole samples: 309 / 48 = 6.4375 ms, slightly less than the 6.4412 ms
    // asked for.
    EXPECT_NEAR (t.device.DelayMs(), 6.4375, 1e-9);

    // At 80 Hz a quarter period is 3.125 ms.
    EXPECT_TRUE (t.model.SetCrossover (80, false));
    // 3.5 + 3.125 = 6.625 ms, which is 318 samples or hex 13E.
    EXPECT_EQ (t.Sent(), (Requests { "05 10 03 00 00 00 50", "05 10 02 00 00 01 3E" }));
    EXPECT_EQ (t.device.Live().crossoverHz, 80u);
}

// With true as second argument SetPhase plays a phase but leaves the stored one alone: GetPhase
// still gives 45 while GetAppliedPhase gives the last step, 180. Five steps from -180 to 180 make
// five delay requests.
TYPED_TEST (FirstGenerationSubwoofer, TheSweepPlaysPhasesWithoutKeepingThem)
{
    TypeParam t;
    t.Load ("Phase(degrees):45\r\nCrossover_Frequency:85\r\nTime-of-flight_Compensation:2\r\n");
    for (int p = -180; p <= 180; p += 90)
        t.model.SetPhase (p, true);
    int degrees = 0;
    t.model.GetPhase (degrees);
    EXPECT_EQ (degrees, 45);
    EXPECT_EQ (t.model.GetAppliedPhase(), 180);
    EXPECT_DOUBLE_EQ (t.model.GetDelay(), 2.0);
    EXPECT_EQ (t.Sent().size(), 5u);
    // The subwoofer plays the last phase of the sweep: half a period at 85 Hz later.
    EXPECT_NEAR (t.device.DelayMs(), 2.0 + 1000.0 / 85.0 / 2.0, 1.0 / 48.0);
}

// ---- crossover, pass-through, roll-off, LFE, AES/EBU --------------------------------------

TEST (SubwooferGen1, FullBandGoesOutAs100HzWithoutAPhaseTerm)
{
    // The value 1 stands for full band. This family sends 100 Hz (hex 64) in its place but keeps 1
    // in the model. The stored phase of 90 degrees adds nothing to the delay, which goes out as 0.
    OnlineSubwooferGen1 t;
    t.Load ("Phase(degrees):90\r\nCrossover_Frequency:85\r\n");
    EXPECT_TRUE (t.model.SetCrossover (1, false));
    EXPECT_EQ (t.Sent(), (Requests { "05 10 03 00 00 00 64", "05 10 02 00 00 00 00" }));
    int hz = 0;
    t.model.GetCrossover (hz);
    EXPECT_EQ (hz, 1);
}

// Unlike the plain subwoofer, this one gets the 1 itself. The delay is sent again after it here
// too.
TEST (QJSubwooferGen1, FullBandGoesOutAsItIs)
{
    OnlineQJSubwoofer t;
    EXPECT_TRUE (t.model.SetCrossover (1, false));
    EXPECT_EQ (t.Sent(), (Requests { "05 10 03 00 00 00 01", "05 10 02 00 00 00 00" }));
}

// The frequency travels in three bytes, so 0xFFFFFF is the largest that fits; 0x1000000 needs one
// bit more and -1 has no form at all. A refusal changes nothing: the model keeps 85 and no request
// goes out.
TYPED_TEST (FirstGenerationSubwoofer, CrossoverNoWordCarriesIsRefused)
{
    TypeParam t;
    LogCapture log;
    EXPECT_FALSE (t.model.SetCrossover (-1, false));
    EXPECT_FALSE (t.model.SetCrossover (0x1000000, false));
    int hz = 0;
    t.model.GetCrossover (hz);
    EXPECT_EQ (hz, 85);
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_TRUE (log.Contains ("cannot be sent"));
}

// The byte sent is not simply the stored switch. It is 00 only when the group is on and this
// subwoofer is off; with the group off it is 01 whatever the switch says. The model still stores
// what the caller asked for.
TYPED_TEST (FirstGenerationSubwoofer, ASubwooferSwitchedOffInTheGroupPassesItsSignalThrough)
{
    struct Case
    {
        bool groupOn, on;
        const char* sent;
    };
    const Case cases[] = { { true, false, "05 16 00" }, { false, false, "05 16 01" }, { true, true, "05 16 01" } };
    for (const auto& c : cases)
    {
        TypeParam t;
        t.model.SetGroupOn (c.groupOn);
        t.model.SetPassThrough (c.on, false);
        // Starts as the opposite of the expected value, so a getter that leaves its argument alone
        // fails the test.
        bool on = ! c.on;
        t.model.GetPassThrough (on);
        EXPECT_EQ (on, c.on);
        EXPECT_EQ (t.Sent(), (Requests { c.sent }));
    }
}

// 25 / 2 = 12.5 loses its fraction and goes out as 12, hex 0C. The model keeps the exact -25, so
// saving does not lose the odd value.
TYPED_TEST (FirstGenerationSubwoofer, RollOffGoesOutAsHalfItsValueNegated)
{
    TypeParam t;
    t.model.SetRollOff (-25, false);
    int value = 0;
    t.model.GetRollOff (value);
    EXPECT_EQ (value, -25);
    EXPECT_EQ (t.Sent(), (Requests { "05 10 08 00 00 00 0C" }));
}

// The third byte is the mode: 02 for +10 dB, 01 for redirect, 00 for neither. Channel 8 has
// nothing in its high nibble, so its redirect case sends 00. The redirect channel 3 is stored but
// does not appear in the request. A crossover of 90 Hz is replaced by 120, hex 78, in the model as
// well as on the bus.
TYPED_TEST (FirstGenerationSubwoofer, LfeRoutingCodesAndTheFixedLfeCrossover)
{
    struct Case
    {
        int channel, hz;
        bool plus10dB, redirect;
        const char* routing;
    };
    const Case cases[] = {
        { 7, 90, true, false, "05 11 02 07" },    // +10 dB wins, channel from the low nibble
        { 8, 120, false, true, "05 11 01 00" },   // redirect takes the high nibble
        { 8, 120, false, false, "05 11 00 08" },
        { 0, 120, false, false, "05 11 00 00" },
    };
    for (const auto& c : cases)
    {
        TypeParam t;
        t.model.SetLfeSettings (c.channel, c.hz, c.plus10dB, c.redirect, 3);
        EXPECT_EQ (t.Sent(), (Requests { c.routing, "05 10 03 04 00 00 78" }));

        int channel = -1, hz = -1, redirectChannel = -1;
        bool plus10dB = ! c.plus10dB, redirect = ! c.redirect;
        t.model.GetLfeSettings (channel, hz, plus10dB, redirect, redirectChannel);
        EXPECT_EQ (channel, c.channel);
        EXPECT_EQ (hz, 120) << "the subwoofer always splits the LFE at 120 Hz";
        EXPECT_EQ (plus10dB, c.plus10dB);
        EXPECT_EQ (redirect, c.redirect);
        EXPECT_EQ (redirectChannel, 3);
        EXPECT_EQ (t.device.Live().lfeMode, FromHex (c.routing)[2]);
    }
}

// A plain model that has just been constructed saves LFE_+10dB:0, as the block tests show. The
// mode byte 02 therefore comes from InitDefaults, which also sends the LFE settings at once.
TYPED_TEST (FirstGenerationSubwoofer, NewModelsStartWithTheLfeTenDecibelsUp)
{
    TypeParam t;
    t.model.InitDefaults();
    EXPECT_EQ (t.Sent(), (Requests { "05 11 02 00", "05 10 03 04 00 00 78" }));
}

// The high nibble of the third byte is the input. Channels 1 to 3 are sent as a low nibble of 1
// with the channel in the last byte, but channel 4 on input 4 goes out as 40 01 and not as 41 04.
// There is no fifth input, so asking for it gives 0.
TYPED_TEST (FirstGenerationSubwoofer, AesChannelsOfTheFourInputs)
{
    TypeParam t;
    t.model.SetAesChannels (1, 2, 0, 4, true, false);
    EXPECT_EQ (t.Sent(), (Requests { "05 0D 11 01", "05 0D 21 02", "05 0D 31 00", "05 0D 40 01" }));
    EXPECT_EQ (t.model.GetAesChannel (2), 2);
    EXPECT_EQ (t.model.GetAesChannel (4), 4);
    EXPECT_EQ (t.model.GetAesChannel (5), 0);
    EXPECT_EQ (t.device.AesChannelOf (4), 4);
    EXPECT_EQ (t.device.AesChannelOf (3), 0);

    // Without send only the model changes.
    t.model.SetAesChannels (3, 3, 3, 3, false, false);
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.model.GetAesChannel (1), 3);
}

// ---- signal modes --------------------------------------------------------------------------

TYPED_TEST (FirstGenerationSubwoofer, AlignmentSignalTakesInput4ByTheLfeChannelAndPlaysAt85Hz)
{
    // Input 4 gets channel 2 when the LFE is on 7, channel 1 when it is on 8, and 3 when there is
    // none. The other three inputs are set to 3 in each case.
    struct Case
    {
        int lfe;
        const char* input4;
    };
    const Case cases[] = { { 7, "05 0D 41 02" }, { 8, "05 0D 41 01" }, { 0, "05 0D 41 03" } };
    for (const auto& c : cases)
    {
        TypeParam t;
        t.model.SetLevel (-6.0, false);
        t.model.SetLfeSettings (c.lfe, 120, false, false, 0);
        t.Sent();

        EXPECT_TRUE (t.model.SetOutputMode (true, false, false, false, false, false, false, false, false, 0, 300));
        // The level word 40 26 E6 is the stored -6 dB, so this mode takes nothing off it. The
        // signal request comes last, after inputs and level are in place.
        EXPECT_EQ (t.Sent(), (Requests { "05 2D 00", "05 0D 11 03", "05 0D 21 03", "05 0D 31 03", c.input4,
                                         "05 18 40 00 FF", "05 10 01 00 40 26 E6",
                                         "05 05 00 40 00 03 04 8A A7 00 5B 25" }))
            << "LFE " << c.lfe;
    }
}

// The offset belongs to the mode and is replaced at each change, not added up. The stored level is
// 0 dB here, so the first word is -17 dB alone, and the last step is back at 0 dB.
TYPED_TEST (FirstGenerationSubwoofer, SignalModesOtherThanTheAlignmentLowerTheLevelByTheirOffset)
{
    TypeParam t;
    t.model.SetLfeSettings (7, 120, false, false, 0);
    t.Sent();

    // The reference noise: LFE input 17 dB down.
    EXPECT_TRUE (t.model.SetOutputMode (false, true, false, false, false, false, false, false, false, -20, 0));
    auto sent = t.Sent();
    // Stops the test before the fixed positions are read: the level is the seventh request and the
    // signal the eighth. The normal modes further down do not send the leading 05 2D 00.
    ASSERT_EQ (sent.size(), 8u);
    EXPECT_EQ (sent[6], "05 10 01 00 12 14 9A") << "-17 dB";
    EXPECT_EQ (sent[7], "05 05 01 40 00 FF 0C CC CC");

    // Normal mode with m6: the stored channels come back and the level goes to silence.
    t.model.SetAesChannels (1, 2, 3, 0, false, false);
    EXPECT_TRUE (t.model.SetOutputMode (false, false, false, false, false, true, false, false, false, 0, 0));
    EXPECT_EQ (t.Sent(), (Requests { "05 0D 11 01", "05 0D 21 02", "05 0D 31 03", "05 0D 41 00", "05 18 40 00 39",
                                     "05 10 01 00 00 00 00", "05 05 00 40 00 83 04 8A A7 00 00 00" }));

    // Normal mode without flags: the offset is gone again.
    EXPECT_TRUE (t.model.SetOutputMode (false, false, false, false, false, false, false, false, false, 0, 0));
    EXPECT_NEAR (t.device.LevelDb(), 0.0, 1e-6);
}

// After the refusal the signal request is repeated with its third byte changed from 05 to 00. The
// call still returns false, so the caller learns that no measurement was started even though the
// second request went through.
TYPED_TEST (FirstGenerationSubwoofer, ARefusedMeasurementIsTriedOnceMoreWithoutIt)
{
    TypeParam t;
    t.device.faults.refusesCapture = true;
    EXPECT_FALSE (t.model.SetOutputMode (false, false, false, false, true, false, false, false, false, 0, 0));
    const auto sent = t.Sent();
    // Guards the index below: with fewer than two requests, size() - 2 would wrap around to a huge
    // unsigned number.
    ASSERT_GE (sent.size(), 2u);
    EXPECT_EQ (sent[sent.size() - 2], "05 05 05 40 00 FF 7F FF FF");
    EXPECT_EQ (sent.back(), "05 05 00 40 00 00 04 8A A7 00 5B 25");
}

// ---- notches ----------------------------------------------------------------------------

TYPED_TEST (FirstGenerationSubwoofer, NotchAsksForItsSampleRateOnceAndRunsAtIt)
{
    // The read 05 10 85 01 names the notch counting from 1, while SetNotch counts from 0. The rate
    // it brings back is kept in the model and written along with the filter: 00 BB 80 is 48000.
    TypeParam t;
    SetNotchTo (t.model, 0, 1000.0f, -6.0f, 2.0f);
    EXPECT_EQ (t.Sent(), (Requests { "05 10 85 01", "05 10 05 01 81 18 57 00 BB 80 20 13 73 77 E2 93" }));
    EXPECT_EQ (t.model.GetSampleRateWord (0), 48000);

    const auto played = t.device.NotchAt (0);
    EXPECT_NEAR (played.frequency, 1000.0, 0.1);
    EXPECT_NEAR (played.gainDb, -6.0, 0.01);
    EXPECT_NEAR (played.q, 2.0, 0.01);

    // Known from now on: no more reads.
    SetNotchTo (t.model, 0, 45.0f, -3.0f, 4.0f);
    const auto sent = t.Sent();
    ASSERT_EQ (sent.size(), 1u);
    // Eleven characters are the first four bytes. They show that this is the write and not another
    // read of the rate, without tying the test to the coefficients.
    EXPECT_EQ (sent[0].substr (0, 11), "05 10 05 01");
    EXPECT_NEAR (t.device.NotchAt (0).frequency, 45.0, 0.1);
    EXPECT_NEAR (t.device.NotchAt (0).q, 4.0, 0.01);
}

// The coefficients of a filter depend on the sample rate, so 50 Hz needs other numbers at 3000
// than at 48000. The notch has to be computed after the rate has been read, never with an assumed
// one.
TYPED_TEST (FirstGenerationSubwoofer, NotchRunsAtTheRateTheSubwooferReports)
{
    TypeParam t;
    t.device.reportedSampleRate = 3000;
    SetNotchTo (t.model, 2, 50.0f, -6.0f, 2.0f);
    EXPECT_EQ (t.model.GetSampleRateWord (2), 3000);
    const auto played = t.device.NotchAt (2);
    EXPECT_NEAR (played.frequency, 50.0, 0.1);
    EXPECT_NEAR (played.q, 2.0, 0.01);
    EXPECT_NEAR (played.gainDb, -6.0, 0.01);
}

TYPED_TEST (FirstGenerationSubwoofer, NotchWithoutAKnownRateIsStoredButNotSent)
{
    // Offline: stored, the word stays unknown.
    {
        TypeParam t;
        t.GoOffline();
        SetNotchTo (t.model, 1, 60.0f, -4.0f, 3.0f);
        EXPECT_TRUE (t.Sent().empty());
        EXPECT_EQ (t.model.GetSampleRateWord (1), 0);
        EXPECT_EQ (NotchOf (t.model, 1).gain, -4.0f);
    }
    // The subwoofer refuses the read: stored, not sent, asked again next time.
    {
        TypeParam t;
        // Refuses just the read of the rate and leaves other 0x10 requests working, so a write
        // that went out regardless would show up in the list.
        t.device.RefuseRequests (0x10, 0x85);
        SetNotchTo (t.model, 1, 60.0f, -4.0f, 3.0f);
        EXPECT_EQ (t.Sent(), (Requests { "05 10 85 02" }));
        EXPECT_EQ (NotchOf (t.model, 1).frequency, 60.0f);
        t.Sent();

        // The failed read left the rate unknown, so the same call now asks again and then sends
        // the filter: two requests instead of one.
        t.device.AcceptAllRequests();
        SetNotchTo (t.model, 1, 60.0f, -4.0f, 3.0f);
        const auto sent = t.Sent();
        ASSERT_EQ (sent.size(), 2u);
        EXPECT_EQ (sent[0], "05 10 85 02");
        EXPECT_EQ (sent[1].substr (0, 11), "05 10 05 02");
    }
}

// SetNotch takes its values by reference and writes the limited ones back, so the caller's 2 dB
// becomes 0. The notch then plays flat.
TEST (SubwooferGen1, NotchesOnlyCut)
{
    OnlineSubwooferGen1 t;
    float frequency = 60.0f, gain = 2.0f, q = 3.0f;
    t.model.SetNotch (0, frequency, gain, q, false);
    EXPECT_EQ (gain, 0.0f) << "the caller's value is limited too";
    EXPECT_EQ (NotchOf (t.model, 0).gain, 0.0f);
    EXPECT_TRUE (t.device.NotchAt (0).flat);
}

// The QJ subwoofer has no such limit: the same 2 dB comes back unchanged, is stored and is played.
TEST (QJSubwooferGen1, NotchesMayBoost)
{
    OnlineQJSubwoofer t;
    float frequency = 60.0f, gain = 2.0f, q = 3.0f;
    t.model.SetNotch (0, frequency, gain, q, false);
    EXPECT_EQ (gain, 2.0f);
    EXPECT_EQ (NotchOf (t.model, 0).gain, 2.0f);
    EXPECT_NEAR (t.device.NotchAt (0).gainDb, 2.0, 0.01);
}

// Valid indices are 0 to 3, and Q must be finite and above 0. A refused notch is not stored
// either. Most cases aim at notch 0, which holds known values beforehand, so a partly stored one
// would be found at the end.
TYPED_TEST (FirstGenerationSubwoofer, NotchesThatCannotBePlayedAreRefusedWithoutTouchingTheWire)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int index;
        float frequency, gain, q;
    };
    const Case cases[] = { { -1, 60, -3, 2 }, { 4, 60, -3, 2 }, { 0, 60, -3, 0 }, { 0, 60, -3, -1 },
                           { 0, nan, -3, 2 }, { 0, 60, -inf, 2 }, { 0, 60, -3, inf } };
    TypeParam t;
    SetNotchTo (t.model, 0, 70.0f, -2.0f, 5.0f);
    t.Sent();
    LogCapture log;
    for (const auto& c : cases)
    {
        // SetNotch may change its arguments, so each case hands over copies.
        float f = c.frequency, g = c.gain, q = c.q;
        t.model.SetNotch (c.index, f, g, q, false);
        EXPECT_TRUE (t.Sent().empty()) << c.index << " " << c.frequency << " " << c.q;
    }
    const auto kept = NotchOf (t.model, 0);
    EXPECT_EQ (kept.frequency, 70.0f);
    EXPECT_EQ (kept.gain, -2.0f);
    EXPECT_EQ (kept.q, 5.0f);
    // At least one log line per case, so a refusal never passes silently.
    EXPECT_GE (log.Lines().size(), (int) std::size (cases));
}

// The list has four entries even when three notches are flat, so its position and the index agree.
// At its own frequency a notch reaches its full gain, which gives -8 dB at 55 Hz; a flat one gives
// 0 dB.
TYPED_TEST (FirstGenerationSubwoofer, FiltersListTheFourNotches)
{
    TypeParam t;
    SetNotchTo (t.model, 3, 55.0f, -8.0f, 6.0f);
    const auto filters = t.model.GetFilters();
    ASSERT_EQ (filters.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (filters[(size_t) i].index, i);
        EXPECT_EQ (filters[(size_t) i].type, FilterRecord::kTypeNotch);
    }
    EXPECT_EQ (filters[3].sampleRate, 48000.0);
    EXPECT_NEAR (filters[3].GetResponseDb (55.0f), -8.0f, 0.01f);
    EXPECT_EQ (filters[0].GetResponseDb (40.0f), 0.0f);
}

// ---- status and memory --------------------------------------------------------------------

TYPED_TEST (FirstGenerationSubwoofer, StoredSwitchIsBit2OfTheFirstStatusByte)
{
    struct Case
    {
        std::array<uint8_t, 4> bytes;
        bool on;
    };
    // 0x03 sets the two bits below the one that counts. The last case sets that bit in the other
    // three bytes only, which must not switch it on.
    const Case cases[] = { { { 0x04, 0, 0, 0 }, true }, { { 0x03, 0, 0, 0 }, false }, { { 0x00, 0x04, 0x04, 0x04 }, false } };
    for (const auto& c : cases)
    {
        TypeParam t;
        t.device.statusBytes = c.bytes;
        EXPECT_EQ (t.model.IsStoredSwitchOn(), c.on);
        EXPECT_EQ (t.Sent(), (Requests { "05 17 04" }));
    }
}

// The setting is live before the call and reaches the memory only through 05 15 17 02, which
// follows the FF 04 request. The time is read from the bus's clock after SetLevel, so the 250 ms
// belong to StoreSettings alone.
TEST (SubwooferGen1, StoreSettingsPausesAroundTheMemoryWrite)
{
    OnlineSubwooferGen1 t;
    t.model.SetLevel (-4.0, false);
    const double before = t.bus.clock.NowMs();
    t.Sent();
    EXPECT_TRUE (t.model.StoreSettings());
    EXPECT_EQ (t.Sent(), (Requests { "FF 04", "05 15 17 02" }));
    EXPECT_GE (t.bus.clock.NowMs() - before, 250.0);
    EXPECT_EQ (t.device.GetStores(), 1);
    EXPECT_EQ (t.device.Memory().levelWord, t.device.Live().levelWord);
}

// Here the memory write goes out on its own, and the required pause is shorter: at least 50 ms
// instead of 250.
TEST (QJSubwooferGen1, StoreSettingsWithoutTheBroadcast)
{
    OnlineQJSubwoofer t;
    const double before = t.bus.clock.NowMs();
    EXPECT_TRUE (t.model.StoreSettings());
    EXPECT_EQ (t.Sent(), (Requests { "05 15 17 02" }));
    EXPECT_GE (t.bus.clock.NowMs() - before, 50.0);
}

// The memory takes what is live, so the default crossover of 85 Hz (hex 55) has to be sent before
// the write and the playing 80 Hz (hex 50) after it. That last step must also run when the write
// is refused; otherwise the subwoofer would go on at 85 Hz while the model says 80.
TYPED_TEST (FirstGenerationSubwoofer, StoreDefaultsKeepsThePlayingCrossoverEvenWhenTheMemoryRefuses)
{
    const bool qj = std::is_same<TypeParam, OnlineQJSubwoofer>::value;
    const std::string startup = qj ? "05 10 01 05 7F FF FF" : "05 15 23 7F FF FF 01";
    for (bool memoryRefuses : { false, true })
    {
        TypeParam t;
        t.model.SetCrossover (80, false);
        t.Sent();
        // The second argument narrows the refusal to the memory write. The plain subwoofer's
        // start-up level also uses 0x15, but with 0x23 behind it, and so still goes through.
        if (memoryRefuses)
            t.device.RefuseRequests (0x15, 0x17);

        EXPECT_EQ (t.model.StoreDefaults(), ! memoryRefuses);
        EXPECT_EQ (t.Sent(), (Requests { startup, "05 10 03 00 00 00 55", "05 10 02 00 00 00 00", "05 15 17 02",
                                         "05 10 03 00 00 00 50", "05 10 02 00 00 00 00" }));
        EXPECT_EQ (t.device.Live().crossoverHz, 80u);
        int hz = 0;
        t.model.GetCrossover (hz);
        EXPECT_EQ (hz, 80);
    }
}

// The start-up level is the first step. If it fails nothing else is sent, and since the crossover
// has not been touched yet there is nothing to put back.
TYPED_TEST (FirstGenerationSubwoofer, StoreDefaultsStopsWhenTheStartUpLevelIsRefused)
{
    TypeParam t;
    // The two kinds send their start-up level with different commands, so each has its own one
    // refused.
    t.device.RefuseRequests (std::is_same<TypeParam, OnlineQJSubwoofer>::value ? 0x10 : 0x15);
    EXPECT_FALSE (t.model.StoreDefaults());
    EXPECT_EQ (t.Sent().size(), 1u);
}

TEST (SubwooferGen1, StartUpLevelGoesIntoTheMemory)
{
    struct Case
    {
        double db;
        const char* sent;
    };
    // The word is the linear gain times 0x7FFFFF: -6 dB is 0.5012, which makes 40 26 E6. Anything
    // above 0 dB is limited to full scale, so 2 dB gives 7F FF FF.
    const Case cases[] = { { -6.0, "05 15 23 40 26 E6 01" }, { 2.0, "05 15 23 7F FF FF 01" } };
    for (const auto& c : cases)
    {
        OnlineSubwooferGen1 t;
        const double before = t.bus.clock.NowMs();
        EXPECT_TRUE (t.model.SetStartupLevel (c.db));
        EXPECT_EQ (t.Sent(), (Requests { c.sent }));
        EXPECT_EQ (t.bus.clock.NowMs() - before, 100.0);
        EXPECT_EQ (t.device.Memory().startupLevelWord, t.device.Live().startupLevelWord);
    }
}

// The level word is the same as for the plain subwoofer, but it goes out as command 23 with no
// closing 01, and it lands in the memory directly.
TEST (QJSubwooferGen1, StartUpLevelHasItsOwnRequest)
{
    OnlineQJSubwoofer t;
    EXPECT_TRUE (t.model.SetStartupLevel (-6.0));
    EXPECT_EQ (t.Sent(), (Requests { "05 23 40 26 E6" }));
    EXPECT_EQ (t.device.Memory().startupLevelWord, 0x4026E6u);
}

// A reset here takes two requests, and the follow-up comes second. Offline the call returns false
// and neither goes out.
TEST (SubwooferGen1, ResetBeforeAGroupIsSentAgain)
{
    OnlineSubwooferGen1 t;
    EXPECT_TRUE (t.model.SendReset());
    EXPECT_EQ (t.Sent(), (Requests { "05 17 01", "05 15 31 01" }));
    EXPECT_EQ (t.device.GetResets(), 1);
    EXPECT_EQ (t.device.GetResetFollowUps(), 1);

    t.GoOffline();
    EXPECT_FALSE (t.model.SendReset());
    EXPECT_TRUE (t.Sent().empty());
}

// SendReset reports success without sending, so true does not mean that a reset has taken place.
// SendAllSettings begins with the reset, then resets the outputs.
TEST (QJSubwooferGen1, ResetsItsOutputsWithEveryResend)
{
    OnlineQJSubwoofer t;
    EXPECT_TRUE (t.model.SendReset());
    EXPECT_TRUE (t.Sent().empty()) << "its reset goes out with the settings";

    t.model.SendAllSettings();
    const auto sent = t.Sent();
    ASSERT_GE (sent.size(), 3u);
    EXPECT_EQ (sent[0], "05 17 01");
    EXPECT_EQ (sent[1], "05 10 09 00 00 00 FF");
    EXPECT_EQ (sent.back(), "05 3D 00 00");
    for (const auto& r : sent)
        EXPECT_NE (r.substr (0, 5), "05 05") << "no signal mode: its monitors may be playing one";
    EXPECT_EQ (t.device.GetOutputResets(), 1);

    // A refused reset leaves the outputs alone.
    t.device.RefuseRequests (0x17);
    // The output reset 05 10 09 would follow an accepted request, so the list ends after the first
    // one here.
    EXPECT_FALSE (t.model.SendResetRequest());
    EXPECT_EQ (t.Sent(), (Requests { "05 17 01" }));
}

// ---- everything at once, measurement ---------------------------------------------------------

TEST (SubwooferGen1, SendAllSettingsBringsEveryStoredValueToTheSubwoofer)
{
    OnlineSubwooferGen1 t;
    // The rates are in the file, so the notches need no read. A gain of 4 and a Q of 0 get into
    // the model this way although SetNotch would limit the one and refuse the other;
    // SendAllSettings has to deal with both.
    t.Load ("Level_Sensitivity:-4\r\nTime-of-flight_Compensation:3.5\r\nInput1_AES_EBUChannel:1\r\n"
            "Input4_AES_EBUChannel:2\r\nPassThrough:0\r\nCrossover_Frequency:85\r\nPhase(degrees):90\r\n"
            "LFE_+10dB:1\r\nLFE_Channel:7\r\nRoll-off:-12\r\n"
            "Notch:2\r\nFrequency:63\r\nGain:4\r\nQ_Value:5\r\nSR:48000\r\n"
            "Notch:3\r\nFrequency:90\r\nGain:-5\r\nQ_Value:0\r\nSR:48000\r\n");
    // A signal mode before leaves its level offset; the resend clears it.
    t.model.SetOutputMode (false, true, false, false, false, false, false, false, false, 0, 0);
    t.Sent();

    t.model.SendAllSettings();
    const auto sent = t.Sent();
    ASSERT_GE (sent.size(), 2u);
    EXPECT_EQ (sent.front(), "05 17 01");
    EXPECT_EQ (sent.back(), "05 3D 00 00");

    const auto& live = t.device.Live();
    EXPECT_NEAR (t.device.LevelDb(), -4.0, 0.001);
    // The same 3.5 ms and 90 degrees at 85 Hz as in the delay test, hence 309 samples again.
    EXPECT_EQ (live.delaySamples, 309u);
    EXPECT_EQ (live.crossoverHz, 85u);
    EXPECT_EQ (live.passThrough, 0x00);
    EXPECT_EQ (live.lfeMode, 0x02);
    EXPECT_EQ (live.lfeChannels, 0x07);
    EXPECT_EQ (live.rollOff, 0x06);
    EXPECT_EQ (t.device.AesChannelOf (1), 1);
    EXPECT_EQ (t.device.AesChannelOf (4), 2);
    // Each input takes two bits, with input 1 lowest: channel 1 there and channel 2 on input 4
    // make 1 + 2 * 64 = 129, hex 81.
    EXPECT_EQ (live.inputMap, 0x81) << "normal mode sends the stored channels' map";

    // The stored boost is cut to 0 dB; a Q of 0 from the file is played and kept as 1.
    EXPECT_EQ (NotchOf (t.model, 1).gain, 0.0f);
    EXPECT_TRUE (t.device.NotchAt (1).flat);
    EXPECT_NEAR (t.device.NotchAt (2).gainDb, -5.0, 0.01);
    EXPECT_NEAR (t.device.NotchAt (2).q, 1.0, 0.01);
    EXPECT_EQ (NotchOf (t.model, 2).q, 1.0f);
}

// The level sent last before the measurement request.
std::string LevelBeforeCapture (const Requests& sent)
{
    // Overwritten by each level request, so the last one before the measurement counts. If no
    // measurement request follows, the function returns an empty string, which matches no expected
    // level.
    std::string level;
    for (const auto& r : sent)
    {
        if (r.rfind ("05 05 05", 0) == 0)
            return level;
        // The prefix and the space after it are 12 characters, so what is left is the three bytes
        // of the level.
        if (r.rfind ("05 10 01 00", 0) == 0)
            level = r.substr (12);
    }
    return {};
}

// The measurement must not hear the user's settings, so delay, notches and level are neutral on
// the subwoofer only. The model keeps its own values, which a later SendAllSettings can bring
// back.
TYPED_TEST (FirstGenerationSubwoofer, MeasurementPlaysNeutralAndKeepsTheStoredLevel)
{
    // The plain subwoofers measure at 0 dB, the QJ subwoofer at the master
    // level asked for; both 18 dB down on their measurement inputs.
    const bool qj = std::is_same<TypeParam, OnlineQJSubwoofer>::value;
    TypeParam t;
    t.Load ("Group_Sensitivity:-3\r\nTime-of-flight_Compensation:12\r\n");
    t.model.SetLevel (-7.0, false);
    SetNotchTo (t.model, 0, 60.0f, -6.0f, 3.0f);
    t.Sent();

    EXPECT_TRUE (t.model.PrepareMeasurement (-20.0f, 0.0, true, true));
    const auto sent = t.Sent();
    // 10 1D 3F is -18 dB. The QJ subwoofer adds the requested -20 dB, which makes -38 dB or 01 9C
    // 86. Neither the stored -7 dB nor the group's -3 dB is part of it.
    EXPECT_EQ (LevelBeforeCapture (sent), qj ? "01 9C 86" : "10 1D 3F");
    EXPECT_EQ (t.device.GetCaptureRequests(), 1);
    EXPECT_EQ (t.device.GetMasterGainWord(), 0x7FFFFFu) << "the subwoofer measures at full master level";
    EXPECT_EQ (t.device.DelayMs(), 0.0);
    EXPECT_TRUE (t.device.NotchAt (0).flat);

    EXPECT_EQ (t.model.GetLevel(), -7.0);
    EXPECT_EQ (t.model.GetDelay(), 12.0);
    EXPECT_EQ (NotchOf (t.model, 0).gain, -6.0f);
}

// False from SetDelay or SetCrossover means that nothing was sent, not that the value was
// rejected: offline both are stored, and the applied crossover and phase follow them.
TYPED_TEST (FirstGenerationSubwoofer, OfflineNothingGoesOutAndSettersStillStore)
{
    TypeParam t;
    t.GoOffline();
    t.model.SetLevel (-3.0, false);
    EXPECT_FALSE (t.model.SetDelay (12.0, false));
    EXPECT_FALSE (t.model.SetCrossover (70, false));
    t.model.SetPhase (30, false);
    EXPECT_FALSE (t.model.PrepareMeasurement (0.0f, 0.0, true, true));
    EXPECT_FALSE (t.model.StoreSettings());
    EXPECT_FALSE (t.model.SetOutputMode (true, false, false, false, false, false, false, false, false, 0, 0));
    t.model.SendAllSettings();
    EXPECT_TRUE (t.Sent().empty());

    EXPECT_EQ (t.model.GetLevel(), -3.0);
    EXPECT_EQ (t.model.GetDelay(), 12.0);
    EXPECT_EQ (t.model.GetAppliedCrossover(), 70);
    EXPECT_EQ (t.model.GetAppliedPhase(), 30);
}

// Comparisons with NaN are false, so a plain range check can let it through. Infinity is refused
// as well and not limited to 200 ms as a delay of 250 is. The earlier level and delay stay in
// place.
TYPED_TEST (FirstGenerationSubwoofer, NumbersThatAreNoNumbersAreRefused)
{
    TypeParam t;
    LogCapture log;
    t.model.SetLevel (-2.0, false);
    t.model.SetDelay (4.0, false);
    t.Sent();
    t.model.SetLevel (std::numeric_limits<double>::quiet_NaN(), false);
    EXPECT_FALSE (t.model.SetDelay (std::numeric_limits<double>::infinity(), false));
    EXPECT_FALSE (t.model.SetStartupLevel (std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE (t.model.StoreSettingsWithLevelOffset (0.0f, std::numeric_limits<float>::infinity()));
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.model.GetLevel(), -2.0);
    EXPECT_EQ (t.model.GetDelay(), 4.0);
}

// The model text must match exactly, including its case: k232a is turned down, although the
// factory accepts class names in any case. An empty text matches neither family's list by
// accident.
TEST (SubwooferGen1FamilyModels, ModelTextsPickTheirClass)
{
    for (const char* m : { "K232A", "K233A", "K234A" })
        EXPECT_TRUE (SubwooferGen1::HandlesModel (m)) << m;
    for (const char* m : { "QJK235A", "K226A", "k232a", "" })
        EXPECT_FALSE (SubwooferGen1::HandlesModel (m)) << m;
    EXPECT_TRUE (QJSubwooferGen1::HandlesModel ("QJK235A"));
    EXPECT_FALSE (QJSubwooferGen1::HandlesModel ("K232A"));
}

} // namespace

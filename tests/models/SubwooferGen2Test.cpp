// The second-generation subwoofer model against its simulated loudspeaker:
// what is stored, what goes out on the bus and what the subwoofer then plays.
#include "SubwooferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using Requests = std::vector<std::string>;

// Builds the request that makes a slot pass the signal unchanged: header, slot number in hex, five
// little-endian floats and a closing zero byte. 00 00 80 3F is 1.0, the first coefficient; 16 of
// the 17 zero bytes are the other four coefficients. The header text has 11 characters, so it fits
// head with its terminator.
std::string FlatNotch (int slot)
{
    char head[16];
    std::snprintf (head, sizeof (head), "05 10 0E %02X", slot);
    std::string s = std::string (head) + " 00 00 80 3F";
    for (int i = 0; i < 17; ++i)
        s += " 00";
    return s;
}

// ---- delay, phase and crossover ----------------------------------------------------------

TEST (SubwooferGen2, DelayResendsNotch1AndCarriesThePhase)
{
    OnlineSubwooferGen2 t;
    t.Load ("Phase(degrees):90\r\nCrossoverFrequency(Hz):85\r\n");
    // The delay goes out in samples, 48 to the millisecond. At 85 Hz a phase of 90 degrees is a
    // quarter period, 2.94 ms, so 3.5 + 2.94 = 6.44 ms becomes 309 samples, hex 0135.
    EXPECT_TRUE (t.model.SetDelay (3.5, false));
    EXPECT_EQ (t.Sent(), (Requests { FlatNotch (0), "05 10 02 00 00 01 35" }));

    // The stored delay is limited to 200 ms, and so is its sum with the phase term: hex 2580 is
    // 9600 samples, exactly 200 ms.
    EXPECT_TRUE (t.model.SetDelay (250.0, false));
    EXPECT_EQ (t.model.GetDelay(), 200.0);
    EXPECT_EQ (t.Sent(), (Requests { FlatNotch (0), "05 10 02 00 00 25 80" }));
    EXPECT_NEAR (t.device.DelayMs(), 200.0, 1e-9);
}

TEST (SubwooferGen2, HeadroomFollowsThePlayedCrossover)
{
    struct Case
    {
        const char* crossoverLine;
        int setCrossover;    // -1: none after loading
        int headroom;
    };
    // Headroom is what delay and phase term leave of 200 ms. At 85 Hz, 180 degrees take half a
    // period, 5.88 ms, so 200 - 150 - 5.88 = 44.12 is reported as 44. Crossover 1 has no phase
    // term and leaves 50.
    const Case cases[] = {
        { "CrossoverFrequency(Hz):85\r\n", -1, 44 },
        { "CrossoverFrequency(Hz):1\r\n", -1, 50 },
        // Crossover 0 plays 85 Hz once it is sent; a model just loaded with it has not sent it yet.
        { "CrossoverFrequency(Hz):0\r\n", -1, 50 },
        { "CrossoverFrequency(Hz):85\r\n", 0, 44 },
    };
    for (const auto& c : cases)
    {
        OnlineSubwooferGen2 t;
        t.Load (std::string ("Time-of-flight_Compensation:150\r\nPhase(degrees):180\r\n") + c.crossoverLine);
        if (c.setCrossover >= 0)
            t.model.SetCrossover (c.setCrossover, false);
        EXPECT_EQ (t.model.GetDelayHeadroom(), c.headroom) << c.crossoverLine << " " << c.setCrossover;
    }
}

TEST (SubwooferGen2, CrossoverZeroHighPassesTheAnalogOutputsAt85Hz)
{
    OnlineSubwooferGen2 t;
    EXPECT_TRUE (t.model.SetCrossover (0, false));
    int hz = -1;
    t.model.GetCrossover (hz);
    EXPECT_EQ (hz, 0);
    EXPECT_EQ (t.model.GetAnalogOutputHighPass(), 1);
    // The model keeps 0 while the wire carries hex 55, which is 85 Hz, and a high-pass flag of 1.
    // The delay is sent again after the crossover because its phase term depends on the crossover
    // frequency.
    EXPECT_EQ (t.Sent(), (Requests { "05 40 00 01 02 00", "05 40 01 01 01 00", "05 3B 00 55", "05 3C 00 01",
                                     FlatNotch (0), "05 10 02 00 00 00 00" }));
    EXPECT_EQ (t.device.Live().crossoverHz, 85);
    EXPECT_EQ (t.device.Live().analogHighPass, 1);
}

TEST (SubwooferGen2, FullBandClearsTheRoutingAndPlays120HzWithoutAPhaseTerm)
{
    OnlineSubwooferGen2 t;
    t.Load ("Phase(degrees):90\r\n");
    EXPECT_TRUE (t.model.SetCrossover (1, false));
    // Full band puts a cleared first row ahead of the two usual routing rows. Hex 78 is 120 Hz.
    // The delay is 0 in spite of the 90 degrees; a phase term at 120 Hz would have made it 100
    // samples.
    EXPECT_EQ (t.Sent(), (Requests { "05 40 00 00 00 00", "05 40 00 01 02 00", "05 40 01 01 01 00", "05 3B 00 78",
                                     "05 3C 00 00", FlatNotch (0), "05 10 02 00 00 00 00" }));
    EXPECT_EQ (t.model.GetAnalogOutputHighPass(), 0);
}

TEST (SubwooferGen2, CrossoverResultIsTheHighPassRequests)
{
    OnlineSubwooferGen2 t;
    t.device.RefuseRequests (0x3C);
    EXPECT_FALSE (t.model.SetCrossover (70, false));
    // Refusals are lifted before 3B is refused, so the next call shows the effect of that one
    // command.
    t.device.AcceptAllRequests();
    t.device.RefuseRequests (0x3B);
    EXPECT_TRUE (t.model.SetCrossover (70, false)) << "the crossover request's reply is not looked at";
    EXPECT_FALSE (t.model.SetCrossover (256, false)) << "one byte on the wire";
    int hz = 0;
    t.model.GetCrossover (hz);
    EXPECT_EQ (hz, 70);
}

// ---- notches ------------------------------------------------------------------------------

TEST (SubwooferGen2, NotchesRunAsFloatingPointBiquadsAt12kHz)
{
    OnlineSubwooferGen2 t;
    SetNotchTo (t.model, 5, 50.0f, -6.0f, 2.0f);
    const auto sent = t.Sent();
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].substr (0, 11), "05 10 0E 05");
    EXPECT_EQ (sent[0].substr (sent[0].size() - 3), " 00");
    const auto terms = FloatsOf (sent[0], 4);
    ASSERT_EQ (terms.size(), 5u);
    // For 50 Hz, -6 dB and Q 2 at 12 kHz, a peaking filter has A = 10^(-6/40) = 0.708 and alpha =
    // sin(w0) / (2 * Q) = 0.00654. The first term is (1 + alpha * A) / (1 + alpha / A) = 0.99543.
    // The two feedback terms travel with their signs reversed, which makes the fourth the exact
    // opposite of the second.
    const float expected[] = { 0.9954312f, -1.9810023f, 0.9862502f, 1.9810023f, -0.9816814f };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_NEAR (terms[i], expected[i], 2e-7) << "term " << i;

    const auto played = t.device.NotchAt (5);
    EXPECT_NEAR (played.frequency, 50.0, 0.01);
    EXPECT_NEAR (played.gainDb, -6.0, 0.01);
    EXPECT_NEAR (played.q, 2.0, 0.01);
    EXPECT_EQ (t.model.GetNotchSampleRate (5), 12000);
}

TEST (SubwooferGen2, NotchGainsAreLimitedToThreeDecibelsOfBoost)
{
    OnlineSubwooferGen2 t;
    float frequency = 60.0f, gain = 5.0f, q = 3.0f;
    // SetNotch takes its values by reference and writes the limited gain back, so a caller needs
    // variables it may change. The limit concerns boost; the cut of -12 dB further down goes
    // through unchanged.
    t.model.SetNotch (0, frequency, gain, q, false);
    EXPECT_EQ (gain, 3.0f) << "the caller's value is limited too";
    EXPECT_EQ (NotchOf (t.model, 0).gain, 3.0f);
    const auto limited = t.Sent();
    SetNotchTo (t.model, 0, 60.0f, 3.0f, 3.0f);
    EXPECT_EQ (t.Sent(), limited);

    SetNotchTo (t.model, 1, 60.0f, -12.0f, 3.0f);
    EXPECT_EQ (NotchOf (t.model, 1).gain, -12.0f);
    EXPECT_NEAR (t.device.NotchAt (1).gainDb, -12.0, 0.01);
}

TEST (SubwooferGen2, NotchOfZeroDecibelsIsTheIdentity)
{
    OnlineSubwooferGen2 t;
    SetNotchTo (t.model, 19, 70.0f, 0.0f, 9.0f);
    EXPECT_EQ (t.Sent(), (Requests { FlatNotch (19) }));
}

TEST (SubwooferGen2, NotchesThatCannotBePlayedAreRefusedWithoutTouchingTheWire)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        int index;
        float frequency, gain, q;
    };
    // Slots outside 0 to 19, a Q of zero or below and values that are not finite are turned away
    // before anything is stored. A Q of 0 from a setup file is handled differently: after
    // SendAllSettings it has become 1.
    const Case cases[] = { { -1, 60, -3, 2 }, { 20, 60, -3, 2 }, { 0, 60, -3, 0 }, { 0, 60, -3, -2 },
                           { 0, inf, -3, 2 }, { 0, 60, nan, 2 }, { 0, 60, -3, nan } };
    OnlineSubwooferGen2 t;
    SetNotchTo (t.model, 0, 70.0f, -2.0f, 5.0f);
    t.Sent();
    for (const auto& c : cases)
    {
        float f = c.frequency, g = c.gain, q = c.q;
        t.model.SetNotch (c.index, f, g, q, false);
        EXPECT_TRUE (t.Sent().empty()) << c.index << " " << c.q;
    }
    const auto kept = NotchOf (t.model, 0);
    EXPECT_EQ (kept.frequency, 70.0f);
    EXPECT_EQ (kept.q, 5.0f);
}

TEST (SubwooferGen2, NotchAboveWhatTwelveKilohertzCanCarryGoesOutFlat)
{
    OnlineSubwooferGen2 t;
    LogCapture log;
    // Half of 12 kHz is 6 kHz, so a filter at 7000 Hz cannot be run. The slot is still written,
    // with the flat filter, so that no earlier filter goes on playing in it.
    SetNotchTo (t.model, 3, 7000.0f, -6.0f, 2.0f);
    EXPECT_EQ (t.Sent(), (Requests { FlatNotch (3) }));
    EXPECT_EQ (NotchOf (t.model, 3).frequency, 7000.0f) << "kept as the user set it";
    EXPECT_TRUE (log.Contains ("cannot run at 12000 Hz"));
    EXPECT_EQ (t.device.GetUnplayableFilterWrites(), 0);
}

TEST (SubwooferGen2, NotchReadOnlyWakesACopiedNotch)
{
    OnlineSubwooferGen2 t;
    // This copy comes without calibration, so its notch has rate 0. The first read sends one
    // request, with 8E in place of 0E, and raises the rate to 12000; the second read causes no
    // traffic.
    SubwooferGen2 copy (t.model, false);
    copy.SetBusAddress (OnlineSubwooferGen2::kAddress);
    EXPECT_EQ (copy.GetNotchSampleRate (4), 0);
    NotchOf (copy, 4);
    EXPECT_EQ (t.Sent(), (Requests { "05 10 8E 04" }));
    EXPECT_EQ (copy.GetNotchSampleRate (4), 12000);
    NotchOf (copy, 4);
    EXPECT_TRUE (t.Sent().empty());
}

// ---- routing, LFE, multichannel --------------------------------------------------------------

struct RoutingCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    int input;
    bool digitalA;
    int lfe;
    // The last three bytes of the two routing requests. A null here means that nothing may be
    // sent, and second is then not looked at.
    const char* first;
    const char* second;
};

class Routing : public ::testing::TestWithParam<RoutingCase> {};

TEST_P (Routing, TwoRowsWithTheLfeSplitOff)
{
    const auto& c = GetParam();
    OnlineSubwooferGen2 t;
    // The LFE channel must be stored before the input is set, because SetInput works it into the
    // rows. The requests of this call are thrown away.
    t.model.SetLfeSettings (c.lfe, 120, false, false, 0);
    t.Sent();

    t.model.SetInput (c.input, c.digitalA, false, true, false);
    // The input is stored even when it cannot be routed: input 5 with digital A and input 8 read
    // back as set, although nothing goes out.
    EXPECT_EQ (t.model.GetInput(), c.input);
    const auto sent = t.Sent();
    if (c.first == nullptr)
    {
        EXPECT_TRUE (sent.empty());
        return;
    }
    EXPECT_EQ (sent, (Requests { std::string ("05 40 00 ") + c.first, std::string ("05 40 01 ") + c.second }));
    const auto second = FromHex (c.second);
    EXPECT_EQ (t.device.Live().routing[1], (std::array<uint8_t, 3> { second[0], second[1], second[2] }));
}

// The LFE channel moves from the first row to the second. Input 3 without LFE ends its rows in 03
// and 00; with LFE channel 2 they end in 01 and 02.
INSTANTIATE_TEST_SUITE_P (
    SubwooferGen2, Routing,
    ::testing::Values (RoutingCase { "Off", 0, false, 0, "00 00 00", "00 00 00" },
                       RoutingCase { "BothSubChannelsLfeInB", 3, false, 2, "02 00 01", "02 00 02" },
                       RoutingCase { "BothSubChannelsNoLfe", 3, false, 0, "02 00 03", "02 00 00" },
                       RoutingCase { "SubChannelANoSplitForB", 1, false, 2, "02 00 01", "02 00 00" },
                       RoutingCase { "Analogue", 4, false, 1, "01 02 00", "01 01 00" },
                       RoutingCase { "AnalogueAndBLfeInA", 6, false, 1, "04 02 02", "04 01 00" },
                       RoutingCase { "AnalogueAndBothLfeInA", 7, false, 1, "04 02 02", "04 01 01" },
                       RoutingCase { "DigitalAOff", 0, true, 0, "03 00 00", "03 00 00" },
                       RoutingCase { "DigitalASubChannelA", 1, true, 0, "03 02 01", "03 00 00" },
                       RoutingCase { "DigitalABoth", 3, true, 0, "03 02 03", "03 01 00" },
                       RoutingCase { "DigitalASplit", 1, true, 1, "03 02 00", "03 01 01" },
                       RoutingCase { "DigitalAAnalogue", 4, true, 0, "03 02 00", "03 01 00" },
                       RoutingCase { "DigitalAHasNoInput5", 5, true, 0, nullptr, nullptr },
                       RoutingCase { "NoInput8", 8, false, 0, nullptr, nullptr }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (SubwooferGen2, LfeSettingsResendTheDigitalRoutingAndTheTenDecibels)
{
    OnlineSubwooferGen2 t;
    // With its fourth argument false, SetInput stores the input and sends nothing, so the requests
    // below all come from SetLfeSettings.
    t.model.SetInput (3, false, false, false, false);
    t.model.SetLfeSettings (1, 90, true, true, 5);
    EXPECT_EQ (t.Sent(), (Requests { "05 40 00 02 00 02", "05 40 01 02 00 01", "05 3E 00 0A" }));
    int channel = 0, hz = 0, redirectChannel = 77;
    bool plus10 = false, redirect = false;
    t.model.GetLfeSettings (channel, hz, plus10, redirect, redirectChannel);
    EXPECT_EQ (channel, 1);
    EXPECT_EQ (hz, 90);
    EXPECT_TRUE (plus10);
    EXPECT_FALSE (redirect) << "left untouched";
    EXPECT_EQ (redirectChannel, 77);

    // The analogue input has no LFE to split: only the ten decibels.
    t.model.SetInput (4, false, false, false, false);
    t.model.SetLfeSettings (1, 90, false, false, 0);
    EXPECT_EQ (t.Sent(), (Requests { "05 3E 00 00" }));
}

TEST (SubwooferGen2, MultichannelModeTakesBothSubChannelsWithTheLfeInB)
{
    OnlineSubwooferGen2 t;
    EXPECT_TRUE (t.model.SetMultiChannelAesEbu (true, false));
    EXPECT_EQ (t.Sent(), (Requests { "05 40 00 02 00 01", "05 40 01 02 00 02", "05 3E 00 00", "05 42 00 12" }));
    bool on = false;
    EXPECT_TRUE (t.model.GetMultiChannelAesEbu (on));
    EXPECT_TRUE (on);
    EXPECT_EQ (t.model.GetInput(), 3);
    EXPECT_EQ (t.model.GetAesChannel (1), 3);
    int channel = 0, hz = 0, rc = 0;
    bool p = false, r = false;
    t.model.GetLfeSettings (channel, hz, p, r, rc);
    EXPECT_EQ (channel, 2);

    // Off changes the flag only; the routing the mode gave stays.
    EXPECT_TRUE (t.model.SetMultiChannelAesEbu (false, false));
    EXPECT_EQ (t.Sent(), (Requests { "05 40 00 02 00 01", "05 40 01 02 00 02", "05 3E 00 00", "05 42 00 00" }));
    // The getter returns true for on and off alike; the state itself comes back through the
    // argument.
    EXPECT_TRUE (t.model.GetMultiChannelAesEbu (on));
    EXPECT_FALSE (on);
    EXPECT_EQ (t.model.GetInput(), 3);
    EXPECT_EQ (t.device.Live().multiChannel, 0);
}

TEST (SubwooferGen2, OnlyInputOneHasAnAesChannel)
{
    OnlineSubwooferGen2 t;
    t.model.SetAesChannels (1, 2, 3, 0, true, false);
    EXPECT_EQ (t.model.GetAesChannel (1), 1);
    EXPECT_EQ (t.model.GetAesChannel (2), 0);
    EXPECT_TRUE (t.Sent().empty());
}

// ---- signal modes and measurement ------------------------------------------------------------

TEST (SubwooferGen2, SignalModeFrames)
{
    struct Case
    {
        bool m1, m2, m5;
        int level;
        Requests sent;
    };
    // The level takes three bytes: -20 is FF FF EC, while 300, hex 12C, keeps its low byte 2C and
    // goes out as 44. The rows with level 0 carry 22 or -22 instead, hex 16 and FF FF EA.
    const Case cases[] = {
        { true, false, false, 0, { "05 10 01 09 00 00 00", "05 05 08 80 00 00 00 00 16 00 00 55 00 02 DA" } },
        { true, true, false, -20, { "05 10 01 09 00 00 00", "05 05 04 80 00 00 FF FF EC 00 00 55 00 02 DA" } },
        { true, true, false, 300, { "05 10 01 09 00 00 00", "05 05 04 80 00 00 00 00 2C 00 00 55 00 02 DA" } },
        { false, false, true, 0, { "05 3B 00 78", "05 05 05 80 00 00 00 00 16 00 01 90 00 02 DA" } },
        { false, false, false, 0, { "05 3B 00 55", "05 05 04 00 00 00 FF FF EA 00 01 90 00 02 DA" } },
    };
    for (const auto& c : cases)
    {
        OnlineSubwooferGen2 t;
        EXPECT_TRUE (t.model.SetOutputMode (c.m1, c.m2, false, false, c.m5, false, false, false, false, c.level, 40));
        EXPECT_EQ (t.Sent(), c.sent);
    }
}

TEST (SubwooferGen2, MeasurementPlaysFullBandWithoutItsFilters)
{
    OnlineSubwooferGen2 t;
    t.Load ("Level_Sensitivity:-6\r\nGroup_Sensitivity:-3\r\nTime-of-flight_Compensation:8\r\nOptional_Gain:6\r\n");
    SetNotchTo (t.model, 2, 45.0f, -6.0f, 4.0f);
    // The settings must have reached the subwoofer first, or the zeros checked after
    // PrepareMeasurement would prove nothing.
    t.model.SendAllSettings();
    t.Sent();

    EXPECT_TRUE (t.model.PrepareMeasurement (-20.0f, 0.0, true, true));
    const auto sent = t.Sent();
    // Keeps end() - 4 inside the list. In the second of those four requests, -20 dB is a factor of
    // 0.1 of full scale: 0.1 * 7FFFFF gives 0CCCCC. It starts with FF instead of the subwoofer's
    // address 05.
    ASSERT_GE (sent.size(), 4u);
    EXPECT_EQ (Requests (sent.end() - 4, sent.end()),
               (Requests { "05 3B 00 78", "FF 1F 0C CC CC", "05 3B 00 78", "05 05 05 80 00 00 00 00 16 00 01 90 00 02 DA" }));
    EXPECT_EQ (t.device.GetCaptureRequests(), 1);
    EXPECT_NEAR (t.device.LevelDb(), 0.0, 1e-6);
    EXPECT_EQ (t.device.DelayMs(), 0.0);
    EXPECT_EQ (t.device.OptionalGainDb(), 0.0);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (t.device.Slot (i).IsFlat()) << i;

    // Stored values are untouched and come back with the next resend.
    EXPECT_EQ (t.model.GetLevel(), -6.0);
    t.model.SendAllSettings();
    // Level and group sensitivity add up in what is played: -6 + -3 = -9 dB.
    EXPECT_NEAR (t.device.LevelDb(), -9.0, 0.001);
    EXPECT_NEAR (t.device.NotchAt (2).gainDb, -6.0, 0.01);
}

TEST (SubwooferGen2, WhileBypassedADelayChangeKeepsNotch1Flat)
{
    OnlineSubwooferGen2 t;
    SetNotchTo (t.model, 0, 45.0f, -6.0f, 4.0f);
    t.model.SetCalibrationBypass (false, 0.0, false);
    ASSERT_TRUE (t.device.Slot (0).IsFlat());
    t.Sent();

    // A delay change resends notch 1. During bypass that has to be the flat filter, or the stored
    // -6 dB would come back into the signal. Hex F0 is 240 samples, which is 5 ms.
    t.model.SetDelay (5.0, false);
    EXPECT_EQ (t.Sent(), (Requests { FlatNotch (0), "05 10 02 00 00 00 F0" }));
    EXPECT_EQ (NotchOf (t.model, 0).gain, -6.0f);

    t.model.SendAllSettings();
    EXPECT_NEAR (t.device.NotchAt (0).gainDb, -6.0, 0.01);
}

TEST (SubwooferGen2, SendAllSettingsBringsEveryStoredValueToTheSubwoofer)
{
    OnlineSubwooferGen2 t;
    t.Load ("Level_Sensitivity:-4\r\nOptional_Gain:6\r\nTime-of-flight_Compensation:3.5\r\nInput:3\r\n"
            "CrossoverFrequency(Hz):0\r\nPhase(degrees):90\r\nLFE_+10:1\r\nLFE_Channel:2\r\n"
            "Notch:3\r\nFrequency:63\r\nGain:5\r\nQ_Value:0\r\nSR:12000\r\n");
    const double before = t.bus.clock.NowMs();
    t.model.SendAllSettings();
    // The time is read from the simulated bus, which must have moved on by at least 40 ms during
    // the resend.
    EXPECT_GE (t.bus.clock.NowMs() - before, 40.0);
    const auto sent = t.Sent();
    ASSERT_GE (sent.size(), 3u);
    EXPECT_EQ (sent[0], "05 17 01");
    EXPECT_EQ (sent.back(), "05 3D 00 00");

    const auto& live = t.device.Live();
    EXPECT_NEAR (t.device.LevelDb(), -4.0, 0.001);
    EXPECT_EQ (t.device.OptionalGainDb(), 6.0);
    EXPECT_EQ (live.delaySamples, 309u) << "3.5 ms and a quarter period at 85 Hz";
    EXPECT_EQ (live.crossoverHz, 85);
    EXPECT_EQ (live.analogHighPass, 1);
    EXPECT_EQ (live.lfeGain, 0x0A);
    EXPECT_EQ (live.routing[0], (std::array<uint8_t, 3> { 0x02, 0x00, 0x01 }));
    EXPECT_EQ (live.routing[1], (std::array<uint8_t, 3> { 0x02, 0x00, 0x02 }));
    EXPECT_EQ (live.fullBand, 0);
    // The file gave this notch 5 dB and a Q of 0. After the resend both the played filter and the
    // stored notch have the limited 3 dB and a Q of 1.
    EXPECT_NEAR (t.device.NotchAt (2).gainDb, 3.0, 0.01);
    EXPECT_NEAR (t.device.NotchAt (2).q, 1.0, 0.01);
    EXPECT_EQ (NotchOf (t.model, 2).q, 1.0f);
    EXPECT_EQ (NotchOf (t.model, 2).gain, 3.0f);
}

// ---- status and memory -----------------------------------------------------------------------

TEST (SubwooferGen2, StoredSwitchAndStatusValue)
{
    struct Case
    {
        std::array<uint8_t, 8> bytes;
        bool on;
    };
    // Bit 04 in the fourth byte or bit 80 in the first is enough to report the switch as on; bit
    // 01 in the fourth byte is not.
    const Case cases[] = { { { 0, 0, 0, 0x04, 0, 0, 0, 0 }, true },
                           { { 0x80, 0, 0, 0, 0, 0, 0, 0 }, true },
                           { { 0, 0, 0, 0x01, 0, 0, 0, 0 }, false } };
    for (const auto& c : cases)
    {
        OnlineSubwooferGen2 t;
        t.device.statusBytes = c.bytes;
        EXPECT_EQ (t.model.IsStoredSwitchOn(), c.on);
        EXPECT_EQ (t.Sent(), (Requests { "05 55 84" }));
    }

    OnlineSubwooferGen2 t;
    t.device.statusValueTenths = 35;
    int status[8] {};
    double value = 0.0;
    EXPECT_TRUE (t.model.ReadStatus (status, value));
    // The 35 tenths from the device are divided by ten and change sign.
    EXPECT_DOUBLE_EQ (value, -3.5);
}

TEST (SubwooferGen2, StartUpLevelIsStoredRightAway)
{
    struct Case
    {
        double db;
        const char* level;
    };
    // The level is sent as a fraction of 7FFFFF: -6 dB is a factor of 0.5012 and gives 4026E6.
    // Levels above 0 dB are held at full scale, so 2 dB sends 7FFFFF.
    for (const auto& c : { Case { -6.0, "05 10 01 05 40 26 E6" }, Case { 2.0, "05 10 01 05 7F FF FF" } })
    {
        OnlineSubwooferGen2 t;
        EXPECT_TRUE (t.model.SetStartupLevel (c.db));
        EXPECT_EQ (t.Sent(), (Requests { c.level, "05 15 33 00" }));
        EXPECT_EQ (t.device.Memory().startupLevelWord, t.device.Live().startupLevelWord);
    }

    OnlineSubwooferGen2 t;
    t.device.RefuseRequests (0x10);
    EXPECT_FALSE (t.model.SetStartupLevel (-6.0));
    EXPECT_EQ (t.Sent().size(), 1u) << "nothing is stored after a refused level";
}

TEST (SubwooferGen2, StoreDefaultsStepByStep)
{
    OnlineSubwooferGen2 t;
    t.model.SetCrossover (70, false);
    t.Sent();
    EXPECT_TRUE (t.model.StoreDefaults());
    const auto sent = t.Sent();
    ASSERT_GE (sent.size(), 4u);
    EXPECT_EQ (Requests (sent.begin(), sent.begin() + 3),
               (Requests { "05 10 01 05 7F FF FF", "05 3A 01 00 00 00 00", "05 3A 02 FF FF FF B5" }));
    // The defaults are stored with the crossover at 85 Hz and the 70 Hz in use is put back
    // afterwards, which is why memory and live value differ.
    EXPECT_EQ (t.device.Memory().crossoverHz, 85);
    EXPECT_EQ (t.device.Live().crossoverHz, 70);

    struct Refusal
    {
        uint8_t command;
        int selector;
        size_t requests;
    };
    // The steps run in a fixed order and end at the first refusal, so the count of requests is the
    // place of the refused step: 3A 01 comes second and gives 2.
    for (const auto& r : { Refusal { 0x10, 0x01, 1 }, Refusal { 0x3A, 0x01, 2 }, Refusal { 0x3A, 0x02, 3 } })
    {
        OnlineSubwooferGen2 f;
        f.device.RefuseRequests (r.command, r.selector);
        EXPECT_FALSE (f.model.StoreDefaults());
        EXPECT_EQ (f.Sent().size(), r.requests);
    }

    // A refused store still gives the subwoofer its own crossover back.
    OnlineSubwooferGen2 f;
    f.model.SetCrossover (70, false);
    f.device.RefuseRequests (0x15);
    EXPECT_FALSE (f.model.StoreDefaults());
    EXPECT_EQ (f.device.Live().crossoverHz, 70);
}

TEST (SubwooferGen2, QvzSendsNoSensitivityAfterARefusedDelay)
{
    OnlineSubwooferGen2 t;
    EXPECT_TRUE (t.model.SetQVZ (30, 1));
    // The delay of 30 goes first, as hex 1E. The sensitivity chosen with 1 follows as FFFFFFBC,
    // which is -68.
    EXPECT_EQ (t.Sent(), (Requests { "05 3A 01 00 00 00 1E", "05 3A 02 FF FF FF BC" }));
    t.device.RefuseRequests (0x3A, 0x01);
    EXPECT_FALSE (t.model.SetQVZ (30, 1));
    EXPECT_EQ (t.Sent().size(), 1u);
}

TEST (SubwooferGen2, LedStoreAndLatency)
{
    OnlineSubwooferGen2 t;
    EXPECT_TRUE (t.model.SetLEDDisable (1));
    EXPECT_TRUE (t.model.StoreSettings());
    EXPECT_EQ (t.Sent(), (Requests { "05 3A 06 01", "05 15 33 00" }));
    EXPECT_EQ (t.device.Memory().ledDisable, 1);
    double seconds = 0.0;
    EXPECT_TRUE (t.model.GetSystemLatency (seconds));
    EXPECT_DOUBLE_EQ (seconds, 0.01521);
}

TEST (SubwooferGen2, PolarityIsKeptButNotSent)
{
    OnlineSubwooferGen2 t;
    t.model.SetPhase (-90, true);
    bool negative = false;
    t.model.GetPhaseNegative (negative);
    EXPECT_TRUE (negative);
    // The flag follows the sign of the phase set last, so a positive phase has to clear what -90
    // raised.
    t.model.SetPhase (90, true);
    t.model.GetPhaseNegative (negative);
    EXPECT_FALSE (negative);
}

TEST (SubwooferGen2, ModelTextsPickTheClass)
{
    for (const char* m : { "K225A", "K226A", "K227A", "K228A", "K229A", "K230A" })
        EXPECT_TRUE (SubwooferGen2::HandlesModel (m)) << m;
    // K224A and K231A lie directly beside the accepted range, so moving either end by one would
    // fail here.
    for (const char* m : { "K224A", "K231A", "K232A", "" })
        EXPECT_FALSE (SubwooferGen2::HandlesModel (m)) << m;
}

} // namespace

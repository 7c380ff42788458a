// The two-way generation-2 model against its simulated loudspeaker: what is
// stored, what goes out on the bus and what the loudspeaker then holds.
#include "TwowayGen2TestSupport.h"

#include "models/ModelFactory.h"
#include "sim/ScriptedDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

std::string FlatFilter (int slot)
{
    // The text needs 13 bytes with its terminating zero, for example "05 10 0E 13 " for slot 19,
    // so 16 are enough for any slot up to FF.
    char head[16];
    std::snprintf (head, sizeof (head), "05 10 0E %02X ", slot);
    return head + Terms::kFlat + " 00";
}

// A model with a value in every field, as a setup file would bring it.
// Notch 1 is beyond the family's limits (+9 dB, Q 45): it is stored as read.
const std::string kFullySetLines =
    "Serial:2000101\r\nGroup_ON:1\r\nLevel_Sensitivity:-6\r\nCalibration_Level:81.5\r\nOptional_Gain:12\r\n"
    "Time-of-flight_Compensation:10\r\nVideo_Delay:20\r\nGroup_Sensitivity:-2\r\nInput:3\r\n"
    "Input1_AES_EBUChannel:2\r\nCrossoverFrequency(Hz):80\r\n"
    "LP_Shelve:1\r\nFrequency:120\r\nGain:2\r\nSR:48000\r\n"
    "HP_Shelve:2\r\nFrequency:8000\r\nGain:-1.5\r\nSR:48000\r\n"
    "Notch:1\r\nFrequency:250\r\nGain:9\r\nQ_Value:45\r\nSR:48000\r\n"
    "Notch:3\r\nFrequency:1000\r\nGain:-6\r\nQ_Value:2\r\nSR:48000\r\n";

// ---- level and delay -------------------------------------------------------------------------

TEST (TwowayGen2, LevelGoesOutWithTheGroupOffsetAndIsHeld)
{
    OnlineTwowayGen2 t;
    t.Load ("Group_Sensitivity:-3\r\n");
    t.model.SetLevel (-10.0, false);
    EXPECT_EQ (t.model.GetLevel(), -10.0);
    // Level words are 24-bit fractions of full scale: -10 - 3 = -13 dB is a factor of 0.22387, and
    // times 2^23 that is 1C A7 D7. The group offset is added only on the way out, so the stored
    // level stays -10.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 00 1C A7 D7" }));
    EXPECT_NEAR (t.device.LevelDb(), -13.0, 0.001);
}

TEST (TwowayGen2, BypassPlaysNeutralSettingsUntilEverythingIsSentAgain)
{
    OnlineTwowayGen2 t;
    t.Load ("Group_Sensitivity:-3\r\nVideo_Delay:30\r\nTime-of-flight_Compensation:12\r\nOptional_Gain:6\r\n"
            "Notch:3\r\nFrequency:1000\r\nGain:-6\r\nQ_Value:2\r\nSR:48000\r\n");
    t.model.SendAllSettings();
    // Without a notch that really plays beforehand, the check that the bypass has flattened it
    // would prove nothing.
    ASSERT_FALSE (t.device.NotchAt (2).flat);
    t.Sent();

    t.model.SetCalibrationBypass (true, 0.0, false);
    auto sent = t.Sent();
    // One delay, one level and one optional gain request, then the twenty filters in slot order.
    // Each of these has a non-neutral value loaded above, except for the unused filters.
    ASSERT_EQ (sent.size(), 23u);
    EXPECT_EQ (sent[0], "05 10 02 00 00 00 00") << "no delay, not even the video delay";
    EXPECT_EQ (sent[1], "05 10 01 00 7F FF FF") << "0 dB without the group offset";
    EXPECT_EQ (sent[2], "05 10 01 09 00 00 00");
    for (int slot = 0; slot < 20; ++slot)
        EXPECT_EQ (sent[(size_t) (3 + slot)], FlatFilter (slot));
    EXPECT_TRUE (t.device.NotchAt (2).flat);

    // While bypassing, the level goes out alone and the delay as 0.
    t.model.SetLevel (-10.0, false);
    // The 15 ms are stored although a delay of 0 goes out, and SendAllSettings below uses them
    // once it has ended the bypass.
    t.model.SetDelay (15.0, false);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 00 28 7A 26", "05 10 02 00 00 00 00" }));

    t.model.SendAllSettings();
    sent = t.Sent();
    // Delay words count samples at 48 per millisecond: 45 ms are 2160, or 08 70 hex. Index 2 is
    // the delay because SendAllSettings puts two other requests in front of it.
    EXPECT_EQ (sent[2], "05 10 02 00 00 08 70") << "15 + 30 ms";
    EXPECT_EQ (sent[3], "05 10 01 00 1C A7 D7") << "-10 - 3 dB";
    EXPECT_FALSE (t.device.NotchAt (2).flat);
    EXPECT_NEAR (t.device.NotchAt (2).gainDb, -6.0, 0.01);
}

TEST (TwowayGen2, PartialBypassKeepsLevelAndVideoDelay)
{
    OnlineTwowayGen2 t;
    t.Load ("Video_Delay:30\r\nTime-of-flight_Compensation:12\r\n");
    t.model.SetCalibrationBypass (false, 0.0, false);
    const auto sent = t.Sent();
    ASSERT_EQ (sent.size(), 21u) << "delay and twenty flat filters, no level";
    // 30 ms times 48 is 1440, or 05 A0 hex. The 12 ms of time-of-flight compensation are left out,
    // while the full bypass drops the video delay as well.
    EXPECT_EQ (sent[0], "05 10 02 00 00 05 A0") << "the video delay alone";
}

struct DelayCase
{
    const char* name;
    int videoDelay;
    double ms;
    double stored;
    const char* sent;
    // What is left of the 200 ms limit in whole milliseconds. It is measured from the stored delay
    // and ignores the video delay.
    int headroom;
};

class DelayLimits : public ::testing::TestWithParam<DelayCase> {};

TEST_P (DelayLimits, StoreAndSendWithinTheFamilyLimit)
{
    const auto& c = GetParam();
    OnlineTwowayGen2 t;
    t.model.SetVideoDelay (c.videoDelay, false);
    t.Sent();

    EXPECT_TRUE (t.model.SetDelay (c.ms, false));
    EXPECT_DOUBLE_EQ (t.model.GetDelay(), c.stored);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { std::string ("05 10 02 00 ") + c.sent }));
    EXPECT_EQ (t.model.GetDelayHeadroom(), c.headroom);
}

// The limit works twice: on the stored delay and again on the sum that goes out. With 30 ms of
// video delay, 190 stays stored, but 220 is sent as 200 ms, 9600 samples or 25 80 hex. A delay of
// 12.7 ms makes 609.6 samples, sent rounded as 610, and a headroom of 187.3 cut down to 187.
INSTANTIATE_TEST_SUITE_P (
    TwowayGen2, DelayLimits,
    ::testing::Values (DelayCase { "AboveTheLimit", 0, 250.0, 200.0, "00 25 80", 0 },
                       DelayCase { "Negative", 0, -5.0, 0.0, "00 00 00", 200 },
                       DelayCase { "VideoDelayOnTopIsLimited", 30, 190.0, 190.0, "00 25 80", 10 },
                       DelayCase { "FractionalHeadroomTruncated", 0, 12.7, 12.7, "00 02 62", 187 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TwowayGen2, VideoDelayIsAddedToEveryDelaySent)
{
    OnlineTwowayGen2 t;
    t.model.SetDelay (10.0, false);
    t.Sent();
    t.model.SetVideoDelay (40, false);
    EXPECT_EQ (t.model.GetVideoDelay(), 40);
    // Setting the video delay sends the delay request again with the sum: 10 + 40 = 50 ms, 2400
    // samples, 09 60 hex.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 02 00 00 09 60" }));
    EXPECT_NEAR (t.device.DelayMs(), 50.0, 1e-9);
}

// An import stores the delay without limiting it, here 3e33 ms. The headroom is then far below any
// int, and converting such a double directly is undefined in C++, so the result has to be pinned
// to the smallest int.
TEST (TwowayGen2, HeadroomOfAnAbsurdImportedDelayStaysInRange)
{
    TwowayGen2 model;
    auto in = StreamOf ("[Time_of_Flight_s] 3e30\r\n");
    model.ImportOptimizerText (*in);
    EXPECT_EQ (model.GetDelayHeadroom(), std::numeric_limits<int>::min());
}

// A refused number must leave no trace except in the log: nothing is sent, and the earlier level
// and delay remain. The last call matters most, because it must not store to the loudspeaker's
// memory either.
TEST (TwowayGen2, NumbersThatAreNoNumbersAreRefused)
{
    OnlineTwowayGen2 t;
    LogCapture log;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    t.model.SetLevel (-4.0, false);
    t.model.SetDelay (3.0, false);
    t.Sent();

    t.model.SetLevel (nan, false);
    EXPECT_FALSE (t.model.SetDelay (std::numeric_limits<double>::infinity(), false));
    EXPECT_FALSE (t.model.SetOptionalGain (std::numeric_limits<float>::quiet_NaN(), false));
    EXPECT_FALSE (t.model.SetStartupLevel (nan));
    EXPECT_FALSE (t.model.StoreSettingsWithLevelOffset (0.0f, std::numeric_limits<float>::quiet_NaN()));

    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.model.GetLevel(), -4.0);
    EXPECT_EQ (t.model.GetDelay(), 3.0);
    // At least one line for each of the five refused calls.
    EXPECT_GE (log.Lines().size(), 5);
}

// ---- gains and crossover ----------------------------------------------------------------------

TEST (TwowayGen2, OptionalGainIsStoredInWholeDecibelsAndSentInTenths)
{
    OnlineTwowayGen2 t;
    EXPECT_TRUE (t.model.SetOptionalGain (12.7f, false));
    float db = 0;
    EXPECT_FALSE (t.model.GetOptionalGain (db)) << "callers use only the value";
    EXPECT_EQ (db, 12.0f);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 09 00 00 7F" }));
    EXPECT_NEAR (t.device.OptionalGainDb(), 12.7, 1e-9);
}

struct StartupCase
{
    double db;
    const char* sent;
};

class StartupLevels : public ::testing::TestWithParam<StartupCase> {};

TEST_P (StartupLevels, NeverOverflowTheGainWord)
{
    OnlineTwowayGen2 t;
    EXPECT_TRUE (t.model.SetStartupLevel (GetParam().db));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { std::string ("05 10 01 05 ") + GetParam().sent }));
}

// A gain above 0 dB would exceed the 24-bit fraction, so 3 and 40 dB both end at the largest word,
// 7F FF FF, the same as 0 dB. Minus infinity is accepted as silence and gives 0, in contrast to
// NaN, which is refused.
INSTANTIATE_TEST_SUITE_P (TwowayGen2, StartupLevels,
                          ::testing::Values (StartupCase { 3.0, "7F FF FF" }, StartupCase { 40.0, "7F FF FF" },
                                             StartupCase { 0.0, "7F FF FF" }, StartupCase { -6.0, "40 26 E6" },
                                             StartupCase { -std::numeric_limits<double>::infinity(), "00 00 00" }));

TEST (TwowayGen2, CrossoverThatFitsNoByteIsRefused)
{
    OnlineTwowayGen2 t;
    EXPECT_TRUE (t.model.SetCrossover (80, false));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 3B 00 50" }));
    EXPECT_EQ (t.device.Live().crossoverHz, 80);

    LogCapture log;
    // The frequency travels in a single byte, and 336 is 256 + 80, so its low byte alone would
    // read as 80. Refusing it leaves the stored 80 Hz in place, which is checked below.
    EXPECT_FALSE (t.model.SetCrossover (336, false)) << "would arrive as 80 Hz";
    EXPECT_FALSE (t.model.SetCrossover (-1, false));
    EXPECT_TRUE (t.Sent().empty());
    int hz = 0;
    t.model.GetCrossover (hz);
    EXPECT_EQ (hz, 80);
    EXPECT_TRUE (log.Contains ("336"));
}

// ---- routing --------------------------------------------------------------------------------

struct RouteCase
{
    const char* name;
    int input;
    bool digitalA, digitalB;
    const char* sent;   // empty: nothing
};

class InputRouting : public ::testing::TestWithParam<RouteCase> {};

// The input is stored before the table of routings is consulted. A combination without a row
// therefore changes the model but sends nothing.
TEST_P (InputRouting, SendsTheRowOfTheChosenPart)
{
    const auto& c = GetParam();
    OnlineTwowayGen2 t;
    t.model.SetInput (c.input, c.digitalA, c.digitalB, true, false);
    EXPECT_EQ (t.model.GetInput(), c.input) << "stored whether or not it has a row";

    const auto sent = t.Sent();
    if (std::string (c.sent).empty())
    {
        EXPECT_TRUE (sent.empty());
        return;
    }
    ASSERT_EQ (sent, (std::vector<std::string> { c.sent }));
    // The routing is the last three of the six bytes; the address, the command and a zero come
    // before it.
    const auto bytes = FromHex (c.sent);
    EXPECT_EQ (t.device.Live().routing, (std::array<uint8_t, 3> { bytes[3], bytes[4], bytes[5] }));
}

// When both digital flags are set, B decides. Being flagged as digital does not guarantee a
// digital row: input 4 with the B flag gets 01 02 00. Inputs 5 are stored without a request for
// analogue as well as for digital A.
INSTANTIATE_TEST_SUITE_P (
    TwowayGen2, InputRouting,
    ::testing::Values (RouteCase { "DigitalBInput2", 2, false, true, "05 40 00 04 00 02" },
                       RouteCase { "DigitalBWinsOverA", 2, true, true, "05 40 00 04 00 02" },
                       RouteCase { "DigitalBInput7", 7, false, true, "05 40 00 04 02 03" },
                       RouteCase { "DigitalBInput4IsAnalogue", 4, false, true, "05 40 00 01 02 00" },
                       RouteCase { "DigitalAInput1", 1, true, false, "05 40 00 03 02 01" },
                       RouteCase { "AnalogueInput0", 0, false, false, "05 40 00 00 00 00" },
                       RouteCase { "AnalogueInput3", 3, false, false, "05 40 00 02 00 03" },
                       RouteCase { "AnalogueInput5HasNoRow", 5, false, false, "" },
                       RouteCase { "DigitalAInput5HasNoRow", 5, true, false, "" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TwowayGen2, InputWithoutSendOnlyStores)
{
    OnlineTwowayGen2 t;
    t.model.SetInput (2, false, true, false, false);
    EXPECT_EQ (t.model.GetInput(), 2);
    EXPECT_TRUE (t.Sent().empty());
}

// Four different channels are not kept apart: the first argument, 2, is what every input reports.
// Inputs count from 1 here.
TEST (TwowayGen2, OneDigitalChannelServesEveryInput)
{
    TwowayGen2 model;
    model.SetAesChannels (2, 3, 1, 0, true, false);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ (model.GetAesChannel (i), 2);
}

// ---- send-only --------------------------------------------------------------------------------

struct SendOnlyCall
{
    const char* name;
    std::function<void (TwowayGen2&)> call;
};

class SendOnly : public ::testing::TestWithParam<SendOnlyCall> {};

// Compares the whole saved text before and after, so a change to any saved field is found and not
// only one to the field the call is about. Setters still write the sample-rate word when sending
// only; that does not show here, as the filters already hold 48000.
TEST_P (SendOnly, SendsButNeverChangesAStoredValue)
{
    OnlineTwowayGen2 t;
    t.Load (kFullySetLines);
    const auto before = t.Block();

    GetParam().call (t.model);

    EXPECT_FALSE (t.Sent().empty()) << "the value was played";
    EXPECT_EQ (t.Block(), before);
}

// The notch case uses values beyond the limits. The limited result goes out, while the stored
// notch 1 keeps its equally excessive +9 dB and Q 45. The bypass, measurement and memory calls are
// listed because they send neutral values that must not find their way into the store.
INSTANTIATE_TEST_SUITE_P (
    TwowayGen2, SendOnly,
    ::testing::Values (
        SendOnlyCall { "Level", [] (TwowayGen2& m) { m.SetLevel (-20.0, true); } },
        SendOnlyCall { "Delay", [] (TwowayGen2& m) { m.SetDelay (50.0, true); } },
        SendOnlyCall { "VideoDelay", [] (TwowayGen2& m) { m.SetVideoDelay (40, true); } },
        SendOnlyCall { "OptionalGain", [] (TwowayGen2& m) { m.SetOptionalGain (6.0f, true); } },
        SendOnlyCall { "Crossover", [] (TwowayGen2& m) { m.SetCrossover (120, true); } },
        SendOnlyCall { "Input", [] (TwowayGen2& m) { m.SetInput (2, false, true, true, true); } },
        SendOnlyCall { "Notch", [] (TwowayGen2& m) { float f = 500, g = 9, q = 0; m.SetNotch (0, f, g, q, true); } },
        SendOnlyCall { "LowShelf", [] (TwowayGen2& m) { float f = 300, g = 5; m.SetLowShelf (1, f, g, true); } },
        SendOnlyCall { "HighShelf", [] (TwowayGen2& m) { float f = 9000, g = -4; m.SetHighShelf (0, f, g, true); } },
        SendOnlyCall { "FullBypass", [] (TwowayGen2& m) { m.SetCalibrationBypass (true, 0.0, false); } },
        SendOnlyCall { "PartialBypass", [] (TwowayGen2& m) { m.SetCalibrationBypass (false, 0.0, false); } },
        SendOnlyCall { "MeasurementWithBypass", [] (TwowayGen2& m) { m.PrepareMeasurement (-20.0f, 0.0, true, true); } },
        SendOnlyCall { "StoreWithLevelOffset", [] (TwowayGen2& m) { m.StoreSettingsWithLevelOffset (0.0f, -3.0f); } },
        SendOnlyCall { "StoreDefaults", [] (TwowayGen2& m) { m.StoreDefaults(); } },
        SendOnlyCall { "ReferenceSignal", [] (TwowayGen2& m) { m.SetReferenceSignal (true); } },
        SendOnlyCall { "OutputModeWithFirstFlag",
                       [] (TwowayGen2& m) { m.SetOutputMode (true, false, false, false, false, false, false, false, false, -10, 0); } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TwowayGen2, SendOnlyVideoDelayPlaysTheGivenDelay)
{
    OnlineTwowayGen2 t;
    t.model.SetDelay (10.0, false);
    t.Sent();
    t.model.SetVideoDelay (40, true);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 02 00 00 09 60" })) << "10 + 40 ms";
    EXPECT_EQ (t.model.GetVideoDelay(), 0);
    // Shows that the 40 ms were used once and then forgotten: the next ordinary delay goes out as
    // 480 samples, 01 E0 hex, which is 10 ms alone.
    t.model.SetDelay (10.0, false);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 02 00 00 01 E0" }));
}

TEST (TwowayGen2, SendOnlyStillHandsTheLimitsBack)
{
    OnlineTwowayGen2 t;
    float f = 500, g = 9, q = 0;
    t.model.SetNotch (0, f, g, q, true);
    EXPECT_EQ (g, 6.0f);
    EXPECT_EQ (q, 0.1f);
    EXPECT_NEAR (t.device.NotchAt (0).gainDb, 6.0, 0.01);
    float sf = 0, sg = 0, sq = 0;
    t.model.GetNotch (0, sf, sg, sq);
    // The stored notch still has its defaults, 1000 Hz, 0 dB and Q 1, although the loudspeaker
    // already plays another one.
    EXPECT_EQ (sf, 1000.0f);
    EXPECT_EQ (sg, 0.0f);
    EXPECT_EQ (sq, 1.0f);
}

// ---- everything at once ---------------------------------------------------------------------------

TEST (TwowayGen2, SendAllSettingsGoesOutInItsOrder)
{
    OnlineTwowayGen2 t;
    t.Load ("Level_Sensitivity:-6\r\nTime-of-flight_Compensation:10\r\nOptional_Gain:12\r\nCrossoverFrequency(Hz):80\r\n"
            "Notch:3\r\nFrequency:1000\r\nGain:-6\r\nQ_Value:2\r\nSR:48000\r\n");
    t.model.SendAllSettings();

    std::vector<std::string> expected { "05 17 01", "FF 04", "05 10 02 00 00 01 E0", "05 10 01 00 40 26 E6", "05 10 01 09 00 00 78" };
    // Slot 6 is "Notch:3" of the setup text, index 2 after the four shelves. The other nineteen
    // slots are sent as well, as flat filters, so nothing the loudspeaker held before remains.
    for (int slot = 0; slot < 20; ++slot)
        expected.push_back (slot == 6 ? "05 10 0E 06 97 5F 7A 3F 5E A0 F2 BF 11 11 6F 3F 5E A0 F2 3F A9 70 69 BF 00" : FlatFilter (slot));
    expected.push_back ("05 3B 00 50");
    expected.push_back ("05 3D 00 00");
    EXPECT_EQ (t.Sent(), expected);

    EXPECT_EQ (t.device.GetResets(), 1);
    EXPECT_EQ (t.device.GetBroadcast04Count(), 1);
    EXPECT_NEAR (t.device.LevelDb(), -6.0, 0.001);
    EXPECT_NEAR (t.device.DelayMs(), 10.0, 1e-9);
    EXPECT_EQ (t.device.Live().crossoverHz, 80);
    EXPECT_EQ (t.device.Live().fullBand, 0);
    const auto notch = t.device.NotchAt (2);
    EXPECT_NEAR (notch.frequency, 1000.0, 0.5);
    EXPECT_NEAR (notch.gainDb, -6.0, 0.01);
    EXPECT_NEAR (notch.q, 2.0, 0.01);
}

// Loading takes the values as they are, and sending everything is the moment they are limited. The
// limits are written back, so the store and the loudspeaker agree afterwards. The boost of 5 dB on
// the first low shelf becomes 3.
TEST (TwowayGen2, SendAllSettingsLimitsTheStoredValues)
{
    OnlineTwowayGen2 t;
    t.Load ("Notch:2\r\nFrequency:400\r\nGain:9\r\nQ_Value:0\r\nSR:48000\r\n"
            "HP_Shelve:2\r\nFrequency:8000\r\nGain:2\r\nSR:48000\r\n"
            "LP_Shelve:1\r\nFrequency:90\r\nGain:5\r\nSR:48000\r\n"
            "Time-of-flight_Compensation:300\r\n");
    t.model.SendAllSettings();

    float f = 0, g = 0, q = 0;
    t.model.GetNotch (1, f, g, q);
    EXPECT_EQ (g, 6.0f);
    EXPECT_EQ (q, 0.1f);
    t.model.GetHighShelf (1, f, g);
    EXPECT_EQ (g, 0.0f);
    t.model.GetLowShelf (0, f, g);
    EXPECT_EQ (g, 3.0f);
    EXPECT_EQ (t.model.GetDelay(), 200.0);
    EXPECT_NEAR (t.device.LowShelfGainDb (0), 3.0, 0.01);
}

// The link is open, but the model has a serial number and no bus address. The broadcast FF 04
// needs no address and still goes out, while all requests to the loudspeaker itself are left away.
TEST (TwowayGen2, OfflineSendAllSettingsOnlyBroadcasts)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    TwowayGen2 model;
    model.SetEngine (bus.engine.get());
    model.SetSerial (2000101);
    model.SendAllSettings();
    EXPECT_EQ (bus.Requests(), (std::vector<std::string> { "FF 04" }));
}

// ---- offline ---------------------------------------------------------------------------------

TEST (TwowayGen2, OfflineOperationsStoreAndReportFailure)
{
    OnlineTwowayGen2 t;
    // The model still has its address, but the engine's table now names another serial number
    // there. Sending would reach the wrong loudspeaker, so the model has to count as offline and
    // reports address 0.
    t.bus.engine->SetAddressTableEntry (OnlineTwowayGen2::kAddress, 999);   // another loudspeaker took the address

    t.model.SetLevel (-7.0, false);
    EXPECT_FALSE (t.model.SetDelay (4.0, false));
    // In contrast to the calls that only act on the loudspeaker, the setters do their storing
    // first. Their false means "not played", and the new values are found in the model below.
    float f = 700, g = -2, q = 3;
    t.model.SetNotch (5, f, g, q, false);
    EXPECT_FALSE (t.model.SetCrossover (90, false));
    EXPECT_FALSE (t.model.SetOptionalGain (3.0f, false));
    EXPECT_FALSE (t.model.PrepareMeasurement (0.0f, 0.0, true, true));
    EXPECT_FALSE (t.model.SetOutputMode (false, true, false, false, false, false, false, false, false, 6, 0));
    EXPECT_FALSE (t.model.StoreSettings());
    EXPECT_FALSE (t.model.StoreDefaults());
    EXPECT_FALSE (t.model.SetQVZ (60, 1));
    EXPECT_FALSE (t.model.SetLEDDisable (1));
    EXPECT_FALSE (t.model.SetStartupLevel (-3.0));
    EXPECT_FALSE (t.model.IsStoredSwitchOn());
    int status[8] {};
    double value = 0;
    EXPECT_FALSE (t.model.ReadStatus (status, value));

    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.model.GetBusAddress(), 0);
    EXPECT_EQ (t.model.GetLevel(), -7.0);
    EXPECT_EQ (t.model.GetDelay(), 4.0);
    t.model.GetNotch (5, f, g, q);
    EXPECT_EQ (f, 700.0f);
    int hz = 0;
    t.model.GetCrossover (hz);
    EXPECT_EQ (hz, 90);
}

// ---- loudspeaker memory, power saving, status ----------------------------------------------------

struct QvzCase
{
    int delay, sensitivity;
    const char* delayRequest;
    const char* sensitivityRequest;
    int32_t heldSensitivity;
};

class Qvz : public ::testing::TestWithParam<QvzCase> {};

TEST_P (Qvz, SendsTheDelayWordThenTheSensitivityWord)
{
    const auto& c = GetParam();
    OnlineTwowayGen2 t;
    EXPECT_TRUE (t.model.SetQVZ (c.delay, c.sensitivity));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { c.delayRequest, c.sensitivityRequest }));
    EXPECT_EQ (t.device.Live().qvzDelay, c.delay);
    EXPECT_EQ (t.device.Live().qvzSensitivity, c.heldSensitivity);
}

// The sensitivity is a step, not the value sent: 0, 1 and 2 become -75, -68 and -61, written as
// 32-bit two's complement, so -68 ends in BC. A step outside the range, such as -1, is treated
// like step 2. The delay is sent as it is, 60 as 3C hex.
INSTANTIATE_TEST_SUITE_P (
    TwowayGen2, Qvz,
    ::testing::Values (QvzCase { 60, 1, "05 3A 01 00 00 00 3C", "05 3A 02 FF FF FF BC", -68 },
                       QvzCase { 0, 0, "05 3A 01 00 00 00 00", "05 3A 02 FF FF FF B5", -75 },
                       QvzCase { 30, 2, "05 3A 01 00 00 00 1E", "05 3A 02 FF FF FF C3", -61 },
                       QvzCase { 30, -1, "05 3A 01 00 00 00 1E", "05 3A 02 FF FF FF C3", -61 }));

// The refused request itself appears in the list, but the second word does not follow it, so the
// call stops at the first failure.
TEST (TwowayGen2, QvzSensitivityOnlyAfterTheDelayWasTaken)
{
    OnlineTwowayGen2 t;
    t.device.RefuseRequests (0x3A, 0x01);
    EXPECT_FALSE (t.model.SetQVZ (60, 1));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 3A 01 00 00 00 3C" }));
}

// The full successful sequence, also used in parts for the refused cases: startup level at full
// scale, QVZ delay 0, sensitivity -75, crossover 1, the store request, and last the model's own
// crossover, 85 or 55 hex. The crossover of 1 must be playing when the store request arrives,
// because the memory takes over what is live.
const std::vector<std::string> kStoreDefaultsRequests {
    "05 10 01 05 7F FF FF", "05 3A 01 00 00 00 00", "05 3A 02 FF FF FF B5", "05 3B 00 01", "05 15 33 00", "05 3B 00 55",
};

TEST (TwowayGen2, StoreDefaultsLeavesANeutralMemoryAndTheLiveCrossover)
{
    OnlineTwowayGen2 t;
    EXPECT_TRUE (t.model.StoreDefaults());
    EXPECT_EQ (t.Sent(), kStoreDefaultsRequests);
    EXPECT_EQ (t.device.GetStores(), 1);
    EXPECT_EQ (t.device.Memory().crossoverHz, 1);
    EXPECT_EQ (t.device.Memory().startupLevelWord, 0x7FFFFFu);
    EXPECT_EQ (t.device.Memory().qvzSensitivity, -75);
    EXPECT_EQ (t.device.Live().crossoverHz, 85);
}

struct RefusedStep
{
    uint8_t command;
    int selector;
    // Includes the refused request itself, since that went out too. The request that puts the
    // crossover back is counted separately by the next field.
    size_t requestsSent;
    bool crossoverSentBack;   // full band went out: the live crossover follows
};

class StoreDefaultsChain : public ::testing::TestWithParam<RefusedStep> {};

TEST_P (StoreDefaultsChain, StopsAtTheFirstRefusalAndKeepsThePlayingCrossover)
{
    OnlineTwowayGen2 t;
    t.device.RefuseRequests (GetParam().command, GetParam().selector);
    EXPECT_FALSE (t.model.StoreDefaults());
    auto expected = std::vector<std::string> (kStoreDefaultsRequests.begin(),
                                              kStoreDefaultsRequests.begin() + (long) GetParam().requestsSent);
    // Once the request for crossover 1 has gone out, the playing crossover may have changed, so 85
    // is sent again even if that request or the store after it was refused. Earlier failures never
    // touched the crossover and need no such step.
    if (GetParam().crossoverSentBack)
        expected.push_back (kStoreDefaultsRequests.back());
    EXPECT_EQ (t.Sent(), expected);
    EXPECT_EQ (t.device.GetStores(), 0);
    EXPECT_EQ (t.device.Live().crossoverHz, 85) << "the monitor does not stay at full band";
}

INSTANTIATE_TEST_SUITE_P (TwowayGen2, StoreDefaultsChain,
                          ::testing::Values (RefusedStep { 0x10, 0x01, 1, false }, RefusedStep { 0x3A, 0x01, 2, false },
                                             RefusedStep { 0x3A, 0x02, 3, false }, RefusedStep { 0x3B, -1, 4, true },
                                             RefusedStep { 0x15, 0x33, 5, true }));

TEST (TwowayGen2, StoreRequests)
{
    OnlineTwowayGen2 t;
    t.model.SetLevel (-3.0, false);
    t.Sent();

    EXPECT_TRUE (t.model.StoreSettings());
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 15 33 00" }));

    // The offset is added for this one transfer: -3 - 3 = -6 dB is sent and then stored by the
    // loudspeaker. The model's own level stays at -3.
    EXPECT_TRUE (t.model.StoreSettingsWithLevelOffset (0.0f, -3.0f));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 00 40 26 E6", "05 15 33 00" }));
    EXPECT_EQ (t.device.Memory().levelWord, 0x4026E6u) << "the memory keeps the offset level";
    EXPECT_EQ (t.model.GetLevel(), -3.0);

    t.device.RefuseRequests (0x15);
    EXPECT_FALSE (t.model.StoreSettings());
}

TEST (TwowayGen2, StatusReportsTheStoredSettingsSwitch)
{
    OnlineTwowayGen2 t;
    t.device.statusValueTenths = 25;

    int status[8] {};
    double value = 0;
    EXPECT_TRUE (t.model.ReadStatus (status, value));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 55 84" }));
    // The loudspeaker reports the value in tenths and without a sign: 25 becomes -2.5.
    EXPECT_EQ (value, -2.5);
    EXPECT_EQ (status[3], 0);
    EXPECT_FALSE (t.model.IsStoredSwitchOn());

    t.device.storedSettingsSwitch = true;
    EXPECT_TRUE (t.model.IsStoredSwitchOn());
    EXPECT_TRUE (t.model.ReadStatus (status, value));
    EXPECT_EQ (status[3], 1);
}

struct StatusReply
{
    const char* name;
    std::vector<uint8_t> data;
    bool read;
    bool switchOn;
};

class StatusReplies : public ::testing::TestWithParam<StatusReply> {};

TEST_P (StatusReplies, AreReadOnlyWhenComplete)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    const auto data = GetParam().data;
    // The reply data is captured by value, and the same reply answers every request, so both
    // ReadStatus and IsStoredSwitchOn see it whatever they ask for.
    bus.network.Add<ScriptedDevice> (0x05, [data] (const KNetRequestFrame&) {
        return std::optional<KNetReplyFrame> (KNetReplyFrame { 0x09, data });
    });
    bus.engine->SetAddressTableEntry (5, 77);
    TwowayGen2 model;
    model.SetEngine (bus.engine.get());
    model.SetSerial (77);
    model.SetBusAddress (5);

    LogCapture log;
    // Nines and a value of 1.0 are markers: after an incomplete reply they must still be there,
    // which shows that nothing is written before the length has been checked.
    int status[8] { 9, 9, 9, 9, 9, 9, 9, 9 };
    double value = 1.0;
    EXPECT_EQ (model.ReadStatus (status, value), GetParam().read);
    EXPECT_EQ (model.IsStoredSwitchOn(), GetParam().switchOn);
    if (! GetParam().read)
    {
        EXPECT_EQ (status[0], 9) << "left alone";
        EXPECT_EQ (value, 1.0);
        EXPECT_TRUE (log.Contains ("status reply"));
    }
}

// The switch counts as on with the top bit of byte 0 alone. NoSwitchBit sets all the other bits of
// bytes 0 and 3 and still has to read as off. CutShort carries bits that look like a switch that
// is on, but with 4 bytes instead of 12 it must be refused.
INSTANTIATE_TEST_SUITE_P (
    TwowayGen2, StatusReplies,
    ::testing::Values (StatusReply { "AlternativeSwitchBit", { 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12 }, true, true },
                       StatusReply { "NoSwitchBit", { 0x7F, 0, 0, 0xFE, 0, 0, 0, 0, 0, 0, 0, 12 }, true, false },
                       StatusReply { "CutShort", { 0x80, 0, 0, 1 }, false, false },
                       StatusReply { "Empty", {}, false, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (TwowayGen2, SmallRequests)
{
    OnlineTwowayGen2 t;
    EXPECT_TRUE (t.model.SetLEDDisable (1));
    EXPECT_TRUE (t.model.SetReferenceSignal (true));
    EXPECT_TRUE (t.model.SendReset());
    // Three calls but only two requests: SendReset reports success without sending anything. The
    // reset request itself appears in SendAllSettings.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 3A 06 01", "05 05 04 80 00 00 00 00 06 00 01 90 00 02 DA" }));
    EXPECT_EQ (t.device.Live().ledDisable, 1);

    EXPECT_TRUE (t.model.SetOutputMode (true, false, false, false, false, false, false, false, false, -10, 0));
    // The optional gain is set to 0 before the signal starts. The signal level is a signed 24-bit
    // number: -10 is FF FF F6, where the reference signal above has 00 00 06.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 09 00 00 00", "05 05 04 80 00 00 FF FF F6 00 01 90 00 02 DA" }));

    double latency = 0;
    EXPECT_TRUE (t.model.GetSystemLatency (latency));
    EXPECT_EQ (latency, 0.01521);
}

// ---- measurement ---------------------------------------------------------------------------------

TEST (TwowayGen2, MeasurementPlaysNeutralFullBandAndRecords)
{
    OnlineTwowayGen2 t;
    t.Load (kFullySetLines);
    // Plays the full settings first, with filters, a level of -6 dB and a crossover of 80 Hz, so
    // the neutral state found after the preparation is really its work.
    t.model.SendAllSettings();
    t.Sent();

    EXPECT_TRUE (t.model.PrepareMeasurement (-20.0f, 0.0, true, true));
    const auto sent = t.Sent();
    // The 23 requests of the full bypass come first, then crossover 1, the master level and the
    // recording. The master level is a broadcast with the same scale as other levels: -20 dB is a
    // tenth of full scale, 0C CC CC.
    ASSERT_EQ (sent.size(), 23u + 3u);
    EXPECT_EQ (sent[23], "05 3B 00 01");
    EXPECT_EQ (sent[24], "FF 1F 0C CC CC");
    EXPECT_EQ (sent[25], "05 05 05 80 00 00 00 00 16 00 01 90 00 02 DA");

    EXPECT_EQ (t.device.GetCaptureRequests(), 1);
    EXPECT_GT (t.bus.engine->GetCaptureSampleCount(), UsbAdapterLink::kCapturePassMark);
    EXPECT_NEAR (t.device.LevelDb(), 0.0, 0.001);
    EXPECT_EQ (t.device.Live().crossoverHz, 1);
    for (int slot = 0; slot < 20; ++slot)
        EXPECT_TRUE (t.device.Slot (slot).IsFlat()) << slot;
    int hz = 0;
    t.model.GetCrossover (hz);
    EXPECT_EQ (hz, 80) << "the measurement crossover is not stored";
}

// With both options off, the loudspeaker is measured as it stands: no bypass and no crossover
// request, only the master level, 0 dB as 7F FF FF, and the recording.
TEST (TwowayGen2, MeasurementWithoutOptionsOnlySetsTheMasterLevelAndRecords)
{
    OnlineTwowayGen2 t;
    EXPECT_TRUE (t.model.PrepareMeasurement (0.0f, 0.0, false, false));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "FF 1F 7F FF FF", "05 05 05 80 00 00 00 00 16 00 01 90 00 02 DA" }));
}

// ---- construction, copy, backup -------------------------------------------------------------------

TEST (TwowayGen2, NewModelHoldsTheFamilyDefaults)
{
    TwowayGen2 model;
    EXPECT_EQ (model.GetClassName(), "TwowayGen2");
    int hz = 0;
    model.GetCrossover (hz);
    EXPECT_EQ (hz, 85);
    // The gain starts at 1, so the 0 checked below must come from the getter.
    float f = 0, g = 1, q = 0;
    model.GetLowShelf (1, f, g);
    EXPECT_EQ (f, 100.0f);
    EXPECT_EQ (g, 0.0f);
    model.GetHighShelf (0, f, g);
    EXPECT_EQ (f, 6000.0f);
    model.GetNotch (15, f, g, q);
    EXPECT_EQ (f, 1000.0f);
    EXPECT_EQ (q, 1.0f);
    for (int slot = 0; slot < 20; ++slot)
        EXPECT_EQ (model.GetSampleRateWord (slot), 48000);

    const auto editor = model.GetEditorFilters();
    // The first twenty entries are followed by another twenty whose types use the names of the
    // JSON results. Their index counts from 1 within each kind, so the second low shelf is entry
    // 21 with index 2 and the last notch is entry 39 with index 16.
    ASSERT_EQ (editor.size(), 40u);
    EXPECT_EQ (editor[20].type, "LPS");
    EXPECT_EQ (editor[21].index, 2);
    EXPECT_EQ (editor[22].type, "HPS");
    EXPECT_EQ (editor[22].frequency, 6000.0);
    EXPECT_EQ (editor[24].type, "NOTCH");
    EXPECT_EQ (editor[39].frequency, 1600.0);
    EXPECT_EQ (editor[39].index, 16);
    EXPECT_EQ (editor[39].sampleRate, 48000.0);
}

// The text must match exactly. The rejected ones cover a near neighbour of K239B and K239R, lower
// case, a trailing blank and an empty text.
TEST (TwowayGen2, KnowsItsModelTexts)
{
    for (const char* m : { "K201A", "K202A", "K203A", "K204A", "K210A", "K216C", "K217A", "K224A", "K209A", "K238A", "K239B", "K239R", "K239" })
        EXPECT_TRUE (TwowayGen2::HandlesModel (m)) << m;
    for (const char* m : { "K239C", "k203a", "K205B", "", "K203A " })
        EXPECT_FALSE (TwowayGen2::HandlesModel (m)) << m;
}

class TwowayGen2Copy : public ::testing::TestWithParam<bool> {};

TEST_P (TwowayGen2Copy, TakesTheFiltersOnlyWithTheCalibration)
{
    const bool withCalibration = GetParam();
    OnlineTwowayGen2 t;
    // Adds a notch in the last slot with no sample rate, so that the copy is checked at the end of
    // the bank and an unread word can be followed too.
    t.Load (kFullySetLines + "Notch:16\r\nFrequency:3000\r\nGain:-1\r\nQ_Value:5\r\nSR:0\r\n");

    auto copy = ModelFactory::Copy (t.model, withCalibration);
    auto* c = dynamic_cast<TwowayGen2*> (copy.get());
    ASSERT_NE (c, nullptr);
    EXPECT_EQ (c->GetBusAddress(), 0);
    float gain = 1;
    // The source holds 12 dB and the variable starts at 1, so a result of 0 can only be the copy's
    // own default.
    c->GetOptionalGain (gain);
    EXPECT_EQ (gain, 0.0f) << "never copied";
    int hz = 0;
    c->GetCrossover (hz);
    EXPECT_EQ (hz, 80) << "always copied";
    EXPECT_EQ (c->GetAesChannel (1), 2);

    float f = 0, g = 0, q = 0;
    c->GetNotch (15, f, g, q);
    if (withCalibration)
    {
        EXPECT_EQ (f, 3000.0f);
        // The getter above did not fill in this word, because the copy has no bus address and
        // cannot ask. The 0 therefore shows that the words are copied along with the filters;
        // without the calibration the default 48000 stands here.
        EXPECT_EQ (c->GetSampleRateWord (19), 0);
        EXPECT_EQ (c->GetLevel(), -6.0);
        EXPECT_EQ (c->GetEditorFilters().size(), 24u);
    }
    else
    {
        EXPECT_EQ (f, 1000.0f);
        EXPECT_EQ (g, 0.0f);
        EXPECT_EQ (c->GetSampleRateWord (19), 48000);
        EXPECT_EQ (c->GetLevel(), 0.0);
        EXPECT_EQ (c->GetEditorFilters().size(), 20u);
    }
}

INSTANTIATE_TEST_SUITE_P (Calibration, TwowayGen2Copy, ::testing::Values (true, false),
                          [] (const auto& info) { return info.param ? "With" : "Without"; });

TEST (TwowayGen2, RestoreBringsBackTheBackupWithoutSending)
{
    OnlineTwowayGen2 t;
    t.Load (kFullySetLines);
    t.model.BackupSettings();
    const auto before = t.Block();

    // Changes one value of each kind after the backup, including a notch and a shelf, so a field
    // missing from the backup or from the restore leaves a difference in the text compared below.
    t.model.SetLevel (-30.0, false);
    t.model.SetDelay (99.0, false);
    t.model.SetOptionalGain (3.0f, false);
    t.model.SetCrossover (120, false);
    float f = 4000, g = -9, q = 7;
    t.model.SetNotch (2, f, g, q, false);
    t.model.SetHighShelf (1, f, g, false);
    t.Sent();

    t.model.RestoreSettings();
    // Restoring changes the model only. The loudspeaker goes on playing the changed values until
    // the settings are sent.
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.Block(), before);
}

} // namespace

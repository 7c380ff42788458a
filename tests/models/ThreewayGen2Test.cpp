// The three-way generation-2 model against its simulated monitor: what is
// stored, what goes out on the bus and what the monitor then holds.
#include "ThreewayGen2TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{

using Gen2Terms::SlotWrite;

// A model with a value in every field, as a setup file would bring it.
const std::string kFullySetLines = Lines ({
    "Serial:3000101", "Group_ON:1", "Level_Sensitivity:-6", "Calibration_Level:81.5", "Optional_Gain:12",
    "Time-of-flight_Compensation:10", "Video_Delay:20", "Group_Sensitivity:-2", "GroupDelayCompensation:1", "Input:3",
    "Input1_AES_EBUChannel:2", "CrossoverFrequency(Hz):80", "BassExtensionXO(Hz):120", "RateFlatness:87.5",
    "RateCorrelated:91.25", "PhaseCalibratedWith:3600101",
    "LP_Shelve:1", "Frequency:120", "Gain:2", "SR:96000",
    "HP_Shelve:1", "Frequency:7000", "Gain:-2", "SR:96000",
    "HP_Shelve:2", "Frequency:8000", "Gain:-1.5", "SR:96000",
    "Notch:1", "Frequency:250", "Gain:-4", "Q_Value:3", "SR:96000",
    "Notch:14", "Frequency:1000", "Gain:-6", "Q_Value:2", "SR:96000" });

// ---- filters at 96 kHz -------------------------------------------------------------------------

struct NotchCase
{
    const char* name;
    // Counts from 0, so the sixteen notches are 0 to 15.
    int index;
    const char* sent;   // empty: nothing
};

class ThreewayNotchIndexes : public ::testing::TestWithParam<NotchCase> {};

// A valid index is checked twice, as bytes on the bus and as the filter the monitor then has. An
// invalid one must leave no trace except a log line.
TEST_P (ThreewayNotchIndexes, ReachTheirSlotOrNothing)
{
    const auto& c = GetParam();
    OnlineThreewayGen2 t;
    LogCapture log;
    // The saved text of the whole model, so that a stray write to some other field would show as
    // well.
    const auto before = t.Block();
    float f = 1000, g = -6, q = 2;
    t.model.SetNotch (c.index, f, g, q, false);

    // Reading the sent messages also empties the record, so the list is kept here for both
    // branches.
    const auto sent = t.Sent();
    if (std::string (c.sent).empty())
    {
        EXPECT_TRUE (sent.empty());
        EXPECT_EQ (t.Block(), before) << "nothing stored either";
        EXPECT_TRUE (log.Contains ("no notch"));
        return;
    }
    EXPECT_EQ (sent, (std::vector<std::string> { c.sent }));
    const auto n = t.device.NotchAt (c.index);
    EXPECT_NEAR (n.frequency, 1000.0, 0.5) << "terms computed for 96 kHz";
    EXPECT_NEAR (n.gainDb, -6.0, 0.01);
    EXPECT_NEAR (n.q, 2.0, 0.01);
}

// A notch's slot is its index plus 4, because the four shelves come first: index 0 goes to slot 04
// and index 15 to slot 19, written 13 in hex. Index 16 would be slot 20, past the last one. Both
// valid cases set the same filter, so their messages differ in the slot byte alone.
INSTANTIATE_TEST_SUITE_P (
    ThreewayGen2, ThreewayNotchIndexes,
    ::testing::Values (
        NotchCase { "LastNotchIsSlot19", 15, "05 10 0E 13 07 1E 7D 3F 65 AF F9 BF 10 53 77 3F 65 AF F9 3F 17 71 74 BF 00" },
        NotchCase { "FirstNotchIsSlot4", 0, "05 10 0E 04 07 1E 7D 3F 65 AF F9 BF 10 53 77 3F 65 AF F9 3F 17 71 74 BF 00" },
        NotchCase { "SeventeenthNotch", 16, "" },
        NotchCase { "NegativeIndex", -1, "" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ThreewayGen2, NotchLimitsAreHandedBackAndStored)
{
    OnlineThreewayGen2 t;
    float f = 500, g = 9, q = 45;
    // The setter takes its values by reference and writes the limited ones back: a gain of 9
    // returns as 6 and a Q of 45 as 30. Callers therefore need variables, not constants, and may
    // find them changed.
    t.model.SetNotch (3, f, g, q, false);
    EXPECT_EQ (g, 6.0f);
    EXPECT_EQ (q, 30.0f);
    float sf = 0, sg = 0, sq = 0;
    t.model.GetNotch (3, sf, sg, sq);
    EXPECT_EQ (sg, 6.0f);
    EXPECT_EQ (sq, 30.0f);

    // Both are set afresh because the first call has changed them; the frequency is still 500 Hz.
    q = 0;
    g = -3;
    t.model.SetNotch (3, f, g, q, false);
    EXPECT_EQ (q, 0.1f) << "Q 0 never reaches the wire";
    EXPECT_NEAR (t.device.NotchAt (3).q, 0.1, 0.001);
    EXPECT_EQ (t.device.GetUnplayableFilterWrites(), 0);
}

// Low shelves use slots 0 and 1, high shelves slots 2 and 3. The low shelf's 5 dB is cut to 3
// before the terms are computed, while the high shelf's -4 dB passes as it is. The exact bytes pin
// the slope and the 96 kHz rate, which the gains read back below would not show.
TEST (ThreewayGen2, ShelvesHaveTheGentleSlopeAt96kHz)
{
    OnlineThreewayGen2 t;
    float f = 1000, g = 5;
    t.model.SetLowShelf (0, f, g, false);
    EXPECT_EQ (g, 3.0f) << "the first shelf boosts at most 3 dB";
    f = 6000;
    g = -4;
    t.model.SetHighShelf (0, f, g, false);

    EXPECT_EQ (t.Sent(), (std::vector<std::string> {
        SlotWrite (0, "A1 3C 82 3F 6E 38 E8 BF E0 26 4D 3F 93 4E E8 3F D8 73 51 BF"),
        SlotWrite (2, "C9 96 32 3F 5D 34 3D BF BE 9E F3 3D CB D5 98 3F B1 03 8B BE") }));
    EXPECT_NEAR (t.device.LowShelfGainDb (0), 3.0, 0.01);
    EXPECT_NEAR (t.device.HighShelfGainDb (0), -4.0, 0.01);
}

// A setter call and the slot it should reach. The call is a function because shelves and notches
// take different arguments, and because the setters need variables they can write to.
struct FlatCase
{
    const char* name;
    std::function<void (ThreewayGen2&)> call;
    int slot;
    // False where the filter must still do something.
    bool flat;
};

class ThreewayFlatFilters : public ::testing::TestWithParam<FlatCase> {};

TEST_P (ThreewayFlatFilters, GoOutAsTheIdentity)
{
    OnlineThreewayGen2 t;
    GetParam().call (t.model);
    EXPECT_EQ (t.device.Slot (GetParam().slot).IsFlat(), GetParam().flat);
    EXPECT_EQ (t.device.GetUnplayableFilterWrites(), 0);
}

// Three reasons lead to a flat slot: a gain limited or set to 0, a shelf as low as 10 Hz, and a
// frequency above half the sample rate (50000 against 48000). The 10 Hz notch is the
// counterexample: the low-frequency rule for shelves does not hold for notches.
INSTANTIATE_TEST_SUITE_P (
    ThreewayGen2, ThreewayFlatFilters,
    ::testing::Values (
        FlatCase { "SecondHighShelfCannotBoost", [] (ThreewayGen2& m) { float f = 6000, g = 2; m.SetHighShelf (1, f, g, false); }, 3, true },
        FlatCase { "ShelfAt10Hz", [] (ThreewayGen2& m) { float f = 10, g = -6; m.SetLowShelf (1, f, g, false); }, 1, true },
        FlatCase { "NotchAt10HzStillRuns", [] (ThreewayGen2& m) { float f = 10, g = -6, q = 1; m.SetNotch (0, f, g, q, false); }, 4, false },
        FlatCase { "NotchAtZeroGain", [] (ThreewayGen2& m) { float f = 900, g = 0, q = 5; m.SetNotch (2, f, g, q, false); }, 6, true },
        FlatCase { "NotchPastNyquist", [] (ThreewayGen2& m) { float f = 50000, g = -6, q = 1; m.SetNotch (5, f, g, q, false); }, 9, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ThreewayGen2, ValuesThatAreNoNumbersNeverReachTheWire)
{
    OnlineThreewayGen2 t;
    // Starts from a fully set model, so that a refused value that was stored after all, or a field
    // reset to its default, changes the saved text.
    t.Load (kFullySetLines);
    const auto before = t.Block();
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    float f = nan, g = -3, q = 1;
    t.model.SetNotch (0, f, g, q, false);
    // Each call gets one bad value among good ones, so the refusal can be traced to that value:
    // first the frequency, here the gain.
    f = 1000;
    g = inf;
    t.model.SetLowShelf (0, f, g, false);
    t.model.SetLevel (std::nan (""), false);
    EXPECT_FALSE (t.model.SetDelay (inf, false));
    EXPECT_FALSE (t.model.SetOptionalGain (nan, false));

    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.Block(), before);
    // Five refused calls, so at least five log lines; more are allowed.
    EXPECT_GE (log.Lines().size(), 5);
}

// ---- level and delay ---------------------------------------------------------------------------

struct DelayCase
{
    const char* name;
    // Set and stored before the delay itself, in milliseconds.
    int videoDelay;
    double ms;
    bool sendOnly;
    // What the model reports afterwards: the limited value, or the old 0 for a send-only call.
    double stored;
    // The last three bytes of the message, the delay in steps of 48 to the millisecond.
    const char* sent;
    int headroom;
};

class ThreewayDelayLimits : public ::testing::TestWithParam<DelayCase> {};

// The limit of 100 ms applies to the sum that goes out, the delay plus the video delay, and not
// only to the delay the caller asks for.
TEST_P (ThreewayDelayLimits, StayWithin100Ms)
{
    const auto& c = GetParam();
    OnlineThreewayGen2 t;
    t.model.SetVideoDelay (c.videoDelay, false);
    // Drops the messages caused by the video delay, so that the check below sees the delay's own
    // message alone.
    t.Sent();

    EXPECT_TRUE (t.model.SetDelay (c.ms, c.sendOnly));
    EXPECT_DOUBLE_EQ (t.model.GetDelay(), c.stored);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { std::string ("05 10 02 00 ") + c.sent }));
    // Headroom is what the stored delay leaves of 100 ms, in whole milliseconds with the fraction
    // cut off: 100 - 12.5 gives 87. The video delay does not reduce it.
    EXPECT_EQ (t.model.GetDelayHeadroom(), c.headroom);
}

// With a video delay of 10, asking for 95 makes 105, which is limited to 100 and sent as 100 * 48
// = 4800, or 12C0 in hex. The fractional case sends 12.5 * 48 = 600, or 258 in hex. A negative
// delay is raised to 0.
INSTANTIATE_TEST_SUITE_P (
    ThreewayGen2, ThreewayDelayLimits,
    ::testing::Values (DelayCase { "AboveTheLimit", 0, 150.0, false, 100.0, "00 12 C0", 0 },
                       DelayCase { "VideoDelayOnTopOfSendOnly", 10, 95.0, true, 0.0, "00 12 C0", 100 },
                       DelayCase { "Negative", 0, -5.0, false, 0.0, "00 00 00", 100 },
                       DelayCase { "Fractional", 0, 12.5, false, 12.5, "00 02 58", 87 }),
    [] (const auto& info) { return std::string (info.param.name); });

// The group offset is added when sending: -10 and -3 make -13 dB. During a calibration bypass the
// same call sends the plain -10 dB.
TEST (ThreewayGen2, LevelCarriesTheGroupOffsetUnlessBypassed)
{
    OnlineThreewayGen2 t;
    t.Load ("Group_Sensitivity:-3\r\n");
    t.model.SetLevel (-10.0, false);
    EXPECT_NEAR (t.device.LevelDb(), -13.0, 0.001);
    t.model.SetCalibrationBypass (true, 0.0, false);
    t.model.SetLevel (-10.0, false);
    EXPECT_NEAR (t.device.LevelDb(), -10.0, 0.001);
}

// ---- group delay compensation and the woofer system ----------------------------------------------

struct GroupDelayCase
{
    // The mode asked for, which may be a number the monitor does not know.
    int mode;
    const char* sent;
    int stored;
};

class ThreewayGroupDelayModes : public ::testing::TestWithParam<GroupDelayCase> {};

// Mode 2 is passed on, and the other modes tried here go out as 1. The model stores the number it
// sent, so asking for 0 or 7 reads back as 1, both at once and after a reload.
TEST_P (ThreewayGroupDelayModes, OnlyTwoSwitchesItOn)
{
    const auto& c = GetParam();
    OnlineThreewayGen2 t;
    EXPECT_TRUE (t.model.SetGroupDelayCompensation (c.mode, false));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { c.sent }));
    int mode = -1;
    EXPECT_TRUE (t.model.GetGroupDelayCompensation (mode));
    EXPECT_EQ (mode, c.stored) << "stored as the monitor got it";
    EXPECT_EQ (t.device.Live().groupDelayMode, c.stored);

    // And the setup file brings the same setting back.
    ThreewayGen2 reloaded;
    // Reads the saved text into a new model, which shows that the setting survives through the
    // file and not merely in this object.
    auto in = StreamOf (t.Block());
    ASSERT_TRUE (reloaded.LoadBlock (*in));
    reloaded.GetGroupDelayCompensation (mode);
    EXPECT_EQ (mode, c.stored);
}

INSTANTIATE_TEST_SUITE_P (ThreewayGen2, ThreewayGroupDelayModes,
                          ::testing::Values (GroupDelayCase { 0, "05 43 00 01", 1 }, GroupDelayCase { 1, "05 43 00 01", 1 },
                                             GroupDelayCase { 2, "05 43 00 02", 2 }, GroupDelayCase { 7, "05 43 00 01", 1 }));

// The frequency fills the last three bytes of the message: 250 is FA in hex. That makes 0xFFFFFF
// the largest value that fits and 0x1000000 the first one refused; negative values are refused
// too, and a refusal keeps the stored 250.
TEST (ThreewayGen2, BassExtensionCrossoverGoesOutIn24Bits)
{
    OnlineThreewayGen2 t;
    EXPECT_TRUE (t.model.SetBassExtensionXO (250, false));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 4B 00 00 00 FA" }));
    EXPECT_EQ (t.device.Live().extensionCrossoverHz, 250u);
    int mode = -1, hz = 0;
    t.model.GetBassExtension (mode, hz);
    EXPECT_EQ (mode, 0);
    EXPECT_EQ (hz, 250);
    EXPECT_FALSE (t.model.SetBassExtensionMode (2, false)) << "the monitor has no extension presets";

    LogCapture log;
    EXPECT_FALSE (t.model.SetBassExtensionXO (-80, false));
    EXPECT_FALSE (t.model.SetBassExtensionXO (0x1000000, false));
    EXPECT_TRUE (t.Sent().empty());
    t.model.GetBassExtension (mode, hz);
    EXPECT_EQ (hz, 250);
}

// Setup files hold one key per line, so a line break inside the text would let its second half be
// read as a key of its own, here as a serial number of 1. The setter drops the break and joins the
// halves.
TEST (ThreewayGen2, PartnerTextStaysOnOneLine)
{
    ThreewayGen2 model;
    EXPECT_EQ (model.GetPhaseCalibratedWith(), "0");
    model.SetPhaseCalibratedWith ("3600101\r\nSerial:1");
    EXPECT_EQ (model.GetPhaseCalibratedWith(), "3600101Serial:1");

    auto in = StreamOf (SavedBlock (model));
    ThreewayGen2 reloaded;
    ASSERT_TRUE (reloaded.LoadBlock (*in));
    // A new model has serial 0, so a 1 here would mean that the text had been split.
    EXPECT_EQ (reloaded.GetSerial(), 0) << "the text did not turn into a key";
    EXPECT_EQ (reloaded.GetPhaseCalibratedWith(), "3600101Serial:1");
}

// ---- routing --------------------------------------------------------------------------------------

struct RouteCase
{
    const char* name;
    int input;
    bool digitalA, digitalB;
    const char* sent;   // empty: nothing
};

class ThreewayInputRouting : public ::testing::TestWithParam<RouteCase> {};

// Digital A wins when both flags are set, digital B counts only without A, and neither means
// analogue. The input number is stored even when the combination has no message to send.
TEST_P (ThreewayInputRouting, DigitalADecides)
{
    const auto& c = GetParam();
    OnlineThreewayGen2 t;
    t.model.SetInput (c.input, c.digitalA, c.digitalB, true, false);
    EXPECT_EQ (t.model.GetInput(), c.input);
    const auto sent = t.Sent();
    if (std::string (c.sent).empty())
        EXPECT_TRUE (sent.empty());
    else
        EXPECT_EQ (sent, (std::vector<std::string> { c.sent }));
}

// After 05 40 00 comes 03 for digital A, 04 for digital B or 02 for analogue, followed by two
// bytes that depend on the input. The same input can be valid for one kind and not for another: 5
// goes out with digital B but not as analogue.
INSTANTIATE_TEST_SUITE_P (
    ThreewayGen2, ThreewayInputRouting,
    ::testing::Values (RouteCase { "BothDigitalFlags", 2, true, true, "05 40 00 03 02 02" },
                       RouteCase { "DigitalB", 2, false, true, "05 40 00 04 00 02" },
                       RouteCase { "DigitalBInput5", 5, false, true, "05 40 00 04 02 01" },
                       RouteCase { "DigitalAInput4", 4, true, false, "05 40 00 03 02 00" },
                       RouteCase { "Analogue", 1, false, false, "05 40 00 02 00 01" },
                       RouteCase { "AnalogueInput5HasNoRow", 5, false, false, "" },
                       RouteCase { "DigitalAInput6HasNoRow", 6, true, true, "" }),
    [] (const auto& info) { return std::string (info.param.name); });

// ---- send-only ------------------------------------------------------------------------------------

struct SendOnlyCall
{
    const char* name;
    std::function<void (ThreewayGen2&)> call;
};

class ThreewaySendOnly : public ::testing::TestWithParam<SendOnlyCall> {};

// Guards previews and temporary states: the monitor hears the value, while a later save of the
// setup must still write what was there before. Comparing the whole saved text catches side
// effects on other fields too.
TEST_P (ThreewaySendOnly, PlaysButNeverChangesAStoredValue)
{
    OnlineThreewayGen2 t;
    t.Load (kFullySetLines);
    const auto before = t.Block();

    GetParam().call (t.model);

    EXPECT_FALSE (t.Sent().empty()) << "the value was played";
    EXPECT_EQ (t.Block(), before);
}

// The single-value calls use numbers other than the loaded ones, such as 50 ms against 10, because
// storing an equal value would go unnoticed. Bypass, measurement with bypass and the two store
// calls have no send-only switch set here, yet must leave the model alone just the same.
INSTANTIATE_TEST_SUITE_P (
    ThreewayGen2, ThreewaySendOnly,
    ::testing::Values (
        SendOnlyCall { "Level", [] (ThreewayGen2& m) { m.SetLevel (-20.0, true); } },
        SendOnlyCall { "Delay", [] (ThreewayGen2& m) { m.SetDelay (50.0, true); } },
        SendOnlyCall { "VideoDelay", [] (ThreewayGen2& m) { m.SetVideoDelay (40, true); } },
        SendOnlyCall { "OptionalGain", [] (ThreewayGen2& m) { m.SetOptionalGain (6.0f, true); } },
        SendOnlyCall { "Crossover", [] (ThreewayGen2& m) { m.SetCrossover (120, true); } },
        SendOnlyCall { "BassExtensionCrossover", [] (ThreewayGen2& m) { m.SetBassExtensionXO (60, true); } },
        SendOnlyCall { "GroupDelayCompensation", [] (ThreewayGen2& m) { m.SetGroupDelayCompensation (2, true); } },
        SendOnlyCall { "Input", [] (ThreewayGen2& m) { m.SetInput (2, true, false, true, true); } },
        SendOnlyCall { "Notch", [] (ThreewayGen2& m) { float f = 500, g = 9, q = 0; m.SetNotch (0, f, g, q, true); } },
        SendOnlyCall { "LowShelf", [] (ThreewayGen2& m) { float f = 300, g = 5; m.SetLowShelf (1, f, g, true); } },
        SendOnlyCall { "HighShelf", [] (ThreewayGen2& m) { float f = 9000, g = -4; m.SetHighShelf (0, f, g, true); } },
        SendOnlyCall { "FullBypass", [] (ThreewayGen2& m) { m.SetCalibrationBypass (true, 0.0, false); } },
        SendOnlyCall { "PartialBypass", [] (ThreewayGen2& m) { m.SetCalibrationBypass (false, 0.0, false); } },
        SendOnlyCall { "MeasurementWithBypass", [] (ThreewayGen2& m) { m.PrepareMeasurement (-20.0f, 0.0, true, true); } },
        SendOnlyCall { "StoreWithLevelOffset", [] (ThreewayGen2& m) { m.StoreSettingsWithLevelOffset (0.0f, -3.0f); } },
        SendOnlyCall { "StoreDefaults", [] (ThreewayGen2& m) { m.StoreDefaults(); } },
        SendOnlyCall { "OutputModeWithFirstFlag",
                       [] (ThreewayGen2& m) { m.SetOutputMode (true, false, false, false, false, false, false, false, false, -10, 0); } }),
    [] (const auto& info) { return std::string (info.param.name); });

// ---- everything at once, bypass, measurement ----------------------------------------------------

TEST (ThreewayGen2, SendAllSettingsGoesOutInItsOrderWithoutTheBroadcast)
{
    OnlineThreewayGen2 t;
    t.Load (kFullySetLines);
    t.model.SendAllSettings();

    // Only the openings of the messages, to fix their order; the values are checked on the monitor
    // below. Delay, level, optional gain and group delay compensation go out before the filters.
    std::vector<std::string> expected { "05 17 01", "05 10 02 00", "05 10 01 00", "05 10 01 09", "05 43 00 01" };
    // The twenty slots go out in rising order, four shelves and then sixteen notches, including
    // filters the setup lines never mention.
    for (int slot = 0; slot < 20; ++slot)
    {
        char head[16];
        std::snprintf (head, sizeof (head), "05 10 0E %02X", slot);
        expected.push_back (head);
    }
    // The crossovers follow the filters: 80 Hz is 50 in hex and 120 Hz is 78.
    expected.insert (expected.end(), { "05 3B 00 50", "05 4B 00 00 00 78", "05 3D 00 00" });
    EXPECT_TRUE (StartWith (t.Sent(), expected));

    EXPECT_EQ (t.device.GetBroadcast04Count(), 0);
    EXPECT_NEAR (t.device.DelayMs(), 30.0, 1e-9) << "10 ms and the video delay";
    // Stored level and group offset together: -6 and -2 make -8 dB.
    EXPECT_NEAR (t.device.LevelDb(), -8.0, 0.001);
    EXPECT_NEAR (t.device.NotchAt (13).gainDb, -6.0, 0.01);
    EXPECT_EQ (t.device.Live().extensionCrossoverHz, 120u);
}

TEST (ThreewayGen2, BypassResendsGroupDelayAndWaitsBeforeTheFilters)
{
    OnlineThreewayGen2 t;
    t.Load (kFullySetLines);
    // Fills the monitor with real filters, level and delay first; otherwise it could look bypassed
    // without the call doing anything. The record is then emptied.
    t.model.SendAllSettings();
    t.Sent();

    const double start = t.bus.clock.NowMs();
    t.model.SetCalibrationBypass (true, 0.0, false);
    // Measured over the whole call on the bus's clock, so 50 ms is a lower bound for waiting and
    // sending together.
    EXPECT_GE (t.bus.clock.NowMs() - start, 50.0);

    // Complete messages this time, because the neutral values matter as much as the order.
    std::vector<std::string> expected { "05 10 02 00 00 00 00", "05 43 00 01", "05 10 01 00 7F FF FF", "05 10 01 09 00 00 00" };
    for (int slot = 0; slot < 20; ++slot)
        expected.push_back (SlotWrite (slot, Gen2Terms::kFlat));
    EXPECT_EQ (t.Sent(), expected) << "no delay, the group delay again, 0 dB, no optional gain, flat filters";
    for (int slot = 0; slot < 20; ++slot)
        EXPECT_TRUE (t.device.Slot (slot).IsFlat()) << slot;
    EXPECT_NEAR (t.device.LevelDb(), 0.0, 0.001);
    EXPECT_EQ (t.device.DelayMs(), 0.0);
}

// Unlike a measurement with bypass, this one changes the model: some stored filters are cleared
// for good, while the others keep shaping the sound. Whoever needs the old filters afterwards must
// have saved them before the call.
TEST (ThreewayGen2, MeasurementWithoutBypassClearsTheCalibrationFilters)
{
    OnlineThreewayGen2 t;
    t.Load (kFullySetLines);
    EXPECT_TRUE (t.model.PrepareMeasurement (-30.0f, 0.0, false, true));

    const auto sent = t.Sent();
    // Needed before the indexes below: size() is unsigned, so subtracting 4 from a shorter list
    // would wrap round to a huge index.
    ASSERT_GE (sent.size(), 4u);
    // Counted from the end, so the check does not depend on how many messages precede. Both
    // crossovers go to 1 Hz before the last two messages.
    EXPECT_EQ (sent[sent.size() - 4], "05 3B 00 01");
    EXPECT_EQ (sent[sent.size() - 3], "05 4B 00 00 00 01");
    EXPECT_EQ (sent[sent.size() - 2], "FF 1F 04 0C 37");
    EXPECT_EQ (sent.back(), "05 05 05 80 00 00 00 00 16 00 01 90 00 02 DA");

    // The gain starts at 1, so that a getter which wrote nothing could not pass the first check
    // for 0.
    float f = 0, g = 1, q = 0;
    for (int i = 0; i < 2; ++i)
    {
        t.model.GetLowShelf (i, f, g);
        EXPECT_EQ (g, 0.0f) << "low shelf " << i;
    }
    t.model.GetHighShelf (0, f, g);
    EXPECT_EQ (g, 0.0f);
    t.model.GetHighShelf (1, f, g);
    EXPECT_EQ (g, -1.5f) << "the second high shelf stays";
    t.model.GetNotch (0, f, g, q);
    EXPECT_EQ (g, -4.0f) << "notches 1 to 12 stay";
    // Index 13 is Notch:14 of the loaded lines, which had -6 dB.
    t.model.GetNotch (13, f, g, q);
    EXPECT_EQ (g, 0.0f) << "notches 13 to 16 are cleared";

    EXPECT_EQ (t.device.GetCaptureRequests(), 1);
    EXPECT_EQ (t.device.Live().extensionCrossoverHz, 1u);
    int mode = -1, hz = 0;
    t.model.GetBassExtension (mode, hz);
    EXPECT_EQ (hz, 120) << "the measurement crossovers are not stored";
}

TEST (ThreewayGen2, OfflineModelStoresAndSendsNothing)
{
    OnlineThreewayGen2 t;
    t.GoOffline();
    // Offline, false means "not sent" and not "refused": the delay of 20 and the crossover of 90
    // are stored all the same, as the checks below show.
    EXPECT_FALSE (t.model.PrepareMeasurement (-30.0f, 0.0, true, true));
    EXPECT_FALSE (t.model.SetDelay (20.0, false));
    EXPECT_FALSE (t.model.SetGroupDelayCompensation (1, false));
    EXPECT_FALSE (t.model.SetBassExtensionXO (90, false));
    t.model.SendAllSettings();
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.model.GetDelay(), 20.0);
    int mode = 0, hz = 0;
    t.model.GetGroupDelayCompensation (mode);
    t.model.GetBassExtension (mode, hz);
    EXPECT_EQ (hz, 90);
}

// ---- read-back, memory ----------------------------------------------------------------------------

TEST (ThreewayGen2, UnknownSampleRatesAreAskedFor)
{
    OnlineThreewayGen2 t;
    // A rate of 0 in the file stands for "not known", which makes the getter ask the monitor for
    // that filter.
    t.Load (Lines ({ "LP_Shelve:2", "Frequency:80", "Gain:-1", "SR:0", "Notch:3", "Frequency:700", "Gain:-2", "Q_Value:4", "SR:0" }));

    float f = 0, g = 0, q = 0;
    t.model.GetLowShelf (1, f, g);
    // A question carries 8E where a write has 0E, followed by the slot: 01 for the second low
    // shelf, and 06 for the third notch below.
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 8E 01" }));
    // An answer without a usable rate leaves the word at 0, and the frequency from the file stays
    // valid.
    EXPECT_EQ (t.model.GetSampleRateWord (1), 0) << "the monitor's answer holds no rate the model keeps";
    EXPECT_EQ (f, 80.0f);

    t.model.GetNotch (2, f, g, q);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 8E 06" }));
    EXPECT_EQ (t.model.GetSampleRateWord (6), 96000);
    // The rate is known by now, so the same getter answers from the model without using the bus.
    t.model.GetNotch (2, f, g, q);
    EXPECT_TRUE (t.Sent().empty()) << "asked once";
}

// The store request, 05 15 33 00, saves what is playing, so the crossover has to be 1 Hz before it
// and go back to 80 Hz (50 in hex) after it. Moving either message would store the wrong crossover
// or leave the wrong one playing.
TEST (ThreewayGen2, StoreDefaultsLeavesANeutralMemoryAndTheLiveCrossover)
{
    OnlineThreewayGen2 t;
    t.Load (kFullySetLines);
    t.model.SendAllSettings();
    t.Sent();

    EXPECT_TRUE (t.model.StoreDefaults());
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 05 7F FF FF", "05 3A 01 00 00 00 00", "05 3A 02 FF FF FF B5",
                                                     "05 3B 00 01", "05 15 33 00", "05 3B 00 50" }));
    EXPECT_EQ (t.device.Memory().crossoverHz, 1);
    EXPECT_EQ (t.device.Live().crossoverHz, 80);
}

// The same six messages as after a successful store: putting the crossover back must not depend on
// the answer, or a refusal would leave the monitor at 1 Hz. Only the return value tells the caller
// that nothing was stored.
TEST (ThreewayGen2, StoreDefaultsRefusedByTheMemoryLeavesTheLiveCrossoverPlaying)
{
    OnlineThreewayGen2 t;
    t.Load (kFullySetLines);
    t.model.SendAllSettings();
    t.Sent();
    t.device.RefuseRequests (0x15, 0x33);

    EXPECT_FALSE (t.model.StoreDefaults());
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 05 7F FF FF", "05 3A 01 00 00 00 00", "05 3A 02 FF FF FF B5",
                                                     "05 3B 00 01", "05 15 33 00", "05 3B 00 50" }));
    EXPECT_EQ (t.device.GetStores(), 0);
    EXPECT_EQ (t.device.Live().crossoverHz, 80);
}

// The text must match in full and in case: a lower-case k207a, a K207 without its letter and a
// K205A in place of K205B are all turned down.
TEST (ThreewayGen2, KnowsItsModelTexts)
{
    for (const char* m : { "K205B", "K206A", "K207A", "K208A" })
        EXPECT_TRUE (ThreewayGen2::HandlesModel (m)) << m;
    for (const char* m : { "K205A", "K207", "k207a", "K203A" })
        EXPECT_FALSE (ThreewayGen2::HandlesModel (m)) << m;
}

} // namespace

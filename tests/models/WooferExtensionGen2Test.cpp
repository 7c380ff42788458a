// The woofer-system model against its simulated loudspeaker: settings,
// notches, banks, measurements and what stays stored.
#include "WooferExtensionGen2TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{

using Gen2Terms::SlotWrite;
using WooferExtensionGen2Presets::BwTable;
using WooferExtensionGen2Presets::FwTable;

const std::string kMeasurementMode = "05 05 05 80 00 00 00 00 16 00 01 90 00 02 DA";

// A calibrated woofer system as a setup file brings it: mode 2, an imported
// room filter, notches and shelves set.
const std::string kFullySetLines = Lines ({
    "Serial:3600101", "Group_ON:1", "Level_Sensitivity:-6", "Calibration_Level:81.5", "Optional_Gain:6",
    "Time-of-flight_Compensation:10", "Video_Delay:20", "Group_Sensitivity:-2", "Input:3", "CrossoverFrequency(Hz):1",
    "BassExtensionXO(Hz):85", "BassExtensionMode:2", "RateFlatness:87.5", "RateCorrelated:91.25",
    "PhaseCalibratedWith:3000101", "Input1_AES_EBUChannel:2",
    "LP_Shelve:1", "Frequency:60", "Gain:2", "SR:48000",
    "HP_Shelve:2", "Frequency:150", "Gain:-3", "SR:48000",
    "Notch:1", "Frequency:45", "Gain:-4", "Q_Value:3", "SR:48000",
    "Notch:5", "Frequency:120", "Gain:-2", "Q_Value:5", "SR:48000",
    "ROOM_FILT:15", "COEFF:0.998; -1.99; 0.992; 1.99; -0.992",
    "BW_FILT:3", "COEFF:1.0009775467; -1.9993287481; 0.9983666176; 1.9993287481; -0.9993441643" });

std::string Head (const char* format, int n)
{
    char text[32];
    std::snprintf (text, sizeof (text), format, n);
    return text;
}

// ---- a new model --------------------------------------------------------------------------------

TEST (WooferExtensionGen2, NewModelRunsTheDefaultExtension)
{
    WooferExtensionGen2 model;
    int mode = 0, hz = 0;
    model.GetBassExtension (mode, hz);
    EXPECT_EQ (mode, -1);
    EXPECT_EQ (hz, 1);
    model.GetCrossover (hz);
    EXPECT_EQ (hz, 1);
    float flatness = -1, correlated = -1;
    EXPECT_TRUE (model.GetRatings (flatness, correlated));
    EXPECT_EQ (flatness, 0.0f);
    EXPECT_EQ (correlated, 0.0f);
    EXPECT_EQ (model.GetPhaseCalibratedWith(), "0");

    for (int i = 0; i < 12; ++i)
    {
        float f = 0, g = 1, q = 0;
        model.GetNotch (i, f, g, q);
        EXPECT_EQ (g, 0.0f) << i;
    }
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (model.GetBwBank().entries[(size_t) i].coefficients, AsSent (BwTable (-1)[(size_t) i])) << i;
        EXPECT_EQ (model.GetFwBank().entries[(size_t) i].coefficients, AsSent (FwTable (-1)[(size_t) i])) << i;
    }
    for (int i = 12; i < 22; ++i)
        EXPECT_TRUE (model.GetSlotBank().entries[(size_t) i].IsPassThrough()) << i;

    const auto filters = model.GetFilters();
    ASSERT_EQ (filters.size(), 8u) << "two low, two high shelves and the first four notches";
    EXPECT_EQ (filters[0].type, FilterRecord::kTypeLowShelf);
    EXPECT_EQ (filters[3].type, FilterRecord::kTypeHighShelf);
    EXPECT_EQ (filters[7].type, FilterRecord::kTypeNotch);
    EXPECT_EQ (filters[7].index, 7);
    EXPECT_EQ (filters[7].sampleRate, 48000);
}

TEST (WooferExtensionGen2, KnowsItsModelTexts)
{
    EXPECT_TRUE (WooferExtensionGen2::HandlesModel ("K236A"));
    EXPECT_TRUE (WooferExtensionGen2::HandlesModel ("K237A"));
    EXPECT_FALSE (WooferExtensionGen2::HandlesModel ("K236"));
    EXPECT_FALSE (WooferExtensionGen2::HandlesModel ("K207A"));
}

// ---- everything at once -------------------------------------------------------------------------

TEST (WooferExtensionGen2, SendAllSettingsGoesOutInItsOrder)
{
    OnlineWooferExtensionGen2 t;
    t.Load (kFullySetLines);

    const double start = t.bus.clock.NowMs();
    t.model.SendAllSettings();
    EXPECT_GE (t.bus.clock.NowMs() - start, 40.0);

    std::vector<std::string> expected { "05 17 01", "05 10 02 00 00 05 A0", "05 10 01 09 00 00 3C", "05 3B 00 01" };
    for (int slot = 0; slot < 16; ++slot)
        expected.push_back (Head ("05 10 0E %02X", slot));
    for (int slot = 16; slot < 22; ++slot)
        expected.push_back (Head ("05 10 0E %02X", slot));
    for (int i = 0; i < 20; ++i)
        expected.push_back (Head ("05 10 11 %02X", i));
    for (int i = 0; i < 20; ++i)
        expected.push_back (Head ("05 10 12 %02X", i));
    expected.insert (expected.end(), { "05 3D 00 00", "05 10 01 00" });
    EXPECT_TRUE (StartWith (t.Sent(), expected));

    EXPECT_NEAR (t.device.LevelDb(), -8.0, 0.001) << "sent last";
    EXPECT_NEAR (t.device.DelayMs(), 30.0, 1e-9);
    EXPECT_NEAR (t.device.NotchAt (4).gainDb, -2.0, 0.01);
    EXPECT_EQ (t.device.Slot (18).terms, (std::array<float, 5> { 0.998f, -1.99f, 0.992f, 1.99f, -0.992f })) << "room filter 15";
    EXPECT_EQ (t.device.BwEntry (2).terms, AsSent (BwTable (2)[2]));
    EXPECT_EQ (t.device.GetUnplayableWrites(), 0);
}

TEST (WooferExtensionGen2, CrossoverIsAlwaysFullBand)
{
    OnlineWooferExtensionGen2 t;
    t.Load ("CrossoverFrequency(Hz):85\r\n");
    EXPECT_TRUE (t.model.SetCrossover (85, false));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 3B 00 01" }));
    int hz = 0;
    t.model.GetCrossover (hz);
    EXPECT_EQ (hz, 1);
}

TEST (WooferExtensionGen2, ExtensionCrossoverIsKeptNotSent)
{
    OnlineWooferExtensionGen2 t;
    EXPECT_TRUE (t.model.SetBassExtensionXO (120, false));
    EXPECT_TRUE (t.Sent().empty()) << "the partner monitor takes it";
    int mode = 0, hz = 0;
    t.model.GetBassExtension (mode, hz);
    EXPECT_EQ (hz, 120);

    t.GoOffline();
    EXPECT_FALSE (t.model.SetBassExtensionXO (90, false));
    t.model.GetBassExtension (mode, hz);
    EXPECT_EQ (hz, 90);
    EXPECT_TRUE (t.model.SetBassExtensionMode (3, false)) << "true even offline";
    t.model.GetBassExtension (mode, hz);
    EXPECT_EQ (mode, 3);
}

// ---- level and delay ------------------------------------------------------------------------------

struct DelayCase
{
    const char* name;
    int videoDelay;
    bool bypass;
    double ms;
    double stored;
    const char* sent;
};

class WooferDelays : public ::testing::TestWithParam<DelayCase> {};

TEST_P (WooferDelays, StayWithin100MsAndKeepTheVideoDelayWhileMeasuring)
{
    const auto& c = GetParam();
    OnlineWooferExtensionGen2 t;
    t.model.SetVideoDelay (c.videoDelay, false);
    if (c.bypass)
        t.model.SetCalibrationBypass (true, 0.0, false);
    t.Sent();

    EXPECT_TRUE (t.model.SetDelay (c.ms, false));
    EXPECT_DOUBLE_EQ (t.model.GetDelay(), c.stored);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { std::string ("05 10 02 00 ") + c.sent }));
}

INSTANTIATE_TEST_SUITE_P (WooferExtensionGen2, WooferDelays,
                          ::testing::Values (DelayCase { "AboveTheLimit", 0, false, 150.0, 100.0, "00 12 C0" },
                                             DelayCase { "VideoDelayOnTop", 20, false, 90.0, 90.0, "00 12 C0" },
                                             DelayCase { "WhileBypassed", 20, true, 90.0, 90.0, "00 12 C0" },
                                             DelayCase { "Negative", 0, false, -3.0, 0.0, "00 00 00" }),
                          [] (const auto& info) { return std::string (info.param.name); });

// ---- notches --------------------------------------------------------------------------------------

TEST (WooferExtensionGen2, NotchesAreNotLimited)
{
    OnlineWooferExtensionGen2 t;
    float f = 50, g = 12, q = 4;
    t.model.SetNotch (0, f, g, q, false);
    EXPECT_EQ (g, 12.0f);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { SlotWrite (4, "09 28 80 3F BC E3 FF BF 34 7A 7F 3F BC E3 FF 3F 47 CA 7F BF") }));
    EXPECT_NEAR (t.device.NotchAt (0).gainDb, 12.0, 0.05);

    g = 0;
    t.model.SetNotch (11, f, g, q, false);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { SlotWrite (15, Gen2Terms::kFlat) }));
}

TEST (WooferExtensionGen2, QOfZeroIsKeptAndPlayedAsOne)
{
    OnlineWooferExtensionGen2 t;
    float f = 200, g = -3, q = 0;
    t.model.SetNotch (1, f, g, q, false);
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { SlotWrite (5, "D2 DA 7E 3F 0B FE FB BF 7E 4D 79 3F 0B FE FB 3F 50 28 78 BF") }));
    float sf = 0, sg = 0, sq = 0;
    t.model.GetNotch (1, sf, sg, sq);
    EXPECT_EQ (sq, 1.0f);
    EXPECT_NEAR (t.device.NotchAt (1).q, 1.0, 0.01);

    q = -2;
    t.model.SetNotch (1, f, g, q, true);
    EXPECT_NEAR (t.device.NotchAt (1).q, 1.0, 0.01);
    EXPECT_EQ (t.device.GetUnplayableWrites(), 0);
}

TEST (WooferExtensionGen2, NotchIndexesOutsideTheTwelveAreRefused)
{
    OnlineWooferExtensionGen2 t;
    const auto before = t.Block();
    LogCapture log;
    for (int index : { -1, 12, 16 })
    {
        float f = 100, g = -3, q = 1;
        t.model.SetNotch (index, f, g, q, false);
    }
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.Block(), before) << "the room filters behind the notches stay";
    EXPECT_EQ (log.Lines().size(), 3);
}

TEST (WooferExtensionGen2, BankIndexesOutsideTheBanksAreRefused)
{
    OnlineWooferExtensionGen2 t;
    t.model.SetSerial (OnlineWooferExtensionGen2::kSerial);
    const auto before = t.Block();
    LogCapture log;
    FilterBankEntry e;
    e.index = 20;
    EXPECT_FALSE (t.model.SetBwEntry (5, e)) << "an entry whose own index is past the bank";
    e.index = 5;
    EXPECT_FALSE (t.model.SetFwEntry (20, e));
    EXPECT_FALSE (t.model.SetBwEntry (-1, e));
    EXPECT_FALSE (t.model.SetSlotEntry (22, e));
    e.coefficients[2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE (t.model.SetSlotEntry (14, e));
    EXPECT_TRUE (t.Sent().empty());
    EXPECT_EQ (t.Block(), before);
}

TEST (WooferExtensionGen2, EntriesTheProcessorCannotRunAreKeptButSentFlat)
{
    OnlineWooferExtensionGen2 t;
    LogCapture log;
    FilterBankEntry e;
    e.index = 3;
    e.coefficients = { 1.0f, 0.0f, 0.0f, 0.0f, -1.5f };   // poles outside the unit circle
    EXPECT_TRUE (t.model.SetFwEntry (3, e));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 12 03 " + Gen2Terms::kFlat }));
    EXPECT_EQ (t.model.GetFwBank().entries[3].coefficients, e.coefficients);
    EXPECT_EQ (t.device.GetUnplayableWrites(), 0);
    EXPECT_TRUE (log.Contains ("unstable"));
}

// ---- routing and status ---------------------------------------------------------------------------

struct RouteCase
{
    const char* name;
    int input;
    bool digitalA, digitalB;
    const char* sent;
};

class WooferRouting : public ::testing::TestWithParam<RouteCase> {};

TEST_P (WooferRouting, SendsTheRowOfItsTable)
{
    const auto& c = GetParam();
    OnlineWooferExtensionGen2 t;
    t.model.SetInput (c.input, c.digitalA, c.digitalB, true, false);
    EXPECT_EQ (t.model.GetInput(), c.input);
    const auto sent = t.Sent();
    if (std::string (c.sent).empty())
        EXPECT_TRUE (sent.empty());
    else
        EXPECT_EQ (sent, (std::vector<std::string> { c.sent }));
}

INSTANTIATE_TEST_SUITE_P (
    WooferExtensionGen2, WooferRouting,
    ::testing::Values (RouteCase { "DigitalAInput2", 2, true, false, "05 40 00 03 02 02" },
                       RouteCase { "DigitalADecides", 2, true, true, "05 40 00 03 02 02" },
                       RouteCase { "DigitalBInput1", 1, false, true, "05 40 00 04 02 01" },
                       RouteCase { "DigitalBInput4", 4, false, true, "05 40 00 04 02 00" },
                       RouteCase { "AnalogueInput4", 4, false, false, "05 40 00 01 02 00" },
                       RouteCase { "Input6HasNoRow", 6, false, false, "" },
                       RouteCase { "NegativeInputHasNoRow", -1, false, true, "" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (WooferExtensionGen2, StoredSwitchIsBitTwoOfTheFourthStatusByte)
{
    OnlineWooferExtensionGen2 t;
    EXPECT_FALSE (t.model.IsStoredSwitchOn());
    t.device.storedSettingsSwitch = true;
    EXPECT_TRUE (t.model.IsStoredSwitchOn());
    t.device.RefuseRequests (0x55);
    EXPECT_FALSE (t.model.IsStoredSwitchOn());
}

// ---- bass-extension presets -----------------------------------------------------------------------

TEST (WooferExtensionGen2, ModeChangeReloadsNotchGainsRoomFiltersAndBanks)
{
    OnlineWooferExtensionGen2 t;
    t.Load (kFullySetLines);
    EXPECT_TRUE (t.model.SetBassExtensionMode (4, false));

    EXPECT_EQ (t.Sent().size(), 12u + 6u + 20u + 20u);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ (t.device.BwEntry (i).terms, AsSent (BwTable (4)[(size_t) i])) << i;
        EXPECT_EQ (t.device.FwEntry (i).terms, AsSent (FwTable (4)[(size_t) i])) << i;
    }
    float f = 0, g = 1, q = 0;
    t.model.GetNotch (4, f, g, q);
    EXPECT_EQ (g, 0.0f);
    EXPECT_EQ (f, 120.0f) << "the notch keeps where it sat";
    EXPECT_TRUE (t.model.GetSlotBank().entries[14].IsPassThrough()) << "the room filter is gone";
    int mode = 0, hz = 0;
    t.model.GetBassExtension (mode, hz);
    EXPECT_EQ (mode, 4);
}

TEST (WooferExtensionGen2, SendOnlyModePlaysThePresetAndKeepsTheCalibration)
{
    OnlineWooferExtensionGen2 t;
    t.Load (kFullySetLines);
    const auto before = t.Block();

    EXPECT_TRUE (t.model.SetBassExtensionMode (0, true));
    EXPECT_EQ (t.Block(), before);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (t.device.BwEntry (i).IsFlat()) << i;
    EXPECT_TRUE (t.device.Slot (18).IsFlat());

    t.model.SendAllSettings();
    EXPECT_EQ (t.device.Slot (18).terms, (std::array<float, 5> { 0.998f, -1.99f, 0.992f, 1.99f, -0.992f }));
    EXPECT_EQ (t.device.BwEntry (2).terms, AsSent (BwTable (2)[2]));
}

// ---- send-only ------------------------------------------------------------------------------------

struct SendOnlyCall
{
    const char* name;
    std::function<void (WooferExtensionGen2&)> call;
};

class WooferSendOnly : public ::testing::TestWithParam<SendOnlyCall> {};

TEST_P (WooferSendOnly, PlaysButNeverChangesAStoredValue)
{
    OnlineWooferExtensionGen2 t;
    t.Load (kFullySetLines);
    const auto before = t.Block();

    GetParam().call (t.model);

    EXPECT_FALSE (t.Sent().empty()) << "the value was played";
    EXPECT_EQ (t.Block(), before);
}

INSTANTIATE_TEST_SUITE_P (
    WooferExtensionGen2, WooferSendOnly,
    ::testing::Values (
        SendOnlyCall { "Level", [] (WooferExtensionGen2& m) { m.SetLevel (-20.0, true); } },
        SendOnlyCall { "Delay", [] (WooferExtensionGen2& m) { m.SetDelay (50.0, true); } },
        SendOnlyCall { "VideoDelay", [] (WooferExtensionGen2& m) { m.SetVideoDelay (40, true); } },
        SendOnlyCall { "OptionalGain", [] (WooferExtensionGen2& m) { m.SetOptionalGain (12.0f, true); } },
        SendOnlyCall { "Crossover", [] (WooferExtensionGen2& m) { m.SetCrossover (120, true); } },
        SendOnlyCall { "Input", [] (WooferExtensionGen2& m) { m.SetInput (2, true, false, true, true); } },
        SendOnlyCall { "Notch", [] (WooferExtensionGen2& m) { float f = 500, g = 9, q = 0; m.SetNotch (0, f, g, q, true); } },
        SendOnlyCall { "LowShelf", [] (WooferExtensionGen2& m) { float f = 300, g = 5; m.SetLowShelf (1, f, g, true); } },
        SendOnlyCall { "HighShelf", [] (WooferExtensionGen2& m) { float f = 9000, g = -4; m.SetHighShelf (0, f, g, true); } },
        SendOnlyCall { "ExtensionMode", [] (WooferExtensionGen2& m) { m.SetBassExtensionMode (3, true); } },
        SendOnlyCall { "BwEntry", [] (WooferExtensionGen2& m) { FilterBankEntry e; e.index = 4; e.coefficients[0] = 2; m.SetBwEntry (4, e, true); } },
        SendOnlyCall { "RoomEntry", [] (WooferExtensionGen2& m) { FilterBankEntry e; e.index = 14; e.coefficients[0] = 2; m.SetSlotEntry (14, e, true); } },
        SendOnlyCall { "FullBypass", [] (WooferExtensionGen2& m) { m.SetCalibrationBypass (true, 0.0, false); } },
        SendOnlyCall { "PartialBypass", [] (WooferExtensionGen2& m) { m.SetCalibrationBypass (false, 0.0, false); } },
        SendOnlyCall { "MeasurementWithBypass", [] (WooferExtensionGen2& m) { m.PrepareMeasurement (-20.0f, 0.0, true, true); } },
        SendOnlyCall { "StoreWithLevelOffset", [] (WooferExtensionGen2& m) { m.StoreSettingsWithLevelOffset (0.0f, -3.0f); } },
        SendOnlyCall { "StoreDefaults", [] (WooferExtensionGen2& m) { m.StoreDefaults(); } },
        SendOnlyCall { "OutputModeWithFirstFlag",
                       [] (WooferExtensionGen2& m) { m.SetOutputMode (true, false, false, false, false, false, false, false, false, -10, 0); } }),
    [] (const auto& info) { return std::string (info.param.name); });

// ---- bypass and measurements ----------------------------------------------------------------------

TEST (WooferExtensionGen2, BypassLeavesTheSecondHighShelfAndTheUpperNotches)
{
    OnlineWooferExtensionGen2 t;
    t.Load (kFullySetLines);
    t.model.SendAllSettings();
    t.Sent();

    t.model.SetCalibrationBypass (false, 0.0, false);
    std::vector<std::string> expected { "05 10 02 00 00 03 C0" };
    for (int slot : { 0, 1, 2, 4, 5, 6, 7 })
        expected.push_back (SlotWrite (slot, Gen2Terms::kFlat));
    EXPECT_EQ (t.Sent(), expected) << "the video delay alone, three shelves and notches 1 to 4 flat, no level";
    EXPECT_FALSE (t.device.Slot (3).IsFlat()) << "high shelf 2 stays";
    EXPECT_NEAR (t.device.NotchAt (4).gainDb, -2.0, 0.01) << "notch 5 stays";
}

TEST (WooferExtensionGen2, WooferSystemMeasurementKeepsLevelAndDelayAndClearsItsFilters)
{
    OnlineWooferExtensionGen2 t;
    t.Load (kFullySetLines);
    const double start = t.bus.clock.NowMs();
    EXPECT_TRUE (t.model.PrepareWooferSystemMeasurement (-20.0f, 0.0, true, true, true, false, false));
    EXPECT_GE (t.bus.clock.NowMs() - start, 200.0);

    std::vector<std::string> expected { "05 10 02 00 00 03 C0", "05 10 01 00 7F FF FF", "05 10 01 09 00 00 00" };
    for (int slot : { 0, 1, 2, 4, 5, 6, 7 })
        expected.push_back (SlotWrite (slot, Gen2Terms::kFlat));
    expected.insert (expected.end(), { "05 10 01 00 40 26 E6", "05 10 02 00 00 05 A0" });
    for (int slot : { 0, 1, 2, 4, 5, 6, 7 })
        expected.push_back (SlotWrite (slot, Gen2Terms::kFlat));
    expected.insert (expected.end(), { "05 3B 00 01", "05 4B 00 00 00 01", "05 10 01 09 00 00 3C", "FF 1F 0C CC CC",
                                       "05 05 05 90 00 00 00 00 16 00 01 90 00 02 DA" });
    EXPECT_EQ (t.Sent(), expected);

    float f = 0, g = 1, q = 0;
    t.model.GetLowShelf (0, f, g);
    EXPECT_EQ (g, 0.0f);
    t.model.GetNotch (0, f, g, q);
    EXPECT_EQ (g, 0.0f) << "cleared for good";
    t.model.GetHighShelf (1, f, g);
    EXPECT_EQ (g, -3.0f) << "the partner's shelf stays";
    t.model.GetNotch (4, f, g, q);
    EXPECT_EQ (g, -2.0f);
    EXPECT_EQ (t.model.GetLevel(), -6.0);
    EXPECT_EQ (t.device.GetCaptureRequests(), 1);
}

struct RouteFlags
{
    bool r1, r2, r3;
    const char* flags;
};

class WooferMeasurementRoutes : public ::testing::TestWithParam<RouteFlags> {};

TEST_P (WooferMeasurementRoutes, ReachTheSignalMode)
{
    OnlineWooferExtensionGen2 t;
    const auto& c = GetParam();
    EXPECT_TRUE (t.model.PrepareWooferSystemMeasurement (0.0f, 0.0, false, false, c.r1, c.r2, c.r3));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 09 00 00 3C", "FF 1F 7F FF FF",
                                                     std::string ("05 05 05 ") + c.flags + " 00 00 00 00 16 00 01 90 00 02 DA" }));
}

INSTANTIATE_TEST_SUITE_P (WooferExtensionGen2, WooferMeasurementRoutes,
                          ::testing::Values (RouteFlags { false, false, false, "80" }, RouteFlags { true, false, false, "90" },
                                             RouteFlags { false, true, false, "88" }, RouteFlags { false, false, true, "84" }));

TEST (WooferExtensionGen2, RoomMeasurementPlaysItNeutralAndFullBand)
{
    OnlineWooferExtensionGen2 t;
    t.Load (kFullySetLines);
    EXPECT_TRUE (t.model.PrepareMeasurement (-20.0f, 0.0, false, true));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 3B 00 01", "05 4B 00 00 00 01", "FF 1F 0C CC CC", kMeasurementMode }));
    t.GoOffline();
    EXPECT_FALSE (t.model.PrepareMeasurement (-20.0f, 0.0, true, true));
    EXPECT_FALSE (t.model.PrepareWooferSystemMeasurement (-20.0f, 0.0, true, true, false, false, false));
    EXPECT_TRUE (t.Sent().empty());
}

TEST (WooferExtensionGen2, FirstSignalModePlaysTheDefaultExtensionAtTheMeasurementGain)
{
    OnlineWooferExtensionGen2 t;
    t.Load (kFullySetLines);
    EXPECT_TRUE (t.model.SetOutputMode (true, false, false, false, false, false, false, false, false, -10, 0));
    const auto sent = t.Sent();
    ASSERT_EQ (sent.size(), 12u + 6u + 40u + 2u);
    EXPECT_EQ (sent[58], "05 10 01 09 00 00 3C");
    EXPECT_EQ (sent[59].substr (0, 8), "05 05 04");
    EXPECT_EQ (t.device.BwEntry (16).terms, AsSent (BwTable (-1)[16]));
    EXPECT_FALSE (t.model.SetReferenceSignal (true));
}

// ---- loudspeaker memory ---------------------------------------------------------------------------

TEST (WooferExtensionGen2, StoreDefaultsKeepsTheExtensionOffInMemoryAndTheCalibrationLive)
{
    OnlineWooferExtensionGen2 t;
    t.Load (kFullySetLines);
    t.model.SendAllSettings();
    t.Sent();

    EXPECT_TRUE (t.model.StoreDefaults());
    const auto sent = t.Sent();
    ASSERT_GE (sent.size(), 4u + 58u + 1u);
    EXPECT_TRUE (StartWith (std::vector<std::string> (sent.begin(), sent.begin() + 4),
                            { "05 10 01 05 7F FF FF", "05 3A 01 00 00 00 00", "05 3A 02 FF FF FF B5", "05 3B 00 01" }));
    EXPECT_EQ (sent[4 + 58], "05 15 33 00");

    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (t.device.Memory().bw[(size_t) i].IsFlat()) << "the memory runs without extension, entry " << i;
    EXPECT_EQ (t.device.BwEntry (2).terms, AsSent (BwTable (2)[2])) << "the calibration is live again";
    EXPECT_EQ (t.device.Slot (18).terms, (std::array<float, 5> { 0.998f, -1.99f, 0.992f, 1.99f, -0.992f }));
    int mode = 0, hz = 0;
    t.model.GetBassExtension (mode, hz);
    EXPECT_EQ (mode, 2);
    EXPECT_EQ (hz, 85);
}

TEST (WooferExtensionGen2, StoreDefaultsStopsAtTheFirstRefusal)
{
    OnlineWooferExtensionGen2 t;
    t.device.RefuseRequests (0x3A, 0x02);
    EXPECT_FALSE (t.model.StoreDefaults());
    EXPECT_EQ (t.Sent().size(), 3u);
    EXPECT_EQ (t.device.GetStores(), 0);
}

TEST (WooferExtensionGen2, StoreDefaultsRefusedByTheMemoryPutsTheCalibrationBack)
{
    for (const auto& refused : { std::pair<uint8_t, int> { 0x15, 0x33 }, std::pair<uint8_t, int> { 0x3B, -1 } })
    {
        OnlineWooferExtensionGen2 t;
        t.Load (kFullySetLines);
        t.model.SendAllSettings();
        t.Sent();
        t.device.RefuseRequests (refused.first, refused.second);

        EXPECT_FALSE (t.model.StoreDefaults());
        const auto sent = t.Sent();
        ASSERT_FALSE (sent.empty());
        EXPECT_EQ (t.device.GetStores(), 0);
        EXPECT_EQ (t.device.BwEntry (2).terms, AsSent (BwTable (2)[2])) << "the extension preset plays again";
        EXPECT_EQ (t.device.Slot (18).terms, (std::array<float, 5> { 0.998f, -1.99f, 0.992f, 1.99f, -0.992f }))
            << "the room filters play again";
        int mode = 0, hz = 0;
        t.model.GetBassExtension (mode, hz);
        EXPECT_EQ (mode, 2);
        EXPECT_EQ (hz, 85);
    }
}

TEST (WooferExtensionGen2, StartupLevelIsStoredRightAway)
{
    OnlineWooferExtensionGen2 t;
    EXPECT_TRUE (t.model.SetStartupLevel (-6.0));
    EXPECT_EQ (t.Sent(), (std::vector<std::string> { "05 10 01 05 40 26 E6", "05 15 33 00" }));
    EXPECT_EQ (t.device.Memory().startupLevelWord, 0x4026E6u);

    t.device.RefuseRequests (0x10, 0x01);
    EXPECT_FALSE (t.model.SetStartupLevel (-3.0));
    EXPECT_EQ (t.Sent().size(), 1u) << "nothing stored after a refusal";
}

TEST (WooferExtensionGen2, RatingsAreKeptAsNumbers)
{
    WooferExtensionGen2 model;
    EXPECT_TRUE (model.SetRatings (87.5f, 91.0f));
    EXPECT_FALSE (model.SetRatings (std::numeric_limits<float>::quiet_NaN(), 1.0f));
    float flatness = 0, correlated = 0;
    model.GetRatings (flatness, correlated);
    EXPECT_EQ (flatness, 87.5f);
    EXPECT_EQ (correlated, 91.0f);
}

} // namespace

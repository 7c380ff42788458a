/*
 * Checks what device models have in common, through a bare BaseFieldModel, and the neutral answers
 * of UnKnowDevice. A model holds its serial, bus address and engine, and is online only while the
 * engine's address table has its serial at that address; asking for the online state can itself
 * clear the address. Tests that need a bus therefore attach the SimBus engine, set address and
 * serial, fill the table and only then ask. The other tests work on the model alone: its defaults,
 * copies, editor filter list, text reader and the arithmetic behind the levels and delays it
 * sends.
 */
#include "ModelTestSupport.h"

#include "models/ModelFactory.h"
#include "models/UnKnowDevice.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// ---- new model -----------------------------------------------------------------

TEST (DeviceModel, NewModelStartsOfflineWithTheSharedDefaults)
{
    BaseFieldModel m;
    EXPECT_EQ (m.GetBusAddress(), 0);
    EXPECT_EQ (m.GetEngine(), nullptr);
    EXPECT_EQ (m.GetSerial(), 0);
    EXPECT_TRUE (m.GetGroupOn());
    EXPECT_EQ (m.input, 4);
    // -999 marks a calibration level that was never set. GetCalibrationLevel turns it into 0, so
    // the field itself is read here.
    EXPECT_EQ (m.calibrationLevel, -999.0);
    EXPECT_EQ (m.groupDelayCompensation, 2);
    EXPECT_EQ (m.BassExtensionXO, 1);
    EXPECT_FALSE (m.measurementBypass);
    EXPECT_FALSE (m.IsOnline());
}

TEST (DeviceModel, EditorListHoldsTwentyComputedNotches)
{
    BaseFieldModel m;
    const auto list = m.GetEditorFilters();
    ASSERT_EQ (list.size(), 20u);
    for (size_t p = 0; p < list.size(); ++p)
    {
        // The default rows count from 1, whereas SetFilter takes a position from 0: a record with
        // index 4 replaces list[4], whose default row carried index 5.
        EXPECT_EQ (list[p].index, (int) p + 1);
        EXPECT_EQ (list[p].scope, "DEVICE");
        EXPECT_EQ (list[p].type, "NOTCH");
        EXPECT_EQ (list[p].frequency, 100.0 * (double) p);
        EXPECT_EQ (list[p].gain, -10.0);
        EXPECT_EQ (list[p].q, 10.0);
        EXPECT_EQ (list[p].sampleRate, 48000.0);
    }
    // Computed, not left as the identity: each cuts 10 dB at its centre.
    EXPECT_NEAR (list[5].GetResponseDb (500.0f), -10.0f, 0.001f);
    // The last row, 19 x 100 = 1900 Hz, is checked as well as one from the middle.
    EXPECT_NEAR (list[19].GetResponseDb (1900.0f), -10.0f, 0.001f);
    // The row at 0 Hz is degenerate but answers a finite 0 dB.
    EXPECT_EQ (list[0].GetResponseDb (100.0f), 0.0f);
}

// ---- copy ----------------------------------------------------------------------

class ModelCopy : public ::testing::TestWithParam<bool> {};

TEST_P (ModelCopy, TakesTheMembershipAlwaysAndTheCalibrationOnlyWhenAsked)
{
    const bool withCalibration = GetParam();
    SimBus bus;
    // The source gets values that differ from a new model's, for example input 2 instead of 4 and
    // group off instead of on. A field the copy forgot, or took when it should not, then shows as
    // a wrong value.
    BaseFieldModel source;
    source.SetEngine (bus.engine.get());
    source.SetBusAddress (7);
    source.SetSerial (1234567);
    source.SetGroupOn (false);
    source.input = 2;
    source.aesChannels = { 1, 2, 3, 0 };
    source.groupDelayCompensation = 1;
    source.level = -6.5;
    source.calibrationLevel = 78.0;
    source.timeOfFlightDelay = 3.25;
    source.videoDelay = 40;
    source.groupSensitivity = -2.0f;
    source.measurementBypass = true;
    source.BassExtensionXO = 80;

    BaseFieldModel copy (source, withCalibration);

    EXPECT_EQ (copy.GetEngine(), bus.engine.get());
    EXPECT_EQ (copy.GetSerial(), 1234567);
    EXPECT_FALSE (copy.GetGroupOn());
    EXPECT_EQ (copy.input, 2);
    EXPECT_EQ (copy.aesChannels, (std::array<int, 4> { 1, 2, 3, 0 }));
    EXPECT_EQ (copy.groupDelayCompensation, 1);

    // Two models with one address would both claim the same device, so the address is not taken
    // over, although engine and serial are.
    EXPECT_EQ (copy.GetBusAddress(), 0) << "offline until the bus service binds it";
    EXPECT_EQ (copy.rateFlatness, -1.0f);
    EXPECT_EQ (copy.rateCorrelated, -1.0f);
    // The copy gets no editor rows at all, not even the twenty defaults. The bypass and the bass
    // extension crossover also fall back to a new model's values, with or without the calibration.
    EXPECT_TRUE (copy.GetEditorFilters().empty());
    EXPECT_FALSE (copy.measurementBypass);
    EXPECT_EQ (copy.BassExtensionXO, 1);

    if (withCalibration)
    {
        EXPECT_EQ (copy.level, -6.5);
        EXPECT_EQ (copy.calibrationLevel, 78.0);
        EXPECT_EQ (copy.timeOfFlightDelay, 3.25);
        EXPECT_EQ (copy.videoDelay, 40.0);
        EXPECT_EQ (copy.groupSensitivity, -2.0f);
    }
    else
    {
        // Without the calibration these fields hold a new model's values, including -999 for no
        // calibration level.
        EXPECT_EQ (copy.level, 0.0);
        EXPECT_EQ (copy.calibrationLevel, -999.0);
        EXPECT_EQ (copy.timeOfFlightDelay, 0.0);
        EXPECT_EQ (copy.videoDelay, 0.0);
        EXPECT_EQ (copy.groupSensitivity, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P (Calibration, ModelCopy, ::testing::Values (true, false),
                          [] (const auto& info) { return info.param ? "With" : "Without"; });

TEST (DeviceModel, CopiedModelRefusesEditorFilters)
{
    BaseFieldModel source;
    BaseFieldModel copy (source, true);
    FilterRecord r;
    // Position 0 would be the first row of a new model. In a copy the list is empty, so the record
    // is refused and the list does not grow to take it.
    r.index = 0;
    r.gain = -3;
    EXPECT_FALSE (copy.SetFilter (r));
    EXPECT_TRUE (copy.GetEditorFilters().empty());
}

TEST (ModelFactory, CopiesAModelAsItsOwnClass)
{
    UnKnowDevice source;
    source.SetSerial (42);
    source.SetGroupOn (false);
    auto copy = ModelFactory::Copy (source, false);
    ASSERT_NE (copy, nullptr);
    // The factory is given the source and must build the source's own class, not a general model.
    // The cast proves the type, and the class name must agree with it.
    EXPECT_NE (dynamic_cast<UnKnowDevice*> (copy.get()), nullptr);
    EXPECT_EQ (copy->GetClassName(), "UnKnowDevice");
    EXPECT_EQ (copy->GetSerial(), 42);
    EXPECT_FALSE (copy->GetGroupOn());
}

// ---- online --------------------------------------------------------------------

struct OnlineCase
{
    const char* name;
    bool withEngine;
    int busAddress;
    int64_t serial;
    uint32_t tableEntry;      // what the address table holds at the model's address
    bool expectedOnline;
    // IsOnline changes the model as well as answering: when the table disagrees, it sets the bus
    // address to 0. This field holds the address expected after the call.
    int expectedAddressAfter;
};

class IsOnline : public ::testing::TestWithParam<OnlineCase> {};

TEST_P (IsOnline, FollowsTheEnginesAddressTable)
{
    const auto& c = GetParam();
    SimBus bus;
    BaseFieldModel m;
    if (c.withEngine)
        m.SetEngine (bus.engine.get());
    m.SetBusAddress (c.busAddress);
    m.SetSerial (c.serial);
    // The table is filled even when the model has no engine. In that case the entry matches, so
    // only the missing engine can be the reason for the offline answer.
    bus.engine->SetAddressTableEntry (c.busAddress, c.tableEntry);

    EXPECT_EQ (m.IsOnline(), c.expectedOnline);
    EXPECT_EQ (m.GetBusAddress(), c.expectedAddressAfter);
}

// A mismatch clears the address, but a missing engine leaves it at 5, since there is no table to
// contradict it. Serial 0 on a free entry compares equal and must still count as offline. The
// serial is compared by its low 32 bits: 0x100123456 is cut to 0x123456 and matches. Address 300
// lies outside the table and is treated like one that was taken back.
INSTANTIATE_TEST_SUITE_P (Table, IsOnline, ::testing::Values (
    OnlineCase { "Bound", true, 5, 0x123456, 0x123456, true, 5 },
    OnlineCase { "NoEngine", false, 5, 0x123456, 0x123456, false, 5 },
    OnlineCase { "NoAddress", true, 0, 0x123456, 0x123456, false, 0 },
    OnlineCase { "AddressGivenToAnother", true, 5, 0x123456, 0x654321, false, 0 },
    OnlineCase { "AddressFreed", true, 5, 0x123456, 0, false, 0 },
    OnlineCase { "ModelWithoutSerialOnFreeAddress", true, 5, 0, 0, false, 0 },
    OnlineCase { "ComparedAs32Bits", true, 9, 0x100123456LL, 0x123456, true, 9 },
    OnlineCase { "AddressOutsideTable", true, 300, 0x123456, 0, false, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (DeviceModel, StaysOfflineOnceTheAddressWasTakenBack)
{
    SimBus bus;
    BaseFieldModel m;
    m.SetEngine (bus.engine.get());
    m.SetSerial (0xABCDEF);
    m.SetBusAddress (3);
    bus.engine->SetAddressTableEntry (3, 0x111111);
    EXPECT_FALSE (m.IsOnline());

    // The address table gives the address back; the model needs the bus
    // service to bind it again.
    bus.engine->SetAddressTableEntry (3, 0xABCDEF);
    // The first IsOnline call has already set the model's address to 0, so a correct table entry
    // no longer helps. Only SetBusAddress puts the model back on the bus.
    EXPECT_FALSE (m.IsOnline());
    m.SetBusAddress (3);
    EXPECT_TRUE (m.IsOnline());
}

// ---- editor list ---------------------------------------------------------------

TEST (DeviceModel, SetFilterComputesAndStoresAtTheRecordsPosition)
{
    BaseFieldModel m;
    FilterRecord r;
    // Index 4 is a position counted from 0, so the fifth row is replaced. 5 Hz lies far below the
    // shelf's 200 Hz, where nearly the full -6 dB must show; a record stored without computed
    // coefficients would not give it.
    r.index = 4;
    r.type = "LOWSHELF";
    r.frequency = 200;
    r.gain = -6;
    r.q = 0.5;
    r.sampleRate = 48000;
    ASSERT_TRUE (m.SetFilter (r));

    const auto list = m.GetEditorFilters();
    ASSERT_EQ (list.size(), 20u);
    EXPECT_EQ (list[4].type, "LOWSHELF");
    EXPECT_NEAR (list[4].GetResponseDb (5.0f), -6.0f, 0.05f) << "coefficients were computed";
    EXPECT_EQ (list[3].type, "NOTCH") << "neighbours untouched";
}

TEST (DeviceModel, SetFilterIgnoresPositionsOutsideTheList)
{
    BaseFieldModel m;
    const auto before = m.GetEditorFilters();
    // Positions 0 to 19 exist, so 20 is the first one outside. The largest and smallest int would
    // expose a check that adds to the index or converts it before comparing.
    for (int index : { 20, 21, -1, 1000000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() })
    {
        FilterRecord r;
        r.index = index;
        r.gain = 5;
        EXPECT_FALSE (m.SetFilter (r)) << index;
    }
    // The refused records carried a gain of 5 while the default rows have -10, so a row written by
    // mistake would show in the gains.
    const auto after = m.GetEditorFilters();
    ASSERT_EQ (after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ (after[i].gain, before[i].gain);
}

// ---- optimiser text lines -----------------------------------------------------

TEST (DeviceModel, ReadsOptimiserTextLineByLine)
{
    BaseFieldModel m;
    // The text mixes the three line ends CR LF, LF and CR, leading blanks, a value straight after
    // its bracket and a last line without an end. CR LF must count as one end, or empty lines
    // would appear between the entries.
    auto in = StreamOf ("[Time_of_Flight_s] 0.0021\r\n  [Level_dB]-3,5\nno bracket\r[Notch_1_Q] 2");
    juce::StringArray keys, values;
    juce::String key, value;
    while (m.ReadBracketKeyValue (*in, key, value))
    {
        keys.add (key);
        values.add (value);
    }
    // A key keeps its brackets. A line without a bracket still returns true, with a single blank
    // as key and an empty value, so the caller's loop goes on to the lines after it.
    EXPECT_EQ (keys, juce::StringArray ({ "[Time_of_Flight_s]", "[Level_dB]", " ", "[Notch_1_Q]" }));
    EXPECT_EQ (values, juce::StringArray ({ "0.0021", "-3,5", "", "2" }));
    EXPECT_EQ (key, "[Notch_1_Q]") << "the read past the end leaves key and value alone";
    // The reader hands the value on as text, and ParseNumber accepts the comma as decimal sign.
    EXPECT_DOUBLE_EQ (DeviceModel::ParseNumber (values[1]), -3.5);
}

// ---- phase as delay ------------------------------------------------------------

struct PhaseCase
{
    int degrees, crossoverHz;
    double expectedMs;
};

class PhaseToDelay : public ::testing::TestWithParam<PhaseCase> {};

TEST_P (PhaseToDelay, IsTheFractionOfTheCrossoverPeriod)
{
    const auto& c = GetParam();
    // The tolerance leaves room for single precision: the delay passes through a float on its way
    // to milliseconds.
    EXPECT_NEAR (DeviceModel::PhaseToDelayMs (c.degrees, c.crossoverHz), c.expectedMs, 1.0e-5)
        << c.degrees << " degrees at " << c.crossoverHz << " Hz";
}

// The phase is wrapped into 0 to 360 degrees and taken as a share of one period. At 80 Hz a period
// lasts 12.5 ms, so 90 degrees give 0.25 x 12.5 = 3.125 ms, and -90 becomes 270 degrees, 0.75 x
// 12.5 = 9.375 ms. The limit of 50 Hz is itself included: 0.25 x 20 = 5 ms.
INSTANTIATE_TEST_SUITE_P (Table, PhaseToDelay, ::testing::Values (
    PhaseCase { 90, 80, 3.125 },
    PhaseCase { -90, 80, 9.375 },
    PhaseCase { 180, 100, 5.0 },
    PhaseCase { -180, 100, 5.0 },
    PhaseCase { 0, 80, 0.0 },
    PhaseCase { 90, 49, 0.0 },           // below 50 Hz no phase delay at all
    PhaseCase { -90, 49, 0.0 },
    PhaseCase { 90, 1, 0.0 },            // full band
    PhaseCase { 90, 50, 5.0 },
    PhaseCase { -360, 80, 0.0 },
    PhaseCase { -450, 80, 9.375 }));     // wrapped into one period, never negative

TEST (DeviceModel, PhaseDelayCarriesSinglePrecision)
{
    const double ms = DeviceModel::PhaseToDelayMs (45, 70);
    // The delay in seconds is rounded to float before it is multiplied by 1000. The comparison is
    // exact, so doing the whole sum in double would fail here.
    EXPECT_EQ (ms, (double) (float) ((1.0 / 70) * (45 / 360.0)) * 1000.0);
}

// ---- values sent ---------------------------------------------------------------

TEST (DeviceModel, MeasurementBypassSendsLevelAloneAndNoDelay)
{
    BaseFieldModel m;
    m.groupSensitivity = -3.0f;
    m.videoDelay = 30;
    // The group sensitivity is added to the level, -10 - 3 = -13, and the video delay to the
    // delay, 12.5 + 30 = 42.5. The bypass below drops both additions and the delay itself, while
    // the requested level goes out unchanged.
    EXPECT_EQ (m.LevelToSend (-10.0), -13.0);
    EXPECT_EQ (m.DelayToSend (12.5), 42.5);

    m.SetCalibrationBypass (true, 0, false);
    EXPECT_EQ (m.LevelToSend (-10.0), -10.0);
    EXPECT_EQ (m.DelayToSend (12.5), 0.0);
}

TEST (DeviceModel, CalibrationLevelReadsZeroWhileThereIsNone)
{
    BaseFieldModel m;
    // The getter answers 0 both for no calibration and for a level of exactly 0, so a caller
    // cannot tell the two apart. Setting -999 removes a level again.
    EXPECT_EQ (m.GetCalibrationLevel(), 0.0);
    m.SetCalibrationLevel (-12.5);
    EXPECT_EQ (m.GetCalibrationLevel(), -12.5);
    m.SetCalibrationLevel (-999);
    EXPECT_EQ (m.GetCalibrationLevel(), 0.0);
}

TEST (DeviceModel, BaseBassExtensionReportsNone)
{
    BaseFieldModel m;
    int mode = 5, hz = 80;
    // Both arguments are overwritten with 0, and the setter refuses without touching the stored
    // crossover.
    m.GetBassExtension (mode, hz);
    EXPECT_EQ (mode, 0);
    EXPECT_EQ (hz, 0);
    EXPECT_FALSE (m.SetBassExtensionXO (60, false));
    EXPECT_EQ (m.BassExtensionXO, 1);
}

// ---- the unknown device --------------------------------------------------------

TEST (UnKnowDevice, StoresNoSettingAndAnswersNeutralValues)
{
    SimBus bus;
    UnKnowDevice m;
    m.SetEngine (bus.engine.get());
    m.SetSerial (777);
    m.SetBusAddress (4);
    // The model is brought online on purpose. Offline it would have a second reason to send
    // nothing, and the empty request log at the end would prove little.
    bus.engine->SetAddressTableEntry (4, 777);
    ASSERT_TRUE (m.IsOnline());

    m.SetLevel (-6, false);
    m.SetCalibrationLevel (80);
    EXPECT_FALSE (m.SetDelay (10, false));
    m.SetVideoDelay (20, false);
    EXPECT_EQ (m.GetLevel(), 0.0);
    EXPECT_EQ (m.GetCalibrationLevel(), 0.0);
    EXPECT_EQ (m.GetDelay(), 0.0);
    EXPECT_EQ (m.GetVideoDelay(), 0);
    EXPECT_EQ (m.GetInput(), 0);
    EXPECT_EQ (m.GetAesChannel (1), 0);

    // The crossover and the latency stay as the caller set them. GetSystemLatency also returns
    // false, whereas AesEbuDev returns true and leaves the value alone too.
    int crossover = 85;
    m.GetCrossover (crossover);
    EXPECT_EQ (crossover, 85);
    double latency = 0.5;
    EXPECT_FALSE (m.GetSystemLatency (latency));
    EXPECT_EQ (latency, 0.5);

    EXPECT_FALSE (m.StoreSettings());
    EXPECT_FALSE (m.SendReset());
    EXPECT_TRUE (m.GetFilters().empty());

    m.SendAllSettings();
    EXPECT_FALSE (m.PrepareMeasurement (-20, 0, true, true));
    // The log belongs to the bus made for this test, so it covers every call above, the setters as
    // well as SendAllSettings and PrepareMeasurement.
    EXPECT_TRUE (bus.network.GetRequestLog().empty()) << "an unknown device sends nothing";
}

TEST (UnKnowDevice, SerialStringIsTheSerial)
{
    UnKnowDevice m;
    m.SetSerial (1234567);
    EXPECT_EQ (m.GetSerialString(), "1234567");
    // The serial is signed and is written with its sign, without being forced into an unsigned
    // range.
    m.SetSerial (-5);
    EXPECT_EQ (m.GetSerialString(), "-5");
}

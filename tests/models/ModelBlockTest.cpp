/*
 * Checks how device models are written as text blocks of key lines and read back, and how
 * ModelFactory turns such blocks into models. Most tests go one way round: text enters through
 * StreamOf, LoadBlock or ReadModelBlock fills a model, and SavedBlock gives text that is compared
 * as a whole. Where equal text could hide an error on both sides, the fields are checked too.
 * Parameterised tables cover number formats, filter numbers and class names, with one row for each
 * edge case.
 */
#include "ModelTestSupport.h"

#include "models/ModelFactory.h"
#include "models/UnKnowDevice.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Loads text into a fresh model of the same kind and writes it again.
    template <typename Model>
    std::string ReloadAndSave (const std::string& text, bool* loaded = nullptr)
    {
        Model m;
        auto in = StreamOf (text);
        const bool ok = m.LoadBlock (*in);
        // The save below runs even when the load failed, so a caller that cares must pass the flag
        // and check it.
        if (loaded != nullptr)
            *loaded = ok;
        return SavedBlock (m);
    }

    // Each entry in lines must bring its own line end; "Serial:1" without one would run into the
    // end mark as "Serial:1Data_End:".
    std::string BaseBlockWith (const std::string& lines)
    {
        return "Class:BaseFieldModel\r\n" + kSeparatorLine + lines + "Data_End:\r\n \r\n";
    }

    // An output stream that refuses every write, like a full disk.
    class RefusingStream final : public juce::OutputStream
    {
    public:
        void flush() override {}
        bool setPosition (juce::int64) override { return false; }
        juce::int64 getPosition() override { return 0; }
        bool write (const void*, size_t) override { return false; }
    };
}

// ---- writing -------------------------------------------------------------------

TEST (ModelBlock, BaseWritesTheSharedKeysInOrder)
{
    // Calibration_Level and GroupDelayCompensation are left unset here, so the expected text also
    // fixes their defaults, -999 and 2. Floating-point values are written with six significant
    // digits, which turns 1234567.0 into 1.23457e+06, while the serial, an integer, keeps all its
    // digits.
    BaseFieldModel m;
    m.SetSerial (1234567);
    m.level = -3.5;
    m.timeOfFlightDelay = 0.1;
    m.videoDelay = 1234567.0;
    m.groupSensitivity = -1.5f;
    m.input = 2;
    m.SetGroupOn (false);

    EXPECT_EQ (SavedBlock (m),
               "Class:BaseFieldModel\r\n"
               + kSeparatorLine
               + "Serial:1234567\r\n"
                 "Level_Sensitivity:-3.5\r\n"
                 "Calibration_Level:-999\r\n"
                 "Time-of-flight_Compensation:0.1\r\n"
                 "Video_Delay:1.23457e+06\r\n"
                 "Group_Sensitivity:-1.5\r\n"
                 "GroupDelayCompensation:2\r\n"
                 "Input:2\r\n"
                 "Group_ON:0\r\n"
                 "Data_End:\r\n"
                 " \r\n");
}

TEST (ModelBlock, UnknownDeviceWritesItsShortBlock)
{
    UnKnowDevice m;
    m.SetSerial (1234567);
    m.SetGroupOn (false);
    EXPECT_EQ (SavedBlock (m),
               "Class:UnKnowDevice\r\n" + kSeparatorLine + "Serial:1234567\r\nGroup_ON:0\r\nData_End:\r\n \r\n");
}

TEST (ModelFactory, UnknownFamilyKeepsItsLinesThroughRoundTripsAndGroupCopies)
{
    // Lines of a newer version, in the order it wrote them, a decimal comma,
    // a line without a colon and a blank one included.
    const std::string block = "Class:ActiveRoomGen3\r\n" + kSeparatorLine
                            + "Serial:77001\r\nGroup_ON:1\r\nRoom_Mode: 3\r\nLevel_Sensitivity:-3,5\r\n"
                              "Curve\r\n \r\nCOEFF:1.0; 0.5; 0.25; 0; 0\r\nData_End:\r\n \r\n";
    auto in = StreamOf (block);
    auto model = ModelFactory::ReadModelBlock (*in, nullptr);
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->GetClassName(), UnKnowDevice::kClassName) << "this version still treats it as unknown";
    EXPECT_EQ (model->GetSerial(), 77001);
    // The saved text must name ActiveRoomGen3 although GetClassName gives the fallback class, so
    // the name read from the block is kept apart from the model's own. "-3,5" and "Room_Mode: 3"
    // must come back character for character, which parsing and formatting them again would not
    // give.
    const auto first = SavedBlock (*model);
    EXPECT_EQ (first, block);

    auto again = StreamOf (first);
    auto reloaded = ModelFactory::ReadModelBlock (*again, nullptr);
    ASSERT_NE (reloaded, nullptr);
    EXPECT_EQ (SavedBlock (*reloaded), block) << "read, written, read, written: the same text";

    // The expected text is the same for both values of the flag, so leaving calibration out of a
    // copy must not strip any of the kept lines.
    for (bool withCalibration : { false, true })
    {
        auto copy = ModelFactory::Copy (*model, withCalibration);
        ASSERT_NE (copy, nullptr);
        EXPECT_EQ (SavedBlock (*copy), block) << "a group copy keeps the lines too";
    }
}

TEST (ModelBlock, AStreamThatRefusesWritesIsReportedAsAFailure)
{
    RefusingStream out;
    BaseFieldModel base;
    UnKnowDevice unknown;
    EXPECT_FALSE (base.SaveBlock (out));
    EXPECT_FALSE (unknown.SaveBlock (out));
}

// ---- round trip ----------------------------------------------------------------

struct RoundTripCase
{
    // Also becomes the end of the test's name, for which GoogleTest takes letters, digits and
    // underscores but no blanks.
    const char* name;
    int64_t serial;
    double level, calibrationLevel, delay, videoDelay;
    float groupSensitivity;
    int groupDelayCompensation, input;
    bool groupOn;
};

class BaseBlockRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Text is compared with text, not field with field, because six digits lose precision on the first
// write. 1.0 / 3.0 is saved as 0.333333 and reads back as a slightly different number, but that
// number must again be saved as 0.333333.
TEST_P (BaseBlockRoundTrip, WriteReadWriteGivesIdenticalText)
{
    const auto& c = GetParam();
    BaseFieldModel m;
    m.SetSerial (c.serial);
    m.level = c.level;
    m.calibrationLevel = c.calibrationLevel;
    m.timeOfFlightDelay = c.delay;
    m.videoDelay = c.videoDelay;
    m.groupSensitivity = c.groupSensitivity;
    m.groupDelayCompensation = c.groupDelayCompensation;
    m.input = c.input;
    m.SetGroupOn (c.groupOn);

    const auto first = SavedBlock (m);
    bool loaded = false;
    const auto second = ReloadAndSave<BaseFieldModel> (first, &loaded);
    EXPECT_TRUE (loaded);
    EXPECT_EQ (second, first);
}

// The large video delays make the reader cope with exponents in a field it cuts to a whole number:
// 1234567 is saved as 1.23457e+06, reads as 1234570 and is saved as 1.23457e+06 again. Stopping at
// the dot would give 1 and break the second text.
INSTANTIATE_TEST_SUITE_P (Values, BaseBlockRoundTrip, ::testing::Values (
    RoundTripCase { "Defaults", 0, 0, -999, 0, 0, 0, 2, 4, true },
    RoundTripCase { "Typical", 1234567, -3.5, 82.25, 2.1, 40, -3, 1, 2, false },
    RoundTripCase { "MoreDigitsThanWritten", 16777215, 1.0 / 3.0, -12.345678, 199.99999, 12, 0.1f, 2, 0, true },
    RoundTripCase { "LargeAndTiny", -42, 1.0e-7, 3.0e38, 1.0e-30, 2147483647.0, -1.0e-20f, 2, 7, true },
    RoundTripCase { "LargeVideoDelay", 1, 0, 0, 0, 1234567, 0, 2, 4, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ModelBlock, UnknownDeviceRoundTripKeepsSerialAndMembership)
{
    // Both states are tried because one of them equals the value a new device starts with, and
    // would pass even if the line were never read.
    for (bool on : { true, false })
    {
        UnKnowDevice m;
        m.SetSerial (987654);
        m.SetGroupOn (on);
        const auto first = SavedBlock (m);

        UnKnowDevice reloaded;
        auto in = StreamOf (first);
        ASSERT_TRUE (reloaded.LoadBlock (*in));
        EXPECT_EQ (reloaded.GetSerial(), 987654);
        EXPECT_EQ (reloaded.GetGroupOn(), on);
        EXPECT_EQ (SavedBlock (reloaded), first);
    }
}

TEST (ModelBlock, FamilyFiltersRoundTrip)
{
    NotchBankModel m;
    m.SetSerial (55);
    m.notches[0] = { 125.5f, -4.25f, 2.5f };
    m.notches[1] = { 6300.0f, 3.0f, 0.7f };
    const auto first = SavedBlock (m);

    NotchBankModel reloaded;
    auto in = StreamOf (first);
    ASSERT_TRUE (reloaded.LoadBlock (*in));
    // Comparing the texts alone would also pass if the second filter were neither written nor
    // read, so one of its values is checked directly. 6300 is exact in a float, which allows a
    // plain comparison.
    EXPECT_EQ (reloaded.notches[1].frequency, 6300.0f);
    EXPECT_EQ (SavedBlock (reloaded), first);
}

// ---- reading -------------------------------------------------------------------

struct LoadCase
{
    // The numbers and the flag are what the model must hold after the load. A field that a row's
    // lines don't set is expected at its starting value: 0 for the three numbers and true for
    // groupOn.
    const char* name;
    const char* lines;
    double level;
    double videoDelay;
    float groupSensitivity;
    bool groupOn;
};

class BaseBlockLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P (BaseBlockLoad, ReadsEachKeyInItsFormat)
{
    const auto& c = GetParam();
    BaseFieldModel m;
    auto in = StreamOf (BaseBlockWith (c.lines));
    ASSERT_TRUE (m.LoadBlock (*in));
    EXPECT_DOUBLE_EQ (m.level, c.level);
    EXPECT_DOUBLE_EQ (m.videoDelay, c.videoDelay);
    EXPECT_FLOAT_EQ (m.groupSensitivity, c.groupSensitivity);
    EXPECT_EQ (m.GetGroupOn(), c.groupOn);
}

// The comma rule differs by field: "-3,5" gives a level of -3.5, but "1,5" as group sensitivity
// stops at the comma and gives 1. Video delay is cut towards zero, so -2.5 becomes -2 where
// rounding down would give -3. An empty Group_ON counts as on.
INSTANTIATE_TEST_SUITE_P (Lines, BaseBlockLoad, ::testing::Values (
    LoadCase { "CommaLevel", "Level_Sensitivity:-3,5\r\n", -3.5, 0, 0, true },
    LoadCase { "BlankBeforeLevel", "Level_Sensitivity: -3.5\r\n", -3.5, 0, 0, true },
    LoadCase { "VideoDelayIsWhole", "Video_Delay:12.9\r\n", 0, 12, 0, true },
    LoadCase { "NegativeVideoDelayTowardsZero", "Video_Delay:-2.5\r\n", 0, -2, 0, true },
    LoadCase { "GroupSensitivityWithoutCommaRule", "Group_Sensitivity:1,5\r\n", 0, 0, 1.0f, true },
    LoadCase { "EmptyGroupOnIsOn", "Group_ON:\r\n", 0, 0, 0, true },
    LoadCase { "GroupOnZeroIsOff", "Group_ON:0\r\n", 0, 0, 0, false },
    LoadCase { "LaterValueWins", "Level_Sensitivity:-1\r\nLevel_Sensitivity:-2\r\n", -2, 0, 0, true },
    LoadCase { "KeysAreCaseSensitive", "level_sensitivity:-7\r\n", 0, 0, 0, true },
    LoadCase { "UnknownKeysIgnored", "Optional_Gain:6\r\nNotch:3\r\nFrequency:100\r\n", 0, 0, 0, true },
    LoadCase { "LfOnlyLines", "Level_Sensitivity:-4\nGroup_ON:0\n", -4, 0, 0, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// Values that are not numbers, not finite or do not fit their field read as 0
// or as the field's default; they never reach the loudspeaker as garbage.
TEST (ModelBlock, BadNumbersReadAsZeroOrDefault)
{
    BaseFieldModel m;
    // A new model's level is already 0, so it starts at 5 here; the 0 expected later then proves
    // that the nan line was read and replaced the value, not skipped.
    m.level = 5;
    // Each number fails in its own way: 1e999 is too large for a double, 5e38 for a float (about
    // 3.4e38), 1e20 for a 64-bit whole number and 99999999999 for a 32-bit one. The 7 is a proper
    // number but not an accepted choice, so that field falls back to its default of 2 and not to
    // 0.
    auto in = StreamOf (BaseBlockWith ("Serial:abc\r\n"
                                       "Level_Sensitivity:nan\r\n"
                                       "Calibration_Level:1e999\r\n"
                                       "Time-of-flight_Compensation:-inf\r\n"
                                       "Video_Delay:1e20\r\n"
                                       "Group_Sensitivity:5e38\r\n"
                                       "GroupDelayCompensation:7\r\n"
                                       "Input:99999999999\r\n"));
    ASSERT_TRUE (m.LoadBlock (*in));
    EXPECT_EQ (m.GetSerial(), 0);
    EXPECT_EQ (m.level, 0.0);
    EXPECT_EQ (m.calibrationLevel, 0.0);
    EXPECT_EQ (m.timeOfFlightDelay, 0.0);
    EXPECT_EQ (m.videoDelay, 0.0);
    EXPECT_EQ (m.groupSensitivity, 0.0f);
    EXPECT_EQ (m.groupDelayCompensation, 2);
    EXPECT_EQ (m.input, 0);
}

TEST (ModelBlock, BlockCutShortIsNotAcceptedButKeepsWhatWasRead)
{
    BaseFieldModel m;
    // The last line has no line end and is still read as -2. The load fails because Data_End never
    // came, and the values read so far stay in the model, so a caller that gets false must not
    // take the model for a complete one.
    auto in = StreamOf ("Class:BaseFieldModel\r\n" + kSeparatorLine + "Serial:31\r\nLevel_Sensitivity:-2");
    EXPECT_FALSE (m.LoadBlock (*in));
    EXPECT_EQ (m.GetSerial(), 31);
    EXPECT_EQ (m.level, -2.0);

    UnKnowDevice u;
    auto empty = StreamOf ("");
    EXPECT_FALSE (u.LoadBlock (*empty));
}

struct FilterNumberCase
{
    const char* name;
    const char* lines;
    bool expectedResult;
    // 77 means the line after the filter's values was read as a key again; 1 is the serial set
    // before the load and means that line was never reached.
    int64_t expectedSerial;
};

class FilterNumbers : public ::testing::TestWithParam<FilterNumberCase> {};

// Filter numbers outside the bank have no place to go: their value lines are
// consumed and dropped, the bank is untouched and the line after them is read
// as a key again (Serial:77).
TEST_P (FilterNumbers, OutOfRangeEntriesAreSkippedWithTheirValues)
{
    NotchBankModel m;
    m.SetSerial (1);
    auto in = StreamOf (std::string ("Class:NotchBankModel\r\n") + GetParam().lines);
    EXPECT_EQ (m.LoadBlock (*in), GetParam().expectedResult);
    // These are the values of a new bank, so a stray 5 from any row would show. In the last two
    // rows Notch:1 is a valid number and its frequency was read, yet the entry must stay at 1000:
    // a filter is stored only once its three values are there.
    for (auto& n : m.notches)
    {
        EXPECT_EQ (n.frequency, 1000.0f);
        EXPECT_EQ (n.gain, 0.0f);
        EXPECT_EQ (n.q, 1.0f);
    }
    EXPECT_EQ (m.GetSerial(), GetParam().expectedSerial);
}

// The bank holds two filters, numbered from 1 in the text, so 0 and 3 are the nearest numbers
// outside it. 2147483648 is one more than a signed 32-bit integer holds, and the next row doesn't
// fit 64 bits either; neither may wrap round to a valid number. In EndInsideFilter, Data_End
// stands where a gain is due and still ends the block with success, so Serial:77 is not read.
INSTANTIATE_TEST_SUITE_P (Lines, FilterNumbers, ::testing::Values (
    FilterNumberCase { "Zero", "Notch:0\r\nFrequency:5\r\nGain:5\r\nQ_Value:5\r\nSerial:77\r\nData_End:\r\n", true, 77 },
    FilterNumberCase { "PastTheBank", "Notch:3\r\nFrequency:5\r\nGain:5\r\nQ_Value:5\r\nSerial:77\r\nData_End:\r\n", true, 77 },
    FilterNumberCase { "Negative", "Notch:-1\r\nFrequency:5\r\nGain:5\r\nQ_Value:5\r\nSerial:77\r\nData_End:\r\n", true, 77 },
    FilterNumberCase { "Huge", "Notch:2147483648\r\nFrequency:5\r\nGain:5\r\nQ_Value:5\r\nSerial:77\r\nData_End:\r\n", true, 77 },
    FilterNumberCase { "Enormous", "Notch:99999999999999999999999999\r\nFrequency:5\r\nGain:5\r\nQ_Value:5\r\nSerial:77\r\nData_End:\r\n", true, 77 },
    FilterNumberCase { "NotANumber", "Notch:x\r\nFrequency:5\r\nGain:5\r\nQ_Value:5\r\nSerial:77\r\nData_End:\r\n", true, 77 },
    // A block cut inside a filter ends there instead of running on.
    FilterNumberCase { "EndInsideFilter", "Notch:1\r\nFrequency:5\r\nData_End:\r\nSerial:77\r\n", true, 1 },
    FilterNumberCase { "StreamEndsInsideFilter", "Notch:1\r\nFrequency:5\r\n", false, 1 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ModelBlock, FilterValuesAreTakenByPositionWhateverTheirKeys)
{
    NotchBankModel m;
    // The three lines after the number are frequency, gain and q in that order, so A, B and C do
    // as well as the usual keys. Notch:2 goes to notches[1], and the gain takes a decimal comma. A
    // block without class line and separator loads too.
    auto in = StreamOf ("Notch:2\r\nA:120\r\nB:-2,5\r\nC:4\r\nData_End:\r\n");
    ASSERT_TRUE (m.LoadBlock (*in));
    EXPECT_EQ (m.notches[1].frequency, 120.0f);
    EXPECT_EQ (m.notches[1].gain, -2.5f);
    EXPECT_EQ (m.notches[1].q, 4.0f);
}

// ---- creating models from blocks -----------------------------------------------

struct ClassNameCase
{
    const char* name;
    bool known;
};

class ClassNames : public ::testing::TestWithParam<ClassNameCase> {};

TEST_P (ClassNames, WholeNamesMatchIgnoringCase)
{
    EXPECT_EQ (ModelFactory::IsKnownClassName (GetParam().name), GetParam().known) << GetParam().name;
    // An unknown name also gives a model and not null, so the result can't tell whether the name
    // was known; that takes IsKnownClassName.
    auto model = ModelFactory::CreateByClassName (GetParam().name);
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->GetClassName(), "UnKnowDevice") << "the only class so far, and the fallback";
}

// The near misses rule out looser matching: a shortened name, a longer one and one with a leading
// blank, which is not trimmed, are all unknown.
INSTANTIATE_TEST_SUITE_P (Names, ClassNames, ::testing::Values (
    ClassNameCase { "UnKnowDevice", true },
    ClassNameCase { "unknowdevice", true },
    ClassNameCase { "UNKNOWDEVICE", true },
    ClassNameCase { "UnKnowDev", false },
    ClassNameCase { "UnKnowDevice2", false },
    ClassNameCase { " UnKnowDevice", false },
    ClassNameCase { "", false },
    ClassNameCase { "FluxCapacitorGen9", false }));

TEST (ModelFactory, BlockOfAnUnknownFamilyIsWrittenBackAsItWasRead)
{
    SimBus bus;
    // The group's own header comes first, so the reader has to pass over Group_Nodes and the blank
    // line to find the class line.
    auto in = StreamOf ("Group_Nodes:1\r\n \r\n"
                        "Class:FluxCapacitorGen9\r\n" + kSeparatorLine
                        + "Serial:4242\r\nGroup_ON:0\r\nLevel_Sensitivity:-6\r\nNotch:1\r\nFrequency:100\r\n"
                          "Data_End:\r\n \r\nGroup_End:\r\n");
    auto model = ModelFactory::ReadModelBlock (*in, bus.engine.get());
    ASSERT_NE (model, nullptr);
    EXPECT_EQ (model->GetClassName(), "UnKnowDevice");
    EXPECT_EQ (model->GetEngine(), bus.engine.get());
    EXPECT_EQ (model->GetSerial(), 4242);
    EXPECT_FALSE (model->GetGroupOn());
    // The block says -6, but the fallback model applies only serial and membership here; the level
    // line is kept as text for saving and doesn't change GetLevel.
    EXPECT_EQ (model->GetLevel(), 0.0);
    // A newer version reads its own class and every line again.
    const std::string block = "Class:FluxCapacitorGen9\r\n" + kSeparatorLine
                            + "Serial:4242\r\nGroup_ON:0\r\nLevel_Sensitivity:-6\r\nNotch:1\r\nFrequency:100\r\nData_End:\r\n \r\n";
    EXPECT_EQ (SavedBlock (*model), block);

    // The second call goes on in the same stream where the first stopped, after Data_End. A caller
    // can therefore read members in a loop until it gets null.
    EXPECT_EQ (ModelFactory::ReadModelBlock (*in, bus.engine.get()), nullptr) << "Group_End ends the members";
}

TEST (ModelFactory, BlockWithoutEndIsDroppedWithALogLine)
{
    LogCapture log;
    auto in = StreamOf ("Class:UnKnowDevice\r\n" + kSeparatorLine + "Serial:1\r\n");
    // Null is also the answer at Group_End, so the log line is checked as well: it tells a block
    // that was cut short from the normal end of a group.
    EXPECT_EQ (ModelFactory::ReadModelBlock (*in, nullptr), nullptr);
    EXPECT_TRUE (log.Contains ("ends without Data_End"));
}

TEST (ModelFactory, FactoryUnknownDeviceReloadsOutOfTheGroup)
{
    // The group's factory makes unknown loudspeakers non-members.
    UnKnowDevice made;
    made.SetSerial (31337);
    // Set to off because a block without a value for Group_ON reads as on; the 0 has to be written
    // and read for the device to stay outside the group.
    made.SetGroupOn (false);
    auto in = StreamOf (SavedBlock (made));
    auto model = ModelFactory::ReadModelBlock (*in, nullptr);
    ASSERT_NE (model, nullptr);
    EXPECT_FALSE (model->GetGroupOn());
    EXPECT_EQ (model->GetSerialString(), "31337");
}

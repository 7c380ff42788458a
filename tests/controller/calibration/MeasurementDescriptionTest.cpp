/*
 * Checks the two descriptions of a measurement that are written for the optimisers: tab-separated
 * lines in zelbor.txt and an object in totrimora.json. Speaker and RunAt build the input,
 * table-driven tests cover the single conversions of model, type, level and date, and the later
 * tests compare whole lines and files. The comparisons are exact, down to line ends, blanks and
 * number formats. The text file grows by two lines with each write, whereas the JSON file gains a
 * speaker at position 0 and merely has its position count changed at a later position.
 */
#include "controller/calibration/MeasurementDescription.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{

using MeasurementDescription::Loudspeaker;

// Builds a loudspeaker whose fields follow from serial and model: 1001 with "K203A" gets the
// barcode "K203AW1001" and the unique name "1001". The default name ends in a blank on purpose of
// the comparisons, which expect it to be written untrimmed.
Loudspeaker Speaker (juce::int64 serial, const char* model = "K203A", const char* name = "Left ", const char* type = "2")
{
    Loudspeaker s;
    s.serial = serial;
    s.name = name;
    s.model = model;
    s.type = type;
    s.microVersion = "1.4.5.2831";
    s.barcode = juce::String (model) + "W" + juce::String (serial);
    s.uniqueName = juce::String (serial);
    s.modelClassName = "TwowayGen2";
    s.groupDelayCompensation = 1;
    return s;
}

// Takes the month as 1 to 12 and subtracts one, because juce::Time counts months from 0. The last
// argument makes it local time, so the expected texts do not depend on the machine's time zone.
MeasurementDescription::Run RunAt (int year, int month, int day, int h, int m, int s)
{
    MeasurementDescription::Run run;
    run.micSerial = "004711";
    run.appVersion = "4.1.0";
    run.now = juce::Time (year, month - 1, day, h, m, s, 0, true);
    return run;
}

//==============================================================================
struct ModelCase
{
    const char* model;
    const char* optimiser;
    const char* json;
};

class DescriptionModelNames : public ::testing::TestWithParam<ModelCase> {};

// The two files name models differently: the optimiser name folds many models into one, while the
// JSON name mostly stays as given.
TEST_P (DescriptionModelNames, AreTheOnesTheOptimisersKnow)
{
    EXPECT_EQ (MeasurementDescription::OptimiserModelName (GetParam().model), juce::String (GetParam().optimiser));
    EXPECT_EQ (MeasurementDescription::JsonModelName (GetParam().model), juce::String (GetParam().json));
}

// "K239", "K239R" and "K239B" all become "K203A" for the optimiser and "K239B" in the JSON file.
// The lower-case "k232a" passes through both unchanged, so the match depends on case and a name
// without an entry is kept.
INSTANTIATE_TEST_SUITE_P (Models, DescriptionModelNames, ::testing::Values (
    ModelCase { "K232A", "K233A", "K232A" }, ModelCase { "K229A", "K233A", "K229A" }, ModelCase { "K230A", "K233A", "K230A" },
    ModelCase { "QJ Monitor", "K215A", "QJ Monitor" }, ModelCase { "K222AC", "K222A", "K222AC" },
    ModelCase { "K222DF", "K222CF", "K222DF" }, ModelCase { "K218AC", "K218A", "K218AC" }, ModelCase { "K210A", "K202A", "K210A" },
    ModelCase { "K216C", "K221A", "K216C" }, ModelCase { "K217A", "K221A", "K217A" }, ModelCase { "K224A", "K221A", "K224A" },
    ModelCase { "K209A", "K221A", "K209A" }, ModelCase { "K238A", "K221A", "K238A" }, ModelCase { "K205B", "K205A", "K205B" },
    ModelCase { "K206A", "K205A", "K206A" }, ModelCase { "K207A", "K208A", "K207A" }, ModelCase { "K208A", "K208A", "K208A" },
    ModelCase { "K239B", "K203A", "K239B" }, ModelCase { "K239R", "K203A", "K239B" }, ModelCase { "K239", "K203A", "K239B" },
    ModelCase { "K203A", "K203A", "K203A" }, ModelCase { "k232a", "k232a", "k232a" }));

struct TypeCase
{
    const char* type;
    const char* written;
};

class DescriptionTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P (DescriptionTypes, AreNamedByFamily)
{
    EXPECT_EQ (MeasurementDescription::JsonType (GetParam().type), juce::String (GetParam().written));
}

// The whole text has to match: "21" is not read as "2". Anything without an entry, the empty type
// included, is written as "unknow", and that exact spelling is part of the file's format.
INSTANTIATE_TEST_SUITE_P (Types, DescriptionTypes, ::testing::Values (
    TypeCase { "1", "sub" }, TypeCase { "2", "mon" }, TypeCase { "3", "mon" }, TypeCase { "4", "ws" },
    TypeCase { "9", "unknow" }, TypeCase { "", "unknow" }, TypeCase { "21", "unknow" }));

struct LevelCase
{
    double level;
    const char* text;
};

class DescriptionLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P (DescriptionLevels, HaveSixSignificantDigits)
{
    EXPECT_EQ (MeasurementDescription::FormatLevel (GetParam().level), juce::String (GetParam().text));
}

// Trailing zeros and a bare decimal point are dropped. The exponent form starts below 0.0001 and
// where six digits no longer hold the whole part: 123456 stays plain, 1234567 becomes 1.23457e+06.
INSTANTIATE_TEST_SUITE_P (Levels, DescriptionLevels, ::testing::Values (
    LevelCase { -20.0, "-20" }, LevelCase { -17.5, "-17.5" }, LevelCase { 0.0, "0" }, LevelCase { 1e-05, "1e-05" },
    LevelCase { 0.0001, "0.0001" }, LevelCase { 123456.0, "123456" }, LevelCase { 1234567.0, "1.23457e+06" },
    LevelCase { -3.14159265, "-3.14159" }));

TEST (DescriptionDateAndTime, HaveNoLeadingZeros)
{
    // The month argument 2 is March here, since juce::Time counts from 0, and it is written as 3.
    const juce::Time t (2024, 2, 7, 9, 5, 7, 0, true);
    EXPECT_EQ (MeasurementDescription::FormatDate (t), "2024-3-7");
    EXPECT_EQ (MeasurementDescription::FormatTime (t), "9:5:7");
    const juce::Time late (2025, 11, 31, 23, 59, 58, 0, true);
    EXPECT_EQ (MeasurementDescription::FormatDate (late), "2025-12-31");
    EXPECT_EQ (MeasurementDescription::FormatTime (late), "23:59:58");
}

//==============================================================================
TEST (TextDescription, LinesHaveNineTabSeparatedFieldsAndCrLf)
{
    // The ninth field is empty, which is why a tab stands right before the line end. Position 0
    // leaves the file names without a suffix.
    EXPECT_EQ (MeasurementDescription::TextLine (Speaker (1001), 0, -20.0, "004711"),
               "1001.wav\tK203A\t0001\t0001\t004711\t1001.gtd\t-20\tK203A_Left \t\r\n");
    // From position 1 on, the position is added to both file names, so the captures of one speaker
    // do not overwrite each other.
    EXPECT_EQ (MeasurementDescription::TextLine (Speaker (1001), 1, -17.5, "004711"),
               "1001_1.wav\tK203A\t0001\t0001\t004711\t1001_1.gtd\t-17.5\tK203A_Left \t\r\n");

    auto qj = Speaker (350001, "QJ Monitor", "Centre ");
    // The unique name, not the serial, forms the file names. The second field holds the
    // optimiser's name for the model, but the last one keeps the model's own name.
    qj.uniqueName = "350001_QJ_1A";
    EXPECT_EQ (MeasurementDescription::TextLine (qj, 0, 0.0, "000001"),
               "350001_QJ_1A.wav\tK215A\t0001\t0001\t000001\t350001_QJ_1A.gtd\t0\tQJ Monitor_Centre \t\r\n");

    auto k239 = Speaker (2002, "K239R", "Sub ", "1");
    // Compares just the first two fields by cutting the line before the first "0001" column.
    EXPECT_EQ (MeasurementDescription::TextLine (k239, 2, -5.0, "004711").upToFirstOccurrenceOf ("\t0001", false, false),
               "2002_2.wav\tK203A");
}

TEST (TextDescription, IsAppendedTwoLinesAtATimeNodeThenPartner)
{
    TempFolder dsp;
    const auto left = Speaker (1001, "K203A", "Left ");
    const auto right = Speaker (1002, "K203A", "Right ");
    ASSERT_TRUE (MeasurementDescription::AppendText (dsp.folder, left, right, 0, -20.0, "004711"));
    // A speaker without a partner is passed as its own partner, and its line is then written
    // twice, so each call adds exactly two lines.
    ASSERT_TRUE (MeasurementDescription::AppendText (dsp.folder, right, right, 0, -15.0, "004711"));

    const auto bytes = dsp.folder.getChildFile ("zelbor.txt").loadFileAsString();
    // The partner's line carries the level of the call that wrote it: 1002 has -20 from the first
    // call and -15 from the second.
    EXPECT_EQ (bytes, "1001.wav\tK203A\t0001\t0001\t004711\t1001.gtd\t-20\tK203A_Left \t\r\n"
                      "1002.wav\tK203A\t0001\t0001\t004711\t1002.gtd\t-20\tK203A_Right \t\r\n"
                      "1002.wav\tK203A\t0001\t0001\t004711\t1002.gtd\t-15\tK203A_Right \t\r\n"
                      "1002.wav\tK203A\t0001\t0001\t004711\t1002.gtd\t-15\tK203A_Right \t\r\n");
}

//==============================================================================
const char* const kFirstJson =
    "{\r\n"
    "  \"micsn\": \"004711\",\r\n"
    "  \"tqxversion\": \"4.1.0\",\r\n"
    "  \"date\": \"2024-3-7\",\r\n"
    "  \"time\": \"9:5:7\",\r\n"
    "  \"nmultipoint\": 0,\r\n"
    "  \"speakers\": [\r\n"
    "    {\r\n"
    "      \"uid\": \"1001\",\r\n"
    "      \"name\": \"Left \",\r\n"
    "      \"model\": \"K239B\",\r\n"
    "      \"type\": \"ws\",\r\n"
    "      \"generation\": \"TwowayGen2\",\r\n"
    "      \"splcategory\": \"\",\r\n"
    "      \"firmwareversion\": \"1.4.5.2831\",\r\n"
    "      \"sn\": \"K239RW1001\",\r\n"
    "      \"levelsweep\": -20.0,\r\n"
    "      \"sympair\": 1,\r\n"
    "      \"subpair\": 0,\r\n"
    "      \"groupdelaycompensation\": 1\r\n"
    "    }\r\n"
    "  ]\r\n"
    "}";

TEST (JsonDescription, FirstWriteHoldsTheRunAndOneSpeakerByteForByte)
{
    TempFolder dsp;
    // The partner's serial differs from the speaker's, which gives "sympair" 1. The model is
    // translated to "K239B", while "sn" keeps the barcode with "K239R".
    ASSERT_TRUE (MeasurementDescription::WriteJson (dsp.folder, Speaker (1001, "K239R", "Left ", "4"), Speaker (1002),
                                                    0, -20.0, RunAt (2024, 3, 7, 9, 5, 7)));
    const auto file = dsp.folder.getChildFile ("totrimora.json");
    // Loaded as raw bytes, because JUCE's text loading skips a byte-order mark and would hide it
    // from the check below.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), kFirstJson);
    EXPECT_NE ((uint8_t) bytes[0], 0xEF) << "no byte-order mark";
}

TEST (JsonDescription, LaterSpeakersAreAppendedAndLaterPositionsOnlyCountUp)
{
    TempFolder dsp;
    const auto run = RunAt (2024, 3, 7, 9, 5, 7);
    // The quotes in the name have to come out escaped, and the type "9" has no family of its own.
    auto single = Speaker (1003, "K203A", "Centre \"C\"", "9");
    ASSERT_TRUE (MeasurementDescription::WriteJson (dsp.folder, Speaker (1001, "K239R", "Left ", "4"), Speaker (1002), 0, -20.0, run));
    // Speaker and partner are the same here, so "sympair" is 0.
    ASSERT_TRUE (MeasurementDescription::WriteJson (dsp.folder, single, single, 0, -17.5, run));
    const auto file = dsp.folder.getChildFile ("totrimora.json");
    const auto afterTwo = file.loadFileAsString();

    // Starts with the first speaker's closing brace, which now needs a comma before the next
    // entry.
    const juce::String second =
        "    },\r\n"
        "    {\r\n"
        "      \"uid\": \"1003\",\r\n"
        "      \"name\": \"Centre \\\"C\\\"\",\r\n"
        "      \"model\": \"K203A\",\r\n"
        "      \"type\": \"unknow\",\r\n"
        "      \"generation\": \"TwowayGen2\",\r\n"
        "      \"splcategory\": \"\",\r\n"
        "      \"firmwareversion\": \"1.4.5.2831\",\r\n"
        "      \"sn\": \"K203AW1003\",\r\n"
        "      \"levelsweep\": -17.5,\r\n"
        "      \"sympair\": 0,\r\n"
        "      \"subpair\": 0,\r\n"
        "      \"groupdelaycompensation\": 1\r\n"
        "    }\r\n"
        "  ]\r\n"
        "}";
    EXPECT_TRUE (afterTwo.endsWith (second)) << afterTwo;
    // Everything before the first speaker's closing brace, the run's own data included, has to
    // stay as the first write left it.
    EXPECT_TRUE (afterTwo.startsWith (juce::String (kFirstJson).upToFirstOccurrenceOf ("    }\r\n", false, false)));

    // A later position changes "nmultipoint" in its place and adds nobody.
    ASSERT_TRUE (MeasurementDescription::WriteJson (dsp.folder, Speaker (1001), Speaker (1001), 2, -3.0, RunAt (2030, 1, 1, 1, 1, 1)));
    // The call passed another date, level and model for 1001, and none of them may show up in the
    // file: the position going from 0 to 2 is the whole difference.
    EXPECT_EQ (file.loadFileAsString(), afterTwo.replace ("\"nmultipoint\": 0,", "\"nmultipoint\": 2,"));
}

TEST (JsonDescription, AFileThatHoldsNoObjectIsStartedAgain)
{
    TempFolder dsp;
    const auto file = dsp.folder.getChildFile ("totrimora.json");
    // An array that is cut off: neither valid JSON nor an object. The content is dropped and the
    // result equals a first write.
    ASSERT_TRUE (file.replaceWithText ("[1, 2"));
    ASSERT_TRUE (MeasurementDescription::WriteJson (dsp.folder, Speaker (1001, "K239R", "Left ", "4"), Speaker (1002),
                                                    0, -20.0, RunAt (2024, 3, 7, 9, 5, 7)));
    EXPECT_EQ (file.loadFileAsString(), kFirstJson);
}

TEST (JsonDescription, AFolderThatCannotBeWrittenIsSkipped)
{
    TempFolder dsp;
    // The folder is named but not created. Both writers report failure and leave it uncreated.
    const auto missing = dsp.folder.getChildFile ("gone");
    EXPECT_FALSE (MeasurementDescription::WriteJson (missing, Speaker (1), Speaker (1), 0, 0.0, RunAt (2024, 1, 1, 0, 0, 0)));
    EXPECT_FALSE (MeasurementDescription::AppendText (missing, Speaker (1), Speaker (1), 0, 0.0, "000000"));
    EXPECT_FALSE (missing.exists());
}

}

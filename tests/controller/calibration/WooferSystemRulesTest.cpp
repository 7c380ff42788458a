// The woofer-system calibration's rules without a bus: the crossover window,
// the configuration's microphone number and document, the recordings each
// mode makes, the level of the next attempt and the optimiser's progress.
#include "controller/calibration/MeasurementRules.h"
#include "controller/calibration/OxLemConfig.h"
#include "controller/calibration/OxLemRules.h"

#include <gtest/gtest.h>

namespace
{
using OxLemRules::Window;

struct MicCase
{
    // An index after the mode or a row number is not part of these cases: a serial text goes in,
    // and the number expected for the configuration comes out.
    const char* serial;
    int number;
};

class WooferSystemMicrophone : public ::testing::TestWithParam<MicCase> {};

TEST_P (WooferSystemMicrophone, IsTheSerialsLeadingDigits)
{
    // The number is compared as an int, so a serial written with leading zeros and one without
    // them give the same microphone.
    EXPECT_EQ (OxLemRules::MicrophoneNumber (GetParam().serial), GetParam().number);
}

// Reading stops at the first character that is no digit: "12ab" gives 12, while "ab12" has no
// leading digit and gives 0, as the empty serial does. "000123" is read as decimal 123, not as
// octal. Fourteen nines do not fit an int, and the result is held at 2147483647 rather than
// wrapping round.
INSTANTIATE_TEST_SUITE_P (Serials, WooferSystemMicrophone, ::testing::Values (
    MicCase { "000123", 123 }, MicCase { "000000", 0 }, MicCase { "204711", 204711 }, MicCase { "12ab", 12 },
    MicCase { "ab12", 0 }, MicCase { "", 0 }, MicCase { "99999999999999", 2147483647 }));

struct WindowCase
{
    // The window before the move, what the two sliders show after it, and the window that must be
    // stored as a result.
    Window stored, sliders, kept;
};

class CrossoverWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P (CrossoverWindow, KeepsFiftyHertzBetweenItsEnds)
{
    const auto& c = GetParam();
    const auto kept = OxLemRules::StoreMovedWindow (c.stored, c.sliders);
    EXPECT_EQ (kept.lower, c.kept.lower);
    EXPECT_EQ (kept.upper, c.kept.upper);
    // Checked beside the exact values, so a row added with a window narrower than the gap fails
    // even when the function returns just what the row asks for.
    EXPECT_GE (kept.upper - kept.lower, OxLemRules::kGapHz);
}

// An end moved too close falls back to its stored value; it does not push the other end along.
// With 150 to 200 stored and sliders at 175 and 200, only 25 Hz are left, so the lower end returns
// to 150. The last row moves both ends at once, and 250 to 300 is kept because the gap is still
// 50.
INSTANTIATE_TEST_SUITE_P (Moves, CrossoverWindow, ::testing::Values (
    WindowCase { { 200, 250 }, { 200, 225 }, { 200, 250 } },   // the upper end pushed into the gap jumps back
    WindowCase { { 200, 250 }, { 225, 250 }, { 200, 250 } },   // the lower end likewise
    WindowCase { { 200, 250 }, { 200, 300 }, { 200, 300 } },
    WindowCase { { 200, 250 }, { 150, 250 }, { 150, 250 } },
    WindowCase { { 150, 250 }, { 150, 200 }, { 150, 200 } },   // exactly 50 Hz apart is kept
    WindowCase { { 150, 200 }, { 175, 200 }, { 150, 200 } },
    WindowCase { { 150, 250 }, { 250, 300 }, { 250, 300 } }));

TEST (CrossoverWindow, SliderRangesLeaveTheGapOpen)
{
    const Window stored { 175, 250 };
    // The two ends bound each other through the gap. With 175 to 250 stored, the lower slider may
    // go up to 250 - 50 = 200 and the upper one down to 175 + 50 = 225. The outer limits, 150 and
    // 300, do not come from the gap.
    EXPECT_EQ (OxLemRules::LowerSliderRange (stored).minimum, 150);
    EXPECT_EQ (OxLemRules::LowerSliderRange (stored).maximum, 200);
    EXPECT_EQ (OxLemRules::UpperSliderRange (stored).minimum, 225);
    EXPECT_EQ (OxLemRules::UpperSliderRange (stored).maximum, 300);
}

TEST (WooferSystemModes, OnlyContinuousDirectivityHidesTheCrossoverAndStrayModesShowAsComplementary)
{
    EXPECT_EQ (OxLemRules::ModeName (0), "Complementary");
    EXPECT_EQ (OxLemRules::ModeName (4), "Floor Reduction");
    // One index below the range, the first one past the last named mode, and one far outside: all
    // fall back to mode 0, whose name was checked above as Complementary.
    for (int stored : { -1, 5, 99 })
        EXPECT_EQ (OxLemRules::ValidModeIndex (stored), 0);
    // Runs to kModeCount and not to a fixed number, so a mode added later is checked too and has
    // to show the crossover unless it is kContinuousDirectivity.
    for (int m = 0; m < OxLemRules::kModeCount; ++m)
        EXPECT_EQ (OxLemRules::ShowsCrossover (m), m != OxLemRules::kContinuousDirectivity);
}

struct PairRecordingsCase
{
    int mode;
    // In the order in which the recordings are expected, since the test compares them place by
    // place.
    std::vector<const char*> files;
    // How many of the recordings count a loudspeaker, which can be fewer than the number of files.
    int loudspeakers;
};

class WooferSystemRecordings : public ::testing::TestWithParam<PairRecordingsCase> {};

TEST_P (WooferSystemRecordings, FollowTheMode)
{
    const auto& c = GetParam();
    const auto list = OxLemRules::RecordingsOfPair ("4000001", "3000101", c.mode, 0);
    // Ends the test on a mismatch, because the loop below uses the list's index on the expected
    // files too and would read past their end if the list were longer.
    ASSERT_EQ (list.size(), c.files.size());
    int counted = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].fileName, c.files[i]);
        counted += list[i].countsLoudspeaker ? 1 : 0;
    }
    // In mode 0 the woofer makes two recordings and the monitor one, three files for two
    // loudspeakers. One of the three must therefore leave countsLoudspeaker off, or a count of
    // loudspeakers made from it would be one too high.
    EXPECT_EQ (counted, c.loudspeakers);
}

// The woofer's file name carries the mode's digit after the underscore, while the monitor's stays
// 3000101_0X0.wav in all five modes. Only mode 0 splits the woofer into two recordings.
INSTANTIATE_TEST_SUITE_P (Modes, WooferSystemRecordings, ::testing::Values (
    PairRecordingsCase { 0, { "4000001_0F0.wav", "4000001_0B0.wav", "3000101_0X0.wav" }, 2 },
    PairRecordingsCase { 1, { "4000001_1W0.wav", "3000101_0X0.wav" }, 2 },
    PairRecordingsCase { 2, { "4000001_2W0.wav", "3000101_0X0.wav" }, 2 },
    PairRecordingsCase { 3, { "4000001_3W0.wav", "3000101_0X0.wav" }, 2 },
    PairRecordingsCase { 4, { "4000001_4W0.wav", "3000101_0X0.wav" }, 2 }));

TEST (WooferSystemRecordings, RouteEachWooferAndLeaveOutAMissingMonitor)
{
    // An empty monitor serial stands for a pair without a monitor. Its recording is then left out
    // altogether, not listed under a name without a serial.
    const auto complementary = OxLemRules::RecordingsOfPair ("7", "", 0, 0);
    ASSERT_EQ (complementary.size(), 2u) << "no monitor found: only the woofer extension's own";
    // The two complementary recordings differ in outputs 1 and 2, one of which is on at a time;
    // output 3 is on in both.
    EXPECT_TRUE (complementary[0].output1 && ! complementary[0].output2 && complementary[0].output3);
    EXPECT_TRUE (! complementary[1].output1 && complementary[1].output2 && complementary[1].output3);
    // In mode 3 the woofer is recorded with all three output flags off, so code that reads the
    // flags must accept a recording that names no output.
    const auto whole = OxLemRules::RecordingsOfPair ("7", "", 3, 0)[0];
    EXPECT_FALSE (whole.output1 || whole.output2 || whole.output3);
}

// The level steps of a woofer-system recording. The rule: peak above -5
// dBFS: 5 dB down; peak at or below -55 dBFS: 6 dB up (never above 0 dB),
// or straight to 0 dB when the mean is below -60 dBFS. After -5 dB a quiet
// capture with a mean of -50 dBFS goes to -5 + 6 = +1, held at 0 dB.
struct StepCase
{
    // The level of the attempt just made, the peak and mean of its capture, and the level the next
    // attempt must use.
    double level, peak, mean, next;
};

class WooferSystemLevelStep : public ::testing::TestWithParam<StepCase> {};

TEST_P (WooferSystemLevelStep, FollowsThePeakAndTheMean)
{
    const auto& c = GetParam();
    // The capture's length is the same for all the rows, so only level, peak and mean decide.
    // Exact comparison of doubles works here because the expected levels are whole numbers.
    EXPECT_EQ (MeasurementRules::NextLevel (c.level, 469888, true, c.peak, c.mean), c.next);
}

// The last two rows stand on the limits. A peak of exactly -55 already counts as quiet, but a mean
// of exactly -60 is not below -60, so the level takes the normal step, -20 + 6 = -14. A mean of
// -60.1 is below it and goes straight to 0.
INSTANTIATE_TEST_SUITE_P (Steps, WooferSystemLevelStep, ::testing::Values (
    StepCase { 0.0, -3.0, -30.0, -5.0 },
    StepCase { -5.0, -60.0, -70.0, 0.0 },
    StepCase { -5.0, -60.0, -50.0, 0.0 },
    StepCase { -20.0, -60.0, -50.0, -14.0 },
    StepCase { -20.0, -55.0, -60.0, -14.0 },
    StepCase { -20.0, -60.0, -60.1, 0.0 }));

TEST (WooferSystemLevelStep, KeepsTheEdgesOfTheWindowAndIgnoresShortCaptures)
{
    // The acceptance window must fit the level steps. A peak of -5 is accepted, as only a peak
    // above it steps down; a peak of -55 is refused, as it steps up. If the two rules disagreed at
    // an edge, a refused capture could be repeated at the same level.
    EXPECT_TRUE (MeasurementRules::IsAccepted (469888, true, -5.0));
    EXPECT_FALSE (MeasurementRules::IsAccepted (469888, true, -55.0));
    // A peak of -20 lies well inside the window, so the refusal comes from the short capture
    // alone.
    EXPECT_FALSE (MeasurementRules::IsAccepted (200000, true, -20.0));
    // With a full capture a peak of -3 would lower the level to -15. A short one says nothing
    // reliable about the level, so it stays at -10.
    EXPECT_EQ (MeasurementRules::NextLevel (-10.0, 200000, true, -3.0, -40.0), -10.0);
}

struct ProgressCase
{
    const char* text;
    // Whether the progress file could be read; the one row with false comes with an empty text.
    bool read;
    const char* status;
    double fraction;   // -1: left as it was
};

class WooferSystemProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P (WooferSystemProgress, ShowsTheStepAndItsShare)
{
    // The mappings are shared by the whole process. Without any, translated texts come back as
    // they were written, so the statuses below match whatever language was set before.
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    const auto& c = GetParam();
    const auto p = OxLemRules::ProgressOf (c.text, c.read);
    EXPECT_EQ (p.text, c.status);
    if (c.fraction < 0.0)
        EXPECT_FALSE (p.fraction.has_value());
    else
    {
        // Reading an empty optional is undefined, so the test stops here if there is no fraction.
        ASSERT_TRUE (p.fraction.has_value());
        EXPECT_DOUBLE_EQ (*p.fraction, c.fraction);
    }
}

// The percentage becomes a share from 0 to 1: 50.5 gives 0.505. Numbers written as text, such as
// "2", are read as well. Without a usable CurrentStep the status is the initial one and the
// fraction stays empty, even in the row that has a StepPercent of 25; a document that breaks off
// is treated the same way.
INSTANTIATE_TEST_SUITE_P (Files, WooferSystemProgress, ::testing::Values (
    ProgressCase { R"({ "CurrentStep": 3, "TotalSteps": 12, "StepString": "EQ", "StepPercent": 25 })", true, "Step  3/12 : EQ", 0.25 },
    ProgressCase { R"({ "CurrentStep": "2", "TotalSteps": "4", "StepString": "Crossover", "StepPercent": 50.5 })", true,
                   "Step  2/4 : Crossover", 0.505 },
    ProgressCase { R"({ "TotalSteps": 12, "StepString": "EQ", "StepPercent": 25 })", true, "Initializing...", -1.0 },
    ProgressCase { R"({ "CurrentStep": "", "TotalSteps": 12 })", true, "Initializing...", -1.0 },
    ProgressCase { R"({ "CurrentStep": 3, )", true, "Initializing...", -1.0 },
    ProgressCase { "", false, "Initializing...", -1.0 }));

//==============================================================================
OxLemConfig::Node Woofer (const char* name, juce::int64 serial, int ring, int index, const char* partner, int level, bool online = true)
{
    OxLemConfig::Node n;
    n.wooferExtension = true;
    n.online = online;
    n.hasModel = n.inGroup = true;
    n.ring = ring;
    n.index = index;
    n.type = "4";
    n.model = "K236A";
    n.name = name;
    n.serial = serial;
    // The unique name is the serial as decimal text, so a partner given as "3000101" matches the
    // monitor built with the serial 3000101.
    n.uniqueName = juce::String (serial);
    n.pairedWith = partner;
    n.level = level;
    return n;
}

OxLemConfig::Node Monitor (const char* name, juce::int64 serial, int ring, int index)
{
    // No partner is set here: the woofer's pairedWith alone is enough for Build to find the pair.
    OxLemConfig::Node n;
    n.online = n.hasModel = n.inGroup = true;
    n.ring = ring;
    n.index = index;
    n.type = "3";
    n.model = "K207A";
    n.name = name;
    n.serial = serial;
    n.uniqueName = juce::String (serial);
    return n;
}

juce::var PairsOf (const juce::String& text)
{
    // Reads the first measurement only; the second one holds a text in place of the list of pairs.
    return juce::JSON::parse (text)["Measurement"][0]["Pairs"];
}

TEST (WooferSystemConfiguration, OneWooferSystemIsWrittenTwiceThenTheTerminatorInTheFixedForm)
{
    // The monitor comes first in the list, yet the pair is written from the woofer's side, and its
    // Gain is the woofer's level, -5.
    const std::vector<OxLemConfig::Node> nodes { Monitor ("Main", 3000101, 0, 0), Woofer ("Woofer", 4000001, 0, 0, "3000101", -5) };
    OxLemConfig::Settings s;
    s.micSerial = "000123";
    s.mode = 2;
    s.lowerHz = 175;
    s.upperHz = 250;
    // One flag for each node, in the same order; Build sets them for the woofers it has written.
    std::vector<bool> measured (nodes.size(), false);
    const auto text = OxLemConfig::Build (nodes, s, measured);

    // The text is compared character by character, so the \r\n line ends, the indentation and the
    // order of the keys are all part of the format.
    const juce::String pair = "        {\r\n          \"WE_description\": \"Woofer\",\r\n          \"WE_UID\": 4000001,\r\n"
                              "          \"WE_model\": \"K236A\",\r\n          \"Main_description\": \"Main\",\r\n"
                              "          \"Main_UID\": 3000101,\r\n          \"Main_model\": \"K207A\",\r\n          \"Gain\": -5\r\n        }";
    // The single crossover value repeats the upper end, 250, and the microphone's "000123" is
    // written as the number 123. The second measurement leaves out the three crossover keys.
    const juce::String expected =
        "{\r\n  \"FileVersion\": 1,\r\n  \"Measurement\": [\r\n    {\r\n      \"Positions\": 1,\r\n      \"Microphone\": 123,\r\n"
        "      \"Cal_mode\": 2,\r\n      \"BassExtensionXOMIN\": 175,\r\n      \"BassExtensionXOMAX\": 250,\r\n"
        "      \"BassExtensionXO\": 250,\r\n      \"Pairs\": [\r\n" + pair + ",\r\n" + pair + ",\r\n"
        "        {\r\n          \"WE_description\": \"-\",\r\n          \"WE_UID\": 0,\r\n          \"WE_model\": \"-\",\r\n"
        "          \"Main_description\": \"-\",\r\n          \"Main_UID\": 0,\r\n          \"Main_model\": \"-\",\r\n"
        "          \"Gain\": 0\r\n        }\r\n      ]\r\n    },\r\n    {\r\n      \"Positions\": 1,\r\n      \"Microphone\": 123,\r\n"
        "      \"Cal_mode\": 2,\r\n      \"Pairs\": \"null\"\r\n    }\r\n  ]\r\n}";
    EXPECT_EQ (text, expected);
}

TEST (WooferSystemConfiguration, MirrorImageWooferSystemsFollowEachOtherAndAreVisitedOnce)
{
    const std::vector<OxLemConfig::Node> nodes { Woofer ("WL", 4000001, 1, 1, "3000101", -3), Monitor ("L", 3000101, 1, 2),
                                                 Monitor ("R", 3000102, 1, 4), Woofer ("WR", 4000002, 1, 5, "3000102", -8) };
    std::vector<bool> measured (nodes.size(), false);
    const auto pairs = PairsOf (OxLemConfig::Build (nodes, {}, measured));
    // Two systems and the terminator. If the mirror partner were visited again in its own turn,
    // there would be more entries.
    ASSERT_EQ (pairs.size(), 3);
    EXPECT_EQ ((int) pairs[0]["WE_UID"], 4000001);
    EXPECT_EQ ((int) pairs[0]["Gain"], -3);
    EXPECT_EQ ((int) pairs[1]["WE_UID"], 4000002);
    EXPECT_EQ ((int) pairs[1]["Main_UID"], 3000102);
    EXPECT_EQ ((int) pairs[1]["Gain"], -8);
    EXPECT_EQ ((int) pairs[2]["WE_UID"], 0);
    EXPECT_TRUE (measured[3]) << "the mirror partner is marked";
}

TEST (WooferSystemConfiguration, AnOfflineWooferExtensionIsWrittenOnlyAsAMirrorPartner)
{
    // WL comes first but is offline, so it does not start a pair. WR does, and brings WL in as its
    // mirror partner; that is why the order is the reverse of the list.
    const std::vector<OxLemConfig::Node> offlineFirst { Woofer ("WL", 4000001, 1, 1, "3000101", 0, false), Monitor ("L", 3000101, 1, 2),
                                                        Monitor ("R", 3000102, 1, 4), Woofer ("WR", 4000002, 1, 5, "3000102", 0) };
    std::vector<bool> measured (offlineFirst.size(), false);
    const auto pairs = PairsOf (OxLemConfig::Build (offlineFirst, {}, measured));
    ASSERT_EQ (pairs.size(), 3);
    EXPECT_EQ ((int) pairs[0]["WE_UID"], 4000002);
    EXPECT_EQ ((int) pairs[1]["WE_UID"], 4000001);
}

TEST (WooferSystemConfiguration, WithoutWooferSystemsOrPartnersOnlyTheTerminatorIsWritten)
{
    // The first list has no woofer extension at all; in the second, the woofer's partner "999"
    // matches no node, so it forms no system.
    for (const auto& nodes : { std::vector<OxLemConfig::Node> { Monitor ("L", 3000101, 0, 0) },
                               std::vector<OxLemConfig::Node> { Woofer ("W", 4000001, 0, 0, "999", 0), Monitor ("L", 3000101, 1, 0) } })
    {
        std::vector<bool> measured;
        const auto text = OxLemConfig::Build (nodes, {}, measured);
        const auto pairs = PairsOf (text);
        ASSERT_EQ (pairs.size(), 1);
        EXPECT_EQ ((int) pairs[0]["WE_UID"], 0);
        EXPECT_EQ (pairs[0]["WE_description"].toString(), "-");
        // Tells the quoted text "null" from a JSON null, which would not be a string.
        EXPECT_TRUE (juce::JSON::parse (text)["Measurement"][1]["Pairs"].isString());
        EXPECT_EQ (juce::JSON::parse (text)["Measurement"][1]["Pairs"].toString(), "null");
    }
}

TEST (WooferSystemRun, IsJudgedByItsErrorAndItsWooferResults)
{
    // Only lends a unique name; the folder itself is made under it below.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_EQ (OxLemRules::ClassifyRun (folder), OxLemRules::Outcome::noResults);
    // The files gather in the same folder, so each check builds on the one before. Both result
    // files hold the same "{}", which leaves their names to decide.
    ASSERT_TRUE (folder.getChildFile ("3000101_Main.txt").replaceWithText ("{}"));
    EXPECT_EQ (OxLemRules::ClassifyRun (folder), OxLemRules::Outcome::noResults) << "a monitor's file alone is no result";
    ASSERT_TRUE (folder.getChildFile ("4000001_WS.txt").replaceWithText ("{}"));
    EXPECT_EQ (OxLemRules::ClassifyRun (folder), OxLemRules::Outcome::results);
    // The woofer's result is still there, so this shows that an error file outweighs results.
    ASSERT_TRUE (folder.getChildFile ("error.txt").replaceWithText ("failed"));
    EXPECT_EQ (OxLemRules::ClassifyRun (folder), OxLemRules::Outcome::failed);
    folder.deleteRecursively();
}
}

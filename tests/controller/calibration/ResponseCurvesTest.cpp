// The calibration's result files as the acoustic editor and the optimisation
// window read them: the fixed frequency grid, the cloud and local curve
// readers with damaged files, reading a text whole, and keeping the
// optimiser's files with the group.
#include "support/ViewNow.h"
#include "controller/ControllerTestSupport.h"
#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/RoomResultImport.h"
#include "controller/calibration/CalibrationResultFiles.h"
#include "controller/calibration/KeptCalibrationWrite.h"

#include "controller/calibration/ResponseCurves.h"
#include "controller/calibration/SpeakerMeasurement.h"
#include "controller/view/SetupView.h"

#include <gtest/gtest.h>
#include "controller/core/SystemSetup.h"

namespace
{
using namespace ResponseCurves;

// ---- the fixed grid -------------------------------------------------------------------

TEST (ResponseFrequencies, TellingEntries)
{
    const auto& f = ResponseFrequencies();
    // Both ends of the grid, the entries on either side of its two uneven steps (275 to 276 and
    // 542 to 543), and a few between. Entries 468 and 516 are 48 apart, which is one octave:
    // 8015.63 doubles to 16031.3 in six digits.
    const struct { int entry; double hz; } cases[] = {
        { 0, 9.15527 }, { 6, 9.9839 }, { 100, 38.7987 }, { 275, 485.649 }, { 276, 500.977 },
        { 468, 8015.63 }, { 516, 16031.3 }, { 542, 23335.9 }, { 543, 23999.6 },
    };
    for (auto& c : cases)
        EXPECT_DOUBLE_EQ (f[(size_t) c.entry], c.hz) << "entry " << c.entry;
}

TEST (ResponseFrequencies, RisesThroughoutInFortyEighthsOfAnOctave)
{
    const auto& f = ResponseFrequencies();
    for (size_t i = 1; i < f.size(); ++i)
    {
        ASSERT_GT (f[i], f[i - 1]) << i;
        // These two steps are wider than the rest: 485.649 to 500.977 is about 2.15 forty-eighths
        // of an octave, and 23335.9 to 23999.6 about 1.94. They still have to rise, which the
        // assertion above covers.
        if (i != 276 && i != 543)
        {
            // The tolerance leaves room for the rounding to six digits. Two neighbours can each be
            // off by up to 5 parts in a million, which shifts the result by at most about 0.0007.
            EXPECT_NEAR (std::log2 (f[i] / f[i - 1]) * 48.0, 1.0, 1e-3) << i;
        }
    }
}

TEST (ResponseFrequencies, SixSignificantDigitsHalvesAwayFromZero)
{
    // 8015.625 and 16031.25 are exact in binary, so they are true ties: rounding halves to even
    // would give 8015.62 and 16031.2. The negative value shows that ties go away from zero and not
    // simply upwards.
    EXPECT_DOUBLE_EQ (RoundToSixDigits (8015.625), 8015.63);
    EXPECT_DOUBLE_EQ (RoundToSixDigits (16031.25), 16031.3);
    EXPECT_DOUBLE_EQ (RoundToSixDigits (-16031.25), -16031.3);
    EXPECT_DOUBLE_EQ (RoundToSixDigits (9.1552734375), 9.15527);
}

TEST (ResponseFrequencies, FlatCurveIsTheGridAtZeroDecibels)
{
    const auto curve = FlatCurve();
    // Entries 0 to 543. Later tests use this size of 544 to recognise that a reader fell back to
    // the flat curve because it found no result.
    ASSERT_EQ (curve.size(), 544u);
    EXPECT_FLOAT_EQ (curve.front().frequency, 9.15527f);
    EXPECT_FLOAT_EQ (curve.back().frequency, 23999.6f);
    for (auto& p : curve)
        EXPECT_TRUE (p.measured == 0 && p.filterSum == 0 && p.corrected == 0);
}

// ---- cloud result ----------------------------------------------------------------------

struct CloudCase
{
    const char* what;
    const char* json;
    // Both lists must have the same length in a row: the test compares the curve's size with
    // frequencies only and then indexes levels with the same counter.
    std::vector<float> frequencies;
    std::vector<float> levels;
};

class CloudCurve : public ::testing::TestWithParam<CloudCase> {};

TEST_P (CloudCurve, Reads)
{
    const auto& c = GetParam();
    const auto curve = ReadCloudCurve (c.json, 2000101);
    ASSERT_EQ (curve.size(), c.frequencies.size()) << c.what;
    for (size_t i = 0; i < curve.size(); ++i)
    {
        EXPECT_FLOAT_EQ (curve[i].frequency, c.frequencies[i]) << c.what;
        EXPECT_FLOAT_EQ (curve[i].measured, c.levels[i]) << c.what;
        // The cloud document supplies only the measured level here, so the other two values of
        // each point stay at zero.
        EXPECT_EQ (curve[i].filterSum, 0.0f);
        EXPECT_EQ (curve[i].corrected, 0.0f);
    }
}

// The rows cover choosing the right entry and surviving damage. Hmsmdb wins over Hsmdb when both
// are there, and the curve is as long as the shorter of the two lists. An unusable document or a
// missing entry gives an empty curve, but a single bad level only becomes 0 and keeps its point;
// 1e300 counts as bad because it does not fit in a float.
INSTANTIATE_TEST_SUITE_P (Cases, CloudCurve, ::testing::Values (
    CloudCase { "entry in an array", R"({"f":[20,40],"speaker":[{"uid":"1","raw":{"Hsmdb":[9,9]}},{"uid":"2000101","raw":{"Hsmdb":[-1,-2]}}]})",
                { 20, 40 }, { -1, -2 } },
    CloudCase { "single entry, numeric uid", R"({"f":[20,40],"speaker":{"uid":2000101,"raw":{"Hsmdb":[-1,-2]}}})",
                { 20, 40 }, { -1, -2 } },
    CloudCase { "Hmsmdb before Hsmdb", R"({"f":[20],"speaker":{"uid":"2000101","raw":{"Hsmdb":[-1],"Hmsmdb":[-7]}}})",
                { 20 }, { -7 } },
    CloudCase { "subwoofer to 200 Hz", R"({"f":[100,200,201],"speaker":{"uid":"2000101","type":"sub","raw":{"Hsmdb":[1,2,3]}}})",
                { 100, 200 }, { 1, 2 } },
    CloudCase { "levels shorter than f", R"({"f":[20,40,80],"speaker":{"uid":"2000101","raw":{"Hsmdb":[1,2]}}})",
                { 20, 40 }, { 1, 2 } },
    CloudCase { "no entry", R"({"f":[20],"speaker":{"uid":"5","raw":{"Hsmdb":[1]}}})", {}, {} },
    CloudCase { "no levels", R"({"f":[20],"speaker":{"uid":"2000101","raw":{}}})", {}, {} },
    CloudCase { "raw not an object", R"({"f":[20],"speaker":{"uid":"2000101","raw":3}})", {}, {} },
    CloudCase { "truncated", R"({"f":[20,40],"speaker":{"uid":"2000101","raw":{"Hsmdb":[-1,)", {}, {} },
    CloudCase { "not JSON", "garbage", {}, {} },
    CloudCase { "non-numbers read as 0, not NaN", R"({"f":[20,40],"speaker":{"uid":"2000101","raw":{"Hsmdb":["x",1e300]}}})",
                { 20, 40 }, { 0, 0 } }));

// ---- local curve files -------------------------------------------------------------------

std::vector<float> Frequencies (const ResponseCurve& c)
{
    std::vector<float> f;
    for (auto& p : c)
        f.push_back (p.frequency);
    return f;
}

// Runs the two halves of the local reader in sequence: SplitLocalCurve separates the name line
// from the data lines, and ReadLocalPoints turns those into points. The defaults stand for an
// ordinary loudspeaker, with no limit on the frequency.
ResponseCurve ReadText (const juce::String& text, Columns columns = Columns::standard, bool sub = false)
{
    return ReadLocalPoints (SplitLocalCurve (text).dataLines, columns, sub);
}

struct LocalCase
{
    const char* what;
    const char* text;
    std::vector<float> frequencies;
};

class LocalCurve : public ::testing::TestWithParam<LocalCase> {};

TEST_P (LocalCurve, Reads)
{
    // Exact comparison is fine here because the frequencies are whole numbers, which a float holds
    // without rounding.
    EXPECT_EQ (Frequencies (ReadText (GetParam().text)), GetParam().frequencies) << GetParam().what;
}

// A line counts only with exactly four fields, and two adjacent TABs enclose an empty field, so
// that row has five. A frequency must exceed the last one kept, not just the previous line: after
// 20, 25, 22 the value 23 rises again but is still below 25 and is dropped. A frequency that is
// not finite drops its line, whereas a level that is not finite leaves the point in place.
INSTANTIATE_TEST_SUITE_P (Cases, LocalCurve, ::testing::Values (
    LocalCase { "LF", "2000101.gtd\n20\t1\t2\t3\n25\t1\t2\t3\n30\t1\t2\t3\n", { 20, 25, 30 } },
    LocalCase { "CR LF", "2000101.gtd\r\n20\t1\t2\t3\r\n25\t1\t2\t3\r\n", { 20, 25 } },
    LocalCase { "CR", "2000101.gtd\r20\t1\t2\t3\r25\t1\t2\t3\r", { 20, 25 } },
    LocalCase { "no final line break: the whole last line counts", "x.gtd\n20\t1\t2\t3\n25\t1\t2\t3", { 20, 25 } },
    LocalCase { "cut off inside a number: the last line is dropped", "x.gtd\n20\t1\t2\t3\n25\t1\t2\t3,", { 20 } },
    LocalCase { "cut off inside a line", "x.gtd\n20\t1\t2\t3\n25\t1\t", { 20 } },
    LocalCase { "falling frequencies", "x.gtd\n20\t0\t0\t0\n25\t0\t0\t0\n25\t0\t0\t0\n22\t0\t0\t0\n30\t0\t0\t0\n", { 20, 25, 30 } },
    LocalCase { "a fall then a rise below the last kept", "x.gtd\n20\t0\t0\t0\n25\t0\t0\t0\n22\t0\t0\t0\n23\t0\t0\t0\n", { 20, 25 } },
    LocalCase { "five fields", "x.gtd\n20\t1\t2\t3\t4\n30\t1\t2\t3\n", { 30 } },
    LocalCase { "two adjacent TABs", "x.gtd\n20\t1\t\t2\t3\n30\t1\t2\t3\n", { 30 } },
    LocalCase { "not a number", "x.gtd\nabc\t1\t2\t3\n30\t1\t2\t3\n", { 30 } },
    LocalCase { "NaN and infinity", "x.gtd\nnan\t1\t2\t3\ninf\t1\t2\t3\n30\tnan\tinf\t-inf\n", { 30 } },
    LocalCase { "name line only", "x.gtd", {} },
    LocalCase { "empty", "", {} }));

TEST (LocalCurveFile, CommasForDecimalPoints)
{
    // Each comma is read as a decimal point, so 1000,5 becomes 1000.5. The empty line at the end
    // must not add a point, hence the size of one.
    const auto curve = ReadText ("x.gtd\n1000,5\t-3,25\t-1\t-4,25\n\n");
    ASSERT_EQ (curve.size(), 1u);
    EXPECT_FLOAT_EQ (curve[0].frequency, 1000.5f);
    EXPECT_FLOAT_EQ (curve[0].measured, -3.25f);
    EXPECT_FLOAT_EQ (curve[0].filterSum, -1.0f);
    EXPECT_FLOAT_EQ (curve[0].corrected, -4.25f);
}

TEST (LocalCurveFile, NoValueEverNaN)
{
    // The values fail in different ways: 1e400 is too large even for a double, 1e39 fits a double
    // but not a float, and a lone minus sign is no number at all.
    for (auto& p : ReadText ("x.gtd\n20\tnan\t-nan\t1e400\n30\t1e39\tabc\t-\n"))
    {
        EXPECT_TRUE (std::isfinite (p.measured));
        EXPECT_TRUE (std::isfinite (p.filterSum));
        EXPECT_TRUE (std::isfinite (p.corrected));
    }
}

TEST (LocalCurveFile, WooferExtensionTakesItsFourthColumnAsMeasuredAndCorrected)
{
    // In the standard layout the second column is the measured level. Here the 9 in that column is
    // ignored, -2 is the filter sum, and the -5 of the fourth column is used twice.
    const auto curve = ReadText ("x.gtd\n40\t9\t-2\t-5\n", Columns::wooferExtension);
    ASSERT_EQ (curve.size(), 1u);
    EXPECT_FLOAT_EQ (curve[0].measured, -5.0f);
    EXPECT_FLOAT_EQ (curve[0].filterSum, -2.0f);
    EXPECT_FLOAT_EQ (curve[0].corrected, -5.0f);
}

TEST (LocalCurveFile, SubwooferLimitDropsTwoHundredHertzAndAbove)
{
    const char* text = "x.gtd\n100\t0\t0\t0\n199\t0\t0\t0\n200\t0\t0\t0\n300\t0\t0\t0\n";
    // The limit excludes 200 Hz itself, so 199 stays and 200 goes. The cloud reader differs: its
    // subwoofer row above keeps the point at 200 and drops 201.
    EXPECT_EQ (Frequencies (ReadText (text, Columns::standard, true)), (std::vector<float> { 100, 199 }));
    EXPECT_EQ (Frequencies (ReadText (text, Columns::standard, false)).size(), 4u);
}

TEST (LocalCurveFile, MeasurementNameLosesItsExtension)
{
    // Only an ending of .gtd is taken off. With a TAB after it the text no longer ends that way
    // and is returned whole, and a name without an extension is left alone.
    EXPECT_EQ (SplitLocalCurve ("2000101.gtd\r\n").name, "2000101");
    EXPECT_EQ (MeasurementName ("2000101.gtd\t"), "2000101.gtd\t");
    EXPECT_EQ (MeasurementName ("2000101"), "2000101");
}

// ---- texts -------------------------------------------------------------------------------

TEST (ReadFileText, ByteOrderMarks)
{
    // The rows are plain bytes, then UTF-8, UTF-16 little-endian and UTF-16 big-endian with their
    // marks. The mark selects the decoding and must not turn up in the text.
    const struct { std::vector<unsigned char> bytes; const char* text; } cases[] = {
        { { 'a', 'b' }, "ab" },
        { { 0xef, 0xbb, 0xbf, 'a', 'b' }, "ab" },
        { { 0xff, 0xfe, 'a', 0, 'b', 0 }, "ab" },
        { { 0xfe, 0xff, 0, 'a', 0, 'b' }, "ab" },
    };
    for (auto& c : cases)
        EXPECT_EQ (DecodeText (juce::MemoryBlock (c.bytes.data(), c.bytes.size())), c.text);
}

TEST (ReadFileText, EmptyForFolderMissingFileAndEmptyPath)
{
    SimController sim;
    EXPECT_EQ (CalibrationResultFiles (*sim).ReadFileText (""), "");
    EXPECT_EQ (CalibrationResultFiles (*sim).ReadFileText (sim->GetDspDir()), "");
    EXPECT_EQ (CalibrationResultFiles (*sim).ReadFileText (sim->GetDspDir() + "/missing.txt"), "");
    // A real file in the same folder shows that the empty results above come from the paths and
    // not from a reader that finds nothing.
    const auto file = juce::File (sim->GetDspDir()).getChildFile ("error.txt");
    ASSERT_TRUE (file.replaceWithText ("The optimiser failed."));
    EXPECT_EQ (CalibrationResultFiles (*sim).ReadFileText (file.getFullPathName()), "The optimiser failed.");
}

// ---- on the controller -------------------------------------------------------------------

struct ResultFiles : public ::testing::Test
{
    SimController sim;
    SpeakerNode* node = nullptr;

    void SetUp() override
    {
        sim.Setup().SetVersion ("4.1.0");
        const auto setupFile = juce::File (sim->GetSetupFilesDir()).getChildFile ("Studio.kjv");
        // The setup is written to disk before the group's folder is asked for; the tests build all
        // their Group paths on that folder.
        ASSERT_TRUE (sim->WriteSetup (setupFile.getFullPathName(), false));
        ASSERT_FALSE (sim->GetGroupFolder().isEmpty());
    }

    juce::File Dsp (const juce::String& name) { return juce::File (sim->GetDspDir()).getChildFile (name); }
    // An empty name gives the folder itself, which is why the tests create it with Group
    // ("").createDirectory().
    juce::File Group (const juce::String& name) { return juce::File (sim->GetGroupFolder()).getChildFile (name); }
};

TEST_F (ResultFiles, CopyTrimoraFilesKeepsTheMeasurementsButNoTextNoImportTook)
{
    // Each file holds its own name as text, so the comparison below shows that the right content
    // arrived under the right name.
    for (auto* name : { "2000101.tt", "a.gra", "m.wav", "2000101.gtd", "error.txt", "totqx.json", "trimora.txt", "2000101.txt",
                        "keep.exe" })
        ASSERT_TRUE (Dsp (name).replaceWithText (name));
    ASSERT_TRUE (Group ("").createDirectory());
    ASSERT_TRUE (Group ("2000101.tt").replaceWithText ("old"));
    sim->NoteImportedResults ({});   // an import that took no text of the folder
    KeptCalibrationWrite (*sim).CopyTrimoraFiles();
    for (auto* name : { "2000101.tt", "a.gra", "m.wav", "2000101.gtd" })
        EXPECT_EQ (Group (name).loadFileAsString(), name);
    // Texts and JSON documents join the group only when an import names them, and this one named
    // none. The measurement files above need no naming, and the .exe is left out in any case.
    for (auto* name : { "error.txt", "totqx.json", "trimora.txt", "2000101.txt", "keep.exe" })
        EXPECT_FALSE (Group (name).exists()) << name;
    EXPECT_TRUE (Dsp ("keep.exe").exists());   // the DSP folder is left as it was
}

// What a measurement left without a calibration taken in since (declined,
// failed, never optimised) is no calibration of the group's: nothing of it
// joins the group's folder, by any road that keeps files with a write.
TEST_F (ResultFiles, NothingIsKeptWithTheGroupWithoutAnImportSinceTheLastMeasurement)
{
    ASSERT_TRUE (Group ("").createDirectory());
    for (auto* name : { "2000101.txt", "2000101.tt", "trimora_levels.txt" })
        ASSERT_TRUE (Group (name).replaceWithText (juce::String ("kept ") + name));
    // The number of entries is compared later, so that a stray extra file is noticed even under a
    // name the test does not list.
    const auto before = Group ("").findChildFiles (juce::File::findFilesAndDirectories, true);

    // An import was taken, then a new measurement began: the record is gone
    // with the folder's files.
    sim->NoteImportedResults ({ "2000101.txt", "trimora_levels.txt" });
    SpeakerMeasurement (*sim).ResetMeasurementData();
    EXPECT_FALSE (sim->HasImportedResults());
    // Written after the reset, since that clears the DSP folder. The prefixes "kept" and
    // "measured" tell which of the two folders a file's content came from.
    for (auto* name : { "2000101.tt", "2000102.tt", "2000101.wav", "2000101.txt", "trimora_levels.txt" })
        ASSERT_TRUE (Dsp (name).replaceWithText (juce::String ("measured ") + name));

    const auto copied = KeptCalibrationWrite (*sim).CopyTrimoraFiles();
    EXPECT_FALSE (copied.HasFolder());
    // The second road to the group's folder: a plan made from the active group of the view, not a
    // copy made on the spot. It too has to come back without a folder.
    const auto planned = CalibrationResultFiles (*sim).PlanImportedFiles (ViewNow (*sim)->ActiveGroup());
    EXPECT_FALSE (planned.HasFolder());
    EXPECT_EQ (Group ("").findChildFiles (juce::File::findFilesAndDirectories, true).size(), before.size());
    for (auto* name : { "2000101.txt", "2000101.tt", "trimora_levels.txt" })
        EXPECT_EQ (Group (name).loadFileAsString(), juce::String ("kept ") + name);
    for (auto* name : { "2000102.tt", "2000101.wav" })
        EXPECT_FALSE (Group (name).exists()) << name;

    // Once a calibration is taken in, its files are the group's.
    sim->NoteImportedResults ({ "2000101.txt", "trimora_levels.txt" });
    // Nothing but the import record has changed since the refused copy. The same measurement files
    // now go in, and the two texts go with them because the record names them.
    KeptCalibrationWrite (*sim).CopyTrimoraFiles();
    for (auto* name : { "2000101.tt", "2000102.tt", "2000101.wav", "2000101.txt", "trimora_levels.txt" })
        EXPECT_EQ (Group (name).loadFileAsString(), juce::String ("measured ") + name) << name;
}

// A copy stopped halfway, or one that cannot finish, leaves the group's
// folder as it was: the copies are made aside and go in only whole.
TEST_F (ResultFiles, AStoppedCopyLeavesTheGroupsFolderAsItWas)
{
    for (auto* name : { "2000101.tt", "2000102.tt", "2000101.wav", "2000102.wav" })
        ASSERT_TRUE (Dsp (name).replaceWithText (juce::String ("new ") + name));
    ASSERT_TRUE (Group ("").createDirectory());
    ASSERT_TRUE (Group ("2000101.tt").replaceWithText ("old"));
    ASSERT_TRUE (Group ("2000102.tt").replaceWithText ("old"));
    // Copies made aside would lie next to the group's folder under names beginning with a dot, so
    // the parent is searched for such names once the copy has stopped.
    const auto dataFolder = Group ("").getParentDirectory();
    sim->NoteImportedResults ({});

    int asked = 0;
    // The callback lets three questions pass and stops at the fourth, with four files waiting to
    // be copied.
    const auto kept = KeptCalibrationWrite (*sim).CopyTrimoraFiles ([&asked] { return ++asked > 3; });
    EXPECT_TRUE (kept.stopped);
    EXPECT_EQ (Group ("2000101.tt").loadFileAsString(), "old");
    EXPECT_EQ (Group ("2000102.tt").loadFileAsString(), "old");
    EXPECT_FALSE (Group ("2000101.wav").exists());
    EXPECT_TRUE (dataFolder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").isEmpty()) << "nothing left aside";

    // No new import is noted in between: a stopped copy leaves the record in force, so simply
    // trying again completes the work.
    const auto whole = KeptCalibrationWrite (*sim).CopyTrimoraFiles();
    EXPECT_TRUE (whole.Ready());
    for (auto* name : { "2000101.tt", "2000102.tt", "2000101.wav", "2000102.wav" })
        EXPECT_EQ (Group (name).loadFileAsString(), juce::String ("new ") + name);
}

// The group's folder keeps what the calibration applied: the local road's
// results and levels, not the optimiser's progress file nor what an
// earlier cloud calibration left; the cloud road's document.
TEST (CalibrationFiles, TheGroupKeepsTheResultsTheImportTook)
{
    DiscoveredNetwork net;
    for (uint32_t serial : { 1001u, 1002u })
        net.Add ("K203A", serial);
    net.Discover();
    auto& sim = net.sim;
    sim.Setup().SetVersion ("4.1.0");
    ASSERT_TRUE (sim->WriteSetup (juce::File (sim->GetSetupFilesDir()).getChildFile ("Studio.kjv").getFullPathName(), false));
    const juce::File dsp (sim->GetDspDir()), group (sim->GetGroupFolder());
    ASSERT_TRUE (group.createDirectory());

    // An earlier cloud calibration of the group, and a stale download.
    for (auto* name : { "totqx.json", "totrimora.json" })
    {
        ASSERT_TRUE (group.getChildFile (name).replaceWithText ("earlier cloud run"));
        ASSERT_TRUE (dsp.getChildFile (name).replaceWithText ("stale"));
    }
    ASSERT_TRUE (dsp.getChildFile ("1001.txt").replaceWithText ("[Time_of_Flight_s] 0.004\n[Level_dB] -3\n"));
    ASSERT_TRUE (dsp.getChildFile ("1002.txt").replaceWithText ("[Time_of_Flight_s] 0.003\n[Level_dB] -5\n"));
    ASSERT_TRUE (dsp.getChildFile ("1001.tt").replaceWithText ("1001.gtd\n20\t1\t0\t1\n"));
    // The progress file is made 900,000 characters long, far larger than the results beside it,
    // and still has to stay out of the group's folder.
    ASSERT_TRUE (dsp.getChildFile ("trimora.txt").replaceWithText (juce::String::repeatedString ("1001.gtd\n", 100000)));
    ASSERT_TRUE (dsp.getChildFile ("ox_lem_progress.txt").replaceWithText ("{}"));

    sim->SetCloudCalibrated (false);
    ASSERT_TRUE (RoomResultImport (*sim).ImportLocalTrimoraResults());
    KeptCalibrationWrite (*sim).CopyTrimoraFiles();
    // The test writes no trimora_levels.txt of its own; that file is expected from the local
    // import, and it is kept along with the loudspeakers' results.
    for (auto* name : { "1001.txt", "1002.txt", "trimora_levels.txt", "1001.tt" })
        EXPECT_EQ (group.getChildFile (name).loadFileAsString(), dsp.getChildFile (name).loadFileAsString()) << name;
    // The two JSON files were in the group's folder before the copy, so their absence means more
    // than not being copied: keeping a local calibration also removes what the cloud run had left
    // there.
    for (auto* name : { "trimora.txt", "ox_lem_progress.txt", "totqx.json", "totrimora.json" })
        EXPECT_FALSE (group.getChildFile (name).exists()) << name;

    // From here the same folders go through the cloud road. The stale totrimora.json is still in
    // the DSP folder, yet only the document that was imported may be kept.
    sim->SetCloudCalibrated (true);
    const auto document = juce::String (R"({"speaker":[{"uid":1001,"delayrel":0,"levelrelativedb":-1},{"uid":1002,"delayrel":0.001,"levelrelativedb":0}]})");
    ASSERT_TRUE (dsp.getChildFile ("totqx.json").replaceWithText (document));
    ASSERT_TRUE (RoomResultImport (*sim).ImportCloudTrimoraResults (dsp.getChildFile ("totqx.json")));
    KeptCalibrationWrite (*sim).CopyTrimoraFiles();
    EXPECT_EQ (group.getChildFile ("totqx.json").loadFileAsString(), document);
    EXPECT_FALSE (group.getChildFile ("totrimora.json").exists());
    EXPECT_FALSE (group.getChildFile ("trimora.txt").exists());
}

TEST_F (ResultFiles, MissingResultsGiveTheFlatCurve)
{
    SpeakerNode probe;
    probe.SetSerial (2000101);
    // The group's folder has not even been created at this point, so a missing folder is treated
    // like a missing file. The readers are static and get the folder and the loudspeaker's
    // identity passed in, so the probe need not belong to the setup.
    EXPECT_EQ (CalibrationResultFiles::ReadKeptCloudCurve (sim->GetGroupFolder(), probe.GetSerial()).size(), 544u);
    EXPECT_EQ (CalibrationResultFiles::ReadKeptLocalCurve (sim->GetGroupFolder(), probe.GetUniqueName(), probe.GetModelClassName()).size(), 544u);
    EXPECT_EQ (CalibrationResultFiles::ReadKeptLocalCurve (sim->GetGroupFolder(), {}, {}).size(), 544u);
}

TEST_F (ResultFiles, CloudAndLocalCurvesFromTheGroupFolder)
{
    SpeakerNode probe;
    probe.SetSerial (2000101);
    ASSERT_TRUE (Group ("").createDirectory());
    ASSERT_TRUE (Group ("totqx.json").replaceWithText (R"({"f":[20,40],"speaker":[{"uid":"2000101","raw":{"Hsmdb":[-1,-2]}}]})"));
    // The local curve is found by its file name, built from the loudspeaker's unique name. The
    // name line inside says x and does not have to match. The cloud curve is found by the serial
    // within the shared document.
    ASSERT_TRUE (Group (probe.GetUniqueName() + ".tt").replaceWithText ("x.gtd\n20\t-1\t2\t1\n40\t-2\t1\t-1\n"));
    EXPECT_EQ (Frequencies (CalibrationResultFiles::ReadKeptCloudCurve (sim->GetGroupFolder(), probe.GetSerial())), (std::vector<float> { 20, 40 }));
    EXPECT_EQ (Frequencies (CalibrationResultFiles::ReadKeptLocalCurve (sim->GetGroupFolder(), probe.GetUniqueName(), probe.GetModelClassName())),
               (std::vector<float> { 20, 40 }));
    // The live files are the DSP folder's, which has none.
    EXPECT_EQ (CalibrationResultFiles::ReadKeptCloudCurve (sim->GetDspDir(), probe.GetSerial()).size(), 544u);
}

// The optimisation window reads the progress file once a second while the
// optimiser works through the active members.
TEST (ProgressFile, NamesTheLoudspeakerAndItsPlaceAmongTheActiveMembers)
{
    DiscoveredNetwork net;
    // Four loudspeakers here and the subwoofer below make five active members, which is the total
    // in each label.
    for (uint32_t serial : { 1001u, 1002u, 1003u, 1004u })
        net.Add ("K203A", serial);
    net.Add ("K226A", 3001, "1");
    net.Discover();
    net.NodeOf (1003).SetName ("Centre");
    const auto dsp = juce::File (net.sim->GetDspDir());
    ASSERT_TRUE (dsp.getChildFile ("trimora.txt").replaceWithText ("1003.gtd\n20\t1\t0\t1\n300\t1\t0\t1\n"));

    // The reader works on the published view, so the new members and the name Centre have to be
    // published before it is called.
    net.sim->PublishView();
    juce::String label;
    const auto curve = CalibrationResultFiles (*net.sim).ReadLocalProgressCurve (*ViewNow (*net.sim), label);
    // The first line of the progress file, 1003.gtd, names the loudspeaker by its serial. That is
    // the third of the five members, hence (3/5), and the point at 300 Hz stays because it is no
    // subwoofer.
    EXPECT_EQ (label, "Centre (3/5)");
    EXPECT_EQ (Frequencies (curve), (std::vector<float> { 20, 300 }));

    // A subwoofer's live curve ends below 200 Hz; from the group folder it is whole.
    ASSERT_TRUE (dsp.getChildFile ("trimora.txt").replaceWithText ("3001.gtd\n20\t1\t0\t1\n199\t1\t0\t1\n200\t1\t0\t1\n"));
    EXPECT_EQ (Frequencies (CalibrationResultFiles (*net.sim).ReadLocalProgressCurve (*ViewNow (*net.sim), label)), (std::vector<float> { 20, 199 }));
    EXPECT_TRUE (label.endsWith (" (5/5)"));

    // A file naming no loudspeaker: no points, place 0.
    ASSERT_TRUE (dsp.getChildFile ("trimora.txt").replaceWithText ("9999.gtd\n20\t1\t0\t1\n\n"));
    EXPECT_TRUE (CalibrationResultFiles (*net.sim).ReadLocalProgressCurve (*ViewNow (*net.sim), label).empty());
    // The label is written anew on each call, even when no loudspeaker matches: the name part is
    // then empty, which leaves the leading space, and the total is still five.
    EXPECT_EQ (label, " (0/5)");
}
}

// Taking over the local optimiser's results: times of flight become delays
// aligned to the farthest loudspeaker, mirror-image pairs are evened out,
// levels are brought down to the quietest one's and written to the levels
// file, and the group is stamped with the date. First the rules as tables,
// then the whole import on the simulated bus.
#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/RoomResultImport.h"

#include "controller/calibration/LocalOptimiserRules.h"
#include "sim/VirtualTwowayGen2.h"

#include <gtest/gtest.h>

#include <optional>
#include "controller/core/SystemSetup.h"

namespace
{
using namespace LocalOptimiserRules;

// ---- rules --------------------------------------------------------------------------------

TEST (LocalOptimiserRules, AlignedDelays)
{
    // Members are given as time of flight in ms, the loudspeaker's own latency in seconds, and
    // whether it is a subwoofer. L * 1000 is 2.5 ms, so the first row passes 7.5 and 5.5 ms, which
    // leave 5 and 3 ms of travel and delays of 0 and 2 ms.
    const double L = 0.0025;   // the loudspeakers' own latency, seconds
    const struct
    {
        std::vector<TimeOfFlight> members;
        std::vector<double> expected;
    } cases[] = {
        // The farther loudspeaker gets 0, the nearer one the difference.
        { { { L * 1000 + 5.0, L, false }, { L * 1000 + 3.0, L, false } }, { 0.0, 2.0 } },
        // Never negative before the alignment.
        { { { 0.05, 0.0001, false }, { 1.0, 0.0, false } }, { 1.0, 0.0 } },
        // A subwoofer plays without delay and does not set the farthest.
        { { { 4.0, 0.0, false }, { 9.0, 0.0, true }, { 3.0, 0.0, false } }, { 0.0, 0.0, 1.0 } },
        { {}, {} },
    };
    for (auto& c : cases)
    {
        // In the second row 0.05 ms less 0.1 ms of latency is held at 0, so the delay is 1.0 and
        // not 1.05. In the third row the subwoofer's 9 ms is passed over and 4 ms is the farthest;
        // counted in, it would push the other two to 5 and 6 ms.
        const auto delays = AlignedDelays (c.members);
        // The sizes must match before the loop indexes both vectors; for the empty row this is the
        // whole check.
        ASSERT_EQ (delays.size(), c.expected.size());
        for (size_t i = 0; i < delays.size(); ++i)
            EXPECT_NEAR (delays[i], c.expected[i], 1e-5) << i;
    }
    EXPECT_EQ (FirstPassDelay (0.05, 0.0001), 0.0);
    // 2.5 is exact in single precision, so plain equality holds here even if the value passes
    // through a float.
    EXPECT_EQ (FirstPassDelay (2.5, 0.0), (double) 2.5f);
}

TEST (LocalOptimiserRules, SymmetricPairsWithinTheTolerance)
{
    const struct
    {
        // Mirror places share a ring and their indices add up to six times the ring number: 1 + 5
        // = 6 in ring 1, 2 + 10 = 12 in ring 2. Indices 1 and 4 give 5 and stay apart.
        int ringA, indexA, ringB, indexB;
        juce::String typeA, modelA, modelB;
        double delayA, delayB, expectedA, expectedB;
    } cases[] = {
        { 1, 1, 1, 5, "2", "K203A", "K203A", 2.00, 2.20, 2.00, 2.00 },   // both at the smaller
        { 1, 1, 1, 5, "2", "K203A", "K203A", 2.20, 2.00, 2.00, 2.00 },
        { 1, 1, 1, 5, "2", "K203A", "K203A", 2.00, 2.30, 2.00, 2.30 },   // beyond the tolerance
        { 1, 1, 1, 5, "2", "K203A", "K203A", 2.00, 2.00, 2.00, 2.00 },
        { 1, 1, 1, 4, "2", "K203A", "K203A", 2.00, 2.20, 2.00, 2.20 },   // not mirror places
        { 2, 2, 2, 10, "2", "K203A", "K203A", 1.10, 1.00, 1.00, 1.00 },  // ring 2: 2 + 10 = 12
        { 1, 1, 1, 5, "2", "K203A", "K204A", 2.00, 2.20, 2.00, 2.20 },   // other Model
        { 1, 1, 1, 5, "1", "K203A", "K203A", 2.00, 2.20, 2.00, 2.00 },   // the other one pairs
        { 0, 0, 0, 0, "2", "K203A", "K203A", 2.00, 2.20, 2.00, 2.20 },   // the centre never pairs
    };
    for (auto& c : cases)
    {
        std::vector<PairMember> members (2);
        members[0] = { true, c.ringA, c.indexA, c.typeA, c.modelA, c.delayA };
        members[1] = { true, c.ringB, c.indexB, "2", c.modelB, c.delayB };
        // The delays are changed in place, the larger one taking the smaller one's value. The rows
        // bracket the tolerance: a difference of 0.20 ms is evened out, one of 0.30 ms is kept.
        AlignSymmetricPairs (members, kSymmetricPairTolerance);
        EXPECT_DOUBLE_EQ (members[0].delayMs, c.expectedA) << c.ringA << "/" << c.indexA << " " << c.delayA;
        EXPECT_DOUBLE_EQ (members[1].delayMs, c.expectedB) << c.ringB << "/" << c.indexB << " " << c.delayB;
    }
    // Outside the group nothing pairs.
    std::vector<PairMember> members { { true, 1, 1, "2", "K203A", 2.0 }, { false, 1, 5, "2", "K203A", 2.2 } };
    // The places, models and 0.2 ms difference are those of the first row, which does pair; the
    // first field, false for the second member, is what prevents it. The returned list is empty
    // when nothing was aligned.
    EXPECT_TRUE (AlignSymmetricPairs (members, kSymmetricPairTolerance).empty());
    EXPECT_DOUBLE_EQ (members[1].delayMs, 2.2);
}

TEST (LocalOptimiserRules, LevelsComeDownToTheQuietest)
{
    const struct { std::vector<double> levels, offsets; } cases[] = {
        { { -3, -5, -4 }, { -2, 0, -1 } },
        { { 2.5, 2.5 }, { 0, 0 } },
        { { 0, -1.234567 }, { -1.234567, 0 } },
        { { 70, 80 }, { -10, -20 } },   // the minimum starts at 60 dB
        { {}, {} },
    };
    for (auto& c : cases)
    {
        // An offset is the minimum minus the member's own level: for -3, -5, -4 the minimum is -5,
        // giving -2, 0, -1. Since the search starts at 60, levels of 70 and 80 are measured
        // against 60 and give -10 and -20.
        const auto offsets = LevelOffsets (c.levels);
        ASSERT_EQ (offsets.size(), c.offsets.size());
        for (size_t i = 0; i < offsets.size(); ++i)
            EXPECT_NEAR (offsets[i], c.offsets[i], 1e-9) << i;
    }
}

TEST (LocalOptimiserRules, LevelRecordBytes)
{
    // Six significant digits with trailing zeros dropped, as printf's %g does: -1.234567 rounds to
    // -1.23457, and a seven-digit number switches to exponent form.
    const struct { double value; const char* text; } numbers[] = {
        { 0.0, "0" }, { -2.5, "-2.5" }, { -1.234567, "-1.23457" }, { -2.0, "-2" }, { -1234567.0, "-1.23457e+06" },
    };
    for (auto& n : numbers)
        EXPECT_EQ (FormatGeneral (n.value), n.text);
    // A record is the loudspeaker's name, the level and a 0, separated by tabs and closed by the
    // three bytes LF, CR, LF. The next check builds the first LF from its code, so the ending is
    // pinned independently of the literal above.
    const auto record = LevelRecord ("2000101", -2.5);
    EXPECT_EQ (record, "2000101\t-2.5\t0\n\r\n");
    EXPECT_TRUE (record.endsWith (juce::String::charToString (0x0A) + "\r\n"));
}

TEST (LocalOptimiserRules, CalibratedTextHasNoLeadingZero)
{
    // juce::Time counts months from 0, so 2 is March and 11 is December, while days count from 1.
    const struct { int year, month, day; const char* text; } cases[] = {
        { 2025, 2, 7, "Calibrated 7 Mar 2025" },
        { 2026, 11, 12, "Calibrated 12 Dec 2026" },
        { 2024, 0, 31, "Calibrated 31 Jan 2024" },
    };
    for (auto& c : cases)
        EXPECT_EQ (CalibratedText (juce::Time (c.year, c.month, c.day, 12, 0)), c.text);
    EXPECT_EQ (CalibrationStatus ("ann"), "ann : ann");
    // The name stands on both sides of " : " and is cut to 255 characters on each: 255 * 2 + 3 =
    // 513.
    EXPECT_EQ (CalibrationStatus (juce::String::repeatedString ("x", 300)).length(), 255 * 2 + 3);
}

TEST (LocalOptimiserRules, CommandLineNamesLoudspeakersBeforePositions)
{
    const auto program = juce::File ("/tmp/dsp/zelbor");
    EXPECT_EQ (OptimiserCommand (program, 5, 3), juce::StringArray ({ "/tmp/dsp/zelbor", "5", "3" }));
}

TEST (LocalOptimiserRules, ARunThatLeftNothingIsAFailure)
{
    // TemporaryFile supplies just an unused name here; the folder itself is created under it
    // below.
    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const juce::StringArray names { "1001", "1002" };
    EXPECT_EQ (ClassifyRun (folder, names), Outcome::noResults);
    ASSERT_TRUE (folder.getChildFile ("trimora.txt").replaceWithText ("1001"));   // progress alone is no result
    EXPECT_EQ (ClassifyRun (folder, names), Outcome::noResults);
    // One result file among the two names is enough for the run to count as having results.
    ASSERT_TRUE (folder.getChildFile ("1002.txt").replaceWithText ("[Level_dB] -1"));
    EXPECT_EQ (ClassifyRun (folder, names), Outcome::results);
    // The error text outranks results: 1002.txt is still in the folder, yet the run is now classed
    // as failed.
    ASSERT_TRUE (folder.getChildFile ("error.txt").replaceWithText ("No sweep found."));
    EXPECT_EQ (ClassifyRun (folder, names), Outcome::failed);
    // TemporaryFile's destructor can delete a file or an empty folder but not a filled one, so the
    // contents have to go first.
    folder.deleteRecursively();
}

// ---- the import on the simulated bus ---------------------------------------------------------

struct LocalImport : public ::testing::Test
{
    DiscoveredNetwork net;
    std::vector<VirtualTwowayGen2*> speakers;

    void SetUp() override
    {
        // The order matters: speakers[i] is the loudspeaker with serial 1001 + i, and the tests
        // index by that. All are added before Discover() so that the controller finds them.
        for (uint32_t serial : { 1001u, 1002u, 1003u })
            speakers.push_back (&net.Add<VirtualTwowayGen2> ("K203A", serial));
        net.Discover();
    }

    // Latency in seconds, or 0 when the node reports none. Tests add it to the travel time they
    // want, because the import subtracts it again.
    double Latency (uint32_t serial)
    {
        double s = 0.0;
        return net.NodeOf (serial).GetLatency (s) ? s : 0.0;
    }

    // Writes a result file as the optimiser would leave it, named after the loudspeaker's unique
    // name. The time is converted from ms to seconds with seven decimals, a step of 0.0001 ms, far
    // below the one-sample tolerance of the delay checks.
    void Result (uint32_t serial, double timeOfFlightMs, double levelDb)
    {
        const auto text = "[Time_of_Flight_s] " + juce::String (timeOfFlightMs / 1000.0, 7) + "\n[Level_dB] "
                        + juce::String (levelDb) + "\n[Notch_1_Frequency_Hz] 120\n[Notch_1_Gain_dB] -4\n[Notch_1_Q] 5\n";
        ASSERT_TRUE (Dsp (net.NodeOf (serial).GetUniqueName() + ".txt").replaceWithText (text));
    }

    juce::File Dsp (const juce::String& name) { return juce::File (net.sim->GetDspDir()).getChildFile (name); }
};

TEST_F (LocalImport, DelaysLevelsFileAndStampReachTheLoudspeakers)
{
    // Without latency the travel times are 5, 3 and 4 ms, so the delays must be 0, 2 and 1 ms; the
    // quietest level is -5, so the levels must be -2, 0 and -1 dB.
    Result (1001, Latency (1001) * 1000 + 5.0, -3);
    Result (1002, Latency (1002) * 1000 + 3.0, -5);
    Result (1003, Latency (1003) * 1000 + 4.0, -4);
    // 200 bytes of old content: if the import appended or left a remainder, the comparison of the
    // whole file below would show it.
    ASSERT_TRUE (Dsp ("trimora_levels.txt").replaceWithText (juce::String::repeatedString ("old\n", 50)));

    const auto before = juce::Time::getCurrentTime();
    RoomResultImport (*net.sim).ImportLocalTrimoraResults();
    net.sim.Tick();

    const double expectedDelay[] = { 0.0, 2.0, 1.0 };
    const double expectedLevel[] = { -2.0, 0.0, -1.0 };
    for (size_t i = 0; i < 3; ++i)
    {
        auto& model = net.MemberOf (1001 + (uint32_t) i);
        // 1/48 ms is the length of one sample at 48 kHz.
        EXPECT_NEAR (model.GetDelay(), expectedDelay[i], 1.0 / 48.0) << i;
        EXPECT_NEAR (model.GetLevel(), expectedLevel[i], 1e-6) << i;
        // Within a sample at the loudspeaker.
        EXPECT_NEAR (speakers[i]->DelayMs(), expectedDelay[i], 1.0 / 48.0) << i;
        // Levels at the loudspeakers are compared with speakers[1], the quietest, whose offset is
        // 0; whatever gain all three have in common drops out.
        EXPECT_NEAR (speakers[i]->LevelDb() - speakers[1]->LevelDb(), expectedLevel[i], 0.05) << i;
        EXPECT_NEAR (speakers[i]->NotchAt (0).frequency, 120.0, 1.0) << i;
    }

    const auto u = [this] (uint32_t s) { return net.NodeOf (s).GetUniqueName(); };
    EXPECT_EQ (Dsp ("trimora_levels.txt").loadFileAsString(),
               u (1001) + "\t-2\t0\n\r\n" + u (1002) + "\t0\t0\n\r\n" + u (1003) + "\t-1\t0\n\r\n");
    // Stamped with the day of the import, whichever side of midnight.
    const auto stamp = net.sim.Setup().GetActiveGroup()->GetCalibrated();
    EXPECT_TRUE (stamp == CalibratedText (before) || stamp == CalibratedText (juce::Time::getCurrentTime())) << stamp;
}

TEST_F (LocalImport, MembersOutsideTheGroupOrWithoutAFileAreLeftAlone)
{
    auto& outside = net.MemberOf (1003);
    outside.SetGroupOn (false);
    outside.SetLevel (-7.0, false);
    Result (1001, Latency (1001) * 1000 + 5.0, -3);
    // The -20 dB is a trap: were 1003 counted, it would be the minimum and 1001 would end at -17
    // instead of 0.
    Result (1003, Latency (1003) * 1000 + 9.0, -20);
    // 1002 has no file: it keeps the level it has and counts with it.
    net.MemberOf (1002).SetLevel (-1.0, false);

    RoomResultImport (*net.sim).ImportLocalTrimoraResults();

    EXPECT_DOUBLE_EQ (outside.GetLevel(), -7.0);
    EXPECT_NEAR (net.MemberOf (1001).GetLevel(), 0.0, 1e-6);
    // The minimum of -3 (1001, from its file) and -1 (1002, its present level) is -3, so 1002 gets
    // -3 - (-1) = -2. The offset replaces the old level; added to it, the result would be -3.
    EXPECT_NEAR (net.MemberOf (1002).GetLevel(), -2.0, 1e-6);
    const auto text = Dsp ("trimora_levels.txt").loadFileAsString();
    EXPECT_FALSE (text.contains (net.NodeOf (1003).GetUniqueName()));
    // 1002 has a record although it had no result file, since it belongs to the group and its
    // level changed.
    EXPECT_EQ (text, net.NodeOf (1001).GetUniqueName() + "\t0\t0\n\r\n" + net.NodeOf (1002).GetUniqueName() + "\t-2\t0\n\r\n");
}
}

namespace
{
// Results read while the user is asked about them name their loudspeakers
// and group: another group put in force meanwhile gets none of them (the
// import is refused), and once the group read for is in force again the
// results find their loudspeakers by name.
TEST_F (LocalImport, ResultsReadForAGroupGoOnlyToThatGroup)
{
    Result (1001, Latency (1001) * 1000 + 5.0, -3);
    Result (1002, Latency (1002) * 1000 + 3.0, -5);
    Result (1003, Latency (1003) * 1000 + 4.0, -4);
    // Reading and applying are separate steps here, so that the group can change between them; the
    // results carry the setup id they were read for.
    const auto results = RoomResultImport (*net.sim).ReadLocalTrimoraResults();
    ASSERT_TRUE (results.Usable());
    ASSERT_EQ (results.results.size(), 3u);
    EXPECT_EQ (results.setupId, net.sim->CurrentSetupId());

    // The optional tells a callback that has not come yet from one that reported false, so the
    // wait ends in both cases and the next line checks the answer.
    std::optional<bool> added;
    net.sim->RequestAddGroup (net.sim->CurrentSetupId(), [&added] (bool a) { added = a; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return added.has_value(); }, "another group in force"));
    ASSERT_TRUE (*added);
    // Taken after the change of group, so that a difference below could come from the refused
    // import alone.
    const auto notchesBefore = speakers[0]->NotchAt (0).frequency;
    EXPECT_FALSE (RoomResultImport (*net.sim).ApplyRoomResults (results)) << "another group is in force";
    EXPECT_EQ (speakers[0]->NotchAt (0).frequency, notchesBefore) << "nothing reached the loudspeakers";
    EXPECT_NE (net.sim.Setup().GetActiveGroup()->GetCalibrated().substring (0, 10), "Calibrated");

    std::optional<bool> back;
    ASSERT_TRUE (net.sim->RequestGroup (net.sim->CurrentSetupId(), 1, MainController::GroupLevels::all, [&back] (bool b) { back = b; }));
    ASSERT_TRUE (PumpUntilTrue ([&] { return back.has_value(); }, "the group read for in force again"));
    ASSERT_TRUE (*back);
    // The same results object is applied again without a new read: the refusal left it intact.
    ASSERT_TRUE (RoomResultImport (*net.sim).ApplyRoomResults (results));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR (speakers[i]->NotchAt (0).frequency, 120.0, 1.0) << i;
}
}

/*
 * Checks the rules of the phase alignment (SybrelRules) and of the reference level
 * (ReferenceLevelRules) with neither hardware nor real waiting. Tables of cases pin the plain
 * functions: the stored phase, the frame bytes, the quietest reading, the volume steps. The two
 * loops, RunSweep and RunSearch, run against SimulatedCalibrationRoom through seams: what a loop
 * sends lands in a local variable, its waits are recorded instead of slept, and the room computes
 * the next reading from that variable. The recorded runs then show the order of the steps and
 * where a cancel takes effect.
 */
#include "controller/calibration/CalibrationRules.h"
#include "network/KNetFrame.h"
#include "sim/SimulatedCalibrationRoom.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Frame = SybrelRules::Frame;

//==============================================================================
// The phase the subwoofer keeps.
struct StoredPhaseCase
{
    // Degrees, from -180 to 180: where the sweep was quietest.
    int measured;
    const char* model;
    // The DSP version as text. In these cases it matters for the K201A alone: 1675 still keeps the
    // phase, 1676 turns it.
    const char* dsp;
    int stored;
};

class StoredPhase : public ::testing::TestWithParam<StoredPhaseCase> {};

// At the null the two loudspeakers cancel each other, so the setting to keep lies half a circle
// away. A phase above 0 loses 180 and any other gains 180, which keeps the result within the
// circle: 165 becomes -15, 0 becomes 180.
TEST_P (StoredPhase, TurnsTheNullHalfACircleExceptBehindAnEarlyK201A)
{
    const auto& c = GetParam();
    EXPECT_EQ (SybrelRules::StoredPhase (c.measured, c.model, c.dsp), c.stored);
}

// Both ends, -180 and 180, are the same angle and must both give 0. The last three rows hold the
// exception at its border and show that the model's upper or lower case does not matter.
INSTANTIATE_TEST_SUITE_P (Phases, StoredPhase, ::testing::Values (
    StoredPhaseCase { 0, "K208A", "1800", 180 },
    StoredPhaseCase { -180, "K208A", "1800", 0 },
    StoredPhaseCase { 165, "K208A", "1800", -15 },
    StoredPhaseCase { 180, "K208A", "1800", 0 },
    StoredPhaseCase { 15, "K208A", "1800", -165 },
    StoredPhaseCase { 45, "K201A", "1600", 45 },
    StoredPhaseCase { 45, "k201a", "1675", 45 },
    StoredPhaseCase { 45, "K201A", "1676", -135 }));

//==============================================================================
// Frames.
struct FrameCase
{
    const char* name;
    // Built while the table is made, before a test body runs, so the test itself only compares.
    Frame actual;
    Frame expected;
};

class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P (Frames, CarryTheBytesTheLoudspeakersExpect)
{
    const auto& c = GetParam();
    EXPECT_EQ (c.actual, c.expected) << c.name;
}

// The first byte is the address handed in. In the gen-2 frames the frequency stands in bytes 10
// and 11, counted from 0, high byte first: 85 is 00 55, 1000 is 03 E8. The signal mode frames
// carry the first flag in bit 0 and the second in bit 1 of byte 5; byte 3 changes with the flags
// too, but not one bit for each, so all four combinations are listed.
INSTANTIATE_TEST_SUITE_P (Tone, Frames, ::testing::Values (
    FrameCase { "gen-2 tone 85 Hz", SybrelRules::Gen2ToneFrame (0x12, 85),
                { 0x12, 0x05, 0x08, 0x8C, 0, 0, 0, 0, 0x16, 0x00, 0x00, 0x55, 0x00, 0x02, 0xDA } },
    FrameCase { "gen-2 tone 1000 Hz", SybrelRules::Gen2ToneFrame (0x03, 1000),
                { 0x03, 0x05, 0x08, 0x8C, 0, 0, 0, 0, 0x16, 0x00, 0x03, 0xE8, 0x00, 0x02, 0xDA } },
    FrameCase { "gen-1 tone 85 Hz", SybrelRules::Gen1MonitorToneFrame (0x04, 85),
                { 0x04, 0x05, 0x00, 0x80, 0x00, 0x63, 0x04, 0x8A, 0xA7, 0x00, 0x5B, 0x25 } },
    FrameCase { "signal mode false false", SybrelRules::SignalModeFrame (0xFF, 85, false, false),
                { 0xFF, 0x05, 0x08, 0x80, 0x00, 0x00, 0, 0, 0x16, 0x00, 0x00, 0x55, 0x00, 0x02, 0xDA } },
    FrameCase { "signal mode true true", SybrelRules::SignalModeFrame (0x05, 85, true, true),
                { 0x05, 0x05, 0x08, 0xA0, 0x00, 0x03, 0, 0, 0x16, 0x00, 0x00, 0x55, 0x00, 0x02, 0xDA } },
    FrameCase { "signal mode true false", SybrelRules::SignalModeFrame (0x05, 85, true, false),
                { 0x05, 0x05, 0x08, 0xA0, 0x00, 0x01, 0, 0, 0x16, 0x00, 0x00, 0x55, 0x00, 0x02, 0xDA } },
    FrameCase { "signal mode false true", SybrelRules::SignalModeFrame (0x05, 85, false, true),
                { 0x05, 0x05, 0x08, 0x20, 0x00, 0x02, 0, 0, 0x16, 0x00, 0x00, 0x55, 0x00, 0x02, 0xDA } }));

// The next test computes its expected check bytes with Crc16 itself, so a wrong polynomial or
// start value would go unnoticed there; this known value is what catches it.
TEST (SybrelFrames, CrcIsGsmOverTheUnescapedSubFrame)
{
    // CRC-16/GSM check value of "123456789".
    const uint8_t check[] = { '1', '2', '3', '4', '5', '6', '7', '8', '9' };
    EXPECT_EQ (KNetFrame::Crc16 (check, sizeof (check)), 0xCE3C);
}

// Layout: 8 header bytes, then for each sub-frame a length byte, the bytes themselves and the CRC,
// high byte first. With 15 and 12 bytes the blocks start at 8 and 26 and the frame ends at 41.
TEST (SybrelFrames, CombinedFrameCarriesEachSubFrameWithLengthAndCrc)
{
    const auto sub = SybrelRules::Gen2ToneFrame (0x12, 85);
    const auto mon = SybrelRules::Gen1MonitorToneFrame (0x04, 85);
    const auto combined = SybrelRules::CombinedFrame (sub, mon);

    const Frame header { 0x01, 0x15, 0x05, 0x0B, 0x00, 0x00, 0x0F, 0xA0 };
    // Has to stop the test on failure: the comparisons below index into the frame and would read
    // past the end of a shorter one.
    ASSERT_EQ (combined.size(), header.size() + 1 + sub.size() + 2 + 1 + mon.size() + 2);
    EXPECT_TRUE (std::equal (header.begin(), header.end(), combined.begin()));

    size_t at = header.size();
    for (const auto* part : { &sub, &mon })
    {
        // The length counts the two CRC bytes but not itself: 17 for the 15 bytes of the gen-2
        // tone.
        EXPECT_EQ (combined[at], part->size() + 2);
        EXPECT_TRUE (std::equal (part->begin(), part->end(), combined.begin() + (long) at + 1));
        const auto crc = KNetFrame::Crc16 (part->data(), part->size());
        EXPECT_EQ (combined[at + 1 + part->size()], crc >> 8);
        EXPECT_EQ (combined[at + 2 + part->size()], crc & 0xFF);
        // One length byte and two CRC bytes on top of the sub-frame lead to the next block.
        at += part->size() + 3;
    }
}

TEST (SybrelFrames, AMissingMonitorSubFrameIsLeftOutNotSentEmpty)
{
    const auto sub = SybrelRules::Gen2ToneFrame (0x12, 85);
    const auto combined = SybrelRules::CombinedFrame (sub, {});
    // With an empty second part neither a length byte nor a CRC of nothing follows: 8 + 1 + 15 + 2
    // = 26 bytes.
    EXPECT_EQ (combined.size(), 8 + 1 + sub.size() + 2);
}

//==============================================================================
// The sweep.
TEST (SybrelSweepRules, PhasesRunFromMinus180To180InStepsOf15)
{
    // Both ends are measured although they are the same angle, which makes 25 steps: -180 + 24 *
    // 15 = 180. Progress counts from step 0, so the last step, 24, is the full 1.0.
    const auto phases = SybrelRules::SweepPhases();
    ASSERT_EQ ((int) phases.size(), SybrelRules::kPhaseCount);
    EXPECT_EQ (phases.front(), -180);
    EXPECT_EQ (phases[1], -165);
    EXPECT_EQ (phases.back(), 180);
    EXPECT_DOUBLE_EQ (SybrelRules::SweepProgress (0), 0.0);
    EXPECT_DOUBLE_EQ (SybrelRules::SweepProgress (24), 1.0);
}

struct QuietestCase
{
    std::vector<SybrelRules::Reading> readings;
    int phase;
    int stored;   // behind a monitor that turns the phase
};

class Quietest : public ::testing::TestWithParam<QuietestCase> {};

// The search and the turn are checked together, as the quietest phase is what StoredPhase is
// given. Only a strictly lower reading replaces the one held, so the first of two equal ones
// stays.
TEST_P (Quietest, TakesTheEarliestLowestReadingBelowZero)
{
    const auto& c = GetParam();
    const auto p = SybrelRules::QuietestPhase (c.readings);
    EXPECT_EQ (p, c.phase);
    EXPECT_EQ (SybrelRules::StoredPhase (p, "K208A", "2000"), c.stored);
}

// In the fourth row -15 and 15 both read -33 and -15 wins. In the last row no reading is below 0
// and the answer is -180, the start of the sweep.
INSTANTIATE_TEST_SUITE_P (Minimum, Quietest, ::testing::Values (
    QuietestCase { { { -180, -20 }, { 0, -30 }, { 180, -40 } }, 180, 0 },
    QuietestCase { { { -180, -20 }, { 0, -40 }, { 180, -30 } }, 0, 180 },
    QuietestCase { { { -180, -40 }, { 0, -30 }, { 180, -20 } }, -180, 0 },
    QuietestCase { { { -180, -20 }, { -15, -33 }, { 15, -33 } }, -15, 165 },
    QuietestCase { { { -180, 0 }, { 0, 3 } }, -180, 0 }));

// Two separate reasons count as nothing heard. Readings of -121 and -150 are silence although they
// lie 29 dB apart; -30 and -32.9 are loud enough but flat. A spread of 3 dB, -30 to -33, is the
// first that counts as a null. No readings at all is nothing heard as well.
TEST (SybrelSweepRules, SilenceOrAFlatSweepHeardNothing)
{
    using R = SybrelRules::Reading;
    EXPECT_TRUE (SybrelRules::HeardNothing ({ R { -180, -186 }, R { 0, -186 } }));
    EXPECT_TRUE (SybrelRules::HeardNothing ({ R { -180, -121 }, R { 0, -150 } }));
    EXPECT_TRUE (SybrelRules::HeardNothing ({ R { -180, -30 }, R { 0, -32.9 } }));
    EXPECT_FALSE (SybrelRules::HeardNothing ({ R { -180, -30 }, R { 0, -33 } }));
    EXPECT_TRUE (SybrelRules::HeardNothing ({}));
}

struct SweepRun
{
    std::vector<int> sentPhases;
    std::vector<int> waits;
    // The number of the wait that reports a cancel; -1 matches no count, so the sweep runs to its
    // end.
    int cancelAfterWaits = -1;
};

// Runs the sweep with `phase` as the link between the seams: a step sets it, and the reading that
// follows is the room's level at that phase.
SybrelRules::SweepResult Sweep (SimulatedCalibrationRoom& room, SweepRun& run)
{
    int phase = 0;
    SybrelRules::SweepSeams seams;
    seams.measureStep = [&] (int p) { phase = p; run.sentPhases.push_back (p); };
    // The wait is counted before it is compared, so cancelAfterWaits = 3 cancels during the third
    // wait.
    seams.waitCancelled = [&] (int ms) { run.waits.push_back (ms); return (int) run.waits.size() == run.cancelAfterWaits; };
    // Cut to whole decibels, so neighbouring phases can read the same and the null must still be
    // found.
    seams.readMicrophoneDb = [&] { return std::trunc (room.PairLevelDb (phase)); };
    return SybrelRules::RunSweep (seams);
}

class SweepOnTheSimulatedRoom : public ::testing::TestWithParam<int> {};

TEST_P (SweepOnTheSimulatedRoom, FindsTheNullAndStoresThePhaseTheRuleGives)
{
    SimulatedCalibrationRoom::Scenario s;
    s.nullPhase = GetParam();
    SimulatedCalibrationRoom room (s);
    SweepRun run;
    const auto result = Sweep (room, run);

    EXPECT_EQ (result.outcome, SybrelRules::SweepOutcome::completed);
    EXPECT_EQ (run.sentPhases, SybrelRules::SweepPhases());
    // 25 waits of 2.5 seconds would be over a minute on the real system; here they are only noted.
    EXPECT_EQ (run.waits, std::vector<int> (25, 2500));
    EXPECT_EQ (result.quietestPhase, s.nullPhase);
    // A coarse check: the first reading is taken at -180, whose distance from the null differs
    // from case to case, hence the wide margin of 26 dB.
    EXPECT_NEAR (result.readings.front().levelDb, s.nullPhase == -180 ? -45 : -20, 26);
    // The turn written out once more, so that the result is not compared with StoredPhase itself:
    // 45 gives -135, -90 gives 90.
    const auto expected = s.nullPhase > 0 ? s.nullPhase - 180 : s.nullPhase + 180;
    EXPECT_EQ (SybrelRules::StoredPhase (result.quietestPhase, "K208A", "2000"), expected);
}

INSTANTIATE_TEST_SUITE_P (Nulls, SweepOnTheSimulatedRoom, ::testing::Values (-180, -90, 0, 45, 165));

// Fixes the default room, quietest at 0 and loudest half a circle away, so that a failing sweep
// can be told from a changed simulation.
TEST (SybrelSweep, TheRoomsLoudestAndQuietestLieWhereTheScenarioSays)
{
    SimulatedCalibrationRoom room ({});
    EXPECT_NEAR (room.PairLevelDb (0), -45.0, 0.01);
    EXPECT_NEAR (room.PairLevelDb (180), -20.0, 0.01);
}

TEST (SybrelSweep, ANoSignalRoomReportsThatNothingWasHeard)
{
    SimulatedCalibrationRoom::Scenario s;
    s.noSignal = true;
    SimulatedCalibrationRoom room (s);
    SweepRun run;
    // Silence is judged once the sweep is complete, not at the first quiet reading: all 25 steps
    // are measured.
    const auto result = Sweep (room, run);
    EXPECT_EQ (result.outcome, SybrelRules::SweepOutcome::heardNothing);
    EXPECT_EQ (result.readings.size(), 25u);
}

// Each step sends its phase, waits, then reads. A cancel in the third wait therefore leaves three
// phases sent but two readings.
TEST (SybrelSweep, ACancelDuringAWaitEndsTheSweepAtOnce)
{
    SimulatedCalibrationRoom room ({});
    SweepRun run;
    run.cancelAfterWaits = 3;
    const auto result = Sweep (room, run);
    EXPECT_EQ (result.outcome, SybrelRules::SweepOutcome::cancelled);
    EXPECT_EQ (run.sentPhases.size(), 3u);
    EXPECT_EQ (result.readings.size(), 2u);
}

//==============================================================================
// Reference level.
TEST (ReferenceLevelRules, StandardsTable)
{
    // Items 1 to 8 each have their own name; 0 and 9 lie outside the list and fall back to the
    // first standard. Items 7 and 8 carry that standard's numbers under their own names.
    struct Row { int item; const char* name; int lufs; int spl; };
    const Row rows[] = {
        { 1, "EBU R128", -23, 73 },
        { 2, "ATSC A/85 <1,499 ft3", -20, 76 },
        { 3, "ATSC A/85 1,500 - 4,999 ft3", -20, 78 },
        { 4, "ATSC A/85 5,000 - 9,999 ft3", -20, 80 },
        { 5, "ATSC A/85 10,000 - 19,000 ft3", -20, 83 },
        { 6, "ATSC A/85 >20,000 ft3", -20, 85 },
        { 7, "User Specified", -23, 73 },
        { 8, "Remove Calibration", -23, 73 },
        { 0, "EBU R128", -23, 73 },
        { 9, "EBU R128", -23, 73 },
    };
    for (const auto& r : rows)
    {
        const auto s = ReferenceLevelRules::StandardForItem (r.item);
        EXPECT_STREQ (s.name, r.name) << r.item;
        EXPECT_EQ (s.loudnessLufs, r.lufs) << r.item;
        EXPECT_EQ (s.splDb, r.spl) << r.item;
    }
}

// These values follow volume - 31 - loudness: -12 - 31 + 23 = -20. A louder standard thus gives a
// lower level, -23 for -20 LUFS. With the last argument true the volume comes back unchanged.
TEST (ReferenceLevelRules, CalibratedLevel)
{
    EXPECT_FLOAT_EQ (ReferenceLevelRules::CalibratedLevel (-12.0f, -23, false), -20.0f);
    EXPECT_FLOAT_EQ (ReferenceLevelRules::CalibratedLevel (-12.0f, -20, false), -23.0f);
    EXPECT_FLOAT_EQ (ReferenceLevelRules::CalibratedLevel (-12.0f, -23, true), -12.0f);
    EXPECT_FLOAT_EQ (ReferenceLevelRules::CalibratedLevel (-30.0f, -23, false), -38.0f);
}

TEST (ReferenceLevelRules, MicrophoneSplCutsEachOffsetTowardZero)
{
    // Each offset loses its fraction before the sum: 2.9 counts as 2 and -1.9 as -1, giving 75.
    // Rounding down instead would make the second one -2 and the result 74.
    EXPECT_EQ (ReferenceLevelRules::MicrophoneSpl (-40, 2.9, -1.9), -40 + 2 - 1 + 114);
    EXPECT_EQ (ReferenceLevelRules::MicrophoneSpl (-186, 0.0, 0.0), -72);
}

struct StepCase
{
    float v;
    int reading;
    int target;
    bool failed;
    // Has no meaning in a row that fails; the test does not compare it there.
    float next;
};

class ReferenceVolumeSteps : public ::testing::TestWithParam<StepCase> {};

// The difference between target and reading decides the step. Going up is limited to 6 dB and ends
// at 0, so the loudspeakers do not jump in level; going down takes the whole excess at once.
TEST_P (ReferenceVolumeSteps, RaiseAtMostSixLowerByTheExcessWithinTheRange)
{
    const auto& c = GetParam();
    const auto n = ReferenceLevelRules::NextVolume (c.v, c.reading, c.target);
    EXPECT_EQ (n.failed, c.failed);
    if (! c.failed)
    {
        EXPECT_FLOAT_EQ (n.volumeDb, c.next);
    }
}

// Failure depends on where the volume already stands, not on where the step would lead: from -45
// the step to -55 is allowed, while at -50 a reading still too loud fails.
INSTANTIATE_TEST_SUITE_P (Steps, ReferenceVolumeSteps, ::testing::Values (
    StepCase { -30.0f, 63, 73, false, -24.0f },     // 10 too quiet: +6 only
    StepCase { -30.0f, 70, 73, false, -27.0f },
    StepCase { -30.0f, 83, 73, false, -40.0f },     // 10 too loud: the whole excess
    StepCase { -3.0f, 63, 73, false, 0.0f },        // never above 0
    StepCase { 0.0f, 63, 73, true, 0.0f },          // too quiet at 0: fails
    StepCase { -45.0f, 83, 73, false, -55.0f },     // may go below -50 in one step
    StepCase { -50.0f, 83, 73, true, 0.0f },        // too loud at -50: fails
    StepCase { -12.0f, 73, 73, false, -12.0f }));

struct SearchRun
{
    std::vector<float> volumes;
    int waits = 0;
    int cancelAfterWaits = -1;
    // Stays true once set, so the wait and cancelAsked give the search the same answer from then
    // on.
    bool cancelled = false;
};

// Runs the search on a clock of its own: only the waits move nowMs, and the room's reading depends
// on that time and on the volume last set.
ReferenceLevelRules::SearchResult Search (SimulatedCalibrationRoom& room, int target, SearchRun& run)
{
    float volume = 0.0f;
    double nowMs = 0.0;
    ReferenceLevelRules::SearchSeams seams;
    seams.setVolume = [&] (float v) { volume = v; run.volumes.push_back (v); };
    seams.service = [] {};
    // Seven milliseconds more than asked for, as a real wait seldom ends on the dot; the search
    // must not count on exact times.
    seams.waitCancelled = [&] (int ms) { nowMs += ms + 7; if (++run.waits == run.cancelAfterWaits) run.cancelled = true; return run.cancelled; };
    seams.cancelAsked = [&] { return run.cancelled; };
    seams.readSpl = [&] { return room.ReferenceSpl (volume, nowMs); };
    return ReferenceLevelRules::RunSearch (target, seams);
}

class SearchConverges : public ::testing::TestWithParam<float> {};

// The first volume tried is -30 whatever the room needs; from there the search has to reach the
// room's volume exactly.
TEST_P (SearchConverges, OnTheScenariosCalibratedVolume)
{
    SimulatedCalibrationRoom::Scenario s;
    s.calibratedVolumeDb = GetParam();
    SimulatedCalibrationRoom room (s);
    SearchRun run;
    const auto result = Search (room, 73, run);
    EXPECT_EQ (result.outcome, ReferenceLevelRules::SearchOutcome::calibrated);
    EXPECT_FLOAT_EQ (result.volumeDb, s.calibratedVolumeDb);
    EXPECT_FLOAT_EQ (run.volumes.front(), -30.0f);
}

// One volume met at the start, one below it and three above. As a raise is at most 6 dB, -12 takes
// at least three of them and 0 at least five.
INSTANTIATE_TEST_SUITE_P (Volumes, SearchConverges, ::testing::Values (-30.0f, -12.0f, -45.0f, 0.0f, -3.0f));

TEST (ReferenceLevelSearch, NoSignalRisesToZeroThenFails)
{
    SimulatedCalibrationRoom::Scenario s;
    s.noSignal = true;
    SimulatedCalibrationRoom room (s);
    SearchRun run;
    const auto result = Search (room, 73, run);
    EXPECT_EQ (result.outcome, ReferenceLevelRules::SearchOutcome::failed);
    // The same volume may be set several times in a row; repeats are dropped so that only the
    // steps are compared.
    std::vector<float> tried;
    for (auto v : run.volumes)
        if (tried.empty() || tried.back() != v)
            tried.push_back (v);
    EXPECT_EQ (tried, (std::vector<float> { -30, -24, -18, -12, -6, 0 }));
}

TEST (ReferenceLevelSearch, TooLoudFailsBelowMinus50)
{
    SimulatedCalibrationRoom::Scenario s;
    s.tooLoud = true;
    SimulatedCalibrationRoom room (s);
    SearchRun run;
    const auto result = Search (room, 73, run);
    EXPECT_EQ (result.outcome, ReferenceLevelRules::SearchOutcome::failed);
    // A step down may pass -50, so the volume at which the search gives up can lie below it.
    EXPECT_LE (result.volumeDb, -50.0f);
}

TEST (ReferenceLevelSearch, JitterNeverConvergesAndACancelEndsIt)
{
    SimulatedCalibrationRoom::Scenario s;
    s.jitter = true;
    SimulatedCalibrationRoom room (s);
    SearchRun run;
    // The readings do not settle, so this cancel is what ends the search. More than 50 iterations
    // by then show that it kept trying.
    run.cancelAfterWaits = 400;
    const auto result = Search (room, 73, run);
    EXPECT_EQ (result.outcome, ReferenceLevelRules::SearchOutcome::cancelled);
    EXPECT_GT (result.iterations, 50);
}
}

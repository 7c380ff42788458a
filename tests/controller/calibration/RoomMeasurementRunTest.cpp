/*
 * Checks how a room measurement run steps through a group's loudspeakers, first by its pure rules
 * and then end to end on a simulated network. Two tables of cases feed MeasurementRules directly:
 * one decides whether a capture is kept, the other picks the level for the next attempt. The
 * end-to-end tests add virtual loudspeakers, discover them, set their acoustics or faults, and
 * pass a progress object into the run. That object records what the run reports and also carries
 * the user's cancel back into it. The outcome is then read from the result, the files in the DSP
 * folder and the simulated bus's request log, which several tests clear after discovery so that it
 * holds the run's requests alone.
 */
#include "controller/DiscoveredNetwork.h"

#include "controller/calibration/MeasurementRules.h"
#include "controller/calibration/RoomMeasurementRun.h"

#include "sim/VirtualTwowayGen2.h"

#include "support/WaitFor.h"

#include <algorithm>
#include <functional>
#include "controller/calibration/SpeakerMeasurement.h"
#include "controller/core/SystemSetup.h"

namespace
{

//==============================================================================
// Acceptance of one capture.
struct CaptureCase
{
    int values;
    bool accepted;
    // The peak window is open at the bottom and closed at the top: -55 < peak <= -5. A capture
    // must also be accepted and hold more than 200000 values; failing one of the three is enough
    // to reject it.
    double peak;
    bool kept;
};

class CaptureAcceptance : public ::testing::TestWithParam<CaptureCase> {};

TEST_P (CaptureAcceptance, NeedsALongAcceptedCaptureWithItsPeakInTheWindow)
{
    const auto& c = GetParam();
    EXPECT_EQ (MeasurementRules::IsAccepted (c.values, c.accepted, c.peak), c.kept);
}

INSTANTIATE_TEST_SUITE_P (Captures, CaptureAcceptance, ::testing::Values (
    CaptureCase { 469888, true, -5.0, true },      // exactly -5 dB is kept
    CaptureCase { 469888, true, -55.0, false },    // exactly -55 dB is not
    CaptureCase { 469888, true, -54.9, true },
    CaptureCase { 469888, true, -4.9, false },
    CaptureCase { 200000, true, -20.0, false },    // exactly 200000 values marks a failed capture
    CaptureCase { 200001, true, -20.0, true },
    CaptureCase { 469888, false, -20.0, false }));

// The level of the next attempt.
struct LevelCase
{
    // The master level the attempt played at, in dB, where 0 is the highest a next level may
    // reach.
    double level;
    int values;
    bool accepted;
    // The peak decides whether to step down or up. The mean matters for a quiet capture, where it
    // tells a weak signal from one with nothing above the noise.
    double peak, mean;
    double next;
};

class NextMeasurementLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P (NextMeasurementLevel, FollowsThePeak)
{
    const auto& c = GetParam();
    EXPECT_EQ (MeasurementRules::NextLevel (c.level, c.values, c.accepted, c.peak, c.mean), c.next);
}

// The steps are 5 dB down and 6 dB up, capped at 0. From -5 with a peak of -56, adding 6 would
// give 1, so the cap makes it 0. A short or refused capture leaves the level alone even when its
// peak reads -3, because its figures say nothing about loudness.
INSTANTIATE_TEST_SUITE_P (Levels, NextMeasurementLevel, ::testing::Values (
    LevelCase { 0.0, 469888, true, -3.0, -40.0, -5.0 },      // too loud: 5 dB down
    LevelCase { -15.0, 469888, true, -3.0, -40.0, -20.0 },
    LevelCase { 0.0, 469888, true, -60.0, -75.0, 0.0 },      // too quiet, nothing above the noise: stays at the limit
    LevelCase { -5.0, 469888, true, -60.0, -61.0, 0.0 },     // first too loud, then quiet with average below -60: back to 0
    LevelCase { -10.0, 469888, true, -60.0, -60.0, -4.0 },   // average -60: up by 6
    LevelCase { -5.0, 469888, true, -56.0, -50.0, 0.0 },     // up by 6, never above 0
    LevelCase { -10.0, 200000, true, -3.0, -40.0, -10.0 },   // short capture: same level
    LevelCase { -10.0, 469888, false, -3.0, -40.0, -10.0 })); // refused: same level

//==============================================================================
struct RecordingProgress final : public ControllerUi::Progress
{
    void SetProgress (double f) override { fractions.push_back (f); }
    void SetStatus (const juce::String& text) override
    {
        // The text is stored before the hook runs, so a status whose hook asks for a stop is still
        // counted among the statuses.
        statuses.add (text);
        if (onStatus)
            onStatus (text);
    }
    bool ShouldExit() const override { return stop; }

    std::vector<double> fractions;
    juce::StringArray statuses;
    // Runs inside SetStatus, thus in the middle of the run, which lets a test act at an exact
    // step. Left empty, it is skipped.
    std::function<void (const juce::String&)> onStatus;
    // Read by the run through ShouldExit. Nothing here resets it, so once set, each later poll
    // also asks for the stop.
    bool stop = false;
};

class RoomMeasurement : public ::testing::Test
{
protected:
    DiscoveredNetwork net;

    // Without mappings JUCE returns the source strings untranslated, so the message texts compared
    // below don't depend on a language set elsewhere.
    void SetUp() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    juce::File Dsp() { return juce::File (net.sim->GetDspDir()); }

    // The master levels the measurements played at (between the silences).
    std::vector<std::string> MeasurementLevels()
    {
        // Compares whole encoded requests, so the two silence levels drop out and the rest stay in
        // bus order, one for each attempt. A list of five entries therefore means five attempts.
        std::vector<std::string> levels;
        for (auto& r : net.sim.RequestsStartingWith ("FF 1F"))
            if (r != MasterLevelRequest (-130.0f) && r != MasterLevelRequest (-120.0f))
                levels.push_back (r);
        return levels;
    }
};

TEST_F (RoomMeasurement, MeasuresEveryGroupLoudspeakerAndDescribesIt)
{
    net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Add<VirtualTwowayGen2> ("K203A", 1002);
    net.Discover();
    // A leftover from an earlier calibration, planted to show that a run at position 0 clears the
    // folder before it records.
    ASSERT_TRUE (Dsp().getChildFile ("old.wav").replaceWithText ("x"));
    // Cleared after discovery, so that master levels sent while the network was being found can't
    // pass for measurement levels.
    net.sim.network.ClearLogs();

    RecordingProgress progress;
    RoomMeasurementRun run (*net.sim, 0, RoomMeasurementRun::kMethodLocal);
    const auto result = run.Run (progress);

    EXPECT_EQ (result.toMeasure, 2);
    EXPECT_EQ (result.measured, 2);
    EXPECT_FALSE (result.failed);
    EXPECT_EQ (RoomMeasurementRun::Judge (result, false), RoomMeasurementRun::Outcome::measured);

    EXPECT_FALSE (Dsp().getChildFile ("old.wav").exists()) << "the primary position starts with an empty folder";
    EXPECT_TRUE (Dsp().getChildFile ("1001.wav").existsAsFile());
    EXPECT_TRUE (Dsp().getChildFile ("1002.wav").existsAsFile());
    juce::StringArray lines;
    lines.addLines (Dsp().getChildFile ("zelbor.txt").loadFileAsString());
    // Blank lines are dropped so that a trailing line break doesn't change the count: four lines
    // of text for two loudspeakers.
    lines.removeEmptyStrings();
    EXPECT_EQ (lines.size(), 4);
    // The description depends on the method: the local one leaves zelbor.txt, while the cloud runs
    // further down are read back from totrimora.json.
    EXPECT_FALSE (Dsp().getChildFile ("totrimora.json").exists());

    // Five countdown texts and one for each of the two loudspeakers make seven. It is an ASSERT
    // because the checks below index into the list.
    ASSERT_GE (progress.statuses.size(), 7);
    EXPECT_EQ (progress.statuses[0], "Measurement starts in 5 Seconds");
    EXPECT_EQ (progress.statuses[4], "Measurement starts in 1 Seconds");
    EXPECT_TRUE (progress.statuses[5].startsWith ("Measuring Primary Position: ")) << "a blank before the name";
    EXPECT_TRUE (progress.statuses[5].endsWith (" (1/2)"));
    // Progress is reported as each loudspeaker starts, as the share already done: 0/2, then 1/2.
    // No closing 1.0 is expected.
    EXPECT_EQ (progress.fractions, (std::vector<double> { 0.0, 0.5 }));

    EXPECT_EQ (MeasurementLevels(), (std::vector<std::string> { MasterLevelRequest (0.0f), MasterLevelRequest (0.0f) }));
    EXPECT_EQ (net.sim.RequestsStartingWith ("FF 1F").back(), MasterLevelRequest (-120.0f)) << "silent at the end";
    // The controller's own volume ends at -130 although the last request on the bus carried -120,
    // which is why MeasurementLevels filters out both values.
    EXPECT_EQ (net.sim->GetVolume(), -130.0f);
    EXPECT_TRUE (net.sim->IsPollingEnabled());
    EXPECT_EQ (net.NodeOf (1001).GetImageState(), SpeakerNode::kImageLayout);
}

TEST_F (RoomMeasurement, ALoudspeakerTooLoudAtEveryLevelFailsTheRunAfterFiveAttempts)
{
    auto& loud = net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Add<VirtualTwowayGen2> ("K203A", 1002);
    net.Discover();
    // Against the 139 dB at 1 m of the next test, which peaks at about -3 dB, this is 11 dB more
    // sensitivity and 20 dB less spreading loss, so about +28 dB. Four steps of 5 dB down still
    // leave it far above the -5 dB limit.
    loud.acoustics.sensitivityDb = 150.0;
    loud.acoustics.distanceM = 0.1;     // clips at every level the run tries
    net.sim.network.ClearLogs();

    RecordingProgress progress;
    RoomMeasurementRun run (*net.sim, 0, RoomMeasurementRun::kMethodCloud);
    const auto result = run.Run (progress);

    EXPECT_TRUE (result.failed);
    EXPECT_EQ (result.measured, 0);
    EXPECT_EQ (RoomMeasurementRun::Judge (result, false), RoomMeasurementRun::Outcome::failed);
    EXPECT_EQ (RoomMeasurementRun::OutcomeMessage (RoomMeasurementRun::Outcome::failed), "Failed to measure the system, please try again!");
    EXPECT_EQ (MeasurementLevels(), (std::vector<std::string> { MasterLevelRequest (0.0f), MasterLevelRequest (-5.0f),
                                                                MasterLevelRequest (-10.0f), MasterLevelRequest (-15.0f),
                                                                MasterLevelRequest (-20.0f) }));
    // A failed run writes no description, even with the cloud method, so a later step can't pick
    // up a half-measured room.
    EXPECT_FALSE (Dsp().getChildFile ("totrimora.json").exists());
    // Five countdown texts and one for the first loudspeaker. Its retries add no status of their
    // own.
    EXPECT_EQ (progress.statuses.size(), 6) << "the second loudspeaker is not measured";
}

TEST_F (RoomMeasurement, ALoudspeakerThatIsTooLoudAtFirstIsKeptAfterSteppingDown)
{
    auto& loud = net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Discover();
    loud.acoustics.sensitivityDb = 139.0;   // about -3 dB at 0 dB, -8 dB at -5 dB
    loud.acoustics.distanceM = 1.0;

    RecordingProgress progress;
    RoomMeasurementRun run (*net.sim, 0, RoomMeasurementRun::kMethodCloud);
    const auto result = run.Run (progress);

    EXPECT_EQ (result.measured, 1);
    const auto json = juce::JSON::parse (Dsp().getChildFile ("totrimora.json").loadFileAsString());
    // The description carries the level of the attempt that was kept, not the starting level: 0 dB
    // peaked at about -3 and was rejected, -5 dB peaked at about -8 and passed.
    EXPECT_EQ ((double) json["speakers"][0]["levelsweep"], -5.0);
}

TEST_F (RoomMeasurement, ALoudspeakerTooQuietIsRetriedAtTheTopLevelAndFails)
{
    auto& quiet = net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Discover();
    quiet.acoustics.sensitivityDb = 60.0;
    net.sim.network.ClearLogs();

    RecordingProgress progress;
    const auto result = RoomMeasurementRun (*net.sim, 0, RoomMeasurementRun::kMethodLocal).Run (progress);

    EXPECT_TRUE (result.failed);
    // The first attempt already plays at the 0 dB cap, so there is no room to step up and all five
    // attempts use the same level.
    EXPECT_EQ (MeasurementLevels(), std::vector<std::string> (5, MasterLevelRequest (0.0f)));
    EXPECT_TRUE (Dsp().getChildFile ("1001.wav").existsAsFile()) << "the recording stays for the user to look at";
}

struct FaultCase
{
    bool refuses;
    // The 469888 values of a full capture in the tables above are 7342 times 64. At that rate 1000
    // reports bring 64000 values, well under the 200000 limit. The refusing case keeps the full
    // 7342, so the refusal alone makes it fail.
    int captureReports;
};

class RoomMeasurementFault : public RoomMeasurement, public ::testing::WithParamInterface<FaultCase> {};

TEST_P (RoomMeasurementFault, IsRetriedAtTheSameLevelFiveTimes)
{
    auto& speaker = net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Discover();
    speaker.faults.refusesCapture = GetParam().refuses;
    speaker.acoustics.captureReports = GetParam().captureReports;
    net.sim.network.ClearLogs();

    RecordingProgress progress;
    const auto result = RoomMeasurementRun (*net.sim, 0, RoomMeasurementRun::kMethodLocal).Run (progress);
    EXPECT_TRUE (result.failed);
    // A lower bound on the captures asked for; the exact number of attempts is pinned by the five
    // master levels checked next.
    EXPECT_GE (speaker.GetCaptureRequests(), 5);
    EXPECT_EQ (MeasurementLevels(), std::vector<std::string> (5, MasterLevelRequest (0.0f)));
    EXPECT_FALSE (juce::File (net.sim->GetDspDir()).getChildFile ("zelbor.txt").exists());
}

INSTANTIATE_TEST_SUITE_P (Faults, RoomMeasurementFault, ::testing::Values (
    FaultCase { true, 7342 },     // the loudspeaker refuses
    FaultCase { false, 1000 }));  // the capture is too short

TEST_F (RoomMeasurement, AStopRequestEndsTheRunAfterTheCurrentCaptureSilentAndWithTheBusGivenBack)
{
    net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Add<VirtualTwowayGen2> ("K203A", 1002);
    net.Add<VirtualTwowayGen2> ("K203A", 1003);
    net.Discover();
    // Taken before the run, because the run must put polling back as it found it, whichever state
    // that was.
    const bool pollingBefore = net.sim->IsPollingEnabled();

    RecordingProgress progress;
    // The hook fires when the second loudspeaker is announced, before its recording is done. The
    // missing 1003.wav below then shows that the run never moved on to the third.
    progress.onStatus = [&] (const juce::String& text) {
        if (text.endsWith ("(2/3)"))
            progress.stop = true;   // pressed while the second loudspeaker starts
    };
    const auto result = RoomMeasurementRun (*net.sim, 0, RoomMeasurementRun::kMethodLocal).Run (progress);

    EXPECT_TRUE (result.stopped);
    EXPECT_EQ (RoomMeasurementRun::Judge (result, false), RoomMeasurementRun::Outcome::cancelled);
    EXPECT_EQ (RoomMeasurementRun::OutcomeMessage (RoomMeasurementRun::Outcome::cancelled), "Measurement canceled!");
    EXPECT_FALSE (Dsp().getChildFile ("1003.wav").exists());
    EXPECT_EQ (net.sim->IsPollingEnabled(), pollingBefore);
    EXPECT_EQ (net.sim.RequestsStartingWith ("FF 1F").back(), MasterLevelRequest (-120.0f));
}

// Cancel in the middle of a recording: the capture ends at its next report,
// not at the end of the stream, and the run within a second of the adapter's
// time; the rest of the stream is read off the wire before the next reply,
// and the loudspeaker then gets back what the setup holds.
TEST_F (RoomMeasurement, AStopInTheMiddleOfACaptureEndsItAtItsNextReport)
{
    auto& first = net.Add<VirtualTwowayGen2> ("K203A", 1001);
    auto& second = net.Add<VirtualTwowayGen2> ("K203A", 1002);
    net.Discover();
    const int streamReports = first.acoustics.captureReports;
    // Makes sure that a third of the stream falls well inside the recording. With 7342 reports the
    // stop would come at report 2447.
    ASSERT_GT (streamReports, 2000);
    auto* link = net.sim->GetEngine()->GetLink();
    net.sim.network.ClearLogs();

    // The user presses Cancel once a third of the first recording is in.
    struct StopInCapture final : ControllerUi::Progress
    {
        UsbAdapterLink& link;
        Clock& clock;
        const int atReport;
        // Both a time stamp and a latch: negative means not stopped yet. Mutable because
        // ShouldExit is const.
        mutable double stoppedAtMs = -1.0;
        mutable int reportsAtStop = 0;
        StopInCapture (UsbAdapterLink& l, Clock& c, int at) : link (l), clock (c), atReport (at) {}
        void SetProgress (double) override {}
        void SetStatus (const juce::String&) override {}
        bool ShouldExit() const override
        {
            // Compared with >= since a poll need not fall on the exact report. After the first hit
            // the time is kept and the answer stays true, whatever the link's counter does later.
            if (stoppedAtMs < 0.0 && link.GetCaptureSampleReports() >= atReport)
            {
                stoppedAtMs = clock.NowMs();
                reportsAtStop = link.GetCaptureSampleReports();
            }
            return stoppedAtMs >= 0.0;
        }
    } progress (*link, net.sim.clock, streamReports / 3);

    const auto result = RoomMeasurementRun (*net.sim, 0, RoomMeasurementRun::kMethodLocal).Run (progress);

    ASSERT_GE (progress.stoppedAtMs, 0.0) << "the stop came during the capture";
    EXPECT_TRUE (result.stopped);
    EXPECT_EQ (RoomMeasurementRun::Judge (result, false), RoomMeasurementRun::Outcome::cancelled);
    // The run polls between reports, so the one being read when the stop came may still be
    // counted, but none after it.
    EXPECT_LE (link->GetCaptureSampleReports(), progress.reportsAtStop + 1) << "not one report read after the stop but the one in hand";
    EXPECT_EQ (first.GetCaptureRequests(), 1);
    EXPECT_EQ (second.GetCaptureRequests(), 0);
    EXPECT_FALSE (Dsp().getChildFile ("1001.wav").exists());

    // The run's last word on the bus, the silence, within a second of the
    // adapter's time after the stop (the rest of the stream came later).
    std::vector<double> silences;
    // Picks the broadcast master level requests (address FF, command 1F) sent from the stop
    // onwards and keeps their distance from it in milliseconds.
    for (auto& r : net.sim.network.GetRequestLog())
        if (r.timeMs >= progress.stoppedAtMs && r.request.address == 0xFF && r.request.command == 0x1F)
            silences.push_back (r.timeMs - progress.stoppedAtMs);
    // Must hold before silences.back() is read, as back() on an empty vector is undefined.
    ASSERT_GE (silences.size(), 1u);
    EXPECT_LT (silences.back(), 1000.0) << "adapter time from the stop to the run's last silence";
    EXPECT_EQ (net.sim.RequestsStartingWith ("FF 1F").back(), MasterLevelRequest (-120.0f)) << "silent";

    // The rest of the stream, then the loudspeaker's own settings again.
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! net.sim->IsApplyingGroup(); }, "the measured loudspeakers restored"));
    // Checked after the wait, since the tail of the stream is still arriving when Run returns. By
    // now nothing of it may be left to be mistaken for a reply.
    EXPECT_FALSE (SpeakerMeasurement (*net.sim).IsMeasurementStreamPending());
    EXPECT_EQ (net.sim.network.GetQueuedInputReportCount(), 0u);
    const auto address = net.NodeOf (1001).GetAddress();
    // A local copy, so the iterator found below stays valid while the simulation goes on.
    const auto log = net.sim.network.GetRequestLog();
    // The capture request: command 0x05 with the capture mode 0x05.
    const auto capture = std::find_if (log.begin(), log.end(), [&] (auto& r)
    {
        return r.request.address == address && r.request.command == 0x05 && r.request.PayloadByte (0) == 0x05;
    });
    // Guards capture + 1 below, which would step past the end if no capture request had been
    // logged.
    ASSERT_NE (capture, log.end());
    EXPECT_GT (std::count_if (capture + 1, log.end(), [&] (auto& r) { return r.request.address == address; }), 3)
        << "the setup's settings sent again after the capture";
    net.sim.Tick();
    EXPECT_TRUE (net.NodeOf (1001).IsOnline());
    EXPECT_TRUE (net.NodeOf (1002).IsOnline());
}

TEST_F (RoomMeasurement, AStopDuringTheCountdownMeasuresNothing)
{
    auto& speaker = net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Discover();
    RecordingProgress progress;
    // Stops at the very first countdown text. A single status in the list shows that the run polls
    // for the stop between the countdown's seconds, not just at its end.
    progress.onStatus = [&] (const juce::String&) { progress.stop = true; };
    const auto result = RoomMeasurementRun (*net.sim, 0, RoomMeasurementRun::kMethodLocal).Run (progress);
    EXPECT_EQ (speaker.GetCaptureRequests(), 0);
    EXPECT_EQ (progress.statuses.size(), 1);
    EXPECT_EQ (RoomMeasurementRun::Judge (result, false), RoomMeasurementRun::Outcome::cancelled);
}

TEST_F (RoomMeasurement, AGroupWithoutMonitorsOrSubwoofersHasNothingToMeasure)
{
    // This device is discovered like the others but isn't counted as measurable, so the run ends
    // before its countdown with an outcome of its own, apart from failed and cancelled.
    net.Add ("K237A", 4001, "4");
    net.Discover();
    RecordingProgress progress;
    const auto result = RoomMeasurementRun (*net.sim, 0, RoomMeasurementRun::kMethodLocal).Run (progress);
    EXPECT_EQ (result.toMeasure, 0);
    EXPECT_TRUE (progress.statuses.isEmpty()) << "no countdown";
    EXPECT_EQ (RoomMeasurementRun::Judge (result, false), RoomMeasurementRun::Outcome::nothingToMeasure);
    EXPECT_EQ (RoomMeasurementRun::OutcomeMessage (RoomMeasurementRun::Outcome::nothingToMeasure),
               "There is no monitor/subwoofer in the system to be measured!");
}

TEST_F (RoomMeasurement, AnOptionalPositionKeepsTheEarlierRecordingsAndNamesItsOwn)
{
    net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Discover();
    RecordingProgress first, second;
    ASSERT_EQ (RoomMeasurementRun (*net.sim, 0, RoomMeasurementRun::kMethodCloud).Run (first).measured, 1);
    // Has to come second, because a run at position 0 empties the folder. A later position adds
    // its number to the file name, giving 1001_2.wav beside 1001.wav.
    ASSERT_EQ (RoomMeasurementRun (*net.sim, 2, RoomMeasurementRun::kMethodCloud).Run (second).measured, 1);

    EXPECT_TRUE (Dsp().getChildFile ("1001.wav").existsAsFile());
    EXPECT_TRUE (Dsp().getChildFile ("1001_2.wav").existsAsFile());
    EXPECT_TRUE (second.statuses[5].startsWith ("Measuring Optional Position 2 "));
    const auto json = juce::JSON::parse (Dsp().getChildFile ("totrimora.json").loadFileAsString());
    EXPECT_EQ ((int) json["nmultipoint"], 2);
    // Still one entry: the second position belongs to the same loudspeaker and doesn't list it
    // again.
    EXPECT_EQ (json["speakers"].size(), 1);

    // The argument counts from one, unlike the run's position: 1 is the primary position here and
    // 2 is optional position 1, whereas a run takes 0 for the primary one and 2 for optional
    // position 2.
    EXPECT_EQ (RoomMeasurementRun::PositionDoneTitle (1), "Primary position measurement completed.");
    EXPECT_EQ (RoomMeasurementRun::PositionDoneTitle (2), "Optional position 1 measurement completed");
}

}

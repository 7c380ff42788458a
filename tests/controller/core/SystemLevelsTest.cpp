/*
 * Drives the controller's level, mute, dim, bypass, standby and group functions against a
 * simulated adapter and compares the exact requests they put on the bus. The shared fixture ticks
 * the controller until the adapter is present, then clears the log, and tests clear it again after
 * their own preparation. Delays are measured on the simulated clock, so they can be compared as
 * exact numbers. Recorders for the remote, the window and the broadcasters show who was told about
 * a change.
 */
#include "controller/ControllerTestModels.h"
#include "controller/ControllerTestSupport.h"
#include "support/WaitFor.h"

#include "support/LogCapture.h"

namespace
{

// A running controller with its adapter connected.
struct Levels : public ::testing::Test
{
    // Declared first and therefore destroyed last, after the two recorders it is given pointers
    // to.
    SimController sim;
    CountingFeedback feedback;
    RecordingUi ui;

    void SetUp() override
    {
        sim->SetRemoteFeedback (&feedback);
        sim->SetUi (&ui);
        sim.Tick();
        ASSERT_TRUE (sim->IsAdapterPresent());
        sim.network.ClearLogs();
    }

    // The controller outlives feedback and ui, so it must let go of both before they are
    // destroyed.
    void TearDown() override
    {
        sim->SetRemoteFeedback (nullptr);
        sim->SetUi (nullptr);
    }

    // A calibration imported, published as the bus side does after every
    // change (the level rule reads whether the group is calibrated there).
    void Calibrate()
    {
        sim->GetActiveGroup()->SetCalibrationTexts ("by Ann", "Calibrated 2024-05-01");
        sim->PublishView();
    }
};

//==============================================================================
// The level the loudspeakers get for a volume in each system state.
struct LevelCase
{
    float volume;
    bool muted, dimmed, calibrationBypassed, calibrated;
    // Muted, or a volume at or below -120, gives -120. Otherwise dim takes off 20 dB and
    // calibration bypass 2 dB, the latter only in a calibrated group.
    float sent;
};

// Levels is already a gtest Test, so only the parameter interface is added. TestWithParam would
// bring in a second Test base.
class VolumeRule : public Levels, public ::testing::WithParamInterface<LevelCase> {};

TEST_P (VolumeRule, SendsTheNetworkLevel)
{
    const auto& c = GetParam();
    if (c.calibrated)
        Calibrate();
    sim->SetMute (c.muted, false);
    sim->SetDim (c.dimmed);
    sim->SetCalibrationBypass (c.calibrationBypassed);
    // The setters above send requests of their own, which must not count towards the single one
    // expected.
    sim.network.ClearLogs();

    sim->SetLevelOnThisThread (c.volume);

    EXPECT_EQ (sim.Requests(), (std::vector<std::string> { MasterLevelRequest (c.sent) }));
    EXPECT_EQ (sim->GetEngine()->GetMasterLevel(), c.sent);
    EXPECT_EQ (sim->GetVolume(), c.volume) << "the volume itself is kept as given";
    // This level follows mute and the -120 floor but ignores dim and bypass: volume 0 while dimmed
    // sends -20 and still reports 0.
    EXPECT_EQ (sim->GetRequestedLevel(), c.muted || c.volume <= -120.0f ? -120.0f : c.volume);
}

// The floor is tested on the volume, before the offsets: -119.9 dimmed goes out as -139.9, whereas
// -125 is raised to -120. With dim and bypass together, 0 - 20 - 2 = -22.
INSTANTIATE_TEST_SUITE_P (States, VolumeRule, ::testing::Values (
    LevelCase { -30.0f, false, false, false, false, -30.0f },
    LevelCase { -120.0f, false, false, false, false, -120.0f },
    LevelCase { -125.0f, false, false, false, false, -120.0f },
    LevelCase { -119.9f, false, false, false, false, -119.9f },
    LevelCase { 0.0f, false, true, false, false, -20.0f },
    LevelCase { -119.9f, false, true, false, false, -139.9f },
    LevelCase { 0.0f, false, true, true, true, -22.0f },
    LevelCase { 0.0f, false, false, true, true, -2.0f },
    LevelCase { 0.0f, false, false, true, false, 0.0f },      // no calibration to bypass
    LevelCase { -10.0f, true, false, false, false, -120.0f },
    LevelCase { -10.0f, true, true, true, true, -120.0f }));

// The three bytes after 1F are 0x7FFFFF times 10^(dB/20), rounded down: -20 dB gives 838860, or
// 0CCCCC, and -120 dB gives 8. The fourth frame comes from SetDim at volume -120 and stays at 8
// instead of dropping by another 20 dB. The fifth is volume 0 dimmed, the same bytes as -20.
TEST_F (Levels, GoldenFramesOfTheMasterLevel)
{
    sim->SetLevelOnThisThread (0.0f);
    sim->SetLevelOnThisThread (-20.0f);
    sim->SetLevelOnThisThread (-120.0f);
    sim->SetDim (true);
    sim->SetLevelOnThisThread (0.0f);
    EXPECT_EQ (sim.WireFrames(), (std::vector<std::string> {
        "FF 1F 7F FF FF 83 2F 7E",
        "FF 1F 0C CC CC 54 81 7E",
        "FF 1F 00 00 08 EB 11 7E",
        "FF 1F 00 00 08 EB 11 7E",
        "FF 1F 0C CC CC 54 81 7E" }));
}

//==============================================================================
TEST_F (Levels, MuteSilencesAndMarksTheGroup)
{
    sim->SetLevelOnThisThread (-30.0f);
    sim.network.ClearLogs();
    BroadcastCounter volume (sim->volumeBroadcaster);

    // The second argument decides whether the volume broadcaster fires. The remote is told in both
    // cases, which is why feedback.mute reaches 2 below.
    sim->SetMute (true, true);
    EXPECT_EQ (sim.Requests(), (std::vector<std::string> { "FF 1F 00 00 08", "01 2B 01" }));
    EXPECT_TRUE (sim->IsMuted());
    EXPECT_TRUE (sim->GetActiveGroup()->GetVolumeMute());
    EXPECT_TRUE (sim.Setup().IsMuted());
    EXPECT_EQ (sim.adapter.indicatorBits, 1);
    EXPECT_EQ (feedback.mute, 1);
    EXPECT_EQ (volume.Take(), 1);

    sim.network.ClearLogs();
    sim->SetMute (false, false);
    // Nobody passes the level again: the controller kept -30 while muted and returns to it.
    EXPECT_EQ (sim.Requests(), (std::vector<std::string> { MasterLevelRequest (-30.0f), "01 2B 00" }));
    EXPECT_FALSE (sim->GetActiveGroup()->GetVolumeMute());
    EXPECT_EQ (volume.Take(), 0) << "not asked to notify";
    EXPECT_EQ (feedback.mute, 2);
}

TEST_F (Levels, DimLowersByTwentyAndIsKeptInTheGroup)
{
    sim->SetLevelOnThisThread (-10.0f);
    sim.network.ClearLogs();
    sim->SetDim (true);
    EXPECT_EQ (sim.Requests(), (std::vector<std::string> { MasterLevelRequest (-30.0f) }));
    EXPECT_TRUE (sim->GetActiveGroup()->GetVolumeDim());
    sim->SetDim (false);
    // Dim is an offset on the kept volume, so removing it brings back exactly -10.
    EXPECT_EQ (sim.Requests().back(), MasterLevelRequest (-10.0f));
    EXPECT_FALSE (sim->GetActiveGroup()->GetVolumeDim());
}

// The bypass switches while the bus is at -130 dB, and the level returns only after the second
// pause: 150 + 400 = 550 ms after the start.
TEST_F (Levels, SubwooferBypassSilencesThenBroadcastsBothRequests)
{
    sim->SetLevelOnThisThread (-10.0f);
    sim.network.ClearLogs();
    const double start = sim.clock.NowMs();

    sim->SetSubwooferBypass (true);

    const auto log = sim.network.GetRequestLog();
    EXPECT_EQ (sim.Requests(), (std::vector<std::string> {
        "FF 1F 00 00 02", "FF 2D 01", "FF 3D 00 01", MasterLevelRequest (-10.0f) }));
    ASSERT_EQ (log.size(), 4u);
    EXPECT_EQ (log[1].timeMs - start, 150.0) << "150 ms of silence before the bypass";
    EXPECT_EQ (log[3].timeMs - start, 550.0) << "and 400 ms after it";
    EXPECT_EQ (ToHex (log[1].wireFrame), "FF 2D 01 50 07 7E");
    EXPECT_TRUE (sim->IsSubwooferBypassed());
    EXPECT_TRUE (sim->GetActiveGroup()->GetSubwooferBypass());

    sim.network.ClearLogs();
    sim->SetSubwooferBypass (false);
    EXPECT_EQ (sim.RequestsStartingWith ("FF 2D"), (std::vector<std::string> { "FF 2D 00" }));
    EXPECT_EQ (sim.RequestsStartingWith ("FF 3D"), (std::vector<std::string> { "FF 3D 00 00" }));
    EXPECT_FALSE (sim->GetActiveGroup()->GetSubwooferBypass());
}

TEST_F (Levels, CalibrationBypassSilencesAndComesBackTwoDecibelsLower)
{
    // Without a calibration the bypass takes nothing off, and the level would come back at -10
    // instead of -12.
    Calibrate();
    sim->SetLevelOnThisThread (-10.0f);
    sim.network.ClearLogs();
    const double start = sim.clock.NowMs();

    sim->SetCalibrationBypass (true);

    const auto log = sim.network.GetRequestLog();
    EXPECT_EQ (sim.Requests(), (std::vector<std::string> {
        "FF 1F 00 00 02", "FF 2D 00", "FF 3D 00 00", MasterLevelRequest (-12.0f) }));
    ASSERT_EQ (log.size(), 4u);
    // Here the level returns straight after the bypass requests. The further 400 ms belongs to the
    // subwoofer bypass alone.
    EXPECT_EQ (log[3].timeMs - start, 150.0);
    EXPECT_EQ (sim->GetVolume(), -10.0f);

    // Turned on so that the next requests must carry 01. Both kinds of bypass send the same two
    // requests, and a fixed 00 would undo the subwoofer's state.
    sim->SetSubwooferBypass (true);
    sim.network.ClearLogs();
    sim->SetCalibrationBypass (false);
    EXPECT_EQ (sim.Requests(), (std::vector<std::string> {
        "FF 1F 00 00 02", "FF 2D 01", "FF 3D 00 01", MasterLevelRequest (-10.0f) }))
        << "the subwoofer bypass state goes out with it";
}

struct StandbyCase
{
    bool standby;
    std::vector<std::string> requests;
};

class Standby : public Levels, public ::testing::WithParamInterface<StandbyCase> {};

TEST_P (Standby, FourPowerRequestsTwentyMillisecondsApart)
{
    const double start = sim.clock.NowMs();
    sim->SetSystemStandby (GetParam().standby);
    EXPECT_EQ (sim.Requests(), GetParam().requests);
    const auto log = sim.network.GetRequestLog();
    // The requests leave at 0, 20, 40 and 60 ms. The clock then stands at 80, so there is a pause
    // after the last one too.
    for (size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ (log[i].timeMs - start, 20.0 * (double) i);
    EXPECT_EQ (sim.clock.NowMs() - start, 80.0);
    EXPECT_EQ (sim->IsStandby(), GetParam().standby);
}

INSTANTIATE_TEST_SUITE_P (Power, Standby, ::testing::Values (
    StandbyCase { true, { "FF 3A 03 02", "FF 3A 03 02", "FF 3A 03 00", "FF 3A 03 00" } },
    StandbyCase { false, { "FF 3A 03 7F", "FF 3A 03 7F", "FF 3A 03 01", "FF 3A 03 01" } }));

TEST_F (Levels, AutomaticStandbyFollowsTheSetup)
{
    sim.Setup().SetAutomaticShutDown (false);
    // With the automatic off the call still returns true, so the result does not tell whether
    // anything was sent. Only the log does.
    EXPECT_TRUE (sim->ShutDownIfAutomatic());
    EXPECT_TRUE (sim.Requests().empty());
    sim.Setup().SetAutomaticShutDown (true);
    EXPECT_TRUE (sim->ShutDownIfAutomatic());
    // Two of the four shut-down requests have this form, the other two end in 00.
    EXPECT_EQ (sim.CountRequests ("FF 3A 03 02"), 2);

    sim.network.ClearLogs();
    sim.Setup().SetAutomaticPowerUp (false);
    EXPECT_TRUE (sim->WakeUpIfAutomatic());
    EXPECT_TRUE (sim.Requests().empty());
}

//==============================================================================
TEST_F (Levels, RemoteVolumeIsLimitedAndStored)
{
    BroadcastCounter volume (sim->volumeBroadcaster);
    sim.Setup().SetVolumeMaxLimit (-20.0f);
    // The window reads the maximum from the copy the bus side publishes.
    sim->PublishView();

    sim->RequestLevel (sim->CurrentSetupId(), -5.0f, MainController::LevelFrom::remote);
    // The limit applies at once, before anything is sent: -5 becomes -20 here, while the setup and
    // the bus follow later.
    EXPECT_EQ (sim->GetVolume(), -20.0f);
    // The level goes out behind the window, and the setup keeps it.
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the level sent"));
    EXPECT_EQ (sim.Setup().GetVolume(), -20.0f);
    EXPECT_EQ (sim.Requests().back(), MasterLevelRequest (-20.0f));
    EXPECT_EQ (volume.Take(), 1);
    // The remote sent this level itself, so it is not echoed back. The broadcaster fires instead.
    EXPECT_EQ (feedback.volume, 0);

    sim->RequestLevel (sim->CurrentSetupId(), -35.0f, MainController::LevelFrom::knob);
    EXPECT_EQ (sim->GetVolume(), -35.0f);
    // For the knob it is the other way round: no broadcast, but the remote is told.
    EXPECT_EQ (volume.Take(), 0);
    EXPECT_EQ (feedback.volume, 1) << "a level the remote did not send: its fader follows";
}

//==============================================================================
TEST_F (Levels, InvalidGroupOnlyWritesALogLine)
{
    LogCapture log;
    BroadcastCounter group (sim->groupBroadcaster);
    sim->SetLevelOnThisThread (-10.0f);
    sim.network.ClearLogs();

    // Groups count from 1 and there is only one, so 2 lies just above the range and 0 just below
    // it.
    sim->ActivateGroup (2, true);
    sim->ActivateGroup (0, true);

    EXPECT_TRUE (log.Contains ("tried to activate invalid group with id: 2"));
    EXPECT_TRUE (log.Contains ("tried to activate invalid group with id: 0"));
    EXPECT_TRUE (sim.Requests().empty());
    EXPECT_EQ (group.Take(), 0);
    EXPECT_EQ (sim->GetVolume(), -10.0f);
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 1);
}

TEST_F (Levels, GroupChangeSilencesAppliesAndRestores)
{
    BroadcastCounter group (sim->groupBroadcaster);
    sim.Setup().AddGroup();
    sim->ActivateGroup (1, false);
    sim->SetLevelOnThisThread (-10.0f);
    sim.network.ClearLogs();
    // The preparation activated a group and may have touched these counters, so they start again
    // from zero.
    ui.windowsClosed = 0;
    feedback.group = 0;
    group.Take();
    const double start = sim.clock.NowMs();

    sim->ActivateGroup (2, true);

    const auto requests = sim.Requests();
    ASSERT_GE (requests.size(), 3u);
    // -120 dB gives the word 8 and -130 dB gives 2, so the first two requests can be told apart by
    // their last byte.
    EXPECT_EQ (requests[0], "FF 1F 00 00 08") << "the volume goes to -130 dB, sent as -120";
    EXPECT_EQ (requests[1], "FF 1F 00 00 02") << "then the bus itself to -130 dB";
    EXPECT_EQ (requests.back(), MasterLevelRequest (-10.0f));
    // A lower bound only, since the new group's own requests go out between the silence and the
    // returning level.
    EXPECT_GE (sim.network.GetRequestLog().back().timeMs - start, 150.0);
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
    EXPECT_EQ (sim->GetVolume(), -10.0f);
    EXPECT_EQ (ui.windowsClosed, 1);
    EXPECT_EQ (group.Take(), 1);
    EXPECT_EQ (feedback.group, 1);
}

TEST_F (Levels, GroupMuteReachesTheLoudspeakersButNotTheSystemMute)
{
    sim.Setup().AddGroup();
    // Set directly on the group before it becomes active, so the controller's own SetMute is never
    // called.
    sim.Setup().GetGroup (2)->SetVolumeMute (true);
    sim->ActivateGroup (1, false);
    sim->SetLevelOnThisThread (-10.0f);
    sim.network.ClearLogs();

    sim->ActivateGroup (2, false);

    // The two answers differ on purpose: the setup reports the active group's mute, the controller
    // its own. The adapter receives the group's mute with "01 2B 01", yet the level returns to -10
    // because the controller is not muted.
    EXPECT_FALSE (sim->IsMuted());
    EXPECT_TRUE (sim.Setup().IsMuted());
    EXPECT_EQ (sim.CountRequests ("01 2B 01"), 1);
    EXPECT_EQ (sim.Requests().back(), MasterLevelRequest (-10.0f)) << "the remembered level comes back";
}

TEST_F (Levels, SameGroupIsAppliedAgain)
{
    sim.network.ClearLogs();
    // Group 1 is already active. There is no shortcut for that case: the silence and the mute
    // state go out as in a real change.
    sim->ActivateGroup (1, false);
    EXPECT_EQ (sim.CountRequests ("FF 1F 00 00 02"), 1);
    EXPECT_EQ (sim.CountRequests ("01 2B 00"), 1) << "the group's mute state is sent again";
}

}

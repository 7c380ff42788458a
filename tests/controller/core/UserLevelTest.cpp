// The listener's level after something silenced the system (a calibration
// leaves it at -130 dB): the level they chose comes back, or, with a wired
// potentiometer, the level it is set to, which would not move the level
// again until it is turned.
#include "controller/ControllerTestSupport.h"
#include "support/WaitFor.h"
#include "controller/core/SystemSetup.h"

namespace
{
struct UserLevelCase
{
    const char* label;
    bool potentiometer;
    double potentiometerDb;
    float maxLimit;       // 0: none
    float expected;
};

class UserLevel : public ::testing::TestWithParam<UserLevelCase>
{
protected:
    SimController sim;
    CountingFeedback feedback;

    void SetUp() override { sim->SetRemoteFeedback (&feedback); }
    void TearDown() override { sim->SetRemoteFeedback (nullptr); }
};

TEST_P (UserLevel, ComesBackAfterTheSilence)
{
    const auto& c = GetParam();
    sim.adapter.potentiometer.present = c.potentiometer;
    sim.adapter.potentiometer.levelDb = c.potentiometerDb;
    sim.Ticks (4);
    sim->GetAdapter()->GetPotentiometerLevelBroadcaster().dispatchPendingMessages();
    ASSERT_EQ (sim->GetAdapter()->IsPotentiometerConnected(), c.potentiometer);

    // The user's own choice, then the calibration's silence.
    sim->RequestLevel (sim->CurrentSetupId(), -30.0f, MainController::LevelFrom::remote);
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the remote's level sent"));
    sim.Setup().SetVolumeMaxLimit (c.maxLimit);
    // The window reads the maximum from the copy the bus side publishes.
    sim->PublishView();
    sim->SetLevelOnThisThread (-130.0f);
    sim.network.ClearLogs();
    BroadcastCounter volume (sim->volumeBroadcaster);
    const int feedbackBefore = feedback.volume;

    sim->RequestLevel (sim->CurrentSetupId(), sim->GetUserLevel(), MainController::LevelFrom::userLevel);
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the level sent behind the window"));

    EXPECT_EQ (sim.Requests(), (std::vector<std::string> { MasterLevelRequest (c.expected) })) << "what the loudspeakers hear";
    EXPECT_EQ (sim->GetVolume(), c.expected) << "what the main page shows";
    EXPECT_EQ (sim.Setup().GetVolume(), c.expected) << "what the setup keeps";
    EXPECT_EQ (volume.Take(), 1);
    EXPECT_EQ (feedback.volume, feedbackBefore + 1) << "a MIDI surface follows";
}

INSTANTIATE_TEST_SUITE_P (Levels, UserLevel, ::testing::Values (
    UserLevelCase { "TheOneTheUserChose", false, 0.0, 0.0f, -30.0f },
    UserLevelCase { "ThePotentiometers", true, -20.0, 0.0f, -20.0f },
    UserLevelCase { "ThePotentiometersAtMostTheMaximum", true, -10.0, -25.0f, -25.0f },
    UserLevelCase { "TheChosenOneAtMostTheMaximum", false, 0.0, -35.0f, -35.0f }),
    [] (const auto& info) { return std::string (info.param.label); });

// The potentiometer reports a level only when it changes: turned while the
// system was silent for a calibration, the new position is what comes back.
TEST (UserLevelPotentiometer, APotentiometerTurnedMeanwhileGivesItsNewLevel)
{
    SimController sim;
    sim.adapter.potentiometer.present = true;
    sim.adapter.potentiometer.levelDb = -20.0;
    sim.Ticks (4);
    sim->GetAdapter()->GetPotentiometerLevelBroadcaster().dispatchPendingMessages();
    ASSERT_EQ (sim->GetVolume(), -20.0f);

    sim->SetLevelOnThisThread (-130.0f);
    sim.adapter.potentiometer.levelDb = -27.5;
    sim.Ticks (1);
    sim->RequestLevel (sim->CurrentSetupId(), sim->GetUserLevel(), MainController::LevelFrom::userLevel);
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the level sent behind the window"));
    EXPECT_EQ (sim.RequestsStartingWith ("FF 1F").back(), MasterLevelRequest (-27.5f));
    EXPECT_EQ (sim->GetVolume(), -27.5f);
}
}

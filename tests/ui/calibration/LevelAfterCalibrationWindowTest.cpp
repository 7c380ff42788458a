// The level after a calibration, in a real window (under Xvfb when there is
// no display) on the simulated bus: the phase alignment silences the system
// while it sweeps and leaves it silent; leaving the page for the main page,
// finished (Confirm) or failed (Cancel), the loudspeakers play again at the
// level the user had, or with a wired potentiometer at the level it is set
// to. The room and woofer-system pages leave through the same door.

#include "ui/AlertBoxes.h"
#include "ui/calibration/SybrelRoomWindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
enum class Road { sweepThenConfirm, silentMicrophoneThenCancel };

struct LevelCase
{
    const char* label;
    bool potentiometer;
    Road road;
};

class LevelAfterCalibration : public SybrelRoomWindow, public ::testing::WithParamInterface<LevelCase>
{
protected:
    static constexpr float kUsersLevelDb = -30.0f;
    static constexpr double kPotentiometerDb = -20.0;

    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        const auto& c = GetParam();
        net.sim.adapter.potentiometer.present = c.potentiometer;
        net.sim.adapter.potentiometer.levelDb = kPotentiometerDb;
        AddThePair();

        SimulatedCalibrationRoom::Scenario scenario;
        scenario.nullPhase = 45;
        scenario.noSignal = c.road == Road::silentMicrophoneThenCancel;
        HearTheRoom (scenario);

        // The user's own level, kept in the setup's file.
        net.sim->RequestLevel (net.sim->CurrentSetupId(), kUsersLevelDb, MainController::LevelFrom::knob);
        ASSERT_TRUE (PumpUntilTrue ([&] { return ! net.sim->IsSendingUserActions(); }, "the user's level sent"));
        ASSERT_NO_FATAL_FAILURE (WriteTheSetup (gui));

        // A wired potentiometer's first report sets the level.
        OpenTheWindow();
        ASSERT_EQ (net.sim->GetVolume(), ExpectedDb());
        userWord = monitor->GetMasterGainWord();
        ASSERT_NEAR (monitor->GetMasterGain(), std::pow (10.0, ExpectedDb() / 20.0), 1e-6);

        ASSERT_NO_FATAL_FAILURE (ShowThePageWithThePairChosen());
    }

    float ExpectedDb() const { return GetParam().potentiometer ? (float) kPotentiometerDb : kUsersLevelDb; }

    uint32_t userWord = 0;
};

TEST_P (LevelAfterCalibration, TheMainPagePlaysAtTheUsersLevelAgain)
{
    const auto& c = GetParam();
    BoxAnswerer start ("Start Sybrel", "Start");
    Click (Page()->GetStartButton());
    ASSERT_TRUE (start.pressed.load());
    const auto result = WaitForBoxAndClose (c.road == Road::sweepThenConfirm ? "Sybrel completed" : "Sybrel");
    ASSERT_TRUE (result.shown);
    RunPostedMessages();
    ASSERT_NE (Page(), nullptr);
    EXPECT_LT (monitor->GetMasterGainWord(), userWord / 1000) << "the sweep leaves the system silent";

    Click (c.road == Road::sweepThenConfirm ? Page()->GetSkipButton() : Page()->GetCancelButton());
    // Confirm leaves once the setup is written on the bus side.
    ASSERT_TRUE (PumpUntilTrue ([this] { return main->IsShowingMainPage(); }, "the main page"));
    // After a reopened setup the adapter is greeted anew and its
    // potentiometer reports again.
    net.sim.TicksThroughDiscovery();
    RunPostedMessages();

    EXPECT_EQ (monitor->GetMasterGainWord(), userWord) << "what the loudspeakers play at";
    EXPECT_EQ (subwoofer->GetMasterGainWord(), userWord);
    EXPECT_EQ (net.sim->GetVolume(), ExpectedDb()) << "what the main page shows";
    SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f),
                    juce::String ("level-after-calibration-") + c.label);
}

INSTANTIATE_TEST_SUITE_P (Roads, LevelAfterCalibration, ::testing::Values (
    LevelCase { "SweepConfirmed", false, Road::sweepThenConfirm },
    LevelCase { "SweepConfirmedWithPotentiometer", true, Road::sweepThenConfirm },
    LevelCase { "FailedAndCancelled", false, Road::silentMicrophoneThenCancel },
    LevelCase { "FailedAndCancelledWithPotentiometer", true, Road::silentMicrophoneThenCancel }),
    [] (const auto& info) { return std::string (info.param.label); });
}

// The level after a calibration, in a real window (under Xvfb when there is
// no display) on the simulated bus: the phase alignment silences the system
// while it sweeps and leaves it silent; leaving the page for the main page,
// finished (Confirm) or failed (Cancel), the loudspeakers play again at the
// level the user had, or with a wired potentiometer at the level it is set
// to. The room and woofer-system pages leave through the same door.

#include "AlertBoxes.h"
#include "GuiTestSupport.h"

#include "controller/DiscoveredNetwork.h"
#include "sim/SimulatedCalibrationRoom.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/SybrelComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Each road pairs what the microphone hears with the button that leaves the page: a sweep with
// signal ends in Confirm, a sweep without signal ends in Cancel.
enum class Road { sweepThenConfirm, silentMicrophoneThenCancel };

struct LevelCase
{
    // Names both the test instance and the screenshot file, so it must be unique and hold only
    // characters gtest allows in a test name.
    const char* label;
    bool potentiometer;
    Road road;
};

class LevelAfterCalibration : public ::testing::TestWithParam<LevelCase>
{
protected:
    static constexpr float kUsersLevelDb = -30.0f;
    // Differs from kUsersLevelDb on purpose: with -20 against -30 dB the test can tell whether the
    // potentiometer or the stored level decided the result.
    static constexpr double kPotentiometerDb = -20.0;

    void SetUp() override
    {
        // Boxes are looked up by their English titles further down, so a language left active
        // would hide them from the test.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        const auto& c = GetParam();
        net.sim.adapter.potentiometer.present = c.potentiometer;
        net.sim.adapter.potentiometer.levelDb = kPotentiometerDb;
        monitor = &net.Add<VirtualTwowayGen2> ("K203A", 1001);
        subwoofer = &net.Add<VirtualSubwooferGen2> ("K226A", 3001, "1");
        net.Discover();

        SimulatedCalibrationRoom::Scenario scenario;
        scenario.nullPhase = 45;
        scenario.noSignal = c.road == Road::silentMicrophoneThenCancel;
        room = std::make_unique<SimulatedCalibrationRoom> (scenario);
        net.sim.adapter.microphone.room = true;
        // Turns the subwoofer's current delay into a phase at its crossover and asks the room for
        // the level. Degrees are 360 * f * ms / 1000, hence the factor 0.36: at 80 Hz, 5 ms gives
        // 144 degrees, and 10 ms gives 288, which folds to -72.
        net.sim.adapter.microphone.calibrationSound = [this] (double nowMs) -> std::optional<double>
        {
            const auto f = subwoofer->Live().crossoverHz;
            auto p = std::fmod (subwoofer->DelayMs() * f * 0.36, 360.0);
            // The small margin keeps a phase of 180 that rounding pushed slightly higher at +180
            // instead of flipping it to -180.
            if (p > 180.0 + 1e-6)
                p -= 360.0;
            return room->PairLevelDb ((int) std::lround (p), nowMs) - 0.5;
        };

        // The user's own level, kept in the setup's file.
        net.sim->SetVolumeFromRemote (kUsersLevelDb, false);
        setupFile = net.sim.home.folder.getChildFile ("studio.kjv");
        ASSERT_TRUE (net.sim->WriteSetup (setupFile.getFullPathName(), true));
        net.sim->SetUi (&gui);

        main = std::make_unique<MainComponent> (*net.sim, net.sim.settings, MainComponent::ProgramPages (*net.sim), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setSize (1000, 700);
        window.setVisible (true);
        // A wired potentiometer's first report sets the level.
        RunPostedMessages();
        ASSERT_EQ (net.sim->GetVolume(), ExpectedDb());
        // Read once the level is known to be right and before any calibration page opens; the test
        // later compares both loudspeakers with this exact word.
        userWord = monitor->GetMasterGainWord();
        // -30 dB is a gain of about 0.0316 and -20 dB is 0.1, so the loudspeaker itself is checked
        // here and not just the controller's figure.
        ASSERT_NEAR (monitor->GetMasterGain(), std::pow (10.0, ExpectedDb() / 20.0), 1e-6);

        main->ShowCalibration();
        RunPostedMessages();
        main->ShowPhaseAlignment();
        RunPostedMessages();
        ASSERT_NE (Page(), nullptr);
        ClickCellOf (net.NodeOf (3001));
        ClickCellOf (net.NodeOf (1001));
    }

    void TearDown() override
    {
        // The window holds main without owning it, so it has to let go before main is destroyed.
        window.clearContentComponent();
        main.reset();
    }

    float ExpectedDb() const { return GetParam().potentiometer ? (float) kPotentiometerDb : kUsersLevelDb; }

    // Null whenever the main component shows another page, which lets the test check that the
    // alignment page is still open after the result box closes.
    SybrelComponent* Page() { return dynamic_cast<SybrelComponent*> (main->GetContent()); }

    void ClickCellOf (SpeakerNode& node)
    {
        auto* cell = Page()->GetGrid().GetCell (node.GetRing(), node.GetIndex());
        ASSERT_NE (cell, nullptr);
        Click (*cell);
    }

    void Click (juce::Component& c)
    {
        ClickThroughPeer (window, c);
        RunPostedMessages();
    }

    // Declared first so that it is destroyed last: main is built on references to its controller
    // and settings.
    DiscoveredNetwork net;
    VirtualTwowayGen2* monitor = nullptr;
    VirtualSubwooferGen2* subwoofer = nullptr;
    std::unique_ptr<SimulatedCalibrationRoom> room;
    juce::File setupFile;
    uint32_t userWord = 0;
    GuiControllerUi gui;
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

TEST_P (LevelAfterCalibration, TheMainPagePlaysAtTheUsersLevelAgain)
{
    const auto& c = GetParam();
    // Has to exist before the click that brings up the question, so that the box finds its answer.
    BoxAnswerer start ("Start Sybrel", "Start");
    Click (Page()->GetStartButton());
    ASSERT_TRUE (start.pressed.load());
    // The title proves which road was taken: only a finished sweep is expected to say "completed".
    const auto result = WaitForBoxAndClose (c.road == Road::sweepThenConfirm ? "Sybrel completed" : "Sybrel");
    ASSERT_TRUE (result.shown);
    RunPostedMessages();
    ASSERT_NE (Page(), nullptr);
    // A limit instead of zero: if the word is linear in gain, under a thousandth means more than
    // 60 dB below the user's level.
    EXPECT_LT (monitor->GetMasterGainWord(), userWord / 1000) << "the sweep leaves the system silent";

    // On the finished road the page is left through the button GetSkipButton() returns; on the
    // failed one through Cancel.
    Click (c.road == Road::sweepThenConfirm ? Page()->GetSkipButton() : Page()->GetCancelButton());
    ASSERT_TRUE (main->IsShowingMainPage());
    // After a reopened setup the adapter is greeted anew and its
    // potentiometer reports again.
    net.sim.TicksThroughDiscovery();
    RunPostedMessages();

    // Compared as exact words, without a tolerance, so even a small drift from the level before
    // the calibration fails. The subwoofer must carry the same word as the monitor.
    EXPECT_EQ (monitor->GetMasterGainWord(), userWord) << "what the loudspeakers play at";
    EXPECT_EQ (subwoofer->GetMasterGainWord(), userWord);
    EXPECT_EQ (net.sim->GetVolume(), ExpectedDb()) << "what the main page shows";
    SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f),
                    juce::String ("level-after-calibration-") + c.label);
}

// Both roads run with and without a potentiometer, since the level to return to comes from a
// different source in each case.
INSTANTIATE_TEST_SUITE_P (Roads, LevelAfterCalibration, ::testing::Values (
    LevelCase { "SweepConfirmed", false, Road::sweepThenConfirm },
    LevelCase { "SweepConfirmedWithPotentiometer", true, Road::sweepThenConfirm },
    LevelCase { "FailedAndCancelled", false, Road::silentMicrophoneThenCancel },
    LevelCase { "FailedAndCancelledWithPotentiometer", true, Road::silentMicrophoneThenCancel }),
    [] (const auto& info) { return std::string (info.param.label); });
}

// The subwoofer phase alignment page in a real window (under Xvfb when there
// is no display) on the simulated bus: Start sweeps the pair's phase on the
// simulated room and the subwoofer keeps the phase opposite the null;
// Confirm writes it to the setup file. Pictures go to build/screenshots/.

#include "ui/AlertBoxes.h"
#include "ui/calibration/SybrelRoomWindow.h"
#include "ui/calibration/TextProgressComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include "controller/calibration/SpeakerMeasurement.h"

namespace
{
class SybrelWindow : public SybrelRoomWindow
{
protected:
    void Build (SimulatedCalibrationRoom::Scenario scenario) { Open (scenario, gui); }
};

TEST_F (SybrelWindow, TheSweepKeepsThePhaseOppositeTheNullAndConfirmWritesIt)
{
    SimulatedCalibrationRoom::Scenario s;
    s.nullPhase = 45;
    Build (s);
    ASSERT_NE (Page(), nullptr);
    Screenshot ("sybrel-page");

    BoxAnswerer start ("Start Sybrel", "Start");
    Click (Page()->GetStartButton());
    EXPECT_TRUE (start.pressed.load());
    const auto result = WaitForBoxAndClose ("Sybrel completed");
    EXPECT_TRUE (result.shown);
    EXPECT_EQ (result.message, "Sybrel was succesfully completed.");
    RunPostedMessages();
    ASSERT_NE (Page(), nullptr);
    EXPECT_EQ (Page()->GetSkipButton().getButtonText(), "Confirm Calibration");
    Screenshot ("sybrel-completed");
    int phase = 0;
    net.MemberOf (3001).GetPhase (phase);
    EXPECT_EQ (phase, -135);
    // What the loudspeaker received: its delay turns its tone by the phase kept.
    EXPECT_NEAR (std::fmod (subwoofer->DelayMs() * subwoofer->Live().crossoverHz * 0.36 + 360.0, 360.0), 360.0 - 135.0, 1.0);
    // The bass management, the pair and the sweep went out off the window's thread.
    EXPECT_EQ (watch->MessageThreadWrites(), 0) << "the window's thread made a bus request";
    watch->Disarm();

    ASSERT_TRUE (setupFile.deleteFile());
    Click (Page()->GetSkipButton());
    ASSERT_TRUE (PumpUntilTrue ([this] { return Page() == nullptr; }, "Confirm leaving the page"));
    ASSERT_TRUE (setupFile.existsAsFile());
    // The file holds the phase the sweep kept, and the pair.
    const auto text = setupFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("PhaseCalibratedWith:" + net.MemberOf (1001).GetSerialString())) << text.substring (0, 2000);
}

// A finished alignment the user leaves another way (to the main view) and
// keeps with Save in the question: the setup is written with the phase the
// sweep kept, by a store made on the bus side while the window waited.
TEST_F (SybrelWindow, AFinishedAlignmentLeftBySaveIsWrittenWithItsPhase)
{
    SimulatedCalibrationRoom::Scenario s;
    s.nullPhase = 45;
    Build (s);
    ASSERT_NE (Page(), nullptr);
    BoxAnswerer start ("Start Sybrel", "Start");
    Click (Page()->GetStartButton());
    ASSERT_TRUE (WaitForBoxAndClose ("Sybrel completed").shown);
    RunPostedMessages();
    ASSERT_NE (Page(), nullptr);
    ASSERT_TRUE (setupFile.deleteFile());

    BoxAnswerer keep (SybrelComponent::kTitle, "Save");
    main->LeaveForMainView();
    EXPECT_TRUE (keep.pressed.load()) << "the finished run was asked about";
    ASSERT_TRUE (PumpUntilTrue ([this] { return Page() == nullptr; }, "the page left"));
    ASSERT_TRUE (setupFile.existsAsFile()) << "Save wrote the setup";
    const auto text = setupFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("PhaseCalibratedWith:" + net.MemberOf (1001).GetSerialString())) << text.substring (0, 2000);
    EXPECT_TRUE (text.contains ("Phase(degrees):-135")) << text.substring (0, 2000);
    EXPECT_EQ (watch->MessageThreadWrites(), 0) << "the window's thread made a bus request";
}

TEST_F (SybrelWindow, ASilentMicrophoneFailsAndKeepsThePhase)
{
    SimulatedCalibrationRoom::Scenario s;
    s.noSignal = true;
    Build (s);
    net.MemberOf (3001).SetPhase (30, false);

    BoxAnswerer start ("Start Sybrel", "Start");
    Click (Page()->GetStartButton());
    EXPECT_TRUE (start.pressed.load());
    const auto result = WaitForBoxAndClose ("Sybrel");
    EXPECT_TRUE (result.shown);
    EXPECT_TRUE (result.message.startsWith ("Sybrel failed")) << result.message;
    EXPECT_TRUE (result.message.contains ("check that the microphone is connected")) << "what to check: " << result.message;
    int phase = 0;
    net.MemberOf (3001).GetPhase (phase);
    EXPECT_EQ (phase, 30);
    EXPECT_EQ (Page()->GetSkipButton().getButtonText(), "Skip Calibration");
}
}

namespace
{
// Answering "No" to the noise question or "Cancel" to the start question
// leaves the page as it was: no tone, no volume change, no phase.
TEST_F (SybrelWindow, NoToTheNoiseQuestionOrCancelToTheStartQuestionChangesNothing)
{
    Build ({});
    net.MemberOf (3001).SetPhase (30, false);
    const auto volume = net.sim->GetVolume();
    net.sim.network.ClearLogs();

    {
        BoxAnswerer start ("Start Sybrel", "Cancel");
        Click (Page()->GetStartButton());
        EXPECT_TRUE (start.pressed.load());
        EXPECT_EQ (start.message, "The system will automatically calibrate the correct phase between the subwoofer and monitor pair(s). Place the microphone in the listening position at ear height, and make sure the room is quiet when measuring.");
    }

    net.sim.adapter.microphone.noiseDbFs = -30.0;
    net.sim.Ticks (6);
    ASSERT_EQ (SpeakerMeasurement (*net.sim).CheckMicrophoneLevel(), 1);
    {
        BoxAnswerer noise ("High background noise level", "No");
        Click (Page()->GetStartButton());
        EXPECT_TRUE (noise.pressed.load());
        EXPECT_EQ (FindAlertWindow ("Start Sybrel"), nullptr);
    }
    RunPostedMessages();

    EXPECT_EQ (FindAlertWindow ("Measuring"), nullptr);
    EXPECT_EQ (DiscoveredNetwork::CountStartingWith (net.RequestsTo (VirtualTqxAdapter::kAddress), "15 05 0B 00 00 0F A0"), 0);
    EXPECT_FLOAT_EQ (net.sim->GetVolume(), volume);
    int phase = 0;
    net.MemberOf (3001).GetPhase (phase);
    EXPECT_EQ (phase, 30);
    EXPECT_EQ (Page()->GetSkipButton().getButtonText(), "Skip Calibration");
}

// A subwoofer without its monitor: the box names what to do, nothing plays.
TEST_F (SybrelWindow, AnUnpairedSubwooferIsNamedBeforeAnythingPlays)
{
    Build ({});
    net.MemberOf (3001).SetPhaseCalibratedWith ("0");
    // The page reads the copy the bus side publishes.
    net.sim->PublishView();
    Click (Page()->GetStartButton());
    const auto box = WaitForBoxAndClose ("Select the subwoofer and monitor pair(s)");
    EXPECT_TRUE (box.shown);
    EXPECT_TRUE (box.message.startsWith ("Please select the subwoofer and monitor pair(s)")) << box.message;
    EXPECT_EQ (FindAlertWindow ("Start Sybrel"), nullptr);
}
}

namespace
{
// The page as step 4 of the wizard: its header, Previous back to the
// calibration page, Cancel back to the setup as its file has it, and Skip
// writing the setup and showing the main page.
TEST_F (SybrelWindow, PreviousCancelAndSkipLeadWhereTheWizardGoes)
{
    Build ({});
    ASSERT_NE (Page(), nullptr);
    EXPECT_EQ (Page()->getName(), "Sybrel");
    EXPECT_EQ (Page()->GetHeader().GetStep(), 4);
    EXPECT_TRUE (Page()->GetCancelButton().isVisible()) << "the setup has a file";
    Screenshot ("sybrel-page-step-4");

    // Previous: the calibration page again; nothing written.
    const auto written = setupFile.loadFileAsString();
    Click (Page()->GetPreviousButton());
    ASSERT_NE (dynamic_cast<CalibrateComponent*> (main->GetContent()), nullptr);
    EXPECT_EQ (setupFile.loadFileAsString(), written);

    // Cancel: the pairing made on the page is dropped with the file reopened.
    main->ShowPhaseAlignment();
    RunPostedMessages();
    ASSERT_NE (Page(), nullptr);
    EXPECT_EQ (net.MemberOf (3001).GetPhaseCalibratedWith(), net.MemberOf (1001).GetSerialString());
    Click (Page()->GetCancelButton());
    ASSERT_TRUE (main->IsShowingMainPage());
    EXPECT_EQ (setupFile.loadFileAsString(), written);
    EXPECT_NE (net.MemberOf (3001).GetPhaseCalibratedWith(), net.MemberOf (1001).GetSerialString())
        << "the pairing was never written";

    // Skip: the pairing made again is written with the setup.
    main->ShowCalibration();
    RunPostedMessages();
    main->ShowPhaseAlignment();
    RunPostedMessages();
    ClickCellOf (net.NodeOf (3001));
    ClickCellOf (net.NodeOf (1001));
    // Skip at once: the file is written after the clicks' requests.
    Click (Page()->GetSkipButton());
    ASSERT_TRUE (PumpUntilTrue ([this] { return main->IsShowingMainPage(); }, "the main page after the write"));
    EXPECT_TRUE (setupFile.loadFileAsString().contains ("PhaseCalibratedWith:" + net.MemberOf (1001).GetSerialString()))
        << setupFile.loadFileAsString().substring (0, 2000);
}

// A setup never saved has nothing to cancel back to.
TEST_F (SybrelWindow, ASetupNeverSavedShowsNoCancel)
{
    net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Add<VirtualSubwooferGen2> ("K226A", 3001, "1");
    net.Discover();
    ASSERT_TRUE (net.sim->GetCurrentSetupPath().isEmpty());
    net.sim->SetUi (&gui);
    main = std::make_unique<MainComponent> (*net.sim, net.sim.settings, MainComponent::ProgramPages (*net.sim), std::function<void()>());
    window.setContentNonOwned (main.get(), true);
    main->ShowCalibration();
    main->ShowPhaseAlignment();
    RunPostedMessages();
    ASSERT_NE (Page(), nullptr);
    EXPECT_FALSE (Page()->GetCancelButton().isVisible());
    EXPECT_TRUE (Page()->GetPreviousButton().isVisible());
}
}

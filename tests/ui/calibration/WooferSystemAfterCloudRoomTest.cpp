// A room calibrated in the cloud, then its woofer system calibrated by the
// local woofer-system optimiser on the woofer-system page, in a real window
// (under Xvfb when there is no display) on the woofer-system scenario: the
// woofer-system run brings its own filters to the woofer extension and its
// monitor and leaves the room calibration as it was: its method, its
// results kept with the group (the cloud curves the acoustic editor draws),
// and what the other loudspeakers play. Pictures go to build/screenshots/.
#include "network/ThreadRules.h"
#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"
#include "controller/calibration/RoomResultImport.h"
#include "controller/calibration/CalibrationResultFiles.h"
#include "controller/calibration/KeptCalibrationWrite.h"
#include "controller/calibration/OxLemCalibration.h"

#include "controller/ControllerTestSupport.h"
#include "controller/SimLoudspeakers.h"
#include "controller/calibration/CloudCalibrationEnvironment.h"
#include "controller/calibration/CloudRoomOptimisationRun.h"
#include "controller/calibration/OxLemRules.h"
#include "controller/calibration/RoomMeasurementRun.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "sim/cloud/CloudStandIn.h"
#include "support/WaitFor.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/OxLemComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include "controller/core/SystemSetup.h"

namespace
{
constexpr uint32_t kLeft = 2000101, kRight = 2000102, kCentre = 2000103, kSubwoofer = 2500201, kMain = 3000101,
                   kWoofer = 3600101;
// Every loudspeaker the room calibration measures: all but the woofer extension.
constexpr int kMeasured = 5;

struct QuietProgress final : public ControllerUi::Progress
{
    void SetProgress (double) override {}
    void SetStatus (const juce::String&) override {}
    bool ShouldExit() const override { return false; }
};

// What a loudspeaker plays: its delay and its level at a few frequencies.
struct Played
{
    double delayMs;
    std::vector<double> levelDb;
};

class WooferSystemAfterCloudRoom : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        ::setenv ("TQX4_OXLEM_STEP_MS", "50", 1);
        ASSERT_TRUE (standIn.Start());
        standIn.AddDemoContent();
        service.SetStepMs (0);
        ::setenv ("TQX4_GEOLOCATION_URL", (standIn.GetBaseUrl() + "json/").c_str(), 1);
        sim.settings.setValue ("CloudBaseUrl", juce::String (standIn.GetBaseUrl()));
        sim.settings.setValue (CloudCalibrationEnvironment::kMacAddressKey, "0A1B2C3D4E5F");
        const auto optimiser = sim.home.folder.getChildFile ("Trimora");
        ASSERT_TRUE (optimiser.createDirectory());
        ASSERT_TRUE (juce::File (TQX_OXLEM_STANDIN).copyFileTo (optimiser.getChildFile (OxLemRules::kProgramName)));
        sim.settings.setValue ("OptimizerInstallDir", optimiser.getFullPathName());

        ASSERT_EQ (SimulatedScenario::Load (juce::File (TQX_SCENARIO_DIR).getChildFile ("woofer-system.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;
        sim->Initialise ("4.1.0");
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        ASSERT_EQ (sim.Nodes().size(), 6u);
        // The layout page: every loudspeaker placed around the listener, in the group.
        int index = 0;
        for (auto node : sim.Nodes())
            node->SetLayoutPosition (7, 1, index++, 1, false);
        // A small room: the pair marks are readable in the pictures.
        sim.Setup().SetGridSize (3);
        sim->ActivateGroup (1, false);
        sim.Setup().ResetNodeStates();
        sim.Ticks (6);

        const juce::File microphones (sim->GetMicrophonesDir());
        ASSERT_TRUE (microphones.createDirectory());
        ASSERT_TRUE (microphones.getChildFile ("KestrovK241A204711.txt").replaceWithText ("correction\n"));
        setupFile = sim.home.folder.getChildFile ("studio.kjv");
        ASSERT_TRUE (sim->WriteSetup (setupFile.getFullPathName(), true));

        CalibrateRoomInTheCloud();
        ASSERT_FALSE (HasFatalFailure());

        sim->SetUi (&gui);
        // The pages read the copy of the scene the test set up.
        sim->PublishView();
        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setSize (1000, 700);
        window.setVisible (true);
        RunPostedMessages();
    }

    void TearDown() override
    {
        service.ReleaseRuns();
        window.clearContentComponent();
        main.reset();
        ::unsetenv ("TQX4_OXLEM_STEP_MS");
        ::unsetenv ("TQX4_GEOLOCATION_URL");
    }

    // The room calibration's road in the cloud, as its pages take it: the
    // measurement, the session, the import, the results kept with the group
    // and the setup written.
    void CalibrateRoomInTheCloud()
    {
        // Each step as the worker of its progress window runs it: the bus side.
        ThreadRules::BusSide workers;
        sim->SetCloudCalibrated (true);
        sim->MicrophonePlaced (0);
        QuietProgress quiet;
        const auto measured = RoomMeasurementRun (*sim, 0, RoomMeasurementRun::kMethodCloud).Run (quiet);
        ASSERT_EQ (measured.measured, kMeasured);
        auto environment = CloudCalibrationEnvironment::For (*sim);
        environment.pause = [] (int, const CloudAbort& abort) { return abort.Wait (20); };
        auto kind = CloudCalibrationKind::Room();
        kind.statusPollMs = 20;
        CloudRoomOptimisationRun run (std::make_unique<CloudCalibrationSession> (kind, environment), 1, kMeasured);
        run.Run (quiet);
        const juce::File dsp (sim->GetDspDir());
        ASSERT_EQ (run.GetResult(), "ExtractOK") << dsp.getChildFile ("error.txt").loadFileAsString();
        RoomResultImport (*sim).ImportCloudTrimoraResults (dsp.getChildFile ("totqx.json"));
        KeptCalibrationWrite (*sim).CopyTrimoraFiles();
        ASSERT_TRUE (sim->WriteSetup (setupFile.getFullPathName(), false));
        sim.Ticks (2);
    }

    // What the loudspeakers the woofer system has nothing to do with play.
    std::map<uint32_t, Played> PlayedByTheOthers()
    {
        const double frequencies[] = { 40.0, 100.0, 1000.0, 5000.0 };
        std::map<uint32_t, Played> played;
        for (auto serial : { kLeft, kRight, kCentre })
        {
            auto& monitor = SpeakerOf<VirtualTwowayGen2> (sim, serial);
            auto& p = played[serial];
            p.delayMs = monitor.DelayMs();
            for (auto hz : frequencies)
                p.levelDb.push_back (monitor.LevelDb() + monitor.FilterResponseDb (hz));
        }
        auto& sub = SpeakerOf<VirtualSubwooferGen2> (sim, kSubwoofer);
        played[kSubwoofer].delayMs = sub.DelayMs();
        for (auto hz : frequencies)
            played[kSubwoofer].levelDb.push_back (sub.LevelDb() + sub.FilterResponseDb (hz));
        return played;
    }

    OxLemComponent* Page() { return dynamic_cast<OxLemComponent*> (main->GetContent()); }
    juce::File GroupFolder() { return juce::File (sim->GetGroupFolder()); }

    // The click's handler runs while the peer hands it the press and the
    // release; what it posts runs before the test goes on.
    void Click (juce::Component& c)
    {
        ClickThroughPeer (window, c);
        RunPostedMessages();
    }

    void ClickCellOf (uint32_t serial)
    {
        auto& node = NodeOf (sim, serial);
        auto* cell = Page()->GetGrid().GetCell (node.GetRing(), node.GetIndex());
        ASSERT_NE (cell, nullptr);
        Click (*cell);
    }

    CloudStandIn standIn;
    CloudCalibrationService service { standIn };
    GuiControllerUi gui;
    SimController sim { false };
    juce::File setupFile;
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

TEST_F (WooferSystemAfterCloudRoom, TheLocalWooferSystemRunLeavesTheRoomCalibrationAsItWas)
{
    // The room calibration as the cloud left it.
    const auto cloudResult = GroupFolder().getChildFile ("totqx.json");
    ASSERT_TRUE (cloudResult.existsAsFile());
    const auto resultBytes = cloudResult.loadFileAsString();
    juce::String status, calibrated;
    sim->GetActiveGroup()->GetCalibrationTexts (status, calibrated);
    ASSERT_TRUE (calibrated.startsWith ("Calibrated "));
    const auto before = PlayedByTheOthers();
    ASSERT_GT (before.at (kCentre).delayMs, 0.1) << "the cloud aligned the centre to the farthest monitor";

    // The woofer-system page, its pair on the grid, the local optimiser.
    main->ShowCalibration();
    ASSERT_NE (dynamic_cast<CalibrateComponent*> (main->GetContent()), nullptr);
    main->ShowWooferSystem();
    RunPostedMessages();
    ASSERT_NE (Page(), nullptr);
    EXPECT_EQ (Page()->GetMethodCombo().getText(), "Cloud Quorvel") << "the group's room was calibrated in the cloud";
    // The clicks go out as requests on the bus side.
    const auto requestsMade = [this] { return PumpUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the click made"); };
    ClickCellOf (kWoofer);
    ASSERT_TRUE (requestsMade());
    ASSERT_FALSE (OxLemCalibration::AreOxLemPairsComplete (sim.Setup())) << "a woofer extension alone is no pair";
    ClickCellOf (kMain);
    ASSERT_TRUE (requestsMade());
    ASSERT_TRUE (OxLemCalibration::AreOxLemPairsComplete (sim.Setup()));
    Page()->GetMethodCombo().setSelectedItemIndex (OxLemRules::kLocalMethod, juce::sendNotificationSync);
    ASSERT_EQ (Page()->GetMethodCombo().getText(), "Local Quorvel");

    BoxAnswerer start ("Start Quorvel", "Start");
    BoxAnswerer keep ("Calibration Completed", "Yes");
    Click (Page()->GetStartButton());
    ASSERT_TRUE (PumpUntilTrue ([this] { return Page() != nullptr && Page()->GetSkipButton().getButtonText() == "Confirm Calibration"; },
                                "the woofer-system results taken"));
    EXPECT_TRUE (start.pressed.load());
    EXPECT_TRUE (keep.pressed.load());
    RunPostedMessages();
    SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), "woofer-system-after-cloud-room");

    // The woofer-system run reached its own loudspeakers.
    const juce::File dsp (sim->GetDspDir());
    EXPECT_TRUE (dsp.getChildFile (juce::String (kWoofer) + "_WS.txt").existsAsFile());
    const auto ws = juce::JSON::parse (dsp.getChildFile (juce::String (kWoofer) + "_WS.txt").loadFileAsString());
    EXPECT_EQ (SpeakerOf<VirtualThreewayGen2> (sim, kMain).Live().extensionCrossoverHz, (uint32_t) (int) ws["XO_to_main"]);
    EXPECT_FALSE (SpeakerOf<VirtualWooferExtensionGen2> (sim, kWoofer).BwEntry ((int) ws["filtergroups"][0]["filters"][0]["ndx"]).IsFlat());

    // Confirm writes the setup and shows the main page. What the file then
    // holds is the woofer system's crossover beside the room calibration's
    // method, status and results, still those of the cloud calibration.
    const auto longAgo = juce::Time (2001, 0, 1, 0, 0);
    ASSERT_TRUE (setupFile.setLastModificationTime (longAgo));
    Click (Page()->GetSkipButton());
    ASSERT_TRUE (PumpUntilTrue ([this] { return main->IsShowingMainPage(); }, "the main page after Confirm"));
    EXPECT_GT (setupFile.getLastModificationTime(), longAgo) << "Confirm wrote the setup";
    const auto written = setupFile.loadFileAsString();
    EXPECT_TRUE (written.contains ("BassExtensionXO(Hz):" + juce::String ((int) ws["XO_to_main"]) + "\r\n"))
        << "the main monitor's crossover to its woofer extension is in the file";
    EXPECT_TRUE (written.contains ("Trimora_Cloud:1")) << "the file says the room was calibrated in the cloud";
    EXPECT_TRUE (written.contains (calibrated)) << "the room calibration's status text is in the file";
    EXPECT_TRUE (sim->IsCloudCalibrated());
    juce::String statusAfter, calibratedAfter;
    sim->GetActiveGroup()->GetCalibrationTexts (statusAfter, calibratedAfter);
    EXPECT_EQ (calibratedAfter, calibrated);
    ASSERT_TRUE (cloudResult.existsAsFile()) << "the cloud result was removed from the group's folder";
    EXPECT_EQ (cloudResult.loadFileAsString(), resultBytes);
    const auto curve = CalibrationResultFiles::ReadKeptCloudCurve (sim->GetGroupFolder(), NodeOf (sim, kCentre).GetSerial());
    EXPECT_TRUE (std::any_of (curve.begin(), curve.end(), [] (const ResponsePoint& point) { return point.measured != 0.0f; }))
        << "the acoustic editor finds the centre's measured curve";

    // What the other loudspeakers play is the room calibration's.
    const auto after = PlayedByTheOthers();
    for (auto& [serial, played] : before)
    {
        EXPECT_NEAR (after.at (serial).delayMs, played.delayMs, 1.0 / 48.0) << serial;
        for (size_t i = 0; i < played.levelDb.size(); ++i)
            EXPECT_NEAR (after.at (serial).levelDb[i], played.levelDb[i], 0.01) << serial;
    }
}
}

// The reference-level page in a real window (under Xvfb when there is no
// display) on the simulated bus: the standards set the sliders, a click
// solos the reference monitor (its requests made on the bus side, none on
// the window's thread), Start asks, the search runs on the simulated room
// and the group's Level Preset 1 becomes the calibrated level; Confirm
// writes it to the setup file. Pictures go to build/screenshots/.

#include "support/ViewNow.h"
#include "MessageThreadBusWatch.h"
#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"
#include "ui/support/TaskOnAWorker.h"
#include "support/WaitFor.h"

#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/CalibrationRules.h"
#include "controller/remote/MidiHandler.h"
#include "sim/VirtualMidiController.h"
#include "network/NodeImageStates.h"
#include "sim/SimulatedCalibrationRoom.h"
#include "sim/VirtualTwowayGen2.h"
#include "shell/Language.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <optional>
#include "controller/core/SystemSetup.h"

namespace
{
class ReferenceLevelWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        watch = std::make_unique<MessageThreadBusWatch> (net.sim);
        monitor = &net.Add<VirtualTwowayGen2> ("K203A", 1001);
        secondMonitor = &net.Add<VirtualTwowayGen2> ("K203A", 1002);
        net.Discover();
        SimulatedCalibrationRoom::Scenario s;
        s.calibratedVolumeDb = -12.0f;
        room = std::make_unique<SimulatedCalibrationRoom> (s);
        net.sim.adapter.microphone.room = true;
        net.sim.adapter.microphone.calibrationSound = [this] (double nowMs) -> std::optional<double>
        {
            const auto gain = monitor->GetMasterGain();
            if (gain <= 0.0)
                return std::nullopt;
            const auto volume = (float) std::round (20.0 * std::log10 (gain) * 10.0) / 10.0f;
            return room->ReferenceAtTheAdapterDbFs (volume, nowMs);
        };
        setupFile = net.sim.home.folder.getChildFile ("studio.kjv");
        ASSERT_TRUE (net.sim->WriteSetup (setupFile.getFullPathName(), true));
        net.sim->SetUi (&gui);

        main = std::make_unique<MainComponent> (*net.sim, net.sim.settings, MainComponent::ProgramPages (*net.sim), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setSize (1000, 700);
        window.setVisible (true);
    }

    void TearDown() override
    {
        window.clearContentComponent();
        main.reset();
    }

    RefCalComponent* Page() { return dynamic_cast<RefCalComponent*> (main->GetContent()); }

    void Click (juce::Component& c) { ClickThroughPeer (window, c); }

    // The page draws the state of its Confirm button when it paints.
    ::testing::AssertionResult ConfirmBecomes (bool enabled)
    {
        return PumpUntilTrue ([&] { return Page() != nullptr && Page()->GetConfirmButton().isEnabled() == enabled; },
                              enabled ? "Confirm enabled" : "Confirm disabled");
    }

    void Screenshot (const juce::String& name)
    {
        SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), name);
    }

    DiscoveredNetwork net;
    std::unique_ptr<MessageThreadBusWatch> watch;
    VirtualTwowayGen2* monitor = nullptr;
    VirtualTwowayGen2* secondMonitor = nullptr;
    std::unique_ptr<SimulatedCalibrationRoom> room;
    juce::File setupFile;
    GuiControllerUi gui;
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

TEST_F (ReferenceLevelWindow, TheSearchSetsLevelPreset1AndConfirmWritesIt)
{
    main->SetContent (std::make_unique<RefCalComponent> (*net.sim));
    ASSERT_NE (Page(), nullptr);
    // The page says what it is, as the menu item that opened it.
    EXPECT_EQ (Page()->GetTitle().getText(), "Standard Loudness SPL Calibration");
    EXPECT_TRUE (Page()->GetTitle().isShowing());
    EXPECT_TRUE (ShowsWholeText (Page()->GetTitle()));
    EXPECT_EQ (Page()->GetLoudnessSlider().getValue(), -23.0);
    EXPECT_EQ (Page()->GetSplSlider().getValue(), 73.0);
    EXPECT_FALSE (Page()->GetConfirmButton().isEnabled());

    // Remove Calibration enables Confirm; a standard again disables it.
    Page()->GetStandardBox().setSelectedId (8, juce::sendNotificationSync);
    EXPECT_TRUE (ConfirmBecomes (true));
    Page()->GetStandardBox().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_TRUE (ConfirmBecomes (false));
    EXPECT_EQ (Page()->GetLoudnessSlider().getValue(), -20.0);
    EXPECT_EQ (Page()->GetSplSlider().getValue(), 80.0);
    Page()->GetStandardBox().setSelectedId (1, juce::sendNotificationSync);
    // The user picks the reference monitor on the grid: the solo goes out on
    // the bus side, and the grid shows it as the copy of the setup brings it.
    const auto secondName = net.NodeOf (1002).GetUniqueName();
    const auto view = net.sim->View();
    const auto* shown = view->FindNode (secondName);
    ASSERT_NE (shown, nullptr);
    auto* cell = Page()->GetGrid().GetCell (shown->ring, shown->index);
    ASSERT_NE (cell, nullptr);
    monitor->ClearIndicatorRequests();
    secondMonitor->ClearIndicatorRequests();
    watch->Arm();
    Click (*cell);
    constexpr uint8_t kNotAudibleBit = 0x01;
    // The virtual loudspeakers are read once the user-action thread that
    // sends to them has nothing left to send.
    ASSERT_TRUE (PumpUntilTrue ([&]
    {
        return ! net.sim->IsSendingUserActions() && cell->GetState().imageState == NodeImageStates::kSoloed;
    }, "the solo sent and shown"));
    ASSERT_FALSE (secondMonitor->GetIndicatorRequests().empty());
    ASSERT_FALSE (monitor->GetIndicatorRequests().empty());
    EXPECT_EQ (secondMonitor->GetIndicatorRequests().back() & kNotAudibleBit, 0) << "the reference plays";
    EXPECT_NE (monitor->GetIndicatorRequests().back() & kNotAudibleBit, 0) << "the other monitor is muted";
    EXPECT_EQ (net.NodeOf (1002).GetImageState(), SpeakerNode::kImageSoloed);
    EXPECT_EQ (net.NodeOf (1001).GetImageState(), SpeakerNode::kImageMuted);
    Screenshot ("reference-level-page");

    {
        BoxAnswerer startAnswer (RefCalComponent::kPageTitle, "Yes");
        Click (Page()->GetStartButton());
        ASSERT_TRUE (PumpUntilTrue ([&] { return startAnswer.pressed.load(); }, "the question answered"));
        EXPECT_TRUE (startAnswer.message.contains ("73dBSPL @-23LUFS"));
    }
    const auto result = WaitForBoxAndClose (RefCalComponent::kResultTitle);
    EXPECT_TRUE (result.shown);
    // The room answers the target at -12 dB: with EBU R128 (-23 LUFS) the
    // calibrated level is -12 - 23 + 23 - 8 = -20 dB, and the box says it.
    EXPECT_EQ (result.message, "Reference level calibration was successfully completed.\n\n"
                               "Calibrated monitoring level, now Level Preset 1: -20.0 dB");
    Screenshot ("reference-level-calibrated");

    int l = 0, t = 0;
    float c = 0;
    net.sim->GetActiveGroup()->GetLoudness (l, t, c);
    EXPECT_EQ (l, -23);
    EXPECT_EQ (t, 73);
    EXPECT_FLOAT_EQ (c, -20.0f);
    EXPECT_FLOAT_EQ (net.sim->GetActiveGroup()->GetVolumePreset (1), -20.0f);
    EXPECT_FLOAT_EQ (ViewNow (*net.sim)->ActiveGroup()->volumePresets[0], -20.0f) << "the page's copy shows it";
    ASSERT_NE (Page(), nullptr);
    ASSERT_TRUE (ConfirmBecomes (true));
    EXPECT_EQ (watch->MessageThreadWrites(), 0) << "the window's thread made a bus request";
    watch->Disarm();

    ASSERT_TRUE (setupFile.deleteFile());
    Click (Page()->GetConfirmButton());
    ASSERT_TRUE (PumpUntilTrue ([&] { return Page() == nullptr; }, "Confirm leaving the page once the setup is written"));
    ASSERT_TRUE (setupFile.existsAsFile());
    const auto text = setupFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("Loudness_Calibrated_Level")) << text.substring (0, 400);
    EXPECT_TRUE (text.contains ("-20")) << text.substring (0, 400);
}
}

namespace
{
// The remote's button of group 2 pressed while the search listens to group
// 1's reference monitor: the level found is never written into group 2 (it
// was measured with group 1's settings), and group 1 keeps it only when the
// search ended before the switch; otherwise the search is refused and says so.
TEST_F (ReferenceLevelWindow, ARemoteGroupButtonDuringTheSearchNeverCalibratesAnotherGroup)
{
    // A second group, then the first one in force again.
    std::optional<bool> added, back;
    net.sim->RequestAddGroup (net.sim->CurrentSetupId(), [&added] (bool a) { added = a; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return added.has_value(); }, "the group added"));
    ASSERT_TRUE (*added);
    ASSERT_TRUE (net.sim->RequestGroup (net.sim->CurrentSetupId(), 1, MainController::GroupLevels::all, [&back] (bool b) { back = b; }));
    ASSERT_TRUE (PumpUntilTrue ([&] { return back.has_value(); }, "group 1 in force"));
    ASSERT_TRUE (*back);
    const auto before = net.sim->View();
    ASSERT_EQ (before->GroupCount(), 2);
    ASSERT_EQ (before->activeGroup, 1);
    const auto group2Before = *before->Group (2);

    // The remote, its group buttons on their default numbers.
    juce::PropertiesFile::Options options;
    options.applicationName = "TQXv4";
    options.filenameSuffix = "cfg";
    juce::PropertiesFile settings (net.sim.home.folder.getChildFile ("TQXv4.cfg"), options);
    settings.setValue ("midiEnabled", true);
    settings.setValue ("midiInputDevice", "virtual-midi-1");
    settings.setValue ("midiOutputDevice", "virtual-midi-1");
    VirtualMidiController remote;
    MidiHandler handler (*net.sim, settings, remote);
    handler.LoadSettings();
    ASSERT_TRUE (handler.HasInput());

    // The search listens once the reference monitor plays at the search's
    // first level: then the user presses the remote's button of group 2 (the
    // remote speaks on a thread of its own, as the MIDI driver does), and
    // the search goes on once the switch has been asked: on a virtual clock
    // it would otherwise end before any user could press.
    std::atomic<bool> listening { false };
    auto sound = net.sim.adapter.microphone.calibrationSound;
    auto* controller = &*net.sim;
    auto* reference = monitor;
    net.sim.adapter.microphone.calibrationSound = [&listening, &remote, sound, controller, reference] (double nowMs)
    {
        auto heard = sound (nowMs);
        const auto gain = reference->GetMasterGain();
        const bool atTheFirstLevel = gain > 0.0 && std::abs (20.0 * std::log10 (gain) - ReferenceLevelRules::kStartVolumeDb) < 0.5;
        if (heard.has_value() && atTheFirstLevel && ! listening.exchange (true))
        {
            EXPECT_TRUE (remote.SendControlChange (MidiHandler::Defaults::channel, MidiHandler::Defaults::activateGroup1 + 1, 127));
            EXPECT_TRUE (WaitUntilTrue ([controller] { return controller->IsApplyingGroup(); }, "the remote's switch asked"));
        }
        return heard;
    };

    main->SetContent (std::make_unique<RefCalComponent> (*net.sim));
    ASSERT_NE (Page(), nullptr);
    {
        BoxAnswerer startAnswer (RefCalComponent::kPageTitle, "Yes");
        Click (Page()->GetStartButton());
        ASSERT_TRUE (PumpUntilTrue ([&] { return startAnswer.pressed.load(); }, "the question answered"));
    }
    EXPECT_TRUE (listening.load()) << "the search listened";

    const auto result = WaitForBoxAndClose (RefCalComponent::kResultTitle);
    ASSERT_TRUE (result.shown);
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! net.sim->IsSendingUserActions() && net.sim->View().ActiveGroupNumber() == 2; },
                                "the remote's group in force"));
    Screenshot ("reference-level-remote-group");

    const auto after = net.sim->View();
    const auto& group1 = *after->Group (1);
    const auto& group2 = *after->Group (2);
    EXPECT_FLOAT_EQ (group2.loudnessCalibratedLevel, group2Before.loudnessCalibratedLevel) << "the remote's group is not calibrated";
    EXPECT_FLOAT_EQ (group2.volumePresets[0], group2Before.volumePresets[0]);
    EXPECT_FALSE (group2.referenceLevelActive);
    // The switch was asked while the search listened: the search is refused.
    EXPECT_EQ (result.message, RefCalComponent::kGroupLeftText);
    if (result.message == RefCalComponent::kGroupLeftText)
    {
        EXPECT_FLOAT_EQ (group1.loudnessCalibratedLevel, ReferenceLevelRules::kUncalibratedDb) << "refused: nothing calibrated";
        EXPECT_FALSE (group1.referenceLevelActive);
    }
    else
    {
        // The search ended before the switch: the page's group has the level.
        EXPECT_TRUE (result.message.startsWith ("Reference level calibration was successfully completed.")) << result.message;
        EXPECT_FLOAT_EQ (group1.volumePresets[0], group1.loudnessCalibratedLevel);
        EXPECT_TRUE (group1.referenceLevelActive);
    }
}
}

namespace
{
// Answers every question with yes and names the file the test chose; the
// search runs on a worker, as behind the program's progress window.
class NamingUi final : public ControllerUi
{
public:
    juce::File answer;
    int choices = 0;
    juce::StringArray messages;

    void ShowMessage (const juce::String&, const juce::String& text, Icon) override { messages.add (text); }
    bool AskYesNo (const juce::String&, const juce::String&) override { return true; }
    bool RunWithProgress (const juce::String&, Task task) override { return TaskOnAWorker::Run (task); }
    void CloseAllWindows() override {}
    juce::File ChooseFile (const FileRequest&) override
    {
        ++choices;
        return answer;
    }
};

TEST (ReferenceLevelPage, ConfirmOnASetupNeverSavedAsksForANameFirst)
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    DiscoveredNetwork net;
    net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Discover();
    ASSERT_TRUE (net.sim->GetCurrentSetupPath().isEmpty());
    NamingUi ui;
    net.sim->SetUi (&ui);

    RefCalComponent page (*net.sim);
    page.GetStandardBox().setSelectedId (8, juce::sendNotificationSync);

    // The user closes the file chooser: nothing is written anywhere.
    page.RemoveCalibration();
    EXPECT_EQ (ui.choices, 1);
    EXPECT_TRUE (WaitUntilTrue ([&net] { return ! net.sim->IsSendingUserActions(); }, "the removal made"));
    EXPECT_TRUE (net.sim->GetCurrentSetupPath().isEmpty());

    ui.answer = net.sim.home.folder.getChildFile ("named");
    page.RemoveCalibration();
    EXPECT_EQ (ui.choices, 2);
    const auto written = net.sim.home.folder.getChildFile ("named.kjv");
    ASSERT_TRUE (PumpUntilTrue ([&written] { return written.existsAsFile(); }, "the setup written"));
    EXPECT_TRUE (written.loadFileAsString().contains ("Loudness_Calibrated_Level"));
    net.sim->SetUi (nullptr);
}
}

namespace
{
// The closing box of a search that found the level gives the level, with
// one decimal as the level boxes show it, in the user's language.
TEST (ReferenceLevelPage, TheClosingBoxGivesTheLevelFoundInTheUsersLanguage)
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    EXPECT_EQ (RefCalComponent::SuccessMessage (-23.0f), "Reference level calibration was successfully completed.\n\n"
                                                         "Calibrated monitoring level, now Level Preset 1: -23.0 dB");
    const auto* german = Utils::FindLanguage ("German");
    ASSERT_NE (german, nullptr);
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (Utils::GetLanguageText (german->resourceName), false));
    const auto text = RefCalComponent::SuccessMessage (-20.5f);
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    EXPECT_TRUE (text.endsWith (juce::String::fromUTF8 ("\n\nKalibrierter Abh\xc3\xb6rpegel, jetzt Pegel-Preset 1: -20,5 dB"))) << text;
    EXPECT_FALSE (text.contains ("successfully")) << text;
}
}

// The room-calibration page in a real window (under Xvfb when there is no
// display), inside the main component, on the simulated room: the demo
// setup's four-loudspeaker group, the local method chosen, Start, the
// measurement window counting down and measuring each loudspeaker, the
// recordings and "zelbor.txt" in the DSP folder; then a run with one
// loudspeaker too quiet to be measured, and a microphone check cancelled
// before anything is measured. Pictures go to build/screenshots/.

#include "MessageThreadBusWatch.h"
#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "controller/cloud/CloudAccount.h"
#include "sim/SimulatedScenario.h"
#include "sim/cloud/CloudStandIn.h"
#include "sim/VirtualLoudspeaker.h"
#include "support/HeldFirstRecording.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/CalibrationPageRules.h"
#include "ui/calibration/MeasurementProgressWindow.h"
#include "ui/calibration/SybrelComponent.h"
#include "ui/calibration/TextProgressComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include "controller/core/SystemSetup.h"

namespace
{

constexpr uint32_t kLeft = 2000101, kRight = 2000102, kCentre = 2000103, kSubwoofer = 2500201;
constexpr int kLcrWithSub = 2;

// Watches the measurement window while it is up: the status texts it shows.
// The first recording holds the bus until the watcher has seen the window
// show the loudspeaker being measured, taken a picture of the program's windows
// and, when asked, pressed Cancel.
class RunWatcher : private juce::Timer
{
public:
    RunWatcher (VirtualTqxAdapter& adapter, juce::String pictureName, bool cancelThere = false)
        : held (adapter), picture (std::move (pictureName)), cancel (cancelThere)
    {
        startTimer (5);
    }

    juce::StringArray statuses;
    std::set<int> widths;   // of the window, with every status seen
    juce::String statusAfterCancel;
    bool cancelStillEnabled = true;
    bool seen = false;
    bool pictured = false;
    bool cancelPressed = false;

private:
    void timerCallback() override
    {
        auto* alert = FindAlertWindow (MeasurementProgressWindow::kTitle);
        if (alert == nullptr)
            return;
        seen = true;
        Note (*alert);
        if (done || ! held.IsRecording())
            return;
        done = true;
        // The worker waits in the recording, so the window stays up; it
        // copies the status the worker set before on its own timer.
        juce::Component::SafePointer<juce::AlertWindow> window (alert);
        const auto gone = [&] { return window == nullptr || ! window->isVisible(); };
        PumpUntilTrue ([&] { return gone() || MessageOf (*window).startsWith ("Measuring Primary Position:"); }, "the status shown");
        if (! gone())
        {
            Note (*window);
            pictured = MessageOf (*window).startsWith ("Measuring Primary Position:");
            SaveScreenshot (RenderDesktop(), picture);
            // The user presses Cancel while the loudspeaker is measured.
            if (cancel)
                if (auto* button = FindButton (*window, "Cancel"))
                {
                    cancelPressed = true;
                    button->triggerClick();
                    // The window answers while the worker is still held: it
                    // says it is stopping and takes no second press.
                    juce::Component::SafePointer<juce::Button> cancelButton (button);
                    PumpUntilTrue ([&] { return gone() || MessageOf (*window) == MeasurementProgressWindow::kStoppingText; },
                                   "the window stopping");
                    if (! gone())
                        statusAfterCancel = MessageOf (*window);
                    cancelStillEnabled = cancelButton != nullptr && cancelButton->isEnabled();
                }
        }
        held.Release();
    }

    void Note (const juce::AlertWindow& alert)
    {
        const auto text = MessageOf (alert);
        if (statuses.isEmpty() || statuses[statuses.size() - 1] != text)
            statuses.add (text);
        widths.insert (alert.getWidth());
    }

    HeldFirstRecording held;
    juce::String picture;
    const bool cancel;
    bool done = false;   // the run was held once (the pumps below call back here)
};

// The main window's content, with the acoustic editors the pages ask for
// recorded in place of their windows.
struct EditorRecordingMain final : public MainComponent
{
    using MainComponent::MainComponent;
    void ShowAcousticEditor (const juce::String& uniqueName, bool partnerRule) override
    {
        editorFor = uniqueName;
        partnerRuleAsked = partnerRule;
    }
    juce::String editorFor;
    bool partnerRuleAsked = true;
};

class CalibrationWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("room-calibration.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;

        // The local optimiser is installed; the cloud does not answer at once.
        const auto optimiser = sim.home.folder.getChildFile ("Trimora");
        ASSERT_TRUE (optimiser.createDirectory());
        ASSERT_TRUE (optimiser.getChildFile ("Zelbor.exe").replaceWithText ("optimiser"));
        sim.settings.setValue ("OptimizerInstallDir", optimiser.getFullPathName());
        sim.settings.setValue ("CloudBaseUrl", CloudUrl());

        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        // The controller, initialised, with its adapter link watched.
        watch = std::make_unique<MessageThreadBusWatch> (sim);
        ASSERT_TRUE (sim->IsSetupLoaded());
        sim->SetUi (&gui);
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        sim->ActivateGroup (kLcrWithSub, false);
        sim.Ticks (6);

        // The microphone's correction file is here already (unless the test says).
        const juce::File microphones (sim->GetMicrophonesDir());
        ASSERT_TRUE (microphones.createDirectory());
        if (micFileHere)
        {
            ASSERT_TRUE (microphones.getChildFile ("KestrovK241A204711.txt").replaceWithText ("correction\n"));
        }

        main = std::make_unique<EditorRecordingMain> (*sim, sim.settings, MainComponent::ProgramPages (*sim), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setSize (1000, 700);
        window.setVisible (true);
        RunPostedMessages();
    }

    void TearDown() override
    {
        window.clearContentComponent();
        main.reset();
    }

    CalibrateComponent* Page() { return dynamic_cast<CalibrateComponent*> (main->GetContent()); }

    // The cloud the program talks to: none that answers, unless a test starts one.
    virtual juce::String CloudUrl() { return "http://127.0.0.1:9/"; }
    bool micFileHere = true;

    VirtualLoudspeaker& Speaker (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        throw std::runtime_error ("no loudspeaker");
    }

    juce::File Dsp() { return juce::File (sim->GetDspDir()); }

    int Captures()
    {
        int n = 0;
        for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
            n += Speaker (serial).GetCaptureRequests();
        return n;
    }

    void Click (juce::Component& c)
    {
        ClickThroughPeer (window, c);
        RunPostedMessages();
    }

    // Clicks Start and answers the start question with "Start"; the button's
    // click runs the page's checks and the modal question on the message loop.
    void StartCalibration()
    {
        BoxAnswerer startAnswer ("Start Trimora", "Start");
        Click (Page()->GetStartButton());
        EXPECT_TRUE (startAnswer.pressed.load());
    }

    void Screenshot (const juce::String& name)
    {
        SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), name);
    }

    GuiControllerUi gui;
    SimController sim { false };
    std::unique_ptr<MessageThreadBusWatch> watch;
    std::unique_ptr<EditorRecordingMain> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

TEST_F (CalibrationWindow, TheLocalMethodMeasuresEveryLoudspeakerIntoTheDspFolder)
{
    // From here the page and its windows do what the user asks.
    watch->Arm();
    main->ShowCalibration();
    RunPostedMessages();
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->getComponentID(), "Trimora");
    EXPECT_EQ (page->GetSerialEditor().getText(), "204711");
    EXPECT_EQ (page->GetEqCombo().getText(), "Symmetrical EQ");
    EXPECT_EQ (page->GetMethodCombo().getText(), "Cloud Trimora 2") << "a group last calibrated in the cloud";
    EXPECT_TRUE (page->GetCancelButton().isVisible());
    EXPECT_EQ (page->GetSkipButton().getButtonText(), "Skip Trimora");
    EXPECT_FALSE (page->GetResultsHint().isVisible());

    // The header: step 3 bold; the steps the group has nothing for in italics.
    auto& header = page->GetHeader();
    EXPECT_EQ (header.GetDescription().getText(), "Trimora - Acoustic Calibration of the Group");
    EXPECT_TRUE (header.GetStepLabel (3).getFont().isBold());
    EXPECT_EQ (header.GetStepLabel (4).getFont().isItalic(), ! sim.Setup().HasActiveSubwoofer());
    EXPECT_TRUE (header.GetStepLabel (5).getFont().isItalic()) << "no woofer extension";

    int shown = 0;
    page->GetGrid().ForEachCell ([&shown] (HexTestComponent& cell) { shown += cell.GetNodeView() != nullptr ? 1 : 0; });
    EXPECT_EQ (shown, 4);

    // A loudspeaker's cell opens its acoustic editor.
    HexTestComponent* leftCell = nullptr;
    page->GetGrid().ForEachCell ([&leftCell] (HexTestComponent& cell) {
        if (cell.GetNodeView() != nullptr && cell.GetNodeView()->serial == kLeft)
            leftCell = &cell;
    });
    ASSERT_NE (leftCell, nullptr);
    Click (*leftCell);
    EXPECT_EQ (main->editorFor, juce::String (kLeft));
    EXPECT_FALSE (main->partnerRuleAsked) << "the loudspeaker's own editor";

    page->GetMethodCombo().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (page->GetMethodCombo().getText(), "Local Trimora");
    Screenshot ("calibration-page");
    ASSERT_TRUE (Dsp().getChildFile ("old.wav").replaceWithText ("x"));

    RunWatcher watcher (sim.adapter, "calibration-run");
    StartCalibration();
    const auto done = WaitForBoxAndClose (MeasurementProgressWindow::kHandOverTitle);
    ASSERT_TRUE (done.shown) << "the run ended without handing over";
    EXPECT_TRUE (done.message.contains ("4 loudspeakers")) << done.message;
    EXPECT_TRUE (done.message.contains ("Local Trimora")) << done.message;

    EXPECT_TRUE (watcher.seen);
    EXPECT_TRUE (watcher.pictured) << watcher.statuses.joinIntoString (" | ");
    for (auto& status : watcher.statuses)
        EXPECT_TRUE (status == "Preparing..." || status.startsWith ("Measurement starts in ")
                     || (status.startsWith ("Measuring Primary Position:") && status.endsWith ("/4)")))
            << status;
    EXPECT_GE (watcher.statuses.size(), 2);
    EXPECT_EQ (watcher.widths.size(), 1u) << "the window keeps its width from one status to the next";

    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
    {
        const auto wav = Dsp().getChildFile (juce::String (serial) + ".wav");
        EXPECT_TRUE (wav.existsAsFile()) << serial;
        EXPECT_GT (wav.getSize(), 400000) << "a full stereo capture";
        EXPECT_EQ (Speaker (serial).GetCaptureRequests(), 1) << serial;
    }
    EXPECT_FALSE (Dsp().getChildFile ("old.wav").exists());
    juce::StringArray lines;
    lines.addLines (Dsp().getChildFile ("zelbor.txt").loadFileAsString());
    lines.removeEmptyStrings();
    EXPECT_EQ (lines.size(), 8) << "two lines per loudspeaker";
    EXPECT_TRUE (lines[0].contains ("\t204711\t"));
    EXPECT_FALSE (sim.Setup().GetActiveGroup()->IsCloudCalibrated()) << "the local method was used";
    EXPECT_EQ (sim->GetVolume(), -130.0f) << "the loudspeakers are silent after the run";
    EXPECT_TRUE (sim->IsPollingEnabled());
    // The group's microphone serial and road, and the loudspeakers' pictures
    // and settings around the run, went out on the bus side.
    ASSERT_TRUE (PumpUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the page's requests made"));
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetMicrophoneSerial(), "204711");
    EXPECT_EQ (watch->MessageThreadWrites(), 0) << "the window's thread made a bus request";
    Screenshot ("calibration-page-after-run");
}

TEST_F (CalibrationWindow, ALoudspeakerTooQuietFailsTheRunWithThePartsText)
{
    Speaker (kCentre).acoustics.sensitivityDb = 60.0;
    main->ShowCalibration();
    RunPostedMessages();
    Page()->GetMethodCombo().setSelectedItemIndex (1, juce::sendNotificationSync);

    RunWatcher watcher (sim.adapter, "calibration-run-quiet");
    StartCalibration();
    const auto failed = WaitForBoxAndClose ("Progress window");
    ASSERT_TRUE (failed.shown);
    // The general text, then the loudspeaker and what to check.
    EXPECT_TRUE (failed.message.startsWith ("Failed to measure the system, please try again!\n")) << failed.message;
    EXPECT_TRUE (failed.message.contains ("Centre") && failed.message.contains ("faces the microphone")) << failed.message;
    EXPECT_EQ (failed.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (Speaker (kCentre).GetCaptureRequests(), 5) << "five attempts";
    EXPECT_EQ (sim->GetVolume(), -130.0f);
    EXPECT_NE (Page(), nullptr) << "the page stays";
    Screenshot ("calibration-page-failed");
}

TEST_F (CalibrationWindow, CancelWhileALoudspeakerIsMeasuredStopsItsCaptureAndLeavesTheSystemSilent)
{
    main->ShowCalibration();
    RunPostedMessages();
    Page()->GetMethodCombo().setSelectedItemIndex (1, juce::sendNotificationSync);
    const bool pollingBefore = sim->IsPollingEnabled();

    RunWatcher watcher (sim.adapter, "calibration-run-cancel", true);
    StartCalibration();
    const auto cancelled = WaitForBoxAndClose ("Progress Window");
    ASSERT_TRUE (cancelled.shown);
    EXPECT_EQ (cancelled.message, "Measurement canceled!");
    EXPECT_EQ (cancelled.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (watcher.pictured);

    // Cancel was pressed during the first recording: no other followed,
    // and the stopped one left no file.
    EXPECT_TRUE (watcher.cancelPressed);
    EXPECT_EQ (Captures(), 1);
    EXPECT_TRUE (Dsp().findChildFiles (juce::File::findFiles, false, "*.wav").isEmpty());
    EXPECT_EQ (sim->GetVolume(), -130.0f);
    EXPECT_EQ (sim->IsPollingEnabled(), pollingBefore) << "the service pass has the bus again";
    EXPECT_EQ (FindAlertWindow (MeasurementProgressWindow::kHandOverTitle), nullptr);
    // The window answered the press at once and said it was stopping.
    EXPECT_EQ (watcher.statusAfterCancel, MeasurementProgressWindow::kStoppingText);
    EXPECT_FALSE (watcher.cancelStillEnabled);
}

TEST_F (CalibrationWindow, MultiPointMeasuresAnOptionalPositionThenHandsOverBoth)
{
    main->ShowCalibration();
    RunPostedMessages();
    Page()->GetMethodCombo().setSelectedItemIndex (1, juce::sendNotificationSync);
    Page()->GetModeCombo().setSelectedItemIndex (1, juce::sendNotificationSync);

    BoxAnswerer measureAgain ("Primary position measurement completed.", "Measure");
    BoxAnswerer optimise ("Optional position 1 measurement completed", "Start Optimization");
    StartCalibration();
    const auto done = WaitForBoxAndClose (MeasurementProgressWindow::kHandOverTitle);
    ASSERT_TRUE (done.shown);
    EXPECT_TRUE (measureAgain.pressed.load());
    EXPECT_TRUE (optimise.pressed.load());
    EXPECT_TRUE (done.message.contains ("at 2 position(s)")) << done.message;

    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
    {
        EXPECT_TRUE (Dsp().getChildFile (juce::String (serial) + ".wav").existsAsFile()) << serial;
        EXPECT_TRUE (Dsp().getChildFile (juce::String (serial) + "_1.wav").existsAsFile()) << serial;
    }
    juce::StringArray lines;
    lines.addLines (Dsp().getChildFile ("zelbor.txt").loadFileAsString());
    lines.removeEmptyStrings();
    EXPECT_EQ (lines.size(), 16);
}

TEST_F (CalibrationWindow, WithoutTheLocalOptimiserTheLocalMethodCannotBeChosen)
{
    sim.home.folder.getChildFile ("Trimora/Zelbor.exe").deleteFile();
    main->ShowCalibration();
    RunPostedMessages();
    auto& methods = Page()->GetMethodCombo();
    EXPECT_EQ (methods.getNumItems(), 2) << "listed all the same";
    EXPECT_FALSE (methods.isItemEnabled (2));
    EXPECT_EQ (methods.getText(), "Cloud Trimora 2");

    Page()->SetCalibrationDone();
    EXPECT_EQ (Page()->GetSkipButton().getButtonText(), "Confirm Trimora");
    EXPECT_TRUE (Page()->GetResultsHint().isVisible());
    Screenshot ("calibration-page-calibrated");
}

// The microphone's correction file is not here: the page fetches it from the
// cloud, else takes it from the desktop, else refuses to start.
class CalibrationWithoutMicFile : public CalibrationWindow
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (cloud.Start());
        micFileHere = false;
        CalibrationWindow::SetUp();
    }

    juce::String CloudUrl() override { return cloud.GetBaseUrl(); }

    juce::File MicFile() { return juce::File (sim->GetMicrophonesDir()).getChildFile ("KestrovK241A204711.txt"); }

    CloudStandIn cloud;
};

TEST_F (CalibrationWithoutMicFile, TheLocalMethodFetchesTheFileFromTheCloud)
{
    cloud.AddMicFile ("204711", CloudStandIn::MakeMicFile ("204711", -0.6));
    main->ShowCalibration();
    RunPostedMessages();
    Page()->GetMethodCombo().setSelectedItemIndex (1, juce::sendNotificationSync);
    StartCalibration();
    EXPECT_TRUE (WaitForBoxAndClose (MeasurementProgressWindow::kHandOverTitle).shown);
    EXPECT_TRUE (MicFile().existsAsFile());
    EXPECT_EQ (cloud.GetRequests ("micDownload.php").size(), 1u);
}

TEST_F (CalibrationWithoutMicFile, TheLocalMethodTakesTheFileFromTheDesktopOrRefusesToStart)
{
    main->ShowCalibration();
    RunPostedMessages();
    Page()->GetMethodCombo().setSelectedItemIndex (1, juce::sendNotificationSync);
    StartCalibration();
    const auto refused = WaitForBoxAndClose ("Error");
    EXPECT_TRUE (refused.shown);
    EXPECT_TRUE (refused.message.startsWith ("Microphone correction file could not be downloaded.")) << refused.message;
    EXPECT_EQ (Speaker (kLeft).GetCaptureRequests(), 0);

    const auto desktop = sim.home.folder.getChildFile ("Desktop");
    ASSERT_TRUE (desktop.createDirectory());
    ASSERT_TRUE (desktop.getChildFile ("KestrovK241A204711.txt").replaceWithText (CloudStandIn::MakeMicFile ("204711", 0.3)));
    StartCalibration();
    EXPECT_TRUE (WaitForBoxAndClose (MeasurementProgressWindow::kHandOverTitle).shown);
    EXPECT_TRUE (MicFile().existsAsFile());
    EXPECT_EQ (Speaker (kLeft).GetCaptureRequests(), 1);
}

TEST_F (CalibrationWithoutMicFile, TheCloudMethodStartsEvenWithoutTheFileAndLeavesTheAdaptersSerial)
{
    sim.adapter.microphone.serial = "204711";
    main->ShowCalibration();
    RunPostedMessages();
    Page()->GetSerialEditor().setText ("123456");
    StartCalibration();
    EXPECT_TRUE (WaitForBoxAndClose (MeasurementProgressWindow::kHandOverTitle).shown);
    EXPECT_EQ (sim.adapter.microphone.serial, "204711") << "a serial the cloud does not know is not written";
    EXPECT_TRUE (juce::File (sim->GetDspDir()).getChildFile ("totrimora.json").existsAsFile());
}

TEST_F (CalibrationWithoutMicFile, TheCloudMethodWritesASerialTheCloudKnowsIntoTheAdapter)
{
    cloud.AddMicFile ("123456", CloudStandIn::MakeMicFile ("123456", 0.0));
    main->ShowCalibration();
    RunPostedMessages();
    Page()->GetSerialEditor().setText ("123456");
    StartCalibration();
    EXPECT_TRUE (WaitForBoxAndClose (MeasurementProgressWindow::kHandOverTitle).shown);
    EXPECT_EQ (sim.adapter.microphone.serial, "123456");
}

TEST_F (CalibrationWindow, StartWithTheMicrophoneUnpluggedSaysSoAndMeasuresNothing)
{
    sim.adapter.microphone.present = false;
    sim.Ticks (6);
    main->ShowCalibration();
    RunPostedMessages();
    Click (Page()->GetStartButton());
    const auto box = WaitForBoxAndClose ("Microphone not connected");
    EXPECT_TRUE (box.shown);
    EXPECT_EQ (FindAlertWindow ("Start Trimora"), nullptr);
    EXPECT_EQ (Speaker (kLeft).GetCaptureRequests(), 0);
}

TEST_F (CalibrationWindow, StartWithALoudspeakerOfflineSaysSoAndChangesNoLoudspeaker)
{
    main->ShowCalibration();
    RunPostedMessages();
    std::map<uint32_t, juce::String> pictures;
    std::map<uint32_t, size_t> indicators;
    for (auto node : sim.Nodes())
        pictures[(uint32_t) node->GetSerial()] = node->GetImageState();
    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
        indicators[serial] = Speaker (serial).GetIndicatorRequests().size();
    for (auto node : sim.Nodes())
        if (node->GetSerial() == kCentre)
            node->SetOnline (false);
    // The page reads the copy the bus side publishes.
    sim->PublishView();

    Click (Page()->GetStartButton());
    const auto box = WaitForBoxAndClose ("Loudspeakers Offline");
    EXPECT_TRUE (box.shown);
    EXPECT_EQ (FindAlertWindow ("Start Trimora"), nullptr);
    for (auto node : sim.Nodes())
        EXPECT_EQ (node->GetImageState(), pictures[(uint32_t) node->GetSerial()]) << node->GetSerial();
    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
        EXPECT_EQ (Speaker (serial).GetIndicatorRequests().size(), indicators[serial]) << serial << ": its picture was sent";
    EXPECT_EQ (Captures(), 0);
}

TEST_F (CalibrationWindow, TheCloudMethodWithoutTheCloudStopsWithTheConnectionError)
{
    main->ShowCalibration();
    RunPostedMessages();
    BoxAnswerer closeError ("Cloud connection error", "OK");
    StartCalibration();
    EXPECT_TRUE (closeError.pressed.load());
    EXPECT_EQ (FindAlertWindow (MeasurementProgressWindow::kTitle), nullptr);
    EXPECT_EQ (Speaker (kLeft).GetCaptureRequests(), 0);
    // The road is the group's by a request on the bus side.
    ASSERT_TRUE (PumpUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the page's requests made"));
    EXPECT_TRUE (sim.Setup().GetActiveGroup()->IsCloudCalibrated());
}

TEST_F (CalibrationWindow, SkipWritesTheSetupAndShowsTheMainPage)
{
    main->ShowCalibration();
    RunPostedMessages();
    Page()->GetEqCombo().setSelectedItemIndex (0, juce::sendNotificationSync);
    // The choice goes out as a request on the bus side.
    ASSERT_TRUE (PumpUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the EQ choice made"));
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetSymmetricalEq(), 0);
    Click (Page()->GetSkipButton());
    // The group's subwoofer leads on to the phase alignment; skipping it writes the setup.
    auto* sybrel = dynamic_cast<SybrelComponent*> (main->GetContent());
    ASSERT_NE (sybrel, nullptr);
    Click (sybrel->GetSkipButton());
    ASSERT_TRUE (PumpUntilTrue ([this] { return main->IsShowingMainPage(); }, "the main page after the write"));
    EXPECT_TRUE (juce::File (sim->GetCurrentSetupPath()).loadFileAsString().contains ("Group_SymmetricalEQ:0"));
}


// The microphone-file check before a calibration, cancelled by the user:
// the user is told it was cancelled (not that the cloud failed) and nothing
// is measured: no loudspeaker receives a capture request and no
// measurement window opens.
class CancelledAtOnceUi final : public ControllerUi
{
public:
    struct Shown
    {
        juce::String title, text;
        Icon icon;
    };
    std::vector<Shown> shown;
    int tasks = 0;

    void ShowMessage (const juce::String& title, const juce::String& text, Icon icon) override { shown.push_back ({ title, text, icon }); }
    bool AskYesNo (const juce::String&, const juce::String&) override { return false; }
    // The user starts the calibration.
    bool AskOkCancel (const juce::String&, const juce::String&, const juce::String&, const juce::String&) override { return true; }
    void CloseAllWindows() override {}

    // The task runs on a thread of its own with Cancel already pressed, as
    // for a user who cancels the check's window at once.
    bool RunWithProgress (const juce::String&, Task task) override
    {
        ++tasks;
        struct Worker final : public juce::Thread, public Progress
        {
            explicit Worker (Task& t) : juce::Thread ("cancelled check"), task (t) {}
            void run() override { task (*this); }
            void SetProgress (double) override {}
            void SetStatus (const juce::String&) override {}
            bool ShouldExit() const override { return true; }
            Task& task;
        };
        Worker worker (task);
        worker.startThread();
        worker.waitForThreadToExit (-1);
        return false;
    }
};

class MicrophoneCheckCancel : public CalibrationWindow, public ::testing::WithParamInterface<int> {};

TEST_P (MicrophoneCheckCancel, TheUserIsToldTheCheckWasCancelledAndNothingIsMeasured)
{
    CancelledAtOnceUi cancelling;
    sim->SetUi (&cancelling);
    main->ShowCalibration();
    ASSERT_NE (Page(), nullptr);
    Page()->GetMethodCombo().setSelectedItemIndex (GetParam(), juce::sendNotificationSync);
    ASSERT_EQ (Page()->GetMethodCombo().getSelectedItemIndex(), GetParam());

    EXPECT_FALSE (Page()->StartCalibration());
    sim->SetUi (&gui);

    EXPECT_EQ (cancelling.tasks, 1) << "the check ran, and nothing after it";
    ASSERT_EQ (cancelling.shown.size(), 1u);
    EXPECT_EQ (cancelling.shown[0].text, CloudAccount::kRequestCancelled);
    EXPECT_EQ (cancelling.shown[0].icon, ControllerUi::Icon::info);
    // A measurement would have opened its window before the start returned.
    EXPECT_EQ (FindAlertWindow (MeasurementProgressWindow::kTitle), nullptr);
    EXPECT_EQ (Captures(), 0);
}

INSTANTIATE_TEST_SUITE_P (Methods, MicrophoneCheckCancel,
                          ::testing::Values (CalibrationPageRules::kLocalMethod, CalibrationPageRules::kLocalMethod == 0 ? 1 : 0),
                          [] (const auto& info) { return std::string (info.param == CalibrationPageRules::kLocalMethod ? "local" : "cloud"); });
}

// A slow cloud holds the probe's and the check's replies back: the window
// goes on answering (a timer of the test's runs while the check still waits,
// its window up and the adapter's serial not yet written), and the
// calibration then starts with the serial the cloud knows.
TEST_F (CalibrationWithoutMicFile, TheWindowAnswersWhileTheMicrophoneCheckWaitsForASlowCloud)
{
    cloud.AddMicFile ("123456", CloudStandIn::MakeMicFile ("123456", 0.0));
    cloud.SetBehaviour (CloudStandIn::Behaviour::slow, 1500);
    main->ShowCalibration();
    RunPostedMessages();
    Page()->GetSerialEditor().setText ("123456");

    bool handledDuringTheCheck = false;
    juce::String checkSaid;
    // The cloud holds the check's reply until a look on the message thread
    // has found the check's window up: the look can only run if the message
    // thread goes on while the check waits.
    auto seen = std::make_shared<std::atomic<bool>> (false);
    cloud.SetReplyGate ([seen] (const std::string& path)
    {
        if (path.find ("checkmicfile") != std::string::npos)
            WaitUntilTrue ([&] { return seen->load(); }, "the check's window seen");
    });
    struct Looker final : private juce::Timer
    {
        explicit Looker (std::function<bool()> f) : look (std::move (f)) { startTimer (20); }
        void timerCallback() override
        {
            if (look())
                stopTimer();
        }
        std::function<bool()> look;
    };
    Looker looker ([&]
    {
        auto* check = FindAlertWindow ("Microphone correction file");
        if (check == nullptr || MessageOf (*check).isEmpty())
            return false;
        checkSaid = MessageOf (*check);
        handledDuringTheCheck = sim.adapter.microphone.serial == "204711" && Captures() == 0;
        SaveScreenshot (check->createComponentSnapshot (check->getLocalBounds(), true, 1.0f), "calibration-microphone-check");
        *seen = true;
        return true;
    });
    StartCalibration();
    EXPECT_TRUE (handledDuringTheCheck) << "the message thread waited for the cloud";
    EXPECT_EQ (checkSaid, "Checking the microphone correction file...");
    EXPECT_TRUE (WaitForBoxAndClose (MeasurementProgressWindow::kHandOverTitle).shown);
    EXPECT_EQ (sim.adapter.microphone.serial, "123456");
    EXPECT_EQ (cloud.GetRequests ("checkmicfile.php").size(), 1u);
    cloud.SetReplyGate ({});
}

TEST_F (CalibrationWindow, PreviousAndTheForwardButtonStandWhereTheyStoodOnTheGroupPage)
{
    // How far above the window content's lower edge a button's bottom stands.
    auto gapBelow = [this] (juce::Button* b)
    {
        return b == nullptr ? -1 : main->getScreenBounds().getBottom() - b->getScreenBounds().getBottom();
    };
    main->ShowGroupEditor();
    RunPostedMessages();
    const int previousOnGroup = gapBelow (FindButton (*main, juce::translate ("Previous")));
    const int confirmOnGroup = gapBelow (FindButton (*main, juce::translate ("Confirm Group")));
    ASSERT_GT (previousOnGroup, 0);
    ASSERT_GT (confirmOnGroup, 0);

    main->ShowCalibration();
    RunPostedMessages();
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    EXPECT_EQ (gapBelow (FindButton (*page, juce::translate ("Previous"))), previousOnGroup);
    EXPECT_EQ (gapBelow (&page->GetSkipButton()), confirmOnGroup);
    // Cancel still stands above Previous, clear of it.
    EXPECT_LT (page->GetCancelButton().getBottom(), FindButton (*page, juce::translate ("Previous"))->getY());
    Screenshot ("calibration-page-buttons");
}

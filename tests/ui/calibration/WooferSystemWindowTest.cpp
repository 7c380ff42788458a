// The woofer-system calibration page as a user works it, in a real window
// (under Xvfb when there is no display) on the simulated bus: the page is
// reached from the room calibration's forward button, the woofer extension
// is paired with its monitor on the grid, the crossover window keeps its
// gap, and Start measures the pair, runs the stand-in woofer-system
// optimiser and sends its filters and crossover to the virtual loudspeakers.
// Then an optimiser that fails and a measurement the user cancels. Pictures
// go to build/screenshots/.
#include "MessageThreadBusWatch.h"
#include "ui/AlertBoxes.h"
#include "ui/StepsShownGate.h"
#include "support/HeldFirstRecording.h"
#include "support/WaitFor.h"
#include "ui/GuiTestSupport.h"
#include "controller/calibration/OxLemCalibration.h"

#include "controller/calibration/CloudCalibrationEnvironment.h"
#include "controller/ControllerTestSupport.h"
#include "controller/calibration/OxLemCloudRun.h"
#include "controller/calibration/OxLemRules.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/OxLemComponent.h"
#include "ui/calibration/OxLemMeasurementProgressWindow.h"
#include "ui/calibration/OxLemOptimizationProgressWindow.h"
#include "ui/calibration/TextProgressComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <future>
#include <thread>
#include "controller/core/SystemSetup.h"
#include "controller/calibration/WooferExtensionCount.h"

namespace
{
constexpr uint32_t kMain = 3000101, kWoofer = 4000001;

void SavePicture (juce::Component& c, const juce::String& name)
{
    SaveScreenshot (c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f), name);
}

// Remembers every status a progress window shows; pictures the first one
// that starts with the text asked for, and may press Cancel there.
class WindowWatcher : private juce::Timer
{
public:
    WindowWatcher (juce::String windowTitle, juce::String pictureAt, juce::String pictureName, bool cancelThere = false)
        : title (std::move (windowTitle)), at (std::move (pictureAt)), picture (std::move (pictureName)), cancel (cancelThere)
    {
        startTimer (StepsShownGate::kTickMs);
    }

    juce::StringArray statuses;
    bool pictured = false;
    double progressAtPicture = -1.0;

private:
    void timerCallback() override
    {
        auto* alert = FindAlertWindow (title);
        if (alert == nullptr)
            return;
        const auto text = MessageOf (*alert);
        if (text.isNotEmpty() && ! statuses.contains (text))
            statuses.add (text);
        if (pictured || ! text.startsWith (at))
            return;
        pictured = true;
        if (controller == nullptr)
        {
            SavePicture (*alert, picture);
            return;
        }
        // The worker waits for the controller lock at its next silence while
        // the window repaints, is pictured and the user presses Cancel: the
        // press is heard before the worker goes on. A thread of the test
        // holds the lock; the window's loop runs on meanwhile, as it does
        // whenever the bus side is busy.
        std::promise<void> release;
        std::atomic<bool> holding { false };
        std::thread holder ([this, &holding, released = release.get_future()]
        {
            std::lock_guard<ControllerLock> hold (controller->GetControllerLock());
            holding = true;
            released.wait();
        });
        const bool held = PumpUntilTrue ([&holding] { return holding.load(); }, "the controller lock held for the test");
        // A worker already past its last request ends meanwhile, and its
        // window with it.
        juce::Component::SafePointer<juce::AlertWindow> shown (alert);
        RunPostedMessages();
        if (held && shown != nullptr && shown->isVisible())
        {
            SavePicture (*shown, picture);
            if (cancel)
                if (auto* b = FindButton (*shown, "Cancel"))
                {
                    PressNow (*b);
                    pressed = true;
                }
        }
        release.set_value();
        holder.join();
    }

    // A real press of the button (down and up through its window), so that
    // its listeners hear it before this returns.
    static void PressNow (juce::Button& b)
    {
        auto* peer = b.getPeer();
        if (peer == nullptr)
            return;
        const auto centre = peer->getComponent().getLocalPoint (&b, b.getLocalBounds().getCentre()).toFloat();
        for (bool down : { false, true, false })
        {
            juce::ModifierKeys::currentModifiers = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, juce::ModifierKeys::currentModifiers,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        }
    }

public:
    MainController* controller = nullptr;
    bool pressed = false;

private:

    juce::String title, at, picture;
    bool cancel;
};

class WooferSystemWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        ::setenv ("TQX4_OXLEM_STEP_MS", "700", 1);
        // The stand-in woofer-system optimiser is installed under its Linux name.
        const auto optimiser = sim.home.folder.getChildFile ("Trimora");
        ASSERT_TRUE (optimiser.createDirectory());
        ASSERT_TRUE (juce::File (TQX_OXLEM_STANDIN).copyFileTo (optimiser.getChildFile (OxLemRules::kProgramName)));
        sim.settings.setValue ("OptimizerInstallDir", optimiser.getFullPathName());
        sim.settings.setValue ("CloudBaseUrl", cloudUrl);
        sim.adapter.microphone.serial = "204711";
        sim.adapter.microphone.room = true;
        // The controller, initialised, with its adapter link watched.
        watch = std::make_unique<MessageThreadBusWatch> (sim);

        main3 = &Add<VirtualThreewayGen2> ("K207A", kMain, "3");
        woofer = &Add<VirtualWooferExtensionGen2> ("K236A", kWoofer, "4");
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        int i = 0;
        for (auto node : sim.Nodes())
            node->SetLayoutPosition (7, 1, 2 * i++, 1, false);
        // A small room: the pair marks are readable in the pictures.
        sim.Setup().SetGridSize (3);
        sim->ActivateGroup (1, false);
        sim.Setup().ResetNodeStates();

        const juce::File microphones (sim->GetMicrophonesDir());
        ASSERT_TRUE (microphones.createDirectory());
        ASSERT_TRUE (microphones.getChildFile ("KestrovK241A204711.txt").replaceWithText ("correction\n"));
        setupFile = sim.home.folder.getChildFile ("studio.kjv");
        ASSERT_TRUE (sim->WriteSetup (setupFile.getFullPathName(), true));
        sim->SetUi (&gui);
        // The pages read the copy of the scene the test set up.
        sim->PublishView();

        auto pages = MainComponent::ProgramPages (*sim);
        pages.calibration.wooferSystemCloud = CloudRoad();
        main = std::make_unique<MainComponent> (*sim, sim.settings, std::move (pages), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setSize (1000, 700);
        window.setVisible (true);
        RunPostedMessages();

        // The room calibration's forward button leads to the woofer systems.
        main->ShowCalibration();
        RunPostedMessages();
        auto* calibrate = dynamic_cast<CalibrateComponent*> (main->GetContent());
        ASSERT_NE (calibrate, nullptr);
        Click (calibrate->GetSkipButton());
        ASSERT_NE (Page(), nullptr) << "the forward button did not lead to the woofer-system page";
    }

    void TearDown() override
    {
        window.clearContentComponent();
        main.reset();
        ::unsetenv ("TQX4_OXLEM_SCENARIO");
        ::unsetenv ("TQX4_OXLEM_STEP_MS");
    }

    // What runs a "Cloud Quorvel" session; none here: the cloud method obtains nothing.
    virtual OxLemCloudRoad::Runner CloudRoad() { return {}; }

    template <typename Device>
    Device& Add (const std::string& model, uint32_t serial, const std::string& type)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = serial;
        identity.model = model;
        identity.type = type;
        identity.generation2 = true;
        return dynamic_cast<Device&> (sim.network.AddDevice (SimulatedScenario::CreateFamilyDevice (identity, {}, juce::var())));
    }

    OxLemComponent* Page() { return dynamic_cast<OxLemComponent*> (main->GetContent()); }
    juce::File Dsp() { return juce::File (sim->GetDspDir()); }

    SpeakerNode& Node (uint32_t serial)
    {
        for (auto n : sim.Nodes())
            if (n->GetSerial() == serial)
                return *n;
        throw std::runtime_error ("no node");
    }

    void Click (juce::Component& c)
    {
        ClickThroughPeer (window, c);
        RunPostedMessages();
    }

    void ClickCellOf (uint32_t serial)
    {
        auto& node = Node (serial);
        auto* cell = Page()->GetGrid().GetCell (node.GetRing(), node.GetIndex());
        ASSERT_NE (cell, nullptr);
        Click (*cell);
    }

    // The page's clicks and choices go out as requests on the bus side:
    // made once the controller has no more to send, and shown once the
    // window has read the copy they published.
    void RequestsMade()
    {
        ASSERT_TRUE (PumpUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the page's requests made"));
        RunPostedMessages();
    }

    void PairAndChooseLocal()
    {
        ClickCellOf (kWoofer);
        ClickCellOf (kMain);
        ASSERT_NO_FATAL_FAILURE (RequestsMade());
        ASSERT_TRUE (OxLemCalibration::AreOxLemPairsComplete (sim.Setup()));
        Page()->GetMethodCombo().setSelectedItemIndex (OxLemRules::kLocalMethod, juce::sendNotificationSync);
        ASSERT_EQ (Page()->GetMethodCombo().getText(), "Local Quorvel");
    }

    void Start()
    {
        BoxAnswerer startAnswer ("Start Quorvel", "Start");
        Click (Page()->GetStartButton());
        EXPECT_TRUE (PumpUntilTrue ([&] { return startAnswer.pressed.load(); }, "Start answered"));
    }

    // Runs the message loop until the condition holds.
    template <typename Condition>
    ::testing::AssertionResult WaitFor (Condition condition)
    {
        return PumpUntilTrue (condition, "the window's state");
    }

    void Screenshot (const juce::String& name) { SavePicture (window, name); }

    juce::String cloudUrl { "http://127.0.0.1:9/" };   // nobody answers there
    GuiControllerUi gui;
    SimController sim { false };
    std::unique_ptr<MessageThreadBusWatch> watch;
    VirtualThreewayGen2* main3 = nullptr;
    VirtualWooferExtensionGen2* woofer = nullptr;
    juce::File setupFile;
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

TEST_F (WooferSystemWindow, TheLocalMethodSendsTheOptimisersFiltersAndCrossoverToTheWooferSystem)
{
    // From here the page and its windows do what the user asks.
    watch->Arm();
    auto* page = Page();
    EXPECT_EQ (page->getComponentID(), "Quorvel");
    EXPECT_EQ (page->GetModeCombo().getText(), "Complementary");
    EXPECT_EQ (page->GetMethodCombo().getText(), "Cloud Quorvel") << "a group last calibrated in the cloud";
    EXPECT_EQ (page->GetSkipButton().getButtonText(), "Skip Calibration");
    EXPECT_TRUE (page->GetCancelButton().isVisible());
    EXPECT_FALSE (page->GetResultsHint().isVisible());
    EXPECT_TRUE (page->GetHeader().GetStepLabel (5).getFont().isBold());

    // The crossover window keeps its gap: the lower end pushed to 225 below 250 stays 50 Hz under it.
    EXPECT_EQ (page->GetLowerSlider().getValue(), 150.0);
    EXPECT_EQ (page->GetUpperSlider().getValue(), 250.0);
    page->GetLowerSlider().setValue (225.0, juce::sendNotificationSync);
    EXPECT_EQ (page->GetLowerSlider().getValue(), 200.0);
    EXPECT_EQ (page->GetLowerSlider().getMaximum(), 200.0);
    EXPECT_EQ (page->GetUpperSlider().getMinimum(), 250.0);
    ASSERT_NO_FATAL_FAILURE (RequestsMade());
    int mode = -1, lower = 0, upper = 0;
    sim->GetActiveGroup()->GetBassExtension (mode, lower, upper);
    EXPECT_EQ (lower, 200);
    EXPECT_EQ (upper, 250);

    // "Continuous Directivity" has no crossover to choose.
    page->GetModeCombo().setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_FALSE (page->GetCrossoverLabel().isVisible());
    EXPECT_FALSE (page->GetLowerSlider().isVisible());
    page->GetModeCombo().setSelectedItemIndex (0, juce::sendNotificationSync);
    EXPECT_TRUE (page->GetUpperSlider().isVisible());

    // Start without a pair only asks for one.
    Click (page->GetStartButton());
    const auto noPair = WaitForBoxAndClose ("Select the woofer extension and monitor pair(s)");
    EXPECT_TRUE (noPair.shown);
    EXPECT_EQ (FindAlertWindow (OxLemMeasurementProgressWindow::kTitle), nullptr);

    PairAndChooseLocal();
    RunPostedMessages();
    Screenshot ("woofer-system-page");

    // The first recording holds the bus until the window is pictured.
    HeldFirstRecording held (sim.adapter);
    WindowWatcher measuring (OxLemMeasurementProgressWindow::kTitle, "Measuring the front woofer...", "woofer-system-measuring");
    WindowWatcher optimising (OxLemOptimizationProgressWindow::kTitle, "Step  ", "woofer-system-optimising");
    BoxAnswerer keep ("Calibration Completed", "Yes");
    Start();
    ASSERT_TRUE (WaitFor ([&] { return measuring.pictured; })) << measuring.statuses.joinIntoString (" | ");
    held.Release();
    ASSERT_TRUE (WaitFor ([this] { return Page() != nullptr && Page()->GetSkipButton().getButtonText() == "Confirm Calibration"; }))
        << "measuring: " << measuring.statuses.joinIntoString (" | ") << "; optimising: " << optimising.statuses.joinIntoString (" | ");
    EXPECT_TRUE (keep.pressed.load());
    EXPECT_TRUE (measuring.pictured) << measuring.statuses.joinIntoString (" | ");
    EXPECT_TRUE (optimising.pictured) << optimising.statuses.joinIntoString (" | ");
    for (auto& status : optimising.statuses)
        EXPECT_TRUE (status == "Preparing..." || status == "Optimizing... " || status == "Initializing..." || status.startsWith ("Step  "))
            << status;
    EXPECT_TRUE (Page()->GetResultsHint().isVisible());
    EXPECT_TRUE (Page()->IsCalibrationStarted());
    RunPostedMessages();
    Screenshot ("woofer-system-calibrated");

    // What the optimiser said reached the loudspeakers.
    const auto result = juce::JSON::parse (Dsp().getChildFile ("4000001_WS.txt").loadFileAsString());
    const int crossover = result["XO_to_main"];
    EXPECT_GE (crossover, 200);
    EXPECT_LE (crossover, 250);
    EXPECT_EQ (main3->Live().extensionCrossoverHz, (uint32_t) crossover);
    const auto filters = result["filtergroups"][0]["filters"];
    ASSERT_GE (filters.size(), 1);
    for (int i = 0; i < filters.size(); ++i)
    {
        const auto& entry = woofer->BwEntry ((int) filters[i]["ndx"]);
        EXPECT_FALSE (entry.IsFlat());
        EXPECT_TRUE (entry.IsStable());
        EXPECT_NEAR (entry.terms[1], (double) filters[i]["coeffs"][1], 1e-6);
    }
    EXPECT_EQ (sim->GetVolume(), -130.0f);

    // The result files are kept with the group.
    const auto groupFiles = setupFile.getSiblingFile ("_studio").findChildFiles (juce::File::findFiles, true, "4000001_WS.txt");
    EXPECT_EQ (groupFiles.size(), 1);

    // The window, the pairs, the run and its results went out off the
    // window's thread.
    EXPECT_EQ (watch->MessageThreadWrites(), 0) << "the window's thread made a bus request";
    watch->Disarm();

    // Confirm writes the setup and leaves the page.
    ASSERT_TRUE (setupFile.deleteFile());
    Click (Page()->GetSkipButton());
    ASSERT_TRUE (WaitFor ([this] { return Page() == nullptr; })) << "Confirm leaves the page once the setup is written";
    EXPECT_TRUE (setupFile.existsAsFile());
    EXPECT_TRUE (setupFile.loadFileAsString().contains ("PhaseCalibratedWith:3000101")) << "the pair in the file";
}

// The pair a user made and saved is the pair in force the next time the page
// opens: both cells show its number at once, before anything is clicked.
TEST_F (WooferSystemWindow, ASavedPairShowsItsNumberOnTheNextVisit)
{
    auto markOf = [this] (uint32_t serial) -> juce::String
    {
        auto& node = Node (serial);
        auto* cell = Page()->GetGrid().GetCell (node.GetRing(), node.GetIndex());
        if (cell == nullptr || ! cell->GetLabel().isVisible())
            return "(no mark)";
        return cell->GetLabel().getText();
    };
    ClickCellOf (kWoofer);
    ClickCellOf (kMain);
    ASSERT_NO_FATAL_FAILURE (RequestsMade());
    EXPECT_EQ (markOf (kWoofer), "[1]");
    EXPECT_EQ (markOf (kMain), "[1]");

    // Skip writes the setup; it is read back from its file.
    ASSERT_TRUE (setupFile.deleteFile());
    Click (Page()->GetSkipButton());
    ASSERT_TRUE (WaitFor ([this] { return Page() == nullptr; })) << "Skip leaves the page once the setup is written";
    ASSERT_TRUE (setupFile.existsAsFile());
    ASSERT_TRUE (sim->OpenSetup (setupFile.getFullPathName()));
    main->ShowMainView();
    // The bus side publishes the setup it read, as its next pass does.
    sim->PublishView();
    RunPostedMessages();
    ASSERT_NE (Node (kWoofer).GetDeviceModel(), nullptr);
    EXPECT_EQ (Node (kWoofer).GetDeviceModel()->GetPhaseCalibratedWith(), "3000101") << "the pair read back from the file";
    main->ShowWooferSystem();
    ASSERT_NE (Page(), nullptr);
    EXPECT_EQ (markOf (kWoofer), "[1]");
    EXPECT_EQ (markOf (kMain), "[1]");
    Screenshot ("woofer-system-pair-kept");
}

TEST_F (WooferSystemWindow, AFailingOptimiserShowsItsErrorAndChangesNothing)
{
    PairAndChooseLocal();
    ::setenv ("TQX4_OXLEM_SCENARIO", "error", 1);
    Start();
    const auto failed = WaitForBoxAndClose ("Cloud calibration failed");
    ASSERT_TRUE (failed.shown);
    EXPECT_TRUE (failed.message.startsWith ("Quorvel failed")) << failed.message;
    EXPECT_EQ (failed.icon, juce::MessageBoxIconType::WarningIcon);
    ASSERT_NE (Page(), nullptr);
    EXPECT_EQ (Page()->GetSkipButton().getButtonText(), "Skip Calibration");
    EXPECT_TRUE (woofer->BwEntry (0).IsFlat());
    EXPECT_EQ (main3->Live().extensionCrossoverHz, 1u);
}

TEST_F (WooferSystemWindow, AnOptimiserThatLeavesNothingIsReportedAsMissingData)
{
    PairAndChooseLocal();
    ::setenv ("TQX4_OXLEM_SCENARIO", "nothing", 1);
    Start();
    const auto missing = WaitForBoxAndClose ("Calibration data missing");
    ASSERT_TRUE (missing.shown);
    EXPECT_EQ (missing.message, "The woofer-system optimiser ended without results. Nothing was changed.");
    EXPECT_EQ (FindAlertWindow ("Calibration Completed"), nullptr) << "never the success road";
    EXPECT_EQ (Page()->GetSkipButton().getButtonText(), "Skip Calibration");
}

TEST_F (WooferSystemWindow, CancelDuringTheMeasurementStopsItSilentAndStartsNoOptimisation)
{
    PairAndChooseLocal();
    // The first recording holds the bus until the user has pressed Cancel.
    HeldFirstRecording held (sim.adapter);
    // Were the press not heard, the test must fail, not wait for an answer.
    BoxAnswerer noHang ("Calibration Completed", "No");
    Start();

    ASSERT_TRUE (WaitFor ([&] { return held.IsRecording(); })) << "the first recording started";
    juce::Component::SafePointer<juce::AlertWindow> measuring (FindAlertWindow (OxLemMeasurementProgressWindow::kTitle));
    ASSERT_NE (measuring, nullptr);
    // The window copies the worker's status on its own timer.
    ASSERT_TRUE (WaitFor ([&] { return measuring != nullptr && MessageOf (*measuring).startsWith ("Measuring the front woofer..."); }));
    SavePicture (*measuring, "woofer-system-cancel");
    auto* cancel = FindButton (*measuring, "Cancel");
    ASSERT_NE (cancel, nullptr);
    ClickThroughPeer (*cancel->getTopLevelComponent(), *cancel);
    held.Release();

    const auto cancelled = WaitForBoxAndClose ("Progress Window");
    ASSERT_TRUE (cancelled.shown);
    EXPECT_EQ (cancelled.message, "You pressed cancel!");
    RunPostedMessages();
    EXPECT_EQ (FindAlertWindow (OxLemMeasurementProgressWindow::kTitle), nullptr);
    EXPECT_EQ (FindAlertWindow (OxLemOptimizationProgressWindow::kTitle), nullptr);
    EXPECT_FALSE (noHang.pressed.load());
    // The held recording was stopped and no later one was made: no file.
    EXPECT_EQ (held.Captures(), 1);
    EXPECT_TRUE (Dsp().findChildFiles (juce::File::findFiles, false, "*.wav").isEmpty());
    EXPECT_FALSE (Dsp().getChildFile ("4000001_WS.txt").exists());
    EXPECT_EQ (sim->GetVolume(), -130.0f);
    EXPECT_TRUE (sim->IsPollingEnabled());
}

// The cloud method against the cloud stand-in's calibration service, which
// runs the same woofer-system optimiser on the uploaded recordings.
class WooferSystemCloudWindow : public WooferSystemWindow
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (standIn.Start());
        standIn.AddDemoContent();
        cloudUrl = standIn.GetBaseUrl();
        ::setenv ("TQX4_GEOLOCATION_URL", (standIn.GetBaseUrl() + "json/").c_str(), 1);
        sim.settings.setValue (CloudCalibrationEnvironment::kMacAddressKey, "0A1B2C3D4E5F");
        service.SetStepMs (700);
        WooferSystemWindow::SetUp();
    }

    // The program's cloud road, with the queue's pause and the status poll shortened.
    OxLemCloudRoad::Runner CloudRoad() override
    {
        auto services = OxLemCloudRun::ServicesOf (*sim);
        services.makeSession = [this] (const OxLemCloudRoad::Job&) -> std::unique_ptr<CloudCalibrationSession>
        {
            auto environment = CloudCalibrationEnvironment::For (*sim);
            environment.pause = [] (int, const CloudAbort& abort) { return abort.Wait (300); };
            const auto view = sim->View();
            auto kind = CloudCalibrationKind::WooferSystem (CountActiveWooferExtensions (*view));
            kind.statusPollMs = 200;
            return std::make_unique<CloudCalibrationSession> (kind, environment);
        };
        return OxLemCloudRun::MakeRunner (services);
    }

    void TearDown() override
    {
        service.ReleaseRuns();
        WooferSystemWindow::TearDown();
        ::unsetenv ("TQX4_GEOLOCATION_URL");
    }

    void PairAndChooseCloud()
    {
        ClickCellOf (kWoofer);
        ClickCellOf (kMain);
        ASSERT_NO_FATAL_FAILURE (RequestsMade());
        ASSERT_TRUE (OxLemCalibration::AreOxLemPairsComplete (sim.Setup()));
        Page()->GetMethodCombo().setSelectedItemIndex (OxLemRules::kCloudMethod, juce::sendNotificationSync);
        ASSERT_EQ (Page()->GetMethodCombo().getText(), "Cloud Quorvel");
    }

    CloudCalibrationService::Session OnlySession() const
    {
        const auto all = service.GetSessions();
        return all.size() == 1 ? all.front() : CloudCalibrationService::Session();
    }

    CloudStandIn standIn;
    CloudCalibrationService service { standIn };
};

TEST_F (WooferSystemCloudWindow, ABusyCloudQueuesThenSendsItsFiltersAndCrossoverToTheWooferSystem)
{
    service.SetAvailability (CloudCalibrationService::Availability::busy, 2);
    PairAndChooseCloud();
    WindowWatcher queued (OxLemOptimizationProgressWindow::kTitle, "Your place in queue", "woofer-system-cloud-queue");
    WindowWatcher optimising (OxLemOptimizationProgressWindow::kTitle, "Step  ", "woofer-system-cloud-progress");
    // Each reply waits until the window has shown the step it answers.
    StepsShownGate eachStepShown (standIn);
    BoxAnswerer keep ("Calibration Completed", "Yes");
    Start();
    ASSERT_TRUE (WaitFor ([this] { return Page() != nullptr && Page()->GetSkipButton().getButtonText() == "Confirm Calibration"; }))
        << optimising.statuses.joinIntoString (" | ");
    EXPECT_TRUE (keep.pressed.load());
    EXPECT_TRUE (queued.pictured) << queued.statuses.joinIntoString (" | ");
    EXPECT_TRUE (optimising.pictured) << optimising.statuses.joinIntoString (" | ");

    // What the user saw, in order.
    const auto& s = optimising.statuses;
    EXPECT_LT (s.indexOf ("Initializing tasks..."), s.indexOf ("Cloud server is busy, please wait...")) << s.joinIntoString (" | ");
    EXPECT_LT (s.indexOf ("Cloud server is busy, please wait..."), s.indexOf ("Getting ready for upload..."));
    EXPECT_LT (s.indexOf ("Getting ready for upload..."), s.indexOf ("Uploading measurement data to Kestrov Cloud..."));
    EXPECT_LT (s.indexOf ("Uploading measurement data to Kestrov Cloud..."), s.indexOf ("Quorvel is running in the Kestrov Cloud..."));
    EXPECT_GE (s.indexOf ("Initializing tasks..."), 0);
    EXPECT_FALSE (s.contains ("Optimizing... ")) << "that is the local optimiser's";

    // What the service's optimiser said reached the loudspeakers.
    const auto result = juce::JSON::parse (Dsp().getChildFile ("4000001_WS.txt").loadFileAsString());
    const int crossover = result["XO_to_main"];
    EXPECT_GE (crossover, 150);
    EXPECT_LE (crossover, 250);
    EXPECT_EQ (main3->Live().extensionCrossoverHz, (uint32_t) crossover);
    const auto filters = result["filtergroups"][0]["filters"];
    ASSERT_GE (filters.size(), 1);
    for (int i = 0; i < filters.size(); ++i)
    {
        const auto& entry = woofer->BwEntry ((int) filters[i]["ndx"]);
        EXPECT_FALSE (entry.IsFlat());
        EXPECT_TRUE (entry.IsStable());
        EXPECT_NEAR (entry.terms[1], (double) filters[i]["coeffs"][1], 1e-6);
    }
    const auto session = OnlySession();
    EXPECT_EQ (session.calType, "OxLem");
    EXPECT_EQ (session.param1, "2");
    EXPECT_EQ (session.param2, "1");
    EXPECT_TRUE (session.destroyed);
    EXPECT_EQ (service.GetTurnChecks(), 3);
    EXPECT_EQ (setupFile.getSiblingFile ("_studio").findChildFiles (juce::File::findFiles, true, "4000001_WS.txt").size(), 1);
    RunPostedMessages();
    Screenshot ("woofer-system-cloud-calibrated");
}

TEST_F (WooferSystemCloudWindow, APreCalibrationFailureShowsTheServiceTextAndChangesNothing)
{
    service.SetRunOutcome (CloudCalibrationService::RunOutcome::preCalibrationFailed);
    PairAndChooseCloud();
    Start();
    const auto failed = WaitForBoxAndClose ("Cloud calibration failed");
    ASSERT_TRUE (failed.shown);
    EXPECT_TRUE (failed.message.startsWith ("The measurements are too quiet")) << failed.message;
    RunPostedMessages();
    ASSERT_NE (Page(), nullptr);
    EXPECT_EQ (Page()->GetSkipButton().getButtonText(), "Skip Calibration");
    EXPECT_TRUE (woofer->BwEntry (0).IsFlat());
    EXPECT_EQ (main3->Live().extensionCrossoverHz, 1u);
    EXPECT_TRUE (OnlySession().destroyed);
}

TEST_F (WooferSystemCloudWindow, CancelWhileTheOptimiserRunsEndsTheSessionAndChangesNothing)
{
    service.SetStepMs (5000);
    PairAndChooseCloud();
    WindowWatcher optimising (OxLemOptimizationProgressWindow::kTitle, "Quorvel is running", "woofer-system-cloud-cancel", true);
    optimising.controller = &*sim;
    BoxAnswerer noHang ("Calibration Completed", "No");
    Start();
    const auto cancelled = WaitForBoxAndClose ("Progress Window");
    ASSERT_TRUE (cancelled.shown) << optimising.statuses.joinIntoString (" | ");
    EXPECT_EQ (cancelled.message, "You pressed cancel!");
    EXPECT_TRUE (optimising.pressed);
    EXPECT_EQ (FindAlertWindow ("Kestrov Cloud"), nullptr) << "the session is ended without a window";
    // The session is ended on the service in the background.
    ASSERT_TRUE (PumpUntilTrue ([this] { return OnlySession().destroyed; }, "the session ended on the service"));
    EXPECT_FALSE (noHang.pressed.load());
    const auto session = OnlySession();
    ASSERT_FALSE (session.statuses.empty());
    EXPECT_EQ (session.statuses.back(), "CalCanceled");
    EXPECT_TRUE (woofer->BwEntry (0).IsFlat());
    EXPECT_EQ (main3->Live().extensionCrossoverHz, 1u);
    EXPECT_FALSE (Dsp().getChildFile ("4000001_WS.txt").exists());
}

// Takes the cloud away right after the check before the measurement has
// reached it, whatever the load: the check's reply is held until the switch
// has begun, and the switch closes the listener at once, long before the
// measurement ends and the session would begin.
class CloudGoneAfterTheCheck
{
public:
    explicit CloudGoneAfterTheCheck (CloudStandIn& s) : standIn (s)
    {
        standIn.SetReplyGate ([this] (const std::string& path)
        {
            if (path != "/")
                return;
            std::unique_lock<std::mutex> g (lock);
            checked = true;
            changed.notify_all();
            changed.wait_for (g, std::chrono::milliseconds (kStateDeadlineMs), [this] { return switching; });
        });
        unplug = std::thread ([this]
        {
            {
                std::unique_lock<std::mutex> g (lock);
                if (! changed.wait_for (g, std::chrono::milliseconds (kStateDeadlineMs), [this] { return checked || ending; }) || ending)
                    return;
                switching = true;
                changed.notify_all();
            }
            standIn.SetBehaviour (CloudStandIn::Behaviour::refusing);
            gone = true;
        });
    }

    ~CloudGoneAfterTheCheck()
    {
        {
            const std::lock_guard<std::mutex> g (lock);
            ending = switching = true;
            changed.notify_all();
        }
        unplug.join();
        standIn.SetReplyGate ({});
    }

    std::atomic<bool> gone { false };

private:
    CloudStandIn& standIn;
    std::mutex lock;
    std::condition_variable changed;
    bool checked = false, switching = false, ending = false;
    std::thread unplug;
};

// A cloud that cannot be reached: nothing was asked of it, and the box says
// so beside the missing data.
TEST_F (WooferSystemCloudWindow, ACloudThatCannotBeReachedIsNamedAsTheReasonNothingCame)
{
    PairAndChooseCloud();
    CloudGoneAfterTheCheck unplugged (standIn);
    // Results that came after all are declined rather than waited on.
    BoxAnswerer noHang ("Calibration Completed", "No");
    Start();
    const auto missing = WaitForBoxAndClose ("Calibration data missing");
    ASSERT_TRUE (missing.shown);
    EXPECT_EQ (missing.message, "Calibration data was not received from the server.\r\n"
                                "The Kestrov Cloud could not be reached. Please check the Internet connection, and that no firewall "
                                "or proxy blocks TQX4.");
    EXPECT_TRUE (service.GetSessions().empty());
    EXPECT_FALSE (Dsp().getChildFile ("error.txt").exists());
    EXPECT_TRUE (unplugged.gone.load());
    EXPECT_FALSE (noHang.pressed.load());
    standIn.SetBehaviour (CloudStandIn::Behaviour::answering);
}
}

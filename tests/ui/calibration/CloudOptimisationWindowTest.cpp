// The cloud room optimisation as a user runs it, in a real window on the
// simulated room and against the cloud stand-in's calibration service: the
// demo group's four loudspeakers measured, the service busy for three turn
// checks, the optimiser's progress shown, the results saved with the group,
// and the same delays as the local road finds from the same room; then a
// cancel while queued and a failing optimiser. Pictures of the queue and of
// the progress go to build/screenshots/.
#include "network/ThreadRules.h"
#include "ui/AlertBoxes.h"
#include "ui/StepsShownGate.h"
#include "support/WaitFor.h"
#include "ui/GuiTestSupport.h"

#include "controller/calibration/CloudCalibrationEnvironment.h"
#include "controller/ControllerTestSupport.h"
#include "controller/calibration/LocalOptimiserRules.h"
#include "sim/SimulatedScenario.h"
#include "support/WaitFor.h"
#include "sim/VirtualTwowayGen2.h"
#include "sim/cloud/CloudCalibrationService.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/MeasurementProgressWindow.h"
#include "ui/calibration/OptimisationCompletion.h"
#include "ui/calibration/OptimizationProgressWindow.h"
#include "ui/calibration/Trimora2ProgressWindow.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"
#include "support/WaitFor.h"
#include "ui/devices/AcousticEditorComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include "controller/core/SystemSetup.h"

namespace
{
// Serials of the demo group's four loudspeakers. Node() finds the models by them, ModelDelays()
// keys its map by them, and the result document names its entries by the same numbers as "uid".
constexpr uint32_t kLeft = 2000101, kRight = 2000102, kCentre = 2000103, kSubwoofer = 2500201;
constexpr int kLcrWithSub = 2;

// Remembers every status the optimisation window shows; takes one picture
// of the window the first time a status begins with a given text.
class StatusWatcher : private juce::Timer
{
public:
    // The window is polled, not listened to, so a status replaced before the next tick goes
    // unseen. A test that needs each step recorded also has to slow the replies down, as the first
    // test does with its gate.
    StatusWatcher() { startTimer (StepsShownGate::kTickMs); }
    juce::StringArray statuses;
    // An entry is used up by its first match, so "Your place in queue" takes its picture at the
    // first place shown and not again when the number changes.
    std::map<juce::String, juce::String> pictures;   // status start -> picture name
    std::function<void (const juce::String&)> onStatus;

private:
    void timerCallback() override
    {
        auto* alert = FindAlertWindow (Trimora2ProgressWindow::kTitle);
        if (alert == nullptr)
            return;
        const auto text = MessageOf (*alert);
        // A text is recorded only when first seen, which leaves the list in order of first
        // appearance. The order checks with indexOf rely on that, and onStatus runs once per text
        // although the same status stays up for many ticks.
        if (text.isEmpty() || statuses.contains (text))
            return;
        statuses.add (text);
        for (auto it = pictures.begin(); it != pictures.end(); ++it)
            if (text.startsWith (it->first))
            {
                SaveScreenshot (alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f), it->second);
                // Erasing invalidates the iterator, so the loop has to be left at once.
                pictures.erase (it);
                break;
            }
        // Called after the text is in the list, so a callback that lets further ticks run does not
        // get the same text again.
        if (onStatus)
            onStatus (text);
    }
};

class CloudOptimisationWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (standIn.Start());
        standIn.AddDemoContent();
        service.SetStepMs (700);
        ::setenv ("TQX4_OPTIMIZER_STEP_MS", "0", 1);
        ::setenv ("TQX4_GEOLOCATION_URL", (standIn.GetBaseUrl() + "json/").c_str(), 1);

        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("room-calibration.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;
        const auto optimiser = sim.home.folder.getChildFile ("Trimora");
        ASSERT_TRUE (optimiser.createDirectory());
        ASSERT_TRUE (juce::File (TQX_OPTIMISER_STANDIN).copyFileTo (optimiser.getChildFile ("zelbor")));
        sim.settings.setValue ("OptimizerInstallDir", optimiser.getFullPathName());
        sim.settings.setValue ("CloudBaseUrl", juce::String (standIn.GetBaseUrl()));
        sim.settings.setValue (CloudCalibrationEnvironment::kMacAddressKey, "0A1B2C3D4E5F");

        // The program works on a copy, so what a test saves in the setup does not reach the
        // scenario file that the next test copies again.
        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        sim->Initialise ("4.1.0");
        ASSERT_TRUE (sim->IsSetupLoaded());
        sim->SetUi (&gui);
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        sim->ActivateGroup (kLcrWithSub, false);
        sim.Ticks (6);
        const juce::File microphones (sim->GetMicrophonesDir());
        ASSERT_TRUE (microphones.createDirectory());
        ASSERT_TRUE (microphones.getChildFile ("KestrovK241A204711.txt").replaceWithText ("correction\n"));

        // The queue's pause and the status poll shortened; everything else as the program does it.
        const auto makeSession = [] (WindowDoor& controller) -> std::unique_ptr<CloudCalibrationSession>
        {
            // Starts from the program's own environment and replaces only the pause. The duration
            // asked for is ignored: the wait is 400 ms on the abort object, and its answer goes
            // back to the caller.
            auto environment = CloudCalibrationEnvironment::For (controller);
            environment.pause = [] (int, const CloudAbort& abort) { return abort.Wait (400); };
            auto kind = CloudCalibrationKind::Room();
            kind.statusPollMs = 200;
            return std::make_unique<CloudCalibrationSession> (kind, environment);
        };
        // The pages are the program's own except for the room optimisation, which has to be
        // replaced here, before the set is moved into the main component.
        auto pages = MainComponent::ProgramPages (*sim);
        pages.calibration.roomOptimisation = CalibrationRoads::RoomOptimisation (*sim, makeSession);
        main = std::make_unique<MainComponent> (*sim, sim.settings, std::move (pages), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        // The window only borrows the component; the unique_ptr keeps ownership.
        window.setContentNonOwned (main.get(), true);
        window.setSize (1000, 700);
        window.setVisible (true);
    }

    void TearDown() override
    {
        // The window lets go of its content before that content is deleted, and the main component
        // goes while the controller it was built on still exists.
        window.clearContentComponent();
        main.reset();
        ::unsetenv ("TQX4_OPTIMIZER_STEP_MS");
        ::unsetenv ("TQX4_GEOLOCATION_URL");
    }

    // Null when the page on show is not the calibration page, so callers check it or wait for it.
    CalibrateComponent* Page() { return dynamic_cast<CalibrateComponent*> (main->GetContent()); }
    juce::File Dsp() { return juce::File (sim->GetDspDir()); }

    SpeakerNode& Node (uint32_t serial)
    {
        for (auto n : sim.Nodes())
            if (n->GetSerial() == serial)
                return *n;
        // Throwing ends the test with a failure gtest reports, where a null result would have to
        // be checked at each use.
        throw std::runtime_error ("no node");
    }

    void Click (juce::Component& c) { ClickThroughPeer (window, c); }

    // Every loudspeaker plays without delay, so that each road measures the same room.
    void ResetDelays()
    {
        ThreadRules::BusSide scene;
        for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
            Node (serial).GetDeviceModel()->SetDelay (0.0, false);
        sim.Ticks (2);
    }

    // Calibration page, the method chosen, Start: the measurement runs and hands over.
    void MeasureAndOptimise (int method, const juce::String& methodName)
    {
        main->ShowCalibration();
        ASSERT_NE (Page(), nullptr);
        // The synchronous notification makes the page take up the method before Start is clicked.
        // The text check after it guards the index: 0 has to be the cloud method and 1 the local
        // one.
        Page()->GetMethodCombo().setSelectedItemIndex (method, juce::sendNotificationSync);
        ASSERT_EQ (Page()->GetMethodCombo().getText(), methodName);
        // Set up before the click, so that it is already watching when the question opens.
        BoxAnswerer startAnswer ("Start Trimora", "Start");
        Click (Page()->GetStartButton());
        // Returns as soon as Start is answered. Measurement and optimisation go on only while the
        // caller keeps the message loop running, which SaveWhenAsked or WaitForBoxAndClose does
        // next.
        ASSERT_TRUE (PumpUntilTrue ([&] { return startAnswer.pressed.load(); }, "Start answered"));
    }

    std::map<uint32_t, double> ModelDelays()
    {
        std::map<uint32_t, double> delays;
        for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
            delays[serial] = Node (serial).GetDeviceModel()->GetDelay();
        return delays;
    }

    // Runs the message loop until the save question shows and answers Yes,
    // then until the results are applied and the page is told.
    bool SaveWhenAsked (StatusWatcher& watcher)
    {
        BoxAnswerer save ("Calibration Completed", "Yes");
        if (! PumpUntilTrue ([&] { return save.pressed.load(); }, "the question to save"))
        {
            // The statuses seen so far show how far the run got before it stalled.
            ADD_FAILURE() << watcher.statuses.joinIntoString (" | ");
            return false;
        }
        // Pressing Yes does not mean the results are in place, so the page's property is awaited
        // as well. Despite its name, it is awaited after the cloud road as after the local one.
        // The page is looked up on every pass, because it may not be the one on show yet.
        const bool told = PumpUntilTrue ([&]
        {
            return Page() != nullptr && (bool) Page()->getProperties().getWithDefault (AcousticEditorComponent::kLocalResultProperty, false);
        }, "the page told of its result");
        EXPECT_TRUE (told);
        sim.Ticks (2);
        return told;
    }

    CloudStandIn standIn;
    CloudCalibrationService service { standIn };
    GuiControllerUi gui;
    SimController sim { false };
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

TEST_F (CloudOptimisationWindow, ABusyServiceQueuesThenCalibratesLikeTheLocalRoad)
{
    // The local road first, on the same room.
    ResetDelays();
    {
        // The inner scope ends this watcher's timer before the cloud run gets a watcher of its
        // own.
        StatusWatcher watcher;
        MeasureAndOptimise (1, "Local Trimora");
        ASSERT_TRUE (SaveWhenAsked (watcher));
    }
    // Kept before the reset below, which sets the same models back to zero.
    const auto local = ModelDelays();
    EXPECT_GT (local.at (kCentre), 0.0) << "the centre is the nearest";

    ResetDelays();
    // Three checks are answered busy and the fourth lets the run in, hence the four turn checks
    // expected below.
    service.SetAvailability (CloudCalibrationService::Availability::busy, 3);
    StatusWatcher watcher;
    watcher.pictures = { { "Your place in queue", "cloud-optimisation-queue" }, { "Optimizing Centre", "cloud-optimisation-progress" } };
    // Each reply waits until the window has shown the step it answers.
    StepsShownGate eachStepShown (standIn);
    const auto startedOn = juce::Time::getCurrentTime();
    MeasureAndOptimise (0, "Cloud Trimora 2");
    ASSERT_TRUE (SaveWhenAsked (watcher));

    // What the user saw, in order.
    const auto& s = watcher.statuses;
    // indexOf gives -1 for a text that was not seen. With the busy text known to be present, a
    // missing queue or upload text fails the comparisons below as well, because -1 cannot be the
    // larger index.
    ASSERT_TRUE (s.contains ("Cloud server is busy, please wait...")) << s.joinIntoString (" | ");
    EXPECT_LT (s.indexOf ("Initializing tasks..."), s.indexOf ("Cloud server is busy, please wait..."));
    EXPECT_LT (s.indexOf ("Cloud server is busy, please wait..."), s.indexOf ("Your place in queue: 2"));
    EXPECT_LT (s.indexOf ("Your place in queue: 2"), s.indexOf ("Getting ready for upload..."));
    EXPECT_TRUE (s.contains ("Uploading measurement data to the Kestrov Cloud..."));
    EXPECT_TRUE (s.contains ("Optimizing Left (1/4)")) << s.joinIntoString (" | ");
    EXPECT_TRUE (s.contains ("Extracting files..."));
    EXPECT_EQ (service.GetTurnChecks(), 4);

    // The same delays as the local road, within a sample.
    const auto cloud = ModelDelays();
    // Delays are in milliseconds, and one sample at 48 kHz lasts 1/48 ms, about 0.021 ms. A local
    // 1.500 against a cloud 1.520 passes; 1.525 does not.
    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
        EXPECT_NEAR (cloud.at (serial), local.at (serial), 1.0 / 48.0) << serial;
    EXPECT_EQ (cloud.at (kSubwoofer), 0.0);

    auto* group = sim.Setup().GetActiveGroup();
    // The delays are meant to agree, so they cannot tell which road was taken last; this flag
    // does.
    EXPECT_TRUE (group->IsCloudCalibrated());
    // A run across midnight is stamped with either day.
    EXPECT_TRUE (group->GetCalibrated() == LocalOptimiserRules::CalibratedText (startedOn)
                 || group->GetCalibrated() == LocalOptimiserRules::CalibratedText (juce::Time::getCurrentTime()))
        << group->GetCalibrated();
    EXPECT_TRUE (juce::File (sim->GetGroupFolder()).getChildFile ("totqx.json").existsAsFile());
    const auto sessions = service.GetSessions();
    // Two calibrations ran but only one session exists, so the local road opened none on the
    // service.
    ASSERT_EQ (sessions.size(), 1u);
    EXPECT_TRUE (sessions[0].destroyed);
    EXPECT_EQ (sessions[0].param1, "4");
    EXPECT_EQ (sessions[0].param2, "1");
    EXPECT_EQ (sessions[0].deletedWaitingTime, "20");
    EXPECT_FALSE (Dsp().getChildFile ("error.txt").exists());
    SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), "cloud-optimisation-saved");
    EXPECT_TRUE (juce::File (TQX_SCREENSHOT_DIR).getChildFile ("cloud-optimisation-queue.png").existsAsFile());
    EXPECT_TRUE (juce::File (TQX_SCREENSHOT_DIR).getChildFile ("cloud-optimisation-progress.png").existsAsFile());
}

// The service's result gives Right a level of +60 dB, which no level box
// offers: Yes to the save question brings the refusal naming Right and the
// document, and nothing of the result is applied or kept.
TEST_F (CloudOptimisationWindow, AResultNoUserCouldSetRefusesTheImport)
{
    // Delays, levels and the calibration stamp are noted before the run, to be compared exactly
    // afterwards.
    const auto models = ModelDelays();
    std::map<uint32_t, double> levels;
    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
        levels[serial] = Node (serial).GetDeviceModel()->GetLevel();
    const auto calibratedBefore = sim.Setup().GetActiveGroup()->GetCalibrated();

    BoxAnswerer save ("Calibration Completed", "Yes");
    // Runs while the save question is open: the result already lies in the DSP folder but has not
    // been imported. Changing the file at this moment puts the bad level in front of the import
    // without touching the service.
    save.beforePress = [this]
    {
        const auto file = Dsp().getChildFile ("totqx.json");
        auto document = juce::JSON::parse (file.loadFileAsString());
        auto* entries = document["speaker"].getArray();
        ASSERT_NE (entries, nullptr);
        bool changed = false;
        for (auto& entry : *entries)
            if (entry["uid"].toString() == juce::String (kRight))
            {
                // A juce::var shares its object by reference, so setting the property on the entry
                // changes the document that is written back below. The level of 60 lies above the
                // upper limit of 0 dB that the refusal quotes.
                entry.getDynamicObject()->setProperty ("levelrelativedb", 60);
                changed = true;
            }
        // Without a matching entry the import would get an unchanged, valid result, and the test
        // would no longer be about the refusal.
        ASSERT_TRUE (changed);
        ASSERT_TRUE (file.replaceWithText (juce::JSON::toString (document)));
    };
    StatusWatcher watcher;
    MeasureAndOptimise (0, "Cloud Trimora 2");
    ASSERT_TRUE (PumpUntilTrue ([&] { return save.pressed.load(); }, "the save question"));
    const auto box = WaitForBoxAndClose (OptimisationCompletion::kCloudFailureTitle);
    ASSERT_TRUE (box.shown) << watcher.statuses.joinIntoString (" | ");
    EXPECT_TRUE (box.message.contains ("Right: totqx.json: level 60 dB lies outside -60 to 0 dB")) << box.message;
    EXPECT_TRUE (box.message.contains ("Nothing was changed.")) << box.message;
    // Posted messages and two ticks are run first, so that a change applied late would show in the
    // comparisons below.
    ASSERT_TRUE (RunPostedMessages());
    sim.Ticks (2);

    EXPECT_EQ (ModelDelays(), models);
    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
        EXPECT_EQ (Node (serial).GetDeviceModel()->GetLevel(), levels[serial]) << serial;
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetCalibrated(), calibratedBefore);
    EXPECT_FALSE (juce::File (sim->GetGroupFolder()).getChildFile ("totqx.json").exists());
}

TEST_F (CloudOptimisationWindow, CancelWhileQueuedTellsTheServiceAndAppliesNothing)
{
    // With a 400 ms pause between checks, 1000 busy answers last some 400 seconds, so the queue
    // does not end before the cancel.
    service.SetAvailability (CloudCalibrationService::Availability::busy, 1000);
    const auto before = sim.Setup().GetActiveGroup()->GetCalibrated();
    StatusWatcher watcher;
    // Called from the watcher's timer while WaitForBoxAndClose runs the message loop, so the
    // cancel comes in the middle of the queue, as a user's would.
    watcher.onStatus = [this] (const juce::String& text)
    {
        if (! text.startsWith ("Your place in queue"))
            return;
        if (auto* alert = FindAlertWindow (Trimora2ProgressWindow::kTitle))
            if (auto* cancel = FindButton (*alert, "Cancel"))
            {
                // The service is slow to hear the cancel: its report is held.
                standIn.HoldScript ("DbUpdateStatus.php");
                // The hold is in place before the click, otherwise the report could reach the
                // service first. triggerClick only posts the click, which is handled after this
                // callback has returned.
                cancel->triggerClick();
            }
    };
    MeasureAndOptimise (0, "Cloud Trimora 2");
    const auto box = WaitForBoxAndClose ("Progress");
    ASSERT_TRUE (box.shown) << watcher.statuses.joinIntoString (" | ");
    EXPECT_EQ (box.message, "Optimization Aborted!");
    // The user read the cancel while the service still held its report, with
    // no window in between.
    EXPECT_FALSE (service.GetSessions().at (0).destroyed);
    EXPECT_EQ (FindAlertWindow ("Kestrov Cloud"), nullptr);

    // Releasing the script lets the held report through. The end of the session is then awaited,
    // because the report arrives in its own time and the last status is only settled after that.
    standIn.HoldScript ("DbUpdateStatus.php", false);
    ASSERT_TRUE (PumpUntilTrue ([this] { return service.GetSessions().at (0).destroyed; }, "the session ended on the service"));
    const auto sessions = service.GetSessions();
    ASSERT_EQ (sessions.size(), 1u);
    EXPECT_EQ (sessions[0].statuses.back(), "WaitingCanceled");
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetCalibrated(), before);
}

TEST_F (CloudOptimisationWindow, AFailedOptimisationShowsTheServiceText)
{
    // The measurement and the upload run as usual; it is the optimiser on the service that fails.
    service.SetRunOutcome (CloudCalibrationService::RunOutcome::trimoraFailed);
    const auto before = sim.Setup().GetActiveGroup()->GetCalibrated();
    StatusWatcher watcher;
    MeasureAndOptimise (0, "Cloud Trimora 2");
    const auto box = WaitForBoxAndClose (OptimisationCompletion::kCloudFailureTitle);
    ASSERT_TRUE (box.shown) << watcher.statuses.joinIntoString (" | ");
    EXPECT_TRUE (box.message.startsWith ("Trimora could not find")) << box.message;
    // The session may end after the box has been closed, so this is awaited. The check for an
    // empty list comes first because indexing an empty one is undefined.
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! service.GetSessions().empty() && service.GetSessions()[0].destroyed; },
                                "the session destroyed"));
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetCalibrated(), before);
    EXPECT_TRUE (service.GetSessions().at (0).destroyed);
}
}

// The local room optimisation as a user runs it, in a real window on the
// simulated room: the demo group's four loudspeakers measured, the stand-in
// optimiser started by the optimisation window, its progress shown, the
// results saved with the group; then an optimiser that fails, one that
// crashes and one that hangs until the user cancels. Pictures go to
// build/screenshots/.
#include "MessageThreadBusWatch.h"
#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"
#include "support/WaitFor.h"
#include "controller/calibration/CalibrationResultFiles.h"

#include "controller/ControllerTestSupport.h"
#include "controller/SimLoudspeakers.h"
#include "support/WaitFor.h"
#include "controller/calibration/LocalOptimiserRules.h"
#include "sim/SimulatedScenario.h"
#include "support/WaitFor.h"
#include "sim/VirtualLoudspeaker.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/PipeWatchdog.h"
#include "support/RoomScenario.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/CalibrationFileKeeping.h"
#include "ui/calibration/MeasurementProgressWindow.h"
#include "ui/calibration/OptimisationCompletion.h"
#include "ui/calibration/OptimizationProgressWindow.h"
#include "ui/calibration/SybrelComponent.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/devices/AcousticEditorComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include "controller/core/SystemSetup.h"

namespace
{
constexpr uint32_t kLeft = 2000101, kRight = 2000102, kCentre = 2000103, kSubwoofer = 2500201;
constexpr int kLcrWithSub = 2;

// Remembers every status the optimisation window shows.
class StatusWatcher : private juce::Timer
{
public:
    StatusWatcher() { startTimer (20); }
    juce::StringArray statuses;
    std::function<void()> onOptimizing;
    // Where the optimiser stand-in waits for each loudspeaker to be shown
    // (none: it does not wait): until the window has named it and drawn its
    // curve, which the test checks afterwards.
    juce::File stepGate;
    int loudspeakersNamed = 0, loudspeakersShown = 0;
    // Every size the window's graph had, and whether it ever went blank
    // again after showing a loudspeaker's curve.
    std::set<std::pair<int, int>> graphSizes;
    bool curveShown = false, curveLost = false;
    // The program's window: where the measuring and optimising windows are
    // seen, and each place one was seen outside it.
    juce::Component* programWindow = nullptr;
    juce::StringArray seenOutside;

private:
    void timerCallback() override
    {
        for (auto* title : { MeasurementProgressWindow::kTitle, OptimizationProgressWindow::kTitle })
            if (auto* shown = FindAlertWindow (title); shown != nullptr && shown->isVisible() && programWindow != nullptr
                && ! programWindow->getScreenBounds().contains (shown->getScreenBounds()))
                seenOutside.addIfNotAlreadyThere (juce::String (title) + " at " + shown->getScreenBounds().toString());
        auto* alert = FindAlertWindow (OptimizationProgressWindow::kTitle);
        if (alert == nullptr)
            return;
        FrequencyGraphMaths::Curve curve;
        for (auto* child : alert->getChildren())
            if (auto* graph = dynamic_cast<FrequencyGraphComponent*> (child))
            {
                graphSizes.insert ({ graph->getWidth(), graph->getHeight() });
                const auto& held = graph->GetCurve (FrequencyGraphComponent::measurementCurve);
                if (graph->isShowing())
                    curve = held;
                const bool hasCurve = ! held.empty();
                curveLost = curveLost || (curveShown && ! hasCurve);
                curveShown = curveShown || hasCurve;
            }
        const auto text = MessageOf (*alert);
        if (text.isNotEmpty() && ! statuses.contains (text))
        {
            statuses.add (text);
            if (text.startsWith ("Optimizing ") && text.endsWith (")"))
            {
                if (onOptimizing)
                    std::exchange (onOptimizing, nullptr)();
                ++loudspeakersNamed;
            }
        }
        // The loudspeaker named has its own curve drawn (the window keeps the
        // one before until the next arrives): the optimiser may go on.
        if (loudspeakersShown < loudspeakersNamed && ! curve.empty() && ! SameCurve (curve, curveLetGo))
        {
            curveLetGo = curve;
            ++loudspeakersShown;
            if (stepGate != juce::File())
                stepGate.getChildFile (juce::String (loudspeakersShown) + ".go").create();
        }
    }

    static bool SameCurve (const FrequencyGraphMaths::Curve& a, const FrequencyGraphMaths::Curve& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const auto& p, const auto& q)
        {
            return p.frequency == q.frequency && p.gain == q.gain;
        });
    }

    FrequencyGraphMaths::Curve curveLetGo;
};

class LocalOptimisationWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv ("TQX4_OPTIMIZER_STEP_MS", "1200", 1);
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("room-calibration.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;

        // The stand-in optimiser is installed under its Linux name.
        const auto optimiser = sim.home.folder.getChildFile ("Trimora");
        ASSERT_TRUE (optimiser.createDirectory());
        ASSERT_TRUE (juce::File (TQX_OPTIMISER_STANDIN).copyFileTo (optimiser.getChildFile ("zelbor")));
        sim.settings.setValue ("OptimizerInstallDir", optimiser.getFullPathName());
        sim.settings.setValue ("CloudBaseUrl", "http://127.0.0.1:9/");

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
        const juce::File microphones (sim->GetMicrophonesDir());
        ASSERT_TRUE (microphones.createDirectory());
        ASSERT_TRUE (microphones.getChildFile ("KestrovK241A204711.txt").replaceWithText ("correction\n"));

        // The local optimiser's window only: the cloud method has no session here.
        auto pages = MainComponent::ProgramPages (*sim);
        pages.calibration.roomOptimisation = CalibrationRoads::RoomOptimisation (*sim, nullptr);
        main = std::make_unique<MainComponent> (*sim, sim.settings, std::move (pages), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setSize (1000, 700);
        window.setVisible (true);
    }

    void TearDown() override
    {
        window.clearContentComponent();
        main.reset();
        ::unsetenv ("TQX4_OPTIMIZER_SCENARIO");
        ::unsetenv ("TQX4_OPTIMIZER_STEP_MS");
        ::unsetenv ("TQX4_OPTIMIZER_STEP_GATE");
    }

    CalibrateComponent* Page() { return dynamic_cast<CalibrateComponent*> (main->GetContent()); }
    juce::File Dsp() { return juce::File (sim->GetDspDir()); }

    void Click (juce::Component& c) { ClickThroughPeer (window, c); }

    // Calibration page, local method, Start: the measurement runs and hands over.
    void MeasureAndOptimise()
    {
        main->ShowCalibration();
        ASSERT_NE (Page(), nullptr);
        Page()->GetMethodCombo().setSelectedItemIndex (1, juce::sendNotificationSync);
        ASSERT_EQ (Page()->GetMethodCombo().getText(), "Local Trimora");
        BoxAnswerer startAnswer ("Start Trimora", "Start");
        Click (Page()->GetStartButton());
        ASSERT_TRUE (PumpUntilTrue ([&] { return startAnswer.pressed.load(); }, "Start answered"));
    }

    void Screenshot (const juce::String& name)
    {
        SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), name);
    }

    GuiControllerUi gui;
    SimController sim { false };
    std::unique_ptr<MessageThreadBusWatch> watch;
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

TEST_F (LocalOptimisationWindow, MeasureOptimiseAndSaveAlignsTheRoom)
{
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    // The day the run began and the day it ended: a run across midnight is
    // stamped with either.
    const auto startedOn = juce::Time::getCurrentTime();
    StatusWatcher watcher;
    watcher.programWindow = &window;
    // The optimiser goes on from each loudspeaker once the window showed it.
    watcher.stepGate = sim.home.folder.getChildFile ("shown");
    ASSERT_TRUE (watcher.stepGate.createDirectory());
    ::setenv ("TQX4_OPTIMIZER_STEP_GATE", watcher.stepGate.getFullPathName().toRawUTF8(), 1);
    watcher.onOptimizing = [this]
    {
        if (auto* alert = FindAlertWindow (OptimizationProgressWindow::kTitle))
            SaveScreenshot (alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f), "optimisation-run");
    };
    // The optimiser hears each loudspeaker with the delay it plays with now.
    const uint32_t monitors[] = { kLeft, kRight, kCentre };
    double playing[3];
    for (int i = 0; i < 3; ++i)
        playing[i] = SpeakerOf<VirtualTwowayGen2> (sim, monitors[i]).DelayMs();

    BoxAnswerer save ("Calibration Completed", "Yes");
    // From here the page and its windows do what the user asks.
    watch->Arm();
    MeasureAndOptimise();
    ASSERT_TRUE (PumpUntilTrue ([&] { return save.pressed.load(); }, "the question to save"))
        << watcher.statuses.joinIntoString (" | ");
    EXPECT_EQ (save.message, "Save acoustic settings to the Group preset?");
    EXPECT_TRUE (watcher.seenOutside.isEmpty()) << "over the program's window and inside it: "
                                               << watcher.seenOutside.joinIntoString ("; ") << " (window "
                                               << window.getScreenBounds().toString() << ")";
    // The results are applied and saved before the page is told.
    ASSERT_TRUE (PumpUntilTrue ([&]
    {
        return Page() != nullptr && (bool) Page()->getProperties().getWithDefault (AcousticEditorComponent::kLocalResultProperty, false);
    }, "the page told of its result"));
    // The results were applied, the files kept and the setup written off the
    // window's thread.
    EXPECT_EQ (watch->MessageThreadWrites(), 0) << "the window's thread made a bus request";
    watch->Disarm();
    sim.Ticks (2);

    // The graph kept its size and, once drawn, a curve.
    EXPECT_EQ (watcher.graphSizes, (std::set<std::pair<int, int>> { { OptimizationProgressWindow::kGraphWidth,
                                                                       OptimizationProgressWindow::kGraphHeight } }));
    EXPECT_TRUE (watcher.curveShown);
    EXPECT_FALSE (watcher.curveLost);

    // The window showed what the optimiser was working on.
    EXPECT_TRUE (watcher.statuses.contains ("Optimizing Left (1/4)")) << watcher.statuses.joinIntoString (" | ");

    // On the wire: what the optimiser found, aligned to the farthest monitor
    // (the left and right pair evened out when closer than 0.27 ms), within
    // a sample; and the room's geometry, within what the simulated room's
    // modes leave of the onsets.
    const juce::File results (sim->GetGroupFolder());
    double found[3], geometry[3], latency[3];
    for (int i = 0; i < 3; ++i)
    {
        const auto text = results.getChildFile (juce::String (monitors[i]) + ".txt").loadFileAsString();
        found[i] = text.fromFirstOccurrenceOf ("[Time_of_Flight_s]", false, false).getDoubleValue() * 1000.0;
        geometry[i] = SpeakerOf (sim, monitors[i]).acoustics.distanceM / 343.0 * 1000.0 + playing[i];
        latency[i] = 0.0;
        NodeOf (sim, monitors[i]).GetLatency (latency[i]);
    }
    const auto align = [&latency] (const double* tof, double* out)
    {
        double farthest = 0.0;
        for (int i = 0; i < 3; ++i)
            farthest = std::max (farthest, std::max (0.0, tof[i] - latency[i] * 1000.0));
        for (int i = 0; i < 3; ++i)
            out[i] = farthest - std::max (0.0, tof[i] - latency[i] * 1000.0);
        if (std::abs (out[0] - out[1]) <= 0.27)
            out[0] = out[1] = std::min (out[0], out[1]);
    };
    double expected[3], fromGeometry[3];
    align (found, expected);
    // From the geometry: each loudspeaker's sound leaves after its
    // processing latency and travels its distance; the import takes the
    // latency off again.
    double geometryWithLatency[3];
    for (int i = 0; i < 3; ++i)
        geometryWithLatency[i] = geometry[i] + latency[i] * 1000.0;
    align (geometryWithLatency, fromGeometry);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_GT (found[i], 0.0) << monitors[i];
        EXPECT_NEAR (SpeakerOf<VirtualTwowayGen2> (sim, monitors[i]).DelayMs(), expected[i], 1.0 / 48.0) << monitors[i];
        EXPECT_NEAR (SpeakerOf<VirtualTwowayGen2> (sim, monitors[i]).DelayMs(), fromGeometry[i], 1.0 / 48.0) << monitors[i];
    }

    // Levels: each loudspeaker down to the quietest one at the microphone
    // (its sensitivity less the spreading over its distance); the
    // subwoofer's band is all room modes, so it is held to 1.5 dB.
    const uint32_t all[] = { kLeft, kRight, kCentre, kSubwoofer };
    double atMicrophone[4], quietest = 1.0e9;
    for (int i = 0; i < 4; ++i)
    {
        const auto& a = SpeakerOf (sim, all[i]).acoustics;
        atMicrophone[i] = a.sensitivityDb - 20.0 * std::log10 (a.distanceM);
        quietest = std::min (quietest, atMicrophone[i]);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR (SpeakerOf<VirtualTwowayGen2> (sim, all[i]).LevelDb(), quietest - atMicrophone[i], 0.5) << all[i];
    EXPECT_NEAR (SpeakerOf<VirtualSubwooferGen2> (sim, kSubwoofer).LevelDb(), quietest - atMicrophone[3], 1.5);

    // A loudspeaker's editor opened while the page shows now shows this
    // calibration's curve: the one the optimiser left in the group's folder.
    // (The editor reads through the controller and asks the main window's
    // navigator which page it shows.)
    for (auto serial : { kLeft, kSubwoofer })
    {
        const auto& node = NodeOf (sim, serial);
        const auto fromTheRun = CalibrationResultFiles::ReadKeptLocalCurve (sim->GetGroupFolder(), node.GetUniqueName(), node.GetModelClassName());
        EXPECT_FALSE (fromTheRun.empty()) << serial;
        AcousticEditorComponent editor (*sim, NodeOf (sim, serial).GetUniqueName(), main.get());
        EXPECT_EQ (editor.GetGraph().GetCurve (FrequencyGraphComponent::measurementCurve).size(), fromTheRun.size()) << serial;
    }

    // Yes wrote the calibration into the setup's file.
    const auto endedOn = juce::Time::getCurrentTime();
    auto* group = sim.Setup().GetActiveGroup();
    EXPECT_TRUE (group->GetCalibrated() == LocalOptimiserRules::CalibratedText (startedOn)
                 || group->GetCalibrated() == LocalOptimiserRules::CalibratedText (endedOn)) << group->GetCalibrated();
    const juce::File setupFile (sim.settings.getValue ("lastUsedSetup"));
    EXPECT_TRUE (setupFile.loadFileAsString().contains (group->GetCalibrated())) << group->GetCalibrated();
    EXPECT_EQ (SpeakerOf<VirtualSubwooferGen2> (sim, kSubwoofer).DelayMs(), 0.0);

    const juce::File groupFolder (sim->GetGroupFolder());
    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
    {
        EXPECT_TRUE (groupFolder.getChildFile (juce::String (serial) + ".txt").existsAsFile()) << serial;
        EXPECT_TRUE (groupFolder.getChildFile (juce::String (serial) + ".tt").existsAsFile()) << serial;
    }
    EXPECT_TRUE (Dsp().getChildFile ("trimora_levels.txt").existsAsFile());
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingFolder);
    Screenshot ("optimisation-saved");
}

// The remote's group button pressed while the optimiser runs: the results
// are for the group that was measured, so the bus side is asked for it back
// before it reads them there, and Save stamps and sends that group alone.
TEST_F (LocalOptimisationWindow, AGroupButtonDuringTheOptimisationLeavesTheResultsToTheMeasuredGroup)
{
    auto& setup = sim.Setup();
    const int measuredId = setup.GetGroup (kLcrWithSub)->GetId();
    const auto otherBefore = setup.GetGroup (1)->GetCalibrated();
    StatusWatcher watcher;
    std::atomic<bool> switched { false };
    watcher.onOptimizing = [this, &switched]
    {
        sim->RequestGroup (sim->CurrentSetupId(), 1, MainController::GroupLevels::all, [&switched] (bool b) { switched = b; });
    };
    BoxAnswerer save ("Calibration Completed", "Yes");
    watch->Arm();
    MeasureAndOptimise();
    ASSERT_TRUE (PumpUntilTrue ([&] { return switched.load(); }, "the remote's group in force"));
    ASSERT_TRUE (PumpUntilTrue ([&] { return save.pressed.load(); }, "the question to save"));
    ASSERT_TRUE (PumpUntilTrue ([&]
    {
        return Page() != nullptr && (bool) Page()->getProperties().getWithDefault (AcousticEditorComponent::kLocalResultProperty, false);
    }, "the page told of its result"));
    ASSERT_TRUE (PumpUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the requests made"));
    EXPECT_EQ (watch->MessageThreadWrites(), 0) << "the window's thread made a bus request";
    watch->Disarm();
    sim.Ticks (2);

    ASSERT_EQ (setup.GetActiveGroup()->GetId(), measuredId) << "back to the group that was measured";
    const auto stamp = setup.GetActiveGroup()->GetCalibrated();
    EXPECT_TRUE (stamp.startsWith ("Calibrated ")) << stamp;
    EXPECT_EQ (setup.GetGroup (1)->GetCalibrated(), otherBefore) << "the remote's group is not stamped";
    EXPECT_TRUE (juce::File (sim.settings.getValue ("lastUsedSetup")).loadFileAsString().contains ("Group_Calibrated:" + stamp));
    // The loudspeakers play the measured group's results.
    for (auto serial : { kLeft, kRight, kCentre })
        EXPECT_NEAR (SpeakerOf<VirtualTwowayGen2> (sim, serial).DelayMs(), NodeOf (sim, serial).GetDeviceModel()->GetDelay(), 1.0 / 48.0)
            << serial;
    EXPECT_TRUE (juce::File (sim->GetGroupFolder()).getChildFile (juce::String (kLeft) + ".txt").existsAsFile());
}

// The scenario lists three listening positions: the primary one, 30 cm to
// the left and 30 cm forward, and how far each loudspeaker is from each.
std::vector<PlacedLoudspeaker> MonitorsAtPositions()
{
    auto placed = ReadPlacedLoudspeakers ("room-calibration.json");
    placed.erase (std::remove_if (placed.begin(), placed.end(), [] (const PlacedLoudspeaker& p) { return p.subwoofer; }),
                  placed.end());
    return placed;
}

TEST_F (LocalOptimisationWindow, ThreePositionsAreMeasuredWhereTheUserCarriedTheMicrophone)
{
    ::setenv ("TQX4_OPTIMIZER_STEP_MS", "0", 1);
    main->ShowCalibration();
    ASSERT_NE (Page(), nullptr);
    Page()->GetMethodCombo().setSelectedItemIndex (1, juce::sendNotificationSync);
    Page()->GetModeCombo().setSelectedItemIndex (1, juce::sendNotificationSync);
    ASSERT_EQ (Page()->GetModeCombo().getText(), "MultiPoint");

    BoxAnswerer secondPosition ("Primary position measurement completed.", "Measure");
    BoxAnswerer thirdPosition ("Optional position 1 measurement completed", "Measure");
    BoxAnswerer optimise ("Optional position 2 measurement completed", "Start Optimization");
    BoxAnswerer save ("Calibration Completed", "Yes");
    BoxAnswerer startAnswer ("Start Trimora", "Start");
    // A run across midnight is stamped with the day it began or the day it ended.
    const auto startedOn = juce::Time::getCurrentTime();
    Click (Page()->GetStartButton());
    ASSERT_TRUE (PumpUntilTrue ([&save] { return save.pressed.load(); }, "the results offered"));
    // Yes imports the results: the group is stamped calibrated, then they go out.
    ASSERT_TRUE (PumpUntilTrue ([this, startedOn]
    {
        const auto stamp = sim.Setup().GetActiveGroup()->GetCalibrated();
        return stamp == LocalOptimiserRules::CalibratedText (startedOn)
               || stamp == LocalOptimiserRules::CalibratedText (juce::Time::getCurrentTime());
    }, "the results imported"));
    sim.Ticks (2);
    EXPECT_TRUE (secondPosition.pressed.load() && thirdPosition.pressed.load() && optimise.pressed.load());
    Screenshot ("multipoint-saved");

    // Each position's recordings, and a description line pair for each.
    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
        for (auto name : { juce::String (serial) + ".wav", juce::String (serial) + "_1.wav", juce::String (serial) + "_2.wav" })
            EXPECT_TRUE (Dsp().getChildFile (name).existsAsFile()) << name;
    juce::StringArray lines;
    lines.addLines (Dsp().getChildFile ("zelbor.txt").loadFileAsString());
    lines.removeEmptyStrings();
    EXPECT_EQ (lines.size(), 24);

    // The optimiser heard each monitor from where the microphone stood at
    // each position: the alignment follows the mean of the three distances
    // (the right monitor is then the farthest, 0.44 ms farther than the
    // left one, too far apart for the mirrored pair to be evened out), and
    // the levels the mean of what the three positions heard.
    const auto monitors = MonitorsAtPositions();
    ASSERT_EQ (monitors.size(), 3u);
    double distance[3], atMicrophone[3], farthest = 0.0, quietestMonitor = 1.0e9;
    for (int i = 0; i < 3; ++i)
    {
        const auto& p = monitors[(size_t) i];
        ASSERT_EQ (p.distancesM.size(), 3u) << p.serial;
        distance[i] = atMicrophone[i] = 0.0;
        for (double d : p.distancesM)
        {
            distance[i] += d / 3.0;
            atMicrophone[i] += (p.sensitivityDb - 20.0 * std::log10 (d)) / 3.0;
        }
        farthest = std::max (farthest, distance[i]);
        quietestMonitor = std::min (quietestMonitor, atMicrophone[i]);
    }
    for (int i = 0; i < 3; ++i)
    {
        auto& monitor = SpeakerOf<VirtualTwowayGen2> (sim, monitors[(size_t) i].serial);
        EXPECT_NEAR (monitor.DelayMs(), (farthest - distance[i]) / 343.0 * 1000.0, 1.0 / 48.0) << monitors[(size_t) i].serial;
        // The subwoofer is louder at the microphone than every monitor: the
        // quietest loudspeaker is a monitor.
        EXPECT_NEAR (monitor.LevelDb() + monitor.FilterResponseDb (1000.0), quietestMonitor - atMicrophone[i], 0.3)
            << monitors[(size_t) i].serial;
    }
    EXPECT_EQ (sim->GetVolume(), -130.0f);
}

// Left measured at -139 dB: bringing every other loudspeaker down to it
// would leave them playing 99 dB down. Yes to the save question brings the
// refusal, naming the loudspeakers and the files; the room plays as before
// the calibration, and neither the group nor the setup's file is stamped.
TEST_F (LocalOptimisationWindow, AResultNoUserCouldSetRefusesTheImport)
{
    const uint32_t all[] = { kLeft, kRight, kCentre, kSubwoofer };
    // What each loudspeaker plays: level (dB) and delay (ms).
    const auto plays = [this] (uint32_t serial)
    {
        if (serial == kSubwoofer)
            return std::make_pair (SpeakerOf<VirtualSubwooferGen2> (sim, serial).LevelDb(), SpeakerOf<VirtualSubwooferGen2> (sim, serial).DelayMs());
        return std::make_pair (SpeakerOf<VirtualTwowayGen2> (sim, serial).LevelDb(), SpeakerOf<VirtualTwowayGen2> (sim, serial).DelayMs());
    };
    std::map<uint32_t, std::pair<double, double>> playing;
    for (auto serial : all)
        playing[serial] = plays (serial);
    const juce::File setupFile (sim.settings.getValue ("lastUsedSetup"));
    juce::String setupBefore;
    const auto calibratedBefore = sim.Setup().GetActiveGroup()->GetCalibrated();

    BoxAnswerer save ("Calibration Completed", "Yes");
    save.beforePress = [this, &setupBefore, &setupFile]
    {
        setupBefore = setupFile.loadFileAsString();
        // Left's result as the optimiser wrote it, but for its level.
        const auto file = Dsp().getChildFile (juce::String (kLeft) + ".txt");
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());
        for (auto& line : lines)
            if (line.trimStart().startsWith ("[Level_dB]"))
                line = "[Level_dB] -139";
        ASSERT_TRUE (lines.joinIntoString ("\n").contains ("[Level_dB] -139"));
        ASSERT_TRUE (file.replaceWithText (lines.joinIntoString ("\n")));
    };
    MeasureAndOptimise();
    ASSERT_TRUE (PumpUntilTrue ([&] { return save.pressed.load(); }, "the save question"));
    ASSERT_TRUE (PumpUntilTrue ([] { return FindAlertWindow (OptimisationCompletion::kFailureTitle) != nullptr; }, "the refusal"));
    auto* alert = FindAlertWindow (OptimisationCompletion::kFailureTitle);
    SaveScreenshot (alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f), "optimisation-refused");
    const auto box = WaitForBoxAndClose (OptimisationCompletion::kFailureTitle);
    EXPECT_TRUE (box.message.contains ("Nothing was changed.")) << box.message;
    for (auto* name : { "Right: 2000102.txt: level -", "Centre: 2000103.txt: level -", "Subwoofer: 2500201.txt: level -" })
        EXPECT_TRUE (box.message.contains (name)) << box.message;
    EXPECT_TRUE (box.message.contains ("the quietest, Left (2000101.txt) at -139 dB, lies outside -60 to 0 dB")) << box.message;
    ASSERT_TRUE (RunPostedMessages());
    sim.Ticks (2);

    for (auto serial : all)
    {
        EXPECT_NEAR (plays (serial).first, playing[serial].first, 0.05) << serial;
        EXPECT_NEAR (plays (serial).second, playing[serial].second, 1.0 / 48.0) << serial;
    }
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetCalibrated(), calibratedBefore);
    EXPECT_EQ (setupFile.loadFileAsString(), setupBefore) << "the setup's file as it was when the user said Yes";
    EXPECT_FALSE (Dsp().getChildFile ("trimora_levels.txt").exists());
}

// The optimiser's results as it wrote them, but Right's without its
// "[Level_dB]" and Left's without its "[Time_of_Flight_s]". Yes to the save
// question brings the refusal, naming each loudspeaker, its file and the
// key; the room plays as before the calibration, and neither the group, its
// folder nor the setup's file is touched.
TEST_F (LocalOptimisationWindow, AResultWithoutALevelOrATimeOfFlightRefusesTheImport)
{
    const uint32_t all[] = { kLeft, kRight, kCentre, kSubwoofer };
    const auto plays = [this] (uint32_t serial)
    {
        if (serial == kSubwoofer)
            return std::make_pair (SpeakerOf<VirtualSubwooferGen2> (sim, serial).LevelDb(), SpeakerOf<VirtualSubwooferGen2> (sim, serial).DelayMs());
        return std::make_pair (SpeakerOf<VirtualTwowayGen2> (sim, serial).LevelDb(), SpeakerOf<VirtualTwowayGen2> (sim, serial).DelayMs());
    };
    std::map<uint32_t, std::pair<double, double>> playing;
    for (auto serial : all)
        playing[serial] = plays (serial);
    const juce::File setupFile (sim.settings.getValue ("lastUsedSetup"));
    const juce::File groupFolder (sim->GetGroupFolder());
    // What the group's folder and the setup's file hold before: an earlier
    // calibration's files, byte for byte.
    const auto folderBytes = [&groupFolder]
    {
        std::map<juce::String, juce::MemoryBlock> bytes;
        for (const auto& entry : juce::RangedDirectoryIterator (groupFolder, true, "*", juce::File::findFiles))
        {
            juce::MemoryBlock b;
            entry.getFile().loadFileAsData (b);
            bytes[entry.getFile().getRelativePathFrom (groupFolder)] = b;
        }
        return bytes;
    };
    juce::MemoryBlock setupBefore;
    std::map<juce::String, juce::MemoryBlock> folderBefore;
    const auto calibratedBefore = sim.Setup().GetActiveGroup()->GetCalibrated();
    // The geometry the optimiser heard: what Right's level and Left's delay
    // would have been (the test's own reading of its files below).
    double rightLevelFound = 0.0, leftTimeOfFlightFound = 0.0;

    BoxAnswerer save ("Calibration Completed", "Yes");
    save.beforePress = [&]
    {
        ASSERT_TRUE (setupFile.loadFileAsData (setupBefore));
        folderBefore = folderBytes();
        const auto withoutKey = [this] (uint32_t serial, const juce::String& key, double& value)
        {
            const auto file = Dsp().getChildFile (juce::String (serial) + ".txt");
            juce::StringArray lines, kept;
            lines.addLines (file.loadFileAsString());
            for (auto& line : lines)
            {
                if (line.trimStart().startsWith (key))
                    value = line.fromFirstOccurrenceOf (key, false, false).getDoubleValue();
                else
                    kept.add (line);
            }
            ASSERT_EQ (kept.size(), lines.size() - 1) << file.getFullPathName();
            ASSERT_TRUE (file.replaceWithText (kept.joinIntoString ("\n")));
        };
        withoutKey (kRight, "[Level_dB]", rightLevelFound);
        withoutKey (kLeft, "[Time_of_Flight_s]", leftTimeOfFlightFound);
    };
    MeasureAndOptimise();
    ASSERT_TRUE (PumpUntilTrue ([&] { return save.pressed.load(); }, "the save question"));
    ASSERT_TRUE (PumpUntilTrue ([] { return FindAlertWindow (OptimisationCompletion::kFailureTitle) != nullptr; }, "the refusal"));
    auto* alert = FindAlertWindow (OptimisationCompletion::kFailureTitle);
    SaveScreenshot (alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f), "optimisation-refused-missing-key");
    const auto box = WaitForBoxAndClose (OptimisationCompletion::kFailureTitle);
    EXPECT_TRUE (box.message.contains ("Nothing was changed.")) << box.message;
    EXPECT_TRUE (box.message.contains ("Right: 2000102.txt: no [Level_dB] (level)")) << box.message;
    EXPECT_TRUE (box.message.contains ("Left: 2000101.txt: no [Time_of_Flight_s] (time of flight)")) << box.message;
    EXPECT_FALSE (box.message.contains ("Centre")) << box.message;
    ASSERT_TRUE (RunPostedMessages());
    sim.Ticks (2);

    // What the optimiser found was the room's: Right's level as its
    // distance gives it, Left's time of flight its distance and the delay
    // it played with. Neither reached a loudspeaker: each plays as before.
    // Both against Centre's complete result, as the alignment takes them.
    const auto heard = [this] (uint32_t serial)
    {
        const auto& a = SpeakerOf (sim, serial).acoustics;
        double latency = 0.0;
        NodeOf (sim, serial).GetLatency (latency);
        return std::make_pair (a.sensitivityDb - 20.0 * std::log10 (a.distanceM), a.distanceM / 343.0 * 1000.0 + latency * 1000.0);
    };
    const auto centreText = Dsp().getChildFile (juce::String (kCentre) + ".txt").loadFileAsString();
    const auto centreLevelFound = centreText.fromFirstOccurrenceOf ("[Level_dB]", false, false).getDoubleValue();
    const auto centreTimeOfFlightFound = centreText.fromFirstOccurrenceOf ("[Time_of_Flight_s]", false, false).getDoubleValue();
    EXPECT_NEAR (rightLevelFound - centreLevelFound, heard (kRight).first - heard (kCentre).first, 0.5);
    EXPECT_NEAR ((leftTimeOfFlightFound - centreTimeOfFlightFound) * 1000.0,
                 heard (kLeft).second + playing[kLeft].second - heard (kCentre).second - playing[kCentre].second, 1.0 / 48.0);
    for (auto serial : all)
    {
        EXPECT_NEAR (plays (serial).first, playing[serial].first, 0.05) << serial;
        EXPECT_NEAR (plays (serial).second, playing[serial].second, 1.0 / 48.0) << serial;
    }
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetCalibrated(), calibratedBefore);
    juce::MemoryBlock setupAfter;
    ASSERT_TRUE (setupFile.loadFileAsData (setupAfter));
    EXPECT_TRUE (setupAfter == setupBefore) << "the setup's file as it was when the user said Yes";
    EXPECT_TRUE (folderBytes() == folderBefore) << "the group's folder as it was";
    EXPECT_FALSE (Dsp().getChildFile ("trimora_levels.txt").exists());
}

// What the optimiser left is not what its names say: Left's curve is a pipe
// and Right's recording a link to an endless device. Yes to "Calibration
// Completed" keeps the calibration with the group all the same, and the
// window answers throughout: the two are skipped, never opened, and named
// in a box; the group's folder holds the other files and no earlier curve
// under Left's name; the loudspeakers play the calibration the setup file
// holds.
TEST_F (LocalOptimisationWindow, FilesThatAreNotWhatTheirNamesSayAreSkippedAndNamed)
{
    const auto pipe = Dsp().getChildFile (juce::String (kLeft) + ".tt");
    const auto device = Dsp().getChildFile (juce::String (kRight) + ".wav");
    const juce::File groupFolder (sim->GetGroupFolder());
    // A copy that waits on the pipe is given a writer at the deadline: the
    // test then fails instead of hanging.
    PipeWatchdog watchdog (pipe);

    BoxAnswerer save ("Calibration Completed", "Yes");
    save.beforePress = [&]
    {
        ASSERT_TRUE (pipe.deleteFile() && ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600) == 0);
        ASSERT_TRUE (device.deleteFile() && ::symlink ("/dev/zero", device.getFullPathName().toRawUTF8()) == 0);
        // An earlier calibration's curve under Left's name.
        ASSERT_TRUE (groupFolder.createDirectory());
        ASSERT_TRUE (groupFolder.getChildFile (pipe.getFileName()).replaceWithText ("earlier curve"));
    };
    MeasureAndOptimise();
    ASSERT_TRUE (PumpUntilTrue ([&] { return save.pressed.load(); }, "the save question"));
    ASSERT_TRUE (PumpUntilTrue ([] { return FindAlertWindow (CalibrationPageSupport::kKeepingFilesTitle) != nullptr; },
                                "the box naming what was not kept"));
    auto* alert = FindAlertWindow (CalibrationPageSupport::kKeepingFilesTitle);
    SaveScreenshot (alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f), "calibration-files-skipped");
    const auto box = WaitForBoxAndClose (CalibrationPageSupport::kKeepingFilesTitle);
    EXPECT_TRUE (watchdog.Finished()) << "the copy waited on the pipe";
    EXPECT_TRUE (box.message.contains (pipe.getFileName() + ": not a regular file")) << box.message;
    EXPECT_TRUE (box.message.contains (device.getFileName() + ": not a regular file")) << box.message;
    ASSERT_TRUE (PumpUntilTrue ([&]
    {
        return Page() != nullptr && (bool) Page()->getProperties().getWithDefault (AcousticEditorComponent::kLocalResultProperty, false);
    }, "the page told of its result"));
    sim.Ticks (2);

    // Kept with the group: every result and every other file, nothing of the two.
    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
        EXPECT_EQ (groupFolder.getChildFile (juce::String (serial) + ".txt").loadFileAsString(),
                   Dsp().getChildFile (juce::String (serial) + ".txt").loadFileAsString()) << serial;
    EXPECT_EQ (groupFolder.getChildFile (juce::String (kRight) + ".tt").loadFileAsString(),
               Dsp().getChildFile (juce::String (kRight) + ".tt").loadFileAsString());
    EXPECT_TRUE (groupFolder.getChildFile (juce::String (kLeft) + ".wav").existsAsFile());
    EXPECT_FALSE (groupFolder.getChildFile (pipe.getFileName()).exists()) << "no earlier curve passes for this calibration's";
    EXPECT_FALSE (groupFolder.getChildFile (device.getFileName()).exists());

    // The file holds the calibration the loudspeakers play.
    const auto calibrated = sim.Setup().GetActiveGroup()->GetCalibrated();
    EXPECT_TRUE (calibrated.startsWith ("Calibrated ")) << calibrated;
    EXPECT_TRUE (juce::File (sim.settings.getValue ("lastUsedSetup")).loadFileAsString().contains ("Group_Calibrated:" + calibrated));
    EXPECT_NEAR (SpeakerOf<VirtualTwowayGen2> (sim, kLeft).DelayMs(), NodeOf (sim, kLeft).GetDeviceModel()->GetDelay(), 1.0 / 48.0);
    Screenshot ("calibration-files-kept");
}

// An earlier calibration kept in the group's folder; a new run declined (No
// to "Calibration Completed"), then Skip on the calibration page and Skip on
// the phase alignment page, which writes the setup. The group's folder holds
// the earlier calibration byte for byte and nothing of the declined run; the
// loudspeakers play what they played before it.
TEST_F (LocalOptimisationWindow, ADeclinedCalibrationNeverJoinsTheGroupsFolder)
{
    const juce::File groupFolder (sim->GetGroupFolder());
    ASSERT_TRUE (groupFolder.createDirectory());
    for (auto serial : { kLeft, kRight, kCentre, kSubwoofer })
        ASSERT_TRUE (groupFolder.getChildFile (juce::String (serial) + ".txt")
                         .replaceWithText ("[Time_of_Flight_s] 0.0070000\n[Level_dB] -2.00\n"));
    ASSERT_TRUE (groupFolder.getChildFile ("trimora_levels.txt").replaceWithText ("kept earlier\n"));
    const auto folderBytes = [&groupFolder]
    {
        std::map<juce::String, juce::String> bytes;
        for (const auto& entry : juce::RangedDirectoryIterator (groupFolder, true, "*", juce::File::findFilesAndDirectories))
            bytes[entry.getFile().getRelativePathFrom (groupFolder)] = entry.getFile().loadFileAsString();
        return bytes;
    };
    const auto before = folderBytes();
    ASSERT_EQ (before.size(), 5u);
    const uint32_t all[] = { kLeft, kRight, kCentre, kSubwoofer };
    const auto plays = [this] (uint32_t serial)
    {
        if (serial == kSubwoofer)
            return std::make_pair (SpeakerOf<VirtualSubwooferGen2> (sim, serial).LevelDb(), SpeakerOf<VirtualSubwooferGen2> (sim, serial).DelayMs());
        return std::make_pair (SpeakerOf<VirtualTwowayGen2> (sim, serial).LevelDb(), SpeakerOf<VirtualTwowayGen2> (sim, serial).DelayMs());
    };
    std::map<uint32_t, std::pair<double, double>> playing;
    for (auto serial : all)
        playing[serial] = plays (serial);
    const auto calibratedBefore = sim.Setup().GetActiveGroup()->GetCalibrated();

    BoxAnswerer decline ("Calibration Completed", "No");
    MeasureAndOptimise();
    ASSERT_TRUE (PumpUntilTrue ([&] { return decline.pressed.load(); }, "the save question"));
    ASSERT_TRUE (PumpUntilTrue ([] { return FindAlertWindow (OptimizationProgressWindow::kTitle) == nullptr; }, "the window gone"));
    ASSERT_TRUE (PumpUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the loudspeakers put back"));
    // The declined run's curves and recordings lie in the DSP folder.
    int curves = 0, recordings = 0;
    for (auto serial : all)
    {
        curves += Dsp().getChildFile (juce::String (serial) + ".tt").existsAsFile() ? 1 : 0;
        recordings += Dsp().getChildFile (juce::String (serial) + ".wav").existsAsFile() ? 1 : 0;
    }
    ASSERT_EQ (curves, 4);
    ASSERT_EQ (recordings, 4);

    ASSERT_NE (Page(), nullptr);
    Click (Page()->GetSkipButton());
    ASSERT_TRUE (PumpUntilTrue ([this] { return dynamic_cast<SybrelComponent*> (main->GetContent()) != nullptr; }, "the phase alignment page"));
    auto* sybrel = dynamic_cast<SybrelComponent*> (main->GetContent());
    Screenshot ("declined-calibration-phase-page");
    Click (sybrel->GetSkipButton());
    ASSERT_TRUE (PumpUntilTrue ([this] { return dynamic_cast<MonitorControllerComponent*> (main->GetContent()) != nullptr; },
                                "the main page after the setup was written"));
    ASSERT_TRUE (PumpUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the main page's requests"));
    sim.Ticks (2);

    EXPECT_EQ (folderBytes(), before) << "the group's folder holds the calibration the user kept, and only it";
    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetCalibrated(), calibratedBefore);
    EXPECT_TRUE (juce::File (sim.settings.getValue ("lastUsedSetup")).loadFileAsString().contains ("Group_Calibrated:" + calibratedBefore));
    for (auto serial : all)
    {
        EXPECT_NEAR (plays (serial).first, playing[serial].first, 0.05) << serial;
        EXPECT_NEAR (plays (serial).second, playing[serial].second, 1.0 / 48.0) << serial;
    }
}

struct FailureCase
{
    const char* scenario;
    const char* expectedText;   // in the box
};

class OptimiserFailureWindow : public LocalOptimisationWindow, public ::testing::WithParamInterface<FailureCase> {};

TEST_P (OptimiserFailureWindow, NothingIsImportedOrStamped)
{
    const auto& c = GetParam();
    ::setenv ("TQX4_OPTIMIZER_SCENARIO", c.scenario, 1);
    const auto before = sim.Setup().GetActiveGroup()->GetCalibrated();
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    const bool hang = juce::String (c.scenario) == "hang";

    StatusWatcher watcher;
    std::unique_ptr<BoxAnswerer> cancel;
    if (hang)
        cancel = std::make_unique<BoxAnswerer> (OptimizationProgressWindow::kTitle, "Cancel");
    MeasureAndOptimise();
    const auto title = hang ? "Progress" : OptimisationCompletion::kFailureTitle;
    const auto box = WaitForBoxAndClose (title);
    ASSERT_TRUE (box.shown) << watcher.statuses.joinIntoString (" | ");
    EXPECT_TRUE (box.message.contains (c.expectedText)) << box.message;
    // The box is the completion's last word: the window has gone before it.
    ASSERT_TRUE (PumpUntilTrue ([] { return FindAlertWindow (OptimizationProgressWindow::kTitle) == nullptr; }, "the window gone"));

    EXPECT_EQ (sim.Setup().GetActiveGroup()->GetCalibrated(), before);
    EXPECT_FALSE (Dsp().getChildFile ("trimora_levels.txt").exists());
    EXPECT_EQ (juce::File::getCurrentWorkingDirectory(), workingFolder);
}

INSTANTIATE_TEST_SUITE_P (Scenarios, OptimiserFailureWindow, ::testing::Values (
    FailureCase { "error", "Trimora failed: the room could not be optimised" },
    FailureCase { "crash", "ended without results" },
    FailureCase { "hang", "Optimization Aborted!" }));
}

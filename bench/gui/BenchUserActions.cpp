// How long the window goes unanswered while the user's actions reach the
// loudspeakers, beside the same window's idle in the same run: a probe timer
// on the message thread (every 10 ms) records the longest gap between two of
// its calls. The window is the program's own: the main window's content with
// its menus and the main control page on the screen, the loudspeaker-count
// log, the level toasts, the MIDI remote and the message boxes, the demo
// network on the wall clock with its link slowed to 20 and 50 ms per
// request and the service pass on its own thread. Each action starts from a
// message of the loop, as a click does, so a block inside the action's own
// start is a gap the probe sees (and start_ms says how long the start took).
// Rows:
//   a) a group switch by key (arrow keys, keypad),
//   b) a group chosen by the MIDI remote ("Activate Group"),
//   c) a group button of the main page,
//   d) "Mute All" of the main page,
//   e) Store to Loudspeakers, from its dialog's Store button to its end,
//   f) five steps of a filter row's gain box in the acoustic editor,
//   g) the device info call-out opened while a measurement capture holds the
//      bus, and its refresh until the capture ends,
//   h) MIDI mutes, on and off, through a whole room measurement (countdown,
//      each loudspeaker's capture, the restore),
//   i) the "Bass Man" button (two pauses of the bus),
//   j) the adapter's buttons: a group step and five detents of its knob,
//   k) the USB knob: five steps down, then a press (mute),
// and, on the 50 ms link with the demo's 4 loudspeakers and with a room of
// 36 (the demo's and 32 more two-way monitors, all placed and playing in the
// group):
//   l) Group Preset > Add, to the group page showing the new group,
//   m) File > New, to the layout wizard,
//   n) a drop on the layout page (Setup > Edit Layout): a placed monitor
//      pressed, dragged through the window's peer and let go on an empty
//      cell, to the page showing it there,
//   o) the solo of a monitor on the reference-level page (Group Preset >
//      Standard Loudness SPL Calibration), a click on its cell,
// and what the user must hear at once, asked 3 s into a long walk (a group
// switch by key, Group Preset > Add, File > New), at 4 and 36 loudspeakers:
//   p) the mute key during a group switch,
//   q) the console's potentiometer turned to -35 dB during a group switch,
//   r) "Mute All" of the main page during a group switch,
//   s) the mute key during Group Preset > Add,
//   t) the mute key during File > New.
// Rows p) to t) record urgent_ms, from the ask until the master level
// broadcast that carries it (every loudspeaker takes it at once) has gone
// out, the requests the bus carried meanwhile (urgent_requests: the lock
// lets the ask in after the walk's step in progress, at most
// ControllerLock::kMaxRequestsPerHold requests; the potentiometer is read by
// the service pass first), walk_still_running_at_ask, and walk_ms, the
// whole walk's time.
// Rows l) to o) also count what the virtual loudspeakers received during the
// action (requests beyond the service pass's pings and identity reads): how
// many of the setup's loudspeakers the group's activation, the new setup's
// reset or the drop's routing reached, whether the new setup silenced them,
// whether the dropped monitor went from drag mode back to normal output, and
// how many of the group's loudspeakers were left with the solo's indicator.
// The capture of g) holds the bus for kCaptureHoldMs and a short recording
// after it. Each row records whether it saw its end before the 60 s cap
// (reached_end) and limit_ms, its idle gap + 50 ms, and where the message
// thread was during its longest gap, by the kernel's account: on a processor
// (action_gap_on_cpu_ms), ready and waiting for one on a busy machine
// (action_gap_run_queue_ms), or asleep (action_gap_asleep_ms: the loop's own
// wait for its next message, or a lock or a reply; MessageThreadProbe.h).
// Figures are counters; nothing here is a test.

#include "MessageThreadProbe.h"

#include "app/LoudspeakerCountLog.h"
#include "controller/calibration/RoomMeasurementRun.h"
#include "controller/core/MainController.h"
#include "controller/remote/kesPowerMateUSB.h"
#include "controller/remote/MidiHandler.h"
#include "network/Clock.h"
#include "network/kesKNetEngine.h"
#include "network/SpeakerNode.h"
#include "sim/SimulatedConsole.h"
#include "sim/SimulatedKNetNetwork.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualLoudspeaker.h"
#include "sim/VirtualMidiController.h"
#include "sim/VirtualTqxAdapter.h"
#include "ui/devices/AcousticEditorComponent.h"
#include "ui/devices/DeviceControlComponent.h"
#include "ui/devices/FilterContainerComponent.h"
#include "ui/devices/FilterControlComponent.h"
#include "ui/devices/StoreSettingsComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/KestrovLookAndFeel.h"
#include "ui/main/LevelToast.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/ShellCommands.h"
#include "ui/main/MainMenuModel.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "network/NodeImageStates.h"
#include "sim/VirtualClock.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include "controller/core/SystemSetup.h"

namespace
{
    constexpr int kProbePeriodMs = MessageThreadProbe::kPeriodMs;
    constexpr int kIdleMs = 1500;
    constexpr int kCaptureHoldMs = 2000;
    // Reports of the recording after the hold: each is one exchange on the
    // slowed link.
    constexpr int kCaptureReports = 20;
    // The room measurement's captures: a short recording each.
    constexpr int kRoomCaptureReports = 200;
    constexpr int kMidiMutePeriodMs = 300;
    constexpr int kLimitMs = 60000;
    constexpr uint8_t kCaptureAddress = 0x70;
    constexpr int kKnobSteps = 5;
    constexpr int kGainSteps = 5;
    constexpr float kStartLevelDb = -30.0f;

    // The rooms of rows l) to o): the demo's loudspeakers, or the demo's
    // and this many more two-way monitors.
    constexpr int kDemoLoudspeakers = 4;
    constexpr int kRoomLoudspeakers = 36;
    constexpr uint32_t kFirstRoomSerial = 2000200;
    constexpr int kRoomGridSize = 7;
    // What a loudspeaker hears of the bus (its requests' command bytes).
    constexpr uint8_t kPingCommand = VirtualLoudspeaker::kPingCommand;
    constexpr uint8_t kSignalModeCommand = VirtualLoudspeaker::kSignalModeCommand;
    constexpr uint8_t kIndicatorCommand = VirtualLoudspeaker::kIndicatorCommand;
    constexpr uint8_t kBarcodeCommand = VirtualLoudspeaker::kBarcodeCommand;
    // Signal-mode flags of a monitor held by a drag, and of one put down.
    constexpr uint8_t kDraggedFlags = 0x80;
    constexpr uint8_t kPlacedFlags = 0x1C;
    // The indicator's bit of a loudspeaker that does not play.
    constexpr uint8_t kNotAudibleBit = 0x01;
    // A master level at or below this plays nothing one could hear.
    constexpr double kSilentGain = 1.0e-5;   // -100 dB
    constexpr int kDragSteps = 12;

    enum class Action { keyGroupSwitch, midiActivateGroup, groupButton, muteAll, store, editorGainSteps,
                        callOutDuringCapture, midiMuteDuringRoomMeasurement, bassMan, adapterButtons, usbKnob,
                        groupPresetAdd, fileNew, layoutDrop, referenceSolo,
                        muteKeyDuringSwitch, potentiometerDuringSwitch, muteAllDuringSwitch, muteKeyDuringAdd, muteKeyDuringNew };

    // Rows p) to t): how far into the walk the user asks, and the level the
    // potentiometer is turned to.
    constexpr double kUrgentAfterMs = 3000.0;
    constexpr float kTurnedToDb = -35.0f;

    double Now() { return juce::Time::getMillisecondCounterHiRes(); }

    void Pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    struct Gaps
    {
        double longestGapMs = 0;
        // Where the message thread was during the longest gap.
        double onCpuMs = 0, runQueueMs = 0, asleepMs = 0;
        double startMs = 0;
        bool reachedEnd = false;
    };

    // Runs the message loop from start until done holds. start runs from a
    // message of the loop, as a click's handler does: the probe sees a block
    // inside it as a gap.
    Gaps LongestGapWhile (const std::function<void()>& start, const std::function<bool()>& done)
    {
        Gaps gaps;
        MessageThreadProbe probe;
        Pump (3 * kProbePeriodMs);
        std::atomic<bool> started { start == nullptr };
        if (start != nullptr)
            juce::MessageManager::callAsync ([&]
            {
                const double t = Now();
                start();
                gaps.startMs = Now() - t;
                started = true;
            });
        const double end = Now() + kLimitMs;
        while (! (gaps.reachedEnd = started && done()) && Now() < end)
            Pump (kProbePeriodMs);
        gaps.longestGapMs = std::max (probe.GetLongestGapMs(), gaps.startMs);
        gaps.onCpuMs = probe.GetLongestGapOnCpuMs();
        gaps.runQueueMs = probe.GetLongestGapRunQueueMs();
        gaps.asleepMs = probe.GetLongestGapAsleepMs();
        return gaps;
    }

    // A loudspeaker whose measurement holds the bus for a while, as a
    // recording of several seconds holds it.
    class HoldingLoudspeaker final : public VirtualLoudspeaker
    {
    public:
        using VirtualLoudspeaker::VirtualLoudspeaker;
        std::vector<float> RenderMeasurement (const MeasurementSetup& setup) const override
        {
            playing.signal();
            juce::Thread::sleep (kCaptureHoldMs);
            return std::vector<float> ((size_t) setup.sampleCount, 0.1f);
        }
        mutable juce::WaitableEvent playing { true };
    };

    struct Keys final : public ShellCommands::WindowControl
    {
        void HideMainWindow() override {}
        void ResumeMainWindow() override {}
        void RegisterCommands() override {}
    };

    // The program's message boxes and progress windows; its questions are
    // answered Yes, as a user at the bench would.
    class AnsweringUi final : public ControllerUi
    {
    public:
        void ShowMessage (const juce::String& t, const juce::String& m, Icon i) override { shown.ShowMessage (t, m, i); }
        bool AskYesNo (const juce::String&, const juce::String&) override { return true; }
        bool RunWithProgress (const juce::String& title, Task task) override { return shown.RunWithProgress (title, std::move (task)); }
        void CloseAllWindows() override { shown.CloseAllWindows(); }

    private:
        GuiControllerUi shown;
    };

    struct QuietProgress final : public ControllerUi::Progress
    {
        void SetProgress (double) override {}
        void SetStatus (const juce::String&) override {}
        bool ShouldExit() const override { return false; }
    };

    // The demo's network and, for a room, 32 more two-way monitors, on a
    // link of the given latency.
    juce::String ScenarioText (int loudspeakers, double latencyMs)
    {
        auto scenario = juce::JSON::parse (juce::File (TQX_SCENARIO_DIR).getChildFile ("demo.json"));
        auto* root = scenario.getDynamicObject();
        if (root == nullptr)
            return {};
        root->removeProperty ("setupFile");
        auto* list = root->getProperty ("loudspeakers").getArray();
        for (int i = 0; list != nullptr && i < loudspeakers - kDemoLoudspeakers; ++i)
        {
            auto* speaker = new juce::DynamicObject();
            for (const auto& [key, value] : std::vector<std::pair<const char*, juce::var>> {
                     { "name", "Monitor " + juce::String (i + kDemoLoudspeakers + 1) }, { "model", "K203A" }, { "type", "2" },
                     { "serial", (int) kFirstRoomSerial + i }, { "generation", 2 }, { "hardwareVersion", "0.2.0" },
                     { "microVersion", "1.4.5.2831" }, { "dspVersion", "2831" }, { "sensitivityDb", 110.0 }, { "distanceM", 3.0 } })
                speaker->setProperty (key, value);
            list->add (juce::var (speaker));
        }
        auto* link = new juce::DynamicObject();
        link->setProperty ("latencyMs", latencyMs);
        root->setProperty ("link", juce::var (link));
        return juce::JSON::toString (scenario);
    }

    // Addresses of the network's loudspeakers, read between two requests.
    std::map<uint8_t, VirtualLoudspeaker*> AddressesOf (SimulatedKNetNetwork& network, const std::vector<VirtualLoudspeaker*>& speakers)
    {
        std::map<uint8_t, VirtualLoudspeaker*> byAddress;
        network.ChangeBetweenRequests ([&]
        {
            for (auto* s : speakers)
                if (s->GetBusAddress() != 0)
                    byAddress[s->GetBusAddress()] = s;
        });
        return byAddress;
    }

    // Every one of the loudspeakers has had its barcode read: the last step
    // of its binding.
    bool AllBound (SimulatedKNetNetwork& network, const std::vector<VirtualLoudspeaker*>& speakers)
    {
        const auto byAddress = AddressesOf (network, speakers);
        std::set<VirtualLoudspeaker*> read;
        for (const auto& logged : network.GetRequestLog())
            if (logged.request.command == kBarcodeCommand)
                if (auto found = byAddress.find (logged.request.address); found != byAddress.end())
                    read.insert (found->second);
        return (int) read.size() == (int) speakers.size();
    }

    std::vector<VirtualLoudspeaker*> LoudspeakersOf (SimulatedKNetNetwork& network, const VirtualLoudspeaker* except)
    {
        std::vector<VirtualLoudspeaker*> speakers;
        for (auto* device : network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (device); s != nullptr && s != except)
                speakers.push_back (s);
        return speakers;
    }

    // The room's setup as the program itself writes it: every loudspeaker
    // found, placed on the three rings round the listener and playing in the
    // group. Made once, on a fast link and the virtual clock.
    juce::File RoomSetupFile()
    {
        static const juce::File file = []
        {
            const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tqx-bench-room", "");
            folder.createDirectory();
            const auto written = folder.getChildFile ("room.kjv");
            VirtualClock clock;
            SimulatedKNetNetwork network (clock);
            if (SimulatedScenario::LoadFromText (ScenarioText (kRoomLoudspeakers, 0.0), network).isNotEmpty())
                return juce::File();
            const auto speakers = LoudspeakersOf (network, nullptr);
            juce::PropertySet settings;
            MainController::Options options;
            options.hid = network.CreateHidApi();
            options.clock = &clock;
            options.runServiceTimer = false;
            options.folders = ApplicationFolders::Locations::ForHome (folder.getChildFile ("home"));
            options.settings = &settings;
            MainController controller (std::move (options));
            controller.Initialise ("4.1.0");
            // The service pass a tick at a time, as the program's timer runs it.
            for (int tick = 0; tick < 3000 && ! AllBound (network, speakers); ++tick)
            {
                clock.Advance (MainController::kServicePeriodMs);
                controller.timerCallback();
                while (controller.IsSendingUserActions())
                    Pump (1);
            }
            int placed = 0;
            {
                auto hold = controller.HoldSetup();
                hold->SetGridSize (kRoomGridSize);
            }
            // A step a loudspeaker, as the program walks them.
            for (auto node : controller.Nodes())
            {
                // Rings 1 to 3 hold 6, 12 and 18 places.
                const int ring = placed < 6 ? 1 : placed < 18 ? 2 : 3;
                const int index = placed - (ring == 1 ? 0 : ring == 2 ? 6 : 18);
                node->SetLayoutPosition (kRoomGridSize, ring, index, 0, true);
                if (auto* model = node->GetDeviceModel())
                    model->SetGroupOn (true);
                ++placed;
            }
            {
                auto hold = controller.HoldSetup();
                hold->RenameActiveGroup ("Room");
                hold->MarkActiveGroupDefined();
            }
            const bool ok = placed == kRoomLoudspeakers && controller.WriteSetup (written.getFullPathName(), false);
            Pump (50);
            return ok ? written : juce::File();
        }();
        return file;
    }

    struct Room
    {
        SimulatedKNetNetwork network { SystemClock::Instance() };
        juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tqx-bench-actions", "");
        juce::PropertySet settings;
        std::unique_ptr<juce::PropertiesFile> midiSettings;
        VirtualMidiController surface;
        AnsweringUi ui;
        std::unique_ptr<MainController> controller;
        std::unique_ptr<MidiHandler> midi;
        std::unique_ptr<LoudspeakerCountLog> loudspeakerLog;
        std::unique_ptr<LevelToastNotifier> toasts;
        std::unique_ptr<juce::DocumentWindow> window;
        MainComponent* main = nullptr;
        HoldingLoudspeaker* holder = nullptr;
        VirtualTqxAdapter* adapter = nullptr;
        VirtualPowerMate& powerMate = network.AddPowerMate();
        // The loudspeakers the setup names (the holder is not one of them).
        std::vector<VirtualLoudspeaker*> setupLoudspeakers;
        juce::File journal;
        juce::String error;

        // potentiometer: the demo's adapter has one wired, which owns the
        // level; its knob's steps count only without it. loudspeakers: the
        // demo's 4, or a room of 36 with its setup: one group of all 36, or
        // with twoGroups the scenario's room-36.kjv, two groups of 18 (a
        // group switch there sends every loudspeaker its settings).
        Room (double latencyMs, bool potentiometer, int loudspeakers = kDemoLoudspeakers, bool twoGroups = false)
        {
            const juce::File scenarios (TQX_SCENARIO_DIR);
            home.createDirectory();
            const auto copy = home.getChildFile ("demo.kjv");
            if (loudspeakers == kDemoLoudspeakers)
            {
                error = SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), network);
                scenarios.getChildFile ("demo.kjv").copyFileTo (copy);
            }
            else
            {
                const auto roomSetup = twoGroups ? scenarios.getChildFile ("room-36.kjv") : RoomSetupFile();
                error = roomSetup == juce::File() ? "the room's setup was not written"
                                                  : SimulatedScenario::LoadFromText (ScenarioText (loudspeakers, latencyMs), network);
                roomSetup.copyFileTo (copy);
            }
            network.linkLatencyMs = latencyMs;
            settings.setValue ("lastUsedSetup", copy.getFullPathName());
            setupLoudspeakers = LoudspeakersOf (network, nullptr);

            VirtualLoudspeaker::Identity identity;
            identity.serial = 2999999;
            holder = &network.Add<HoldingLoudspeaker> (identity);
            holder->SetBusAddress (kCaptureAddress);
            holder->acoustics.captureReports = kCaptureReports;
            for (auto* device : network.GetDevices())
            {
                if (auto* a = dynamic_cast<VirtualTqxAdapter*> (device))
                    adapter = a;
                else if (auto* s = dynamic_cast<VirtualLoudspeaker*> (device); s != nullptr && s != holder)
                    s->acoustics.captureReports = kRoomCaptureReports;
            }
            if (adapter != nullptr)
            {
                adapter->potentiometer.present = potentiometer;
                // The room measurement hears the loudspeakers in a room.
                adapter->microphone.room = true;
                adapter->microphone.noiseDbFs = -75.0;
            }

            MainController::Options options;
            options.hid = network.CreateHidApi();
            options.runServiceTimer = false;
            options.folders = ApplicationFolders::Locations::ForHome (home);
            options.settings = &settings;
            options.knobFactory = [this] { return std::make_unique<kesPowerMateUSB> (network.CreateHidApi()); };
            controller = std::make_unique<MainController> (std::move (options));
            controller->SetUi (&ui);
            controller->Initialise ("4.1.0");
            controller->LoadLastUsedSetup();
            controller->StartNetworkService();
            loudspeakerLog = std::make_unique<LoudspeakerCountLog> (*controller);

            juce::PropertiesFile::Options midiOptions;
            midiOptions.applicationName = "TQXv4";
            midiOptions.filenameSuffix = "cfg";
            midiSettings = std::make_unique<juce::PropertiesFile> (home.getChildFile ("TQXv4.cfg"), midiOptions);
            midiSettings->setValue ("midiEnabled", true);
            midiSettings->setValue ("midiInputDevice", "VIRTUAL-midi-1");
            midiSettings->setValue ("midiOutputDevice", "virtual-midi-1");
            midi = std::make_unique<MidiHandler> (*controller, *midiSettings, surface);
            controller->SetRemoteFeedback (midi.get());
            toasts = std::make_unique<LevelToastNotifier> (*controller, settings, [] { return false; });

            // The program's window on the screen, as the user sees it.
            auto content = std::make_unique<MainComponent> (*controller, settings, MainComponent::ProgramPages (*controller),
                                                            std::function<void()>());
            main = content.get();
            window = std::make_unique<juce::DocumentWindow> ("TQX4", juce::Colours::black, 0);
            window->setUsingNativeTitleBar (true);
            window->setContentOwned (content.release(), false);
            window->setBounds (40, 40, 1100, 740);
            window->setVisible (true);
            main->ShowMainView();

            // Every loudspeaker of the setup found and sent its settings.
            const double end = Now() + (loudspeakers == kDemoLoudspeakers ? 1 : 4) * kLimitMs;
            while (OnlineCount() < loudspeakers && Now() < end)
                Pump (50);
            while (loudspeakers != kDemoLoudspeakers && ! AllBound (network, setupLoudspeakers) && Now() < end)
                Pump (50);
            Pump (500);
            // The USB knob, as Setup > Enable USB Controller finds it.
            if (auto hold = controller->HoldSetup())
                hold->SetPowerMateEnabled (true);

            // A known level that the steps down do not leave the range from.
            controller->RequestLevel (controller->CurrentSetupId(), kStartLevelDb, MainController::LevelFrom::program);
            const double sentBy = Now() + kLimitMs;
            while (controller->IsSendingUserActions() && Now() < sentBy)
                Pump (10);
        }

        ~Room()
        {
            StopJournal();
            Utils::CloseAllWindows();
            window.reset();
            toasts.reset();
            controller->SetRemoteFeedback (nullptr);
            midi.reset();
            loudspeakerLog.reset();
            controller->StopNetworkService();
            controller->SetUi (nullptr);
            controller.reset();
            home.deleteRecursively();
        }

        int OnlineCount()
        {
            int online = 0;
            for (auto node : controller->Nodes())
                online += node->IsOnline() ? 1 : 0;
            return online;
        }

        int OtherGroup() const
        {
            return controller->GetRequestedGroupIndex() == 1 ? 2 : 1;
        }

        MonitorControllerComponent* Page() const
        {
            return dynamic_cast<MonitorControllerComponent*> (main->GetContent());
        }

        // The page's button of that text, found as a user finds it.
        juce::Button* PageButton (const juce::String& text) const
        {
            if (auto* page = Page())
                for (auto* child : page->getChildren())
                    if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text && b->isVisible())
                        return b;
            return nullptr;
        }

        juce::String GroupName (int n)
        {
            auto hold = controller->HoldSetup();
            return hold ? hold->GetGroupName (n) : juce::String();
        }

        // The pointer at a point of the window, as the window's peer
        // receives it from the display.
        void Mouse (juce::Point<float> at, bool leftDown)
        {
            juce::ModifierKeys::currentModifiers = leftDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)
                                                            : juce::ModifierKeys();
            if (auto* peer = window->getPeer())
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::currentModifiers,
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                        juce::Time::currentTimeMillis());
        }

        juce::Point<float> CentreOf (juce::Component& c) const
        {
            return window->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        }

        // A menu's item chosen, as the menu bar hands it to the window.
        void Choose (int menu, int item) { main->menuItemSelected (item, menu); }

        // From now on every request is written down with the serial of the
        // loudspeaker it was for at that moment (a new setup gives the bus
        // new addresses).
        void StartJournal()
        {
            journal = home.getNonexistentChildFile ("journal", ".txt");
            network.SetJournal (journal);
        }

        void StopJournal() { network.SetJournal (juce::File()); }

        // The requests each of the setup's loudspeakers received since the
        // journal was started, oldest first.
        std::map<VirtualLoudspeaker*, std::vector<KNetRequestFrame>> Received()
        {
            std::map<juce::String, VirtualLoudspeaker*> bySerial;
            std::map<VirtualLoudspeaker*, std::vector<KNetRequestFrame>> received;
            for (auto* s : setupLoudspeakers)
            {
                bySerial[juce::String (s->GetSerial())] = s;
                received[s];
            }
            juce::StringArray lines;
            network.ChangeBetweenRequests ([&] { lines = juce::StringArray::fromLines (journal.loadFileAsString()); });
            for (const auto& line : lines)
            {
                const auto words = juce::StringArray::fromTokens (line, " ", "");
                const auto found = words.size() >= 2 ? bySerial.find (words[0]) : bySerial.end();
                if (found == bySerial.end())
                    continue;
                KNetRequestFrame request;
                request.command = (uint8_t) words[1].getHexValue32();
                for (int i = 2; i < words.size(); ++i)
                    request.payload.push_back ((uint8_t) words[i].getHexValue32());
                received[found->second].push_back (request);
            }
            return received;
        }

        // How many of the setup's loudspeakers received more than the
        // service pass's pings and identity reads since the journal was started.
        int LoudspeakersReached()
        {
            int reached = 0;
            for (const auto& [speaker, requests] : Received())
                reached += std::any_of (requests.begin(), requests.end(), [] (const KNetRequestFrame& r)
                {
                    return r.command != kPingCommand && r.command != VirtualLoudspeaker::kIdentityCommand
                        && r.command != VirtualLoudspeaker::kIdentityGen2Command && r.command != kBarcodeCommand;
                }) ? 1 : 0;
            return reached;
        }

        // How many of the setup's loudspeakers play nothing, by the master
        // level they last received.
        int LoudspeakersSilent()
        {
            int silent = 0;
            network.ChangeBetweenRequests ([&]
            {
                for (auto* s : setupLoudspeakers)
                    silent += s->GetMasterGain() <= kSilentGain ? 1 : 0;
            });
            return silent;
        }

        // The capture on a thread of its own; set when it ended.
        std::thread StartCapture (std::atomic<bool>& ended)
        {
            // The start-up's bus reset took the holder's address, and the
            // discovery gave it one of the setup's.
            holder->SetBusAddress (kCaptureAddress);
            std::thread worker ([this, &ended]
            {
                KNetMessage message;
                const std::vector<uint8_t> request { kCaptureAddress, 0x05, 0x05, 0x80, 0x00, 0x00, 0x00, 0x00,
                                                     0x16, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA };
                message.Clear();
                for (auto b : request)
                    message.request.AppendByte (b);
                message.EndRequest();
                controller->GetEngine()->Transact (message);
                ended = true;
            });
            holder->playing.wait (kLimitMs);
            return worker;
        }
    };

    template <typename T>
    T* OpenWindowContent()
    {
        for (auto& w : Utils::GetWindowList())
            if (w != nullptr)
                if (auto* c = dynamic_cast<T*> (w->getContentComponent()))
                    return c;
        return nullptr;
    }

    // The first monitor of the group shown on the grid, and its cell.
    std::pair<const NodeView*, HexTestComponent*> PlacedMonitor (const SetupView& view, const CustomHexLayoutComponent& grid)
    {
        for (const auto& node : view.nodes)
            if (node.online && node.IsPlaced() && node.IsInGroup() && node.type != "1")
                if (auto* cell = grid.GetCell (node.ring, node.index); cell != nullptr && cell->GetNodeName() == node.uniqueName)
                    return { &node, cell };
        return { nullptr, nullptr };
    }

    // The first cell of the grid's rings with no loudspeaker on it.
    HexTestComponent* EmptyCell (const CustomHexLayoutComponent& grid)
    {
        for (int ring = 1; ring < grid.GetRingCount(); ++ring)
            for (int index = 0; index < 6 * ring; ++index)
                if (auto* cell = grid.GetCell (ring, index); cell != nullptr && cell->GetNodeName().isEmpty() && cell->isShowing())
                    return cell;
        return nullptr;
    }

    bool IsUrgentDuringWalk (Action action)
    {
        return action == Action::muteKeyDuringSwitch || action == Action::potentiometerDuringSwitch || action == Action::muteAllDuringSwitch
            || action == Action::muteKeyDuringAdd || action == Action::muteKeyDuringNew;
    }

    // Rows p) to t): the walk started as the user starts it, the urgent
    // request asked kUrgentAfterMs into it, the time until every loudspeaker
    // of the setup plays it, then the walk to its end.
    Gaps UrgentDuringWalk (benchmark::State& state, Room& room, Action action)
    {
        auto& controller = *room.controller;
        Keys keys;
        const auto sent = [&controller] { return ! controller.IsSendingUserActions(); };
        // Heard once the master level broadcast every loudspeaker takes at
        // once has gone out with it (a switch silences the loudspeakers
        // itself, so what they play says nothing of the mute).
        const float wantedDb = action == Action::potentiometerDuringSwitch ? kTurnedToDb : MainController::kMuteDb;
        const auto gain = kesKNetEngine::MasterGainWord (wantedDb);
        juce::String line = "broadcast " + juce::String::toHexString ((int) kesKNetEngine::kMasterVolumeCommand).paddedLeft ('0', 2);
        for (int shift : { 16, 8, 0 })
            line << " " << juce::String::toHexString ((int) ((gain >> shift) & 0xFF)).paddedLeft ('0', 2);
        const auto plays = [&room, line]
        {
            juce::String text;
            room.network.ChangeBetweenRequests ([&] { text = room.journal.loadFileAsString(); });
            return text.contains (line);
        };

        const double walkStart = Now();
        std::function<bool()> walkDone = [&] { return ! controller.IsApplyingGroup() && sent(); };
        juce::MessageManager::callAsync ([&]
        {
            switch (action)
            {
                case Action::muteKeyDuringAdd:
                    room.Choose (MainMenu::groupPreset, MainMenu::GroupItem::add);
                    break;
                case Action::muteKeyDuringNew:
                    room.Choose (MainMenu::file, MainMenu::FileItem::newSetup);
                    break;
                default:
                    ShellCommands::Perform (room.OtherGroup() == 2 ? ShellCommands::groupUp : ShellCommands::groupDown, &controller.Door(), keys);
                    break;
            }
        });
        while (Now() - walkStart < kUrgentAfterMs)
            Pump (kProbePeriodMs);
        state.counters["walk_still_running_at_ask"] = walkDone() ? 0 : 1;

        room.StartJournal();
        double askedAt = 0.0;
        Gaps gaps = LongestGapWhile ([&]
        {
            askedAt = Now();
            switch (action)
            {
                case Action::potentiometerDuringSwitch:
                    SimulatedConsole::Apply (room.network, "pot " + std::to_string ((int) kTurnedToDb));
                    break;
                case Action::muteAllDuringSwitch:
                    if (auto* button = room.PageButton (juce::translate ("Mute All")); button != nullptr && button->isEnabled())
                        button->setToggleState (true, juce::sendNotificationSync);
                    break;
                default:
                    ShellCommands::Perform (ShellCommands::toggleMute, &controller.Door(), keys);
                    break;
            }
        }, plays);
        state.counters["urgent_ms"] = gaps.reachedEnd ? Now() - askedAt : -1.0;
        // Every request the bus carried from the ask to the level's own.
        juce::String journalText;
        room.network.ChangeBetweenRequests ([&] { journalText = room.journal.loadFileAsString(); });
        const auto before = journalText.upToFirstOccurrenceOf (line, false, false);
        state.counters["urgent_requests"] = juce::StringArray::fromLines (before).size();
        state.counters["urgent_heard"] = gaps.reachedEnd ? 1 : 0;

        const double by = Now() + kLimitMs * 2;
        while (! walkDone() && Now() < by)
            Pump (kProbePeriodMs);
        state.counters["walk_ms"] = Now() - walkStart;
        return gaps;
    }

    void Run (benchmark::State& state, Action action, double latencyMs, int loudspeakers)
    {
        KestrovLookAndFeel lookAndFeel { juce::LookAndFeel_V4::getDarkColourScheme() };
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        for (auto _ : state)
        {
            Room room (latencyMs, action != Action::adapterButtons, loudspeakers, IsUrgentDuringWalk (action));
            if (room.error.isNotEmpty() || room.Page() == nullptr)
            {
                state.SkipWithError (room.error.isNotEmpty() ? room.error.toRawUTF8() : "no main page");
                break;
            }
            auto& controller = *room.controller;
            Keys keys;
            state.counters["loudspeakers"] = (double) room.setupLoudspeakers.size();

            // The page a row acts on, opened from its menu before the idle.
            const auto opened = [&] (const std::function<bool()>& shown)
            {
                const double by = Now() + kLimitMs;
                while (! (shown() && ! controller.IsSendingUserActions()) && Now() < by)
                    Pump (kProbePeriodMs);
                return shown();
            };
            if (action == Action::layoutDrop)
            {
                room.Choose (MainMenu::setup, MainMenu::SetupItem::editLayout);
                if (! opened ([&] { return dynamic_cast<CreateLayoutComponent*> (room.main->GetContent()) != nullptr; }))
                {
                    state.SkipWithError ("no layout page");
                    break;
                }
            }
            else if (action == Action::referenceSolo)
            {
                room.Choose (MainMenu::groupPreset, MainMenu::GroupItem::referenceLevel);
                if (! opened ([&] { return dynamic_cast<RefCalComponent*> (room.main->GetContent()) != nullptr; }))
                {
                    state.SkipWithError ("no reference-level page");
                    break;
                }
            }

            const double idleStart = Now();
            const auto idle = LongestGapWhile ({}, [idleStart] { return Now() - idleStart > kIdleMs; });
            state.counters["idle_gap_ms"] = idle.longestGapMs;
            state.counters["idle_gap_run_queue_ms"] = idle.runQueueMs;

            const auto sent = [&controller] { return ! controller.IsSendingUserActions(); };
            const double start = Now();
            std::atomic<bool> captureEnded { false };
            std::thread capture;
            std::unique_ptr<DeviceControlComponent> callOut;
            Gaps gaps;

            switch (action)
            {
                case Action::keyGroupSwitch:
                {
                    const int id = room.OtherGroup() == 2 ? ShellCommands::groupUp : ShellCommands::groupDown;
                    gaps = LongestGapWhile ([&] { ShellCommands::Perform (id, &controller.Door(), keys); }, sent);
                    break;
                }
                case Action::midiActivateGroup:
                {
                    // "Activate Group" n.
                    const int cc = MidiHandler::Defaults::activateGroup1 + room.OtherGroup() - 1;
                    gaps = LongestGapWhile ([&]
                    {
                        room.surface.SendControlChange (1, cc, 127);
                        while (room.midi->DeliverPendingMessages() > 0) {}
                    }, sent);
                    break;
                }
                case Action::groupButton:
                {
                    auto* button = room.PageButton (room.GroupName (room.OtherGroup()));
                    if (button == nullptr)
                    {
                        state.SkipWithError ("no group button");
                        break;
                    }
                    gaps = LongestGapWhile ([&] { button->setToggleState (true, juce::sendNotificationSync); }, sent);
                    break;
                }
                case Action::muteAll:
                {
                    auto* button = room.PageButton (juce::translate ("Mute All"));
                    if (button == nullptr)
                    {
                        state.SkipWithError ("no Mute All button");
                        break;
                    }
                    gaps = LongestGapWhile ([&] { button->setToggleState (! button->getToggleState(), juce::sendNotificationSync); }, sent);
                    break;
                }
                case Action::store:
                {
                    Utils::ShowInWindow (std::make_unique<StoreSettingsComponent> (controller, room.main), StoreSettingsComponent::kWindowTitle,
                                         StoreSettingsComponent::kWidth);
                    auto* dialog = OpenWindowContent<StoreSettingsComponent>();
                    if (dialog == nullptr)
                    {
                        state.SkipWithError ("no store dialog");
                        break;
                    }
                    juce::Component::SafePointer<StoreSettingsComponent> open (dialog);
                    // To its end: the dialog closed and the group put back.
                    gaps = LongestGapWhile ([&] { dialog->GetStoreButton().triggerClick(); },
                                            [&] { return open == nullptr && ! controller.IsApplyingGroup() && sent(); });
                    break;
                }
                case Action::editorGainSteps:
                {
                    const auto view = controller.View();
                    if (view->nodes.empty() || Utils::ShowAcousticEditor (controller, room.main, view->nodes.front().uniqueName, false) == nullptr)
                    {
                        state.SkipWithError ("no acoustic editor");
                        break;
                    }
                    auto* editor = OpenWindowContent<AcousticEditorComponent>();
                    auto* row = editor != nullptr && editor->GetFilterColumn().GetRowCount() > 0 ? editor->GetFilterColumn().GetRow (0) : nullptr;
                    if (row == nullptr)
                    {
                        state.SkipWithError ("no filter row");
                        break;
                    }
                    auto& box = row->GetGainBox();
                    Pump (200);
                    gaps = LongestGapWhile ([&]
                    {
                        // Five presses of its "-" button, each a step of its own.
                        for (int i = 0; i < kGainSteps; ++i)
                            box.setValue (box.getValue() - box.getInterval(), juce::sendNotificationSync);
                    }, sent);
                    break;
                }
                case Action::callOutDuringCapture:
                {
                    const auto view = controller.View();
                    const auto first = view->nodes.empty() ? juce::String() : view->nodes.front().uniqueName;
                    capture = room.StartCapture (captureEnded);
                    // The call-out refreshes itself every 500 ms while it is open.
                    gaps = LongestGapWhile ([&]
                    {
                        callOut = std::make_unique<DeviceControlComponent> (first, nullptr, controller);
                    }, [&] { return captureEnded.load(); });
                    break;
                }
                case Action::midiMuteDuringRoomMeasurement:
                {
                    std::atomic<bool> measured { false };
                    std::thread run ([&]
                    {
                        QuietProgress progress;
                        controller.SetPollingEnabled (false);
                        RoomMeasurementRun (controller, 0, RoomMeasurementRun::kMethodLocal).Run (progress);
                        controller.SetPollingEnabled (true);
                        measured = true;
                    });
                    // The remote's mute, on and off, while the measurement runs.
                    double nextMute = Now();
                    bool muteOn = true;
                    gaps = LongestGapWhile ({}, [&]
                    {
                        if (Now() >= nextMute && ! measured)
                        {
                            room.surface.SendControlChange (MidiHandler::Defaults::channel, MidiHandler::Defaults::mute,
                                                            muteOn ? 127 : 0);
                            while (room.midi->DeliverPendingMessages() > 0) {}
                            muteOn = ! muteOn;
                            nextMute = Now() + kMidiMutePeriodMs;
                        }
                        return measured.load() && sent();
                    });
                    run.join();
                    break;
                }
                case Action::bassMan:
                {
                    auto* page = room.Page();
                    gaps = LongestGapWhile ([&]
                    {
                        page->GetBassManagementButton().setToggleState (! controller.IsSubwooferBypassed(), juce::sendNotificationSync);
                    }, sent);
                    break;
                }
                case Action::adapterButtons:
                {
                    if (room.adapter == nullptr)
                    {
                        state.SkipWithError ("no adapter");
                        break;
                    }
                    const int target = room.OtherGroup();
                    gaps = LongestGapWhile ([&]
                    {
                        room.adapter->SendRemote (target == 2 ? VirtualTqxAdapter::Remote::groupUp : VirtualTqxAdapter::Remote::groupDown);
                        room.adapter->TurnKnob (-kKnobSteps);
                    }, [&]
                    {
                        // The adapter counts the detents between two of its
                        // reports as one accelerated step: how many steps
                        // it makes of five depends on the pings' timing.
                        auto hold = controller.HoldSetup();
                        return room.adapter->GetQueuedEventCount() == 0 && hold && hold->GetActiveGroupIndex() == target
                               && controller.GetVolume() < kStartLevelDb && sent();
                    });
                    break;
                }
                case Action::usbKnob:
                {
                    // One poll of the knob acts on its turn or its press: the
                    // press follows once the turn is taken.
                    bool pressed = false;
                    const float before = controller.GetVolume();
                    gaps = LongestGapWhile ([&] { room.powerMate.Turn (-kKnobSteps); }, [&]
                    {
                        if (! pressed && room.powerMate.GetPendingReportCount() == 0 && controller.GetVolume() < before && sent())
                        {
                            room.powerMate.Press();
                            pressed = true;
                        }
                        return pressed && room.powerMate.GetPendingReportCount() == 0 && controller.IsMuted() && sent();
                    });
                    break;
                }
                case Action::groupPresetAdd:
                {
                    const int groupsBefore = controller.View().Groups();
                    room.StartJournal();
                    gaps = LongestGapWhile ([&] { room.Choose (MainMenu::groupPreset, MainMenu::GroupItem::add); }, [&]
                    {
                        return dynamic_cast<EditGroupComponent*> (room.main->GetContent()) != nullptr
                            && controller.View().Groups() == groupsBefore + 1 && ! controller.IsApplyingGroup() && sent();
                    });
                    state.counters["groups_added"] = controller.View().Groups() - groupsBefore;
                    state.counters["loudspeakers_reached"] = room.LoudspeakersReached();
                    break;
                }
                case Action::fileNew:
                {
                    room.StartJournal();
                    gaps = LongestGapWhile ([&] { room.Choose (MainMenu::file, MainMenu::FileItem::newSetup); }, [&]
                    {
                        auto* content = room.main->GetContent();
                        return content != nullptr && content->getComponentID() == MainComponent::kLayoutWizardPageId && sent();
                    });
                    state.counters["loudspeakers_reached"] = room.LoudspeakersReached();
                    state.counters["loudspeakers_silent"] = room.LoudspeakersSilent();
                    break;
                }
                case Action::layoutDrop:
                {
                    auto* page = dynamic_cast<CreateLayoutComponent*> (room.main->GetContent());
                    auto* grid = page != nullptr ? page->GetGrid() : nullptr;
                    const auto view = controller.View();
                    const auto [node, from] = grid != nullptr ? PlacedMonitor (*view, *grid) : std::pair<const NodeView*, HexTestComponent*> {};
                    auto* to = grid != nullptr ? EmptyCell (*grid) : nullptr;
                    if (node == nullptr || from == nullptr || to == nullptr)
                    {
                        state.SkipWithError ("no monitor to drag or no empty cell");
                        break;
                    }
                    const auto name = node->uniqueName;
                    const int ring = to->GetRing(), index = to->GetIndex();
                    const auto pressAt = room.CentreOf (*from), releaseAt = room.CentreOf (*to);
                    room.StartJournal();
                    // Pressed, moved over in steps and let go, each event a
                    // message of the loop of its own, as a hand gives them.
                    int step = 0;
                    gaps = LongestGapWhile ([&]
                    {
                        room.Mouse (pressAt, false);
                        room.Mouse (pressAt, true);
                    }, [&]
                    {
                        if (step < kDragSteps)
                        {
                            ++step;
                            room.Mouse (pressAt + (releaseAt - pressAt) * ((float) step / kDragSteps), true);
                            return false;
                        }
                        if (step == kDragSteps)
                        {
                            ++step;
                            room.Mouse (releaseAt, false);
                            return false;
                        }
                        const auto view = controller.View();
                        const auto shown = view->FindNode (name);
                        return ! page->isDragAndDropActive() && sent() && shown != nullptr && shown->ring == ring && shown->index == index;
                    });
                    // The dropped monitor's signal modes: the drag's, then its
                    // normal output again.
                    std::vector<uint8_t> modes;
                    for (const auto& [speaker, requests] : room.Received())
                        if (speaker->GetSerial() == (uint32_t) node->serial)
                            for (const auto& r : requests)
                                if (r.command == kSignalModeCommand && r.payload.size() >= 2)
                                    modes.push_back (r.payload[1]);
                    const auto dragged = std::find (modes.begin(), modes.end(), kDraggedFlags);
                    state.counters["put_down_after_drag"] = dragged != modes.end() && ! modes.empty() && modes.back() == kPlacedFlags ? 1 : 0;
                    state.counters["loudspeakers_reached"] = room.LoudspeakersReached();
                    break;
                }
                case Action::muteKeyDuringSwitch:
                case Action::potentiometerDuringSwitch:
                case Action::muteAllDuringSwitch:
                case Action::muteKeyDuringAdd:
                case Action::muteKeyDuringNew:
                    break;   // UrgentDuringWalk, below
                case Action::referenceSolo:
                {
                    auto* page = dynamic_cast<RefCalComponent*> (room.main->GetContent());
                    const auto view = controller.View();
                    const auto [node, cell] = PlacedMonitor (*view, page->GetGrid());
                    if (node == nullptr)
                    {
                        state.SkipWithError ("no monitor on the page");
                        break;
                    }
                    const auto serial = (uint32_t) node->serial;
                    std::set<uint32_t> group;
                    for (const auto& n : view->nodes)
                        if (n.IsInGroup())
                            group.insert ((uint32_t) n.serial);
                    const auto at = room.CentreOf (*cell);
                    juce::Component::SafePointer<HexTestComponent> soloed (cell);
                    room.StartJournal();
                    gaps = LongestGapWhile ([&]
                    {
                        room.Mouse (at, false);
                        room.Mouse (at, true);
                        room.Mouse (at, false);
                    }, [&] { return soloed != nullptr && soloed->GetState().imageState == NodeImageStates::kSoloed && sent(); });
                    // The soloed monitor plays; every other loudspeaker of the
                    // group is told it does not.
                    int right = 0;
                    for (const auto& [speaker, requests] : room.Received())
                    {
                        if (group.count (speaker->GetSerial()) == 0)
                            continue;
                        const auto last = std::find_if (requests.rbegin(), requests.rend(), [] (const KNetRequestFrame& r)
                                                        { return r.command == kIndicatorCommand && ! r.payload.empty(); });
                        if (last != requests.rend())
                            right += ((last->payload[0] & kNotAudibleBit) == 0) == (speaker->GetSerial() == serial) ? 1 : 0;
                    }
                    state.counters["group_loudspeakers"] = (double) group.size();
                    state.counters["solo_indicators_right"] = right;
                    break;
                }
            }
            if (IsUrgentDuringWalk (action))
                gaps = UrgentDuringWalk (state, room, action);
            state.counters["action_gap_ms"] = gaps.longestGapMs;
            state.counters["action_gap_on_cpu_ms"] = gaps.onCpuMs;
            state.counters["action_gap_run_queue_ms"] = gaps.runQueueMs;
            state.counters["action_gap_asleep_ms"] = gaps.asleepMs;
            state.counters["start_ms"] = gaps.startMs;
            state.counters["action_ms"] = Now() - start;
            state.counters["reached_end"] = gaps.reachedEnd ? 1 : 0;
            state.counters["limit_ms"] = idle.longestGapMs + 50.0;
            state.counters["within_limit"] = gaps.longestGapMs <= idle.longestGapMs + 50.0 ? 1 : 0;
            if (capture.joinable())
                capture.join();
            callOut.reset();
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void Register()
    {
        const std::pair<const char*, Action> actions[] = {
            { "a_key_group_switch", Action::keyGroupSwitch },
            { "b_midi_activate_group", Action::midiActivateGroup },
            { "c_group_button", Action::groupButton },
            { "d_mute_all", Action::muteAll },
            { "e_store_to_loudspeakers", Action::store },
            { "f_editor_gain_steps", Action::editorGainSteps },
            { "g_call_out_opened_during_capture", Action::callOutDuringCapture },
            { "h_midi_mute_during_room_measurement", Action::midiMuteDuringRoomMeasurement },
            { "i_bass_man", Action::bassMan },
            { "j_adapter_buttons", Action::adapterButtons },
            { "k_usb_knob", Action::usbKnob },
        };
        for (double latency : { 20.0, 50.0 })
            for (auto& [name, action] : actions)
            {
                const auto which = action;
                benchmark::RegisterBenchmark ((std::string ("UserActionGap/link_") + std::to_string ((int) latency) + "ms/" + name).c_str(),
                                              [which, latency] (benchmark::State& s) { Run (s, which, latency, kDemoLoudspeakers); })
                    ->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
            }

        const std::pair<const char*, Action> setupActions[] = {
            { "l_group_preset_add", Action::groupPresetAdd },
            { "m_file_new", Action::fileNew },
            { "n_layout_drop", Action::layoutDrop },
            { "o_reference_level_solo", Action::referenceSolo },
            { "p_mute_key_during_switch", Action::muteKeyDuringSwitch },
            { "q_potentiometer_during_switch", Action::potentiometerDuringSwitch },
            { "r_mute_all_during_switch", Action::muteAllDuringSwitch },
            { "s_mute_key_during_add", Action::muteKeyDuringAdd },
            { "t_mute_key_during_new", Action::muteKeyDuringNew },
        };
        constexpr double kSlowLinkMs = 50.0;
        for (int loudspeakers : { kDemoLoudspeakers, kRoomLoudspeakers })
            for (auto& [name, action] : setupActions)
            {
                const auto which = action;
                benchmark::RegisterBenchmark ((std::string ("UserActionGap/link_50ms/") + std::to_string (loudspeakers) + "_loudspeakers/" + name).c_str(),
                                              [which, loudspeakers] (benchmark::State& s) { Run (s, which, kSlowLinkMs, loudspeakers); })
                    ->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
            }
    }

    const bool registered = (Register(), true);
}

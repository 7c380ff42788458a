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
//   k) the USB knob: five steps down, then a press (mute).
// The capture of g) holds the bus for kCaptureHoldMs and a short recording
// after it. Each row records whether it saw its end before the 60 s cap
// (reached_end) and limit_ms, its idle gap + 50 ms. Figures are counters;
// nothing here is a test.

#include "MessageThreadProbe.h"

#include "app/LoudspeakerCountLog.h"
#include "controller/calibration/RoomMeasurementRun.h"
#include "controller/core/MainController.h"
#include "controller/remote/kesPowerMateUSB.h"
#include "controller/remote/MidiHandler.h"
#include "network/Clock.h"
#include "network/SpeakerNode.h"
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

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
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

    enum class Action { keyGroupSwitch, midiActivateGroup, groupButton, muteAll, store, editorGainSteps,
                        callOutDuringCapture, midiMuteDuringRoomMeasurement, bassMan, adapterButtons, usbKnob };

    double Now() { return juce::Time::getMillisecondCounterHiRes(); }

    void Pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    struct Gaps
    {
        double longestGapMs = 0;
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
        juce::String error;

        // potentiometer: the demo's adapter has one wired, which owns the
        // level; its knob's steps count only without it.
        Room (double latencyMs, bool potentiometer)
        {
            const juce::File scenarios (TQX_SCENARIO_DIR);
            error = SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), network);
            network.linkLatencyMs = latencyMs;
            home.createDirectory();
            const auto copy = home.getChildFile ("demo.kjv");
            scenarios.getChildFile ("demo.kjv").copyFileTo (copy);
            settings.setValue ("lastUsedSetup", copy.getFullPathName());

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
            const double end = Now() + kLimitMs;
            while (OnlineCount() < 4 && Now() < end)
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

    void Run (benchmark::State& state, Action action, double latencyMs)
    {
        KestrovLookAndFeel lookAndFeel { juce::LookAndFeel_V4::getDarkColourScheme() };
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        for (auto _ : state)
        {
            Room room (latencyMs, action != Action::adapterButtons);
            if (room.error.isNotEmpty() || room.Page() == nullptr)
            {
                state.SkipWithError (room.error.isNotEmpty() ? room.error.toRawUTF8() : "no main page");
                break;
            }
            auto& controller = *room.controller;
            Keys keys;

            const double idleStart = Now();
            const auto idle = LongestGapWhile ({}, [idleStart] { return Now() - idleStart > kIdleMs; });
            state.counters["idle_gap_ms"] = idle.longestGapMs;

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
                    gaps = LongestGapWhile ([&] { ShellCommands::Perform (id, &controller, keys); }, sent);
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
                    const auto first = controller.View()->nodes.empty() ? juce::String() : controller.View()->nodes.front().uniqueName;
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
            }
            state.counters["action_gap_ms"] = gaps.longestGapMs;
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
                                              [which, latency] (benchmark::State& s) { Run (s, which, latency); })
                    ->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
            }
    }

    const bool registered = (Register(), true);
}

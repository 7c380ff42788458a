// How long the window goes unanswered while the user's actions reach the
// loudspeakers, beside the idle window of the same run: a probe timer on the
// message thread (every 10 ms) records the longest gap between two of its
// calls. The demo network on the wall clock, its link slowed to 20 and
// 50 ms per request, the service pass on its own thread and the main
// control page listening, as in the program. Rows:
//   a) a group switch by key (arrow keys, keypad),
//   b) a group chosen by the MIDI remote ("Activate Group"),
//   c) mute (Space) while a measurement capture holds the bus (2 s),
//   d) the device info call-out's refresh while a capture holds the bus,
//   e) the "Bass Man" button (two pauses of the bus),
//   f) the adapter's buttons: a group step and five detents of its knob,
//   g) the USB knob: five steps down, then a press (mute).
// The capture of c) and d) holds the bus for kCaptureHoldMs and a short
// recording after it. Each row records whether it saw its end before the
// 60 s cap (reached_end), the group in force and the level at the end.
// Figures are counters; nothing here is a test.

#include "MessageThreadProbe.h"

#include "controller/core/MainController.h"
#include "controller/remote/kesPowerMateUSB.h"
#include "controller/remote/MidiHandler.h"
#include "network/Clock.h"
#include "sim/SimulatedKNetNetwork.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualLoudspeaker.h"
#include "sim/VirtualMidiController.h"
#include "sim/VirtualTqxAdapter.h"
#include "ui/devices/DeviceControlComponent.h"
#include "ui/main/KestrovLookAndFeel.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/ShellCommands.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
    constexpr int kProbePeriodMs = MessageThreadProbe::kPeriodMs;
    constexpr int kIdleMs = 1500;
    constexpr int kCaptureHoldMs = 2000;
    // Reports of the recording after the hold: each is one exchange on the
    // slowed link.
    constexpr int kCaptureReports = 20;
    constexpr int kLimitMs = 60000;
    constexpr uint8_t kCaptureAddress = 0x70;
    constexpr int kKnobSteps = 5;
    constexpr float kStartLevelDb = -30.0f;

    enum class Action { keyGroupSwitch, midiActivateGroup, muteDuringCapture, callOutDuringCapture, bassMan,
                        adapterButtons, usbKnob };

    double Now() { return juce::Time::getMillisecondCounterHiRes(); }

    // Whether the last LongestGapWhile saw its state before the cap.
    bool lastReachedItsEnd = false;

    // Runs the message loop from start until done holds; the longest gap.
    double LongestGapWhile (const std::function<void()>& start, const std::function<bool()>& done)
    {
        MessageThreadProbe probe;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * kProbePeriodMs);
        if (start != nullptr)
            start();
        const double end = Now() + kLimitMs;
        while (! (lastReachedItsEnd = done()) && Now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (kProbePeriodMs);
        return probe.GetLongestGapMs();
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

    struct Room
    {
        SimulatedKNetNetwork network { SystemClock::Instance() };
        juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tqx-bench-actions", "");
        juce::PropertySet settings;
        std::unique_ptr<juce::PropertiesFile> midiSettings;
        VirtualMidiController surface;
        std::unique_ptr<MainController> controller;
        std::unique_ptr<MidiHandler> midi;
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
                if (auto* a = dynamic_cast<VirtualTqxAdapter*> (device))
                    adapter = a;
            if (adapter != nullptr)
                adapter->potentiometer.present = potentiometer;

            MainController::Options options;
            options.hid = network.CreateHidApi();
            options.runServiceTimer = false;
            options.folders = ApplicationFolders::Locations::ForHome (home);
            options.settings = &settings;
            options.knobFactory = [this] { return std::make_unique<kesPowerMateUSB> (network.CreateHidApi()); };
            controller = std::make_unique<MainController> (std::move (options));
            controller->Initialise ("4.1.0");
            controller->LoadLastUsedSetup();
            if (auto* setup = controller->GetSetup())
                setup->SetPowerMateEnabled (true);
            controller->StartNetworkService();

            juce::PropertiesFile::Options midiOptions;
            midiOptions.applicationName = "TQXv4";
            midiOptions.filenameSuffix = "cfg";
            midiSettings = std::make_unique<juce::PropertiesFile> (home.getChildFile ("TQXv4.cfg"), midiOptions);
            midiSettings->setValue ("midiEnabled", true);
            midiSettings->setValue ("midiInputDevice", "VIRTUAL-midi-1");
            midiSettings->setValue ("midiOutputDevice", "virtual-midi-1");
            midi = std::make_unique<MidiHandler> (*controller, *midiSettings, surface);
            controller->SetRemoteFeedback (midi.get());

            // Every loudspeaker of the setup found and sent its settings.
            const double end = Now() + kLimitMs;
            while (OnlineCount() < 4 && Now() < end)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (500);

            // A known level that the steps down do not leave the range from.
            controller->RequestVolume (kStartLevelDb);
            const double sentBy = Now() + kLimitMs;
            while (controller->IsSendingUserActions() && Now() < sentBy)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        ~Room()
        {
            controller->SetRemoteFeedback (nullptr);
            midi.reset();
            controller->StopNetworkService();
            controller.reset();
            home.deleteRecursively();
        }

        int OnlineCount()
        {
            int online = 0;
            for (auto* node : controller->Nodes().Keep())
                online += node->IsOnline() ? 1 : 0;
            return online;
        }

        int OtherGroup() const
        {
            return controller->GetRequestedGroupIndex() == 1 ? 2 : 1;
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

    void Run (benchmark::State& state, Action action, double latencyMs)
    {
        KestrovLookAndFeel lookAndFeel { juce::LookAndFeel_V4::getDarkColourScheme() };
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        for (auto _ : state)
        {
            Room room (latencyMs, action != Action::adapterButtons);
            if (room.error.isNotEmpty())
            {
                state.SkipWithError (room.error.toRawUTF8());
                break;
            }
            auto& controller = *room.controller;
            auto page = std::make_unique<MonitorControllerComponent> (controller);
            page->setSize (900, 586);
            Keys keys;

            const double idleStart = Now();
            state.counters["idle_gap_ms"] = LongestGapWhile ({}, [idleStart] { return Now() - idleStart > kIdleMs; });

            const auto sent = [&controller] { return ! controller.IsSendingUserActions(); };
            double actionMs = 0;
            const double start = Now();
            std::atomic<bool> captureEnded { false };
            std::thread capture;
            std::unique_ptr<DeviceControlComponent> callOut;

            switch (action)
            {
                case Action::keyGroupSwitch:
                {
                    const int id = room.OtherGroup() == 2 ? ShellCommands::groupUp : ShellCommands::groupDown;
                    state.counters["action_gap_ms"] = LongestGapWhile ([&] { ShellCommands::Perform (id, &controller, keys); }, sent);
                    break;
                }
                case Action::midiActivateGroup:
                {
                    // "Activate Group" n: controller 17 + n by default.
                    const int cc = 17 + room.OtherGroup();
                    state.counters["action_gap_ms"] = LongestGapWhile ([&]
                    {
                        room.surface.SendControlChange (1, cc, 127);
                        while (room.midi->DeliverPendingMessages() > 0) {}
                    }, sent);
                    break;
                }
                case Action::muteDuringCapture:
                    capture = room.StartCapture (captureEnded);
                    state.counters["action_gap_ms"] = LongestGapWhile ([&]
                    {
                        ShellCommands::Perform (ShellCommands::toggleMute, &controller, keys);
                    }, [&] { return captureEnded.load() && sent(); });
                    break;
                case Action::callOutDuringCapture:
                {
                    auto nodes = controller.Nodes().Keep();
                    capture = room.StartCapture (captureEnded);
                    // The call-out refreshes itself every 500 ms while it is open.
                    state.counters["action_gap_ms"] = LongestGapWhile ([&]
                    {
                        callOut = std::make_unique<DeviceControlComponent> (nodes.front(), nullptr, controller);
                    }, [&] { return captureEnded.load(); });
                    break;
                }
                case Action::bassMan:
                    state.counters["action_gap_ms"] = LongestGapWhile ([&]
                    {
                        page->GetBassManagementButton().setToggleState (! controller.IsSubwooferBypassed(), juce::sendNotificationSync);
                    }, sent);
                    break;
                case Action::adapterButtons:
                {
                    if (room.adapter == nullptr)
                    {
                        state.SkipWithError ("no adapter");
                        break;
                    }
                    const int target = room.OtherGroup();
                    auto* setup = controller.GetSetup();
                    state.counters["action_gap_ms"] = LongestGapWhile ([&]
                    {
                        room.adapter->SendRemote (target == 2 ? VirtualTqxAdapter::Remote::groupUp : VirtualTqxAdapter::Remote::groupDown);
                        room.adapter->TurnKnob (-kKnobSteps);
                    }, [&]
                    {
                        // The adapter counts the detents between two of its
                        // reports as one accelerated step: how many steps
                        // it makes of five depends on the pings' timing.
                        return room.adapter->GetQueuedEventCount() == 0 && setup->GetActiveGroupIndex() == target
                               && controller.GetVolume() < kStartLevelDb && sent();
                    });
                    break;
                }
                case Action::usbKnob:
                {
                    // One poll of the knob acts on its turn or its press: the
                    // press follows once the turn is taken.
                    bool pressed = false;
                    state.counters["action_gap_ms"] = LongestGapWhile ([&] { room.powerMate.Turn (-kKnobSteps); }, [&]
                    {
                        if (! pressed && controller.GetVolume() == kStartLevelDb - kKnobSteps)
                        {
                            room.powerMate.Press();
                            pressed = true;
                        }
                        return pressed && room.powerMate.GetPendingReportCount() == 0 && controller.IsMuted() && sent();
                    });
                    break;
                }
            }
            actionMs = Now() - start;
            state.counters["reached_end"] = lastReachedItsEnd ? 1 : 0;
            state.counters["group"] = controller.GetSetup() != nullptr ? controller.GetSetup()->GetActiveGroupIndex() : 0;
            state.counters["level_db"] = controller.GetVolume();
            if (capture.joinable())
                capture.join();
            callOut.reset();
            state.counters["action_ms"] = actionMs;
            state.counters["limit_ms"] = state.counters["idle_gap_ms"] + 50.0;
            page.reset();
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    void Register()
    {
        const std::pair<const char*, Action> actions[] = {
            { "a_key_group_switch", Action::keyGroupSwitch },
            { "b_midi_activate_group", Action::midiActivateGroup },
            { "c_mute_during_capture", Action::muteDuringCapture },
            { "d_call_out_refresh_during_capture", Action::callOutDuringCapture },
            { "e_bass_man", Action::bassMan },
            { "f_adapter_buttons", Action::adapterButtons },
            { "g_usb_knob", Action::usbKnob },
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

// The device info call-out's 500 ms refresh of a generation-2 loudspeaker
// on the simulated demo network (time and bus requests per refresh), and the
// main page's grid refresh of 123 loudspeakers with level meters shown.
// Needs a display (Xvfb is enough).

#include "controller/core/MainController.h"
#include "sim/SimulatedKNetNetwork.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualClock.h"
#include "sim/VirtualTqxAdapter.h"
#include "ui/devices/DeviceControlComponent.h"
#include "ui/main/KestrovLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include "controller/core/SystemSetup.h"

namespace
{
    constexpr int64_t kLeft = 2000101;

    // The demo network with its setup open and every loudspeaker found.
    struct DemoRoom
    {
        VirtualClock clock;
        SimulatedKNetNetwork network { clock };
        VirtualTqxAdapter& adapter = network.Add<VirtualTqxAdapter>();
        juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getNonexistentChildFile ("tqx-bench-device-info", "");
        juce::PropertySet settings;
        std::unique_ptr<MainController> controller;

        DemoRoom()
        {
            const juce::File scenarios (TQX_SCENARIO_DIR);
            SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), network);
            home.createDirectory();
            const auto copy = home.getChildFile ("demo.kjv");
            scenarios.getChildFile ("demo.kjv").copyFileTo (copy);
            settings.setValue ("lastUsedSetup", copy.getFullPathName());

            MainController::Options options;
            options.hid = network.CreateHidApi();
            options.clock = &clock;
            options.runServiceTimer = false;
            options.folders = ApplicationFolders::Locations::ForHome (home);
            options.settings = &settings;
            controller = std::make_unique<MainController> (std::move (options));
            controller->Initialise ("4.1.0");
            controller->LoadLastUsedSetup();
            // Two discovery passes bind every loudspeaker.
            for (int pass = 0; pass < 2; ++pass)
                do
                {
                    clock.Advance (MainController::kServicePeriodMs);
                    controller->timerCallback();
                } while (controller->GetServiceTick() != 0);
        }

        ~DemoRoom()
        {
            controller.reset();
            home.deleteRecursively();
        }

        SpeakerNode* Node (int64_t serial)
        {
            for (auto node : controller->GetSetup()->Nodes())
                if (node->GetSerial() == serial)
                    return node.get();
            return nullptr;
        }
    };

    void DeviceInfoRefresh (benchmark::State& state)
    {
        KestrovLookAndFeel lookAndFeel { juce::LookAndFeel_V4::getDarkColourScheme() };
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        {
            DemoRoom room;
            auto* node = room.Node (kLeft);
            if (node == nullptr || ! node->IsOnline())
            {
                state.SkipWithError ("the demo's left loudspeaker is not online");
            }
            else
            {
                room.controller->PublishView();
                DeviceControlComponent panel (node->GetUniqueName(), nullptr, *room.controller);
                // The bus's log keeps only its latest entries: count over a
                // few refreshes before the timed ones.
                constexpr int kCounted = 100;
                room.network.ClearLogs();
                for (int i = 0; i < kCounted; ++i)
                    panel.timerCallback();
                state.counters["bus_requests_per_refresh"] = (double) room.network.GetRequestLog().size() / kCounted;
                for (auto _ : state)
                    panel.timerCallback();
                state.SetLabel ("K203A, generation 2");
            }
        }
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }
}

BENCHMARK (DeviceInfoRefresh)->Unit (benchmark::kMillisecond);

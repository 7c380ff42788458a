// A MIDI volume fader to the master-gain request on the simulated wire: the
// virtual MIDI controller sends a Control Change (as the MIDI driver's thread
// would hand it over), the handler takes it from its queue on the message
// thread, maps it, and the controller frames the master level and writes it
// to the adapter's USB link. The link itself adds no time (latency 0), so the
// time measured is what the program adds.
//
// Reported per message: the host's microseconds (the benchmark's own time,
// and us_to_wire measured from the send to the request on the wire) and the
// master-level requests written (1: every fader move is sent at once).
#include "controller/core/MainController.h"
#include "controller/remote/MidiHandler.h"
#include "sim/VirtualMidiController.h"
#include "support/SimBus.h"
#include "support/TempFolder.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <chrono>

namespace
{
    void BM_MidiToMasterGainRequest (benchmark::State& state)
    {
        static juce::ScopedJuceInitialiser_GUI juce;   // the controller's broadcasters post messages
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);

        TempFolder home;
        VirtualClock clock;
        SimulatedKNetNetwork network { clock };
        network.Add<VirtualTqxAdapter>();
        VirtualMidiController surface;
        MainController::Options options;
        options.hid = network.CreateHidApi();
        options.clock = &clock;
        options.runServiceTimer = false;
        options.folders = ApplicationFolders::Locations::ForHome (home.folder);
        auto controller = std::make_unique<MainController> (std::move (options));
        controller->Initialise ("4.1.0");
        controller->timerCallback();

        juce::PropertiesFile settings (home.folder.getChildFile ("TQXv4.cfg"), juce::PropertiesFile::Options());
        settings.setValue ("midiEnabled", true);
        settings.setValue ("midiInputDevice", "virtual-midi-1");
        settings.setValue ("midiOutputDevice", "virtual-midi-1");
        auto handler = std::make_unique<MidiHandler> (*controller, settings, surface);
        controller->SetRemoteFeedback (handler.get());

        double requests = 0, messages = 0, microseconds = 0;
        int value = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            network.ClearLogs();
            value = (value + 1) % 128;
            state.ResumeTiming();

            const auto start = std::chrono::steady_clock::now();
            surface.SendControlChange (1, MidiHandler::Defaults::volume, value);
            handler->DeliverPendingMessages();
            const auto end = std::chrono::steady_clock::now();

            state.PauseTiming();
            for (const auto& r : network.GetRequestLog())
                requests += r.request.command == 0x1F ? 1 : 0;
            messages += 1;
            microseconds += std::chrono::duration<double, std::micro> (end - start).count();
            state.ResumeTiming();
        }

        if (messages > 0)
        {
            state.counters["requests"] = requests / messages;
            state.counters["us_to_wire"] = microseconds / messages;
        }
        controller->SetRemoteFeedback (nullptr);
        handler.reset();
        juce::Logger::setCurrentLogger (nullptr);
    }
}

BENCHMARK (BM_MidiToMasterGainRequest)->Unit (benchmark::kMicrosecond);

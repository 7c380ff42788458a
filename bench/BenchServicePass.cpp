// The controller's 100 ms service pass on a simulated network whose link
// takes 2 ms per answered request, with one loudspeaker in ten switched off.
//
// Reported per pass: the requests sent, the time the calling (message)
// thread is blocked on the simulated clock (bus_ms: link latency and reply
// time-outs), and, as the benchmark's own time, the host's CPU cost.
//
//  - BM_ServicePass: an ordinary pass (adapter ping and status).
//  - BM_FifthServicePass: a discovery pass (adapter ping, discovery, master
//    level, binding of the address table and a ping of every node).
//  - BM_FifthServicePassWithDropout: a discovery pass in which one more
//    loudspeaker stops answering (its ping and retry time out and the setup
//    is re-synchronised).
#include "controller/core/MainController.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/SimBus.h"
#include "support/TempFolder.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <memory>
#include "controller/core/SystemSetup.h"

namespace
{
    constexpr double kLinkLatencyMs = 2.0;

    // A running controller whose setup knows every loudspeaker of the bus;
    // one in ten is switched off (its node offline).
    struct ServicedNetwork
    {
        TempFolder home;   // the controller's folders, away from the user's own
        VirtualClock clock;
        SimulatedKNetNetwork network { clock };
        std::vector<VirtualLoudspeaker*> speakers;
        std::unique_ptr<MainController> controller;

        explicit ServicedNetwork (int count)
        {
            network.Add<VirtualTqxAdapter>();
            controller = BenchSupport::StartController (network, clock, home.folder);

            for (int i = 0; i < count; ++i)
            {
                VirtualLoudspeaker::Identity identity;
                identity.serial = 3000001 + (uint32_t) i;
                speakers.push_back (&network.Add<VirtualTwowayGen2> (identity));
            }

            ToNextDiscovery();
            ToNextDiscovery();
            for (size_t i = 9; i < speakers.size(); i += 10)
                speakers[i]->silent = true;
            ToNextDiscovery();
            network.linkLatencyMs = kLinkLatencyMs;
        }

        void ToNextDiscovery()
        {
            do
                controller->ServiceNetwork();
            while (controller->GetServiceTick() != 0);
        }

        int OnlineNodes() const
        {
            int online = 0;
            for (auto node : controller->GetSetup()->Nodes())
                online += node->IsOnline() ? 1 : 0;
            return online;
        }
    };

    enum class Pass { ordinary, fifth, fifthWithDropout };

    void RunPasses (benchmark::State& state, Pass kind)
    {
        static juce::ScopedJuceInitialiser_GUI juce;   // the controller's broadcasters post messages
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);

        const int count = (int) state.range (0);
        ServicedNetwork net (count);
        if (net.controller->GetSetup()->GetNodeCount() != count)
            state.SkipWithError ("not every loudspeaker was found");

        double requests = 0, busMs = 0, passes = 0;
        size_t dropped = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            const int wanted = kind == Pass::ordinary ? 1 : 4;
            // Brings the counter to just before the pass to measure.
            while (kind == Pass::ordinary ? net.controller->GetServiceTick() >= wanted + 2
                                          : net.controller->GetServiceTick() != wanted)
                net.controller->ServiceNetwork();
            if (kind == Pass::fifthWithDropout)
            {
                // One more loudspeaker goes silent.
                while (dropped < net.speakers.size() && (net.speakers[dropped]->silent || dropped % 10 == 9))
                    ++dropped;
                if (dropped < net.speakers.size())
                    net.speakers[dropped++]->silent = true;
            }
            net.network.ClearLogs();
            const double start = net.clock.NowMs();
            state.ResumeTiming();

            net.controller->ServiceNetwork();

            state.PauseTiming();
            requests += (double) net.network.GetRequestLog().size();
            busMs += net.clock.NowMs() - start;
            passes += 1;
            state.ResumeTiming();
        }

        if (passes > 0)
        {
            state.counters["requests"] = requests / passes;
            state.counters["bus_ms"] = busMs / passes;
        }
        state.counters["online"] = net.OnlineNodes();
        juce::Logger::setCurrentLogger (nullptr);
    }

    void BM_ServicePass (benchmark::State& state) { RunPasses (state, Pass::ordinary); }
    void BM_FifthServicePass (benchmark::State& state) { RunPasses (state, Pass::fifth); }
    void BM_FifthServicePassWithDropout (benchmark::State& state) { RunPasses (state, Pass::fifthWithDropout); }
}

BENCHMARK (BM_ServicePass)->Arg (1)->Arg (10)->Arg (50)->Arg (123)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FifthServicePass)->Arg (1)->Arg (10)->Arg (50)->Arg (123)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FifthServicePassWithDropout)->Arg (10)->Arg (123)->Unit (benchmark::kMicrosecond)->Iterations (8);

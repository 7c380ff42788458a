// Storing the setup in the adapter and the loudspeakers
// (MainController::StoreToLoudspeakers) over state.range (0) simulated
// two-way monitors, all in the group, on the demo's link (1 ms per request).
//
// Reported per store: the requests sent, the simulated time the worker
// thread spends (total_ms), of which in the prescribed pauses (sleep_ms:
// the same store on a link without latency) and on the bus (bus_ms: the
// rest), and the pauses' share of the whole; as the benchmark's own time,
// the host's CPU cost.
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
    // A running controller that has found every loudspeaker of the bus and
    // placed it in the room; every one plays in the group.
    struct StoredNetwork
    {
        TempFolder home;
        VirtualClock clock;
        SimulatedKNetNetwork network { clock };
        std::unique_ptr<MainController> controller;

        explicit StoredNetwork (int count)
        {
            network.Add<VirtualTqxAdapter>();
            controller = BenchSupport::StartController (network, clock, home.folder);

            for (int i = 0; i < count; ++i)
            {
                VirtualLoudspeaker::Identity identity;
                identity.serial = 3000001 + (uint32_t) i;
                network.Add<VirtualTwowayGen2> (identity);
            }
            for (int n = 0; n < 2; ++n)
                do
                    controller->ServiceNetwork();
                while (controller->GetServiceTick() != 0);

            int i = 0;
            for (auto node : controller->GetSetup()->Nodes())
            {
                const int ring = 1 + i / 6;
                node->SetLayoutPosition (7, ring, i % 6, 1, false);
                ++i;
            }
            controller->ActivateGroup (1, false);
        }

        // One store; its requests and simulated time.
        bool Store (double& requests, double& ms)
        {
            network.ClearLogs();
            const double start = clock.NowMs();
            SystemSetup::StoreReport report;
            const bool stored = controller->StoreToLoudspeakers (report, {});
            ms = clock.NowMs() - start;
            requests = (double) network.GetRequestLog().size();
            return stored;
        }
    };

    void BM_StoreToLoudspeakers (benchmark::State& state)
    {
        static juce::ScopedJuceInitialiser_GUI juce;   // the controller's broadcasters post messages
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);

        const int count = (int) state.range (0);
        StoredNetwork net (count);
        if (net.controller->GetSetup()->GetNodeCount() != count)
            state.SkipWithError ("not every loudspeaker was found");

        // The pauses alone: the same store where the bus takes no time.
        double requests = 0, sleepMs = 0;
        if (! net.Store (requests, sleepMs))
            state.SkipWithError ("the store failed");
        net.network.linkLatencyMs = BenchSupport::kDemoLinkLatencyMs;

        double totalMs = 0, stores = 0;
        for (auto _ : state)
        {
            double ms = 0;
            if (! net.Store (requests, ms))
                state.SkipWithError ("the store failed");
            totalMs += ms;
            stores += 1;
        }

        if (stores > 0)
        {
            const double total = totalMs / stores;
            state.counters["requests"] = requests;
            state.counters["total_ms"] = total;
            state.counters["sleep_ms"] = sleepMs;
            state.counters["bus_ms"] = total - sleepMs;
            state.counters["sleep_share"] = total > 0 ? sleepMs / total : 0;
        }
        juce::Logger::setCurrentLogger (nullptr);
    }
}

BENCHMARK (BM_StoreToLoudspeakers)->Arg (1)->Arg (24)->Unit (benchmark::kMillisecond);

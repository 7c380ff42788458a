// A stop request (Cancel, or the end of the program) in the middle of a
// measurement capture, in real time: the adapter streams one report per
// millisecond and the capture is stopped once a third of its 7342 reports
// are in.
//
// stop_to_return_ms: from the request to the capture's return (goal well
// under the 1000 ms a user may wait for Cancel or the program's end).
// Its peer, rest_of_stream_ms, is what the capture would have waited had it
// run to its end record. drain_ms is the next reply's wait, which reads the
// rest of the stream off the wire first (on the service's side, not the
// user's).
//
// BM_RequestsAtTheEndDuringAStream: the program ends in the middle of a
// capture; the settings it sends back to the loudspeaker as it ends go out
// while the rest of the stream still comes. request_ms is one request's
// time then, beside the link's own pace for a request and its reply
// (pace_ms, UsbAdapterLink::kRequestPaceMs).
#include "BenchSupport.h"

#include "sim/SimulatedKNetNetwork.h"
#include "sim/VirtualTqxAdapter.h"

#include <chrono>

namespace
{
    constexpr int kLargestCapture = 7342;
    constexpr uint8_t kAddress = 0x02;

    // The adapter and one loudspeaker whose capture streams the largest
    // recording, on the wall clock, its link open.
    struct CaptureBus
    {
        SimulatedKNetNetwork network { SystemClock::Instance() };
        kesKNetEngine engine { Connect (network), SystemClock::Instance() };

        static std::unique_ptr<HidApi> Connect (SimulatedKNetNetwork& network)
        {
            network.Add<VirtualTqxAdapter>();
            VirtualLoudspeaker::Identity identity;
            identity.serial = 2000101;
            identity.model = "K203A";
            identity.generation2 = true;
            auto& speaker = network.Add<VirtualLoudspeaker> (identity);
            speaker.SetBusAddress (kAddress);
            speaker.acoustics.captureReports = kLargestCapture;
            return network.CreateHidApi();
        }

        CaptureBus() { engine.GetLink()->Open(); }
    };

    void BM_StopDuringCapture (benchmark::State& state)
    {
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);

        CaptureBus bus;
        auto& engine = bus.engine;

        double stopToReturnMs = 0, restOfStreamMs = 0, drainMs = 0;
        for (auto _ : state)
        {
            // The stop comes as the capture reads its reports: it is asked
            // between two of them, as a user's Cancel would be.
            bool stopped = false;
            int reportsAtStop = 0;
            auto stoppedAt = std::chrono::steady_clock::now();
            UsbAdapterLink::ScopedCaptureStop captureStop ([&]
            {
                if (! stopped && engine.GetLink()->GetCaptureSampleReports() >= kLargestCapture / 3)
                {
                    stopped = true;
                    reportsAtStop = engine.GetLink()->GetCaptureSampleReports();
                    stoppedAt = std::chrono::steady_clock::now();
                }
                return stopped;
            });
            KNetMessage message;
            SimBus::Build (message, SimBus::CaptureRequest (kAddress));
            engine.Transact (message);
            if (! stopped)
                state.SkipWithError ("the capture ended before the stop");
            stopToReturnMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - stoppedAt).count();
            restOfStreamMs += (kLargestCapture - reportsAtStop) * VirtualTqxAdapter::kReportIntervalMs;

            state.PauseTiming();
            const auto start = std::chrono::steady_clock::now();
            KNetMessage ping;
            ping.BeginRequest (1, kesKNetEngine::kPingCommand);
            ping.EndRequest();
            engine.Transact (ping);
            drainMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            if (engine.GetLink()->HasStreamPending() || ping.response.length == 0)
                state.SkipWithError ("the rest of the stream was not read off before the reply");
            state.ResumeTiming();
        }

        const double n = (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
        state.counters["stop_to_return_ms"] = stopToReturnMs / n;
        state.counters["rest_of_stream_ms"] = restOfStreamMs / n;
        state.counters["drain_ms"] = drainMs / n;
        juce::Logger::setCurrentLogger (nullptr);
    }
}

namespace
{
    void BM_RequestsAtTheEndDuringAStream (benchmark::State& state)
    {
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        constexpr int kRequests = 40;
        double requestMs = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            CaptureBus bus;
            auto& engine = bus.engine;
            {
                UsbAdapterLink::ScopedCaptureStop stop ([&] { return engine.GetLink()->GetCaptureSampleReports() >= kLargestCapture / 3; });
                KNetMessage message;
                SimBus::Build (message, SimBus::CaptureRequest (kAddress));
                engine.Transact (message);
            }
            engine.SetEnding();
            state.ResumeTiming();

            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kRequests; ++i)
            {
                KNetMessage ping;
                SimBus::Build (ping, { kAddress, kesKNetEngine::kPingCommand });
                engine.Transact (ping);
            }
            requestMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() / kRequests;
        }
        const double n = (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
        state.counters["request_ms"] = requestMs / n;
        state.counters["pace_ms"] = UsbAdapterLink::kRequestPaceMs;
        juce::Logger::setCurrentLogger (nullptr);
    }
}

BENCHMARK (BM_RequestsAtTheEndDuringAStream)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (BM_StopDuringCapture)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();

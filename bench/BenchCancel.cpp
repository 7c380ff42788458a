// How soon a cancel takes effect, measured where the tests only check that
// it does: a cloud request in flight broken off when its thread is asked
// to exit, against a silent server, one that trickles its reply and one
// that holds it back (per cancel: the milliseconds from the request to stop
// until Send returned, beside the exchange's own look at the stop request,
// HttpExchange::kStopCheckMs); and a running optimiser stopped and reaped
// at the program's end (from MarkEnding until no child runs).

#include "controller/calibration/ChildProcesses.h"
#include "controller/calibration/LocalOptimiserRun.h"
#include "controller/cloud/CloudAddresses.h"
#include "controller/cloud/CloudConnection.h"
#include "controller/cloud/HttpExchange.h"
#include "sim/cloud/CloudStandIn.h"
#include "support/TempFolder.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
    using Clock = std::chrono::steady_clock;

    double MsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    // Far longer than a measurement: only the stop ends the request.
    constexpr int kNeverMs = 10 * 60 * 1000;

    void CloudRequestBrokenOff (benchmark::State& state, CloudStandIn::Behaviour behaviour, int delayMs)
    {
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        double totalMs = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            // A stand-in of its own each time: the requests it holds go with it.
            auto standIn = std::make_unique<CloudStandIn>();
            if (! standIn->Start())
            {
                state.SkipWithError ("the cloud stand-in did not start");
                break;
            }
            standIn->SetBehaviour (behaviour, delayMs);
            CloudRequest request;
            request.address = CloudAddresses::FromBaseUrl (standIn->GetBaseUrl()).cloudTrimoraUrl + "ping.php";
            request.timeoutMs = kNeverMs;

            struct Sender final : public juce::Thread
            {
                explicit Sender (CloudRequest r) : juce::Thread ("bench sender"), request (std::move (r)) {}
                void run() override
                {
                    CloudConnection().Send (request);
                    endedAt = Clock::now();
                }
                CloudRequest request;
                Clock::time_point endedAt;
            } sender (request);
            sender.startThread();
            while (standIn->GetRequests ("ping.php").empty())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            state.ResumeTiming();

            const auto stopped = Clock::now();
            sender.signalThreadShouldExit();
            sender.waitForThreadToExit (-1);
            totalMs += std::chrono::duration<double, std::milli> (sender.endedAt - stopped).count();

            state.PauseTiming();
            standIn.reset();
            state.ResumeTiming();
        }
        state.counters["stop_ms"] = benchmark::Counter (totalMs, benchmark::Counter::kAvgIterations);
        state.counters["stop_check_ms"] = HttpExchange::kStopCheckMs;
        juce::Logger::setCurrentLogger (nullptr);
    }

    void BM_CloudRequestBrokenOffSilent (benchmark::State& state)
    {
        CloudRequestBrokenOff (state, CloudStandIn::Behaviour::silent, 0);
    }

    void BM_CloudRequestBrokenOffTrickling (benchmark::State& state)
    {
        CloudRequestBrokenOff (state, CloudStandIn::Behaviour::trickling, 1000);
    }

    void BM_CloudRequestBrokenOffHeld (benchmark::State& state)
    {
        CloudRequestBrokenOff (state, CloudStandIn::Behaviour::slow, kNeverMs);
    }

    // An optimiser that never ends by itself.
    void BM_OptimiserReapedAtTheEnd (benchmark::State& state)
    {
        TempFolder dsp;
        const auto program = dsp.folder.getChildFile ("endless");
        program.replaceWithText ("#!/bin/sh\nwhile true; do sleep 1; done\n", false, false, "\n");
        program.setExecutePermission (true);

        double totalMs = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            ChildProcesses::ClearEnding();
            LocalOptimiserRun run;
            std::thread worker ([&] { run.RunProgram (dsp.folder, "endless", {}, [] { return false; }); });
            while (ChildProcesses::CountRunning() == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            state.ResumeTiming();

            const auto start = Clock::now();
            ChildProcesses::MarkEnding();
            ChildProcesses::WaitUntilNoneRunning (kNeverMs);
            totalMs += MsSince (start);

            state.PauseTiming();
            worker.join();
            state.ResumeTiming();
        }
        ChildProcesses::ClearEnding();
        state.counters["reap_ms"] = benchmark::Counter (totalMs, benchmark::Counter::kAvgIterations);
    }
}

BENCHMARK (BM_CloudRequestBrokenOffSilent)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
BENCHMARK (BM_CloudRequestBrokenOffTrickling)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
BENCHMARK (BM_CloudRequestBrokenOffHeld)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (10);
BENCHMARK (BM_OptimiserReapedAtTheEnd)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);

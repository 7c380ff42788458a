#pragma once

// What the benchmarks share: a logger that drops every line, and the
// SendAllSettings measurement of one family on the simulated network.
#include "controller/calibration/CalibrationServices.h"
#include "controller/core/MainController.h"
#include "sim/VirtualLoudspeaker.h"
#include "support/SimBus.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Keeps the models' log lines out of the measurement.
class QuietLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

namespace BenchSupport
{
    // The demo's link latency: 1 ms per request on the simulated bus.
    constexpr double kDemoLinkLatencyMs = 1.0;

    // A started controller on the simulated network, with the benchmark's
    // clock and its folders under home; its service passes run only when the
    // benchmark calls them.
    inline std::unique_ptr<MainController> StartController (SimulatedKNetNetwork& network, VirtualClock& clock,
                                                            const juce::File& home)
    {
        MainController::Options options;
        options.hid = network.CreateHidApi();
        options.clock = &clock;
        options.runServiceTimer = false;
        options.folders = ApplicationFolders::Locations::ForHome (home);
        options.calibrationFactory = CalibrationServices::Factory;
        auto controller = std::make_unique<MainController> (std::move (options));
        controller->Initialise ("4.1.0");
        return controller;
    }

    // state.range (0) models of one family, each bound to its own simulated
    // loudspeaker (Model text modelText, serials from firstSerial, addresses
    // from 2) and calibrated, are each sent everything once per iteration.
    // Reported per unit ("model", "device"): the requests on the bus, the
    // simulated bus time and the host's own microseconds.
    template <typename Model, typename Device, typename Calibrate>
    void SendAllSettings (benchmark::State& state, const char* modelText, uint32_t firstSerial,
                          const std::string& unit, Calibrate calibrate)
    {
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        SimBus bus;
        bus.OpenLink();
        bus.network.linkLatencyMs = kDemoLinkLatencyMs;

        const int count = (int) state.range (0);
        std::vector<std::unique_ptr<Model>> models;
        for (int n = 0; n < count; ++n)
        {
            VirtualLoudspeaker::Identity id;
            id.serial = firstSerial + (uint32_t) n;
            id.model = modelText;
            const auto address = (uint8_t) (2 + n);
            bus.network.Add<Device> (id).SetBusAddress (address);
            bus.engine->SetAddressTableEntry (address, id.serial);

            auto model = std::make_unique<Model>();
            model->SetEngine (bus.engine.get());
            model->SetSerial (id.serial);
            model->SetBusAddress (address);
            calibrate (*model, n);
            models.push_back (std::move (model));
        }

        double requests = 0, busMs = 0, wallUs = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            bus.network.ClearLogs();
            const double busStart = bus.clock.NowMs();
            state.ResumeTiming();

            const auto start = std::chrono::steady_clock::now();
            for (auto& m : models)
                m->SendAllSettings();
            wallUs += std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();

            requests = (double) bus.network.GetRequestLog().size();
            busMs = bus.clock.NowMs() - busStart;
        }

        state.counters[unit + "s"] = count;
        state.counters["requests_per_" + unit] = requests / count;
        state.counters["bus_ms_per_" + unit] = busMs / count;
        if (state.iterations() > 0)
            state.counters["host_us_per_" + unit] = wallUs / ((double) state.iterations() * count);
        juce::Logger::setCurrentLogger (nullptr);
    }
}

// A room calibration of eight monitors at three microphone positions on the
// simulated network, as the local road runs it: the measurement runs (full
// captures of 7342 sample reports, the microphone in the simulated room),
// the stand-in optimiser on the recordings, the import and the setup's file.
//
// BM_RoomCalibration reports per calibration the simulated time of the
// measurements (measure_ms) beside their floor (floor_ms) and their ratio
// (goal <= 1.2); the host's wall time of the optimiser run (optimise_ms) and
// of the import and the write (import_store_ms). The floor is made of the
// constants the run itself waits by: the countdown before each position and,
// for each loudspeaker measured, the pause before its capture, the reply to
// the capture request over the run's link and the capture's stream at one
// report per millisecond.
//
// BM_RoomCalibrationWholeRun times the calibration as a user waits for it:
// the measurements' simulated time plus the host's wall time of the
// measurements, the copy of the optimiser, its run, the import and the save.
// Its time is that sum, beside the same floor (whole_over_floor).
#include "controller/calibration/LocalOptimiserRun.h"
#include "controller/core/MainController.h"
#include "controller/calibration/RoomMeasurementRun.h"
#include "controller/calibration/SpeakerMeasurement.h"
#include "sim/VirtualTqxAdapter.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/TempFolder.h"
#include "controller/calibration/RoomResultImport.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include "controller/core/SystemSetup.h"

namespace
{
    constexpr int kLoudspeakers = 8, kPositions = 3, kFullCapture = 7342;

    struct QuietProgress final : public ControllerUi::Progress
    {
        void SetProgress (double) override {}
        void SetStatus (const juce::String&) override {}
        bool ShouldExit() const override { return false; }
    };

    struct Room
    {
        TempFolder home;
        VirtualClock clock;
        SimulatedKNetNetwork network { clock };
        VirtualTqxAdapter& adapter = network.Add<VirtualTqxAdapter>();
        std::unique_ptr<MainController> controller;

        Room()
        {
            adapter.microphone.room = true;
            adapter.microphone.noiseDbFs = -75.0;
            adapter.potentiometer.present = false;
            controller = BenchSupport::StartController (network, clock, home.folder);

            for (int i = 0; i < kLoudspeakers; ++i)
            {
                VirtualLoudspeaker::Identity identity;
                identity.serial = 3000001 + (uint32_t) i;
                identity.model = "K203A";
                auto& speaker = network.Add<VirtualTwowayGen2> (identity);
                speaker.acoustics.distanceM = 2.0 + 0.1 * i;
                speaker.acoustics.captureReports = kFullCapture;
            }
            for (int n = 0; n < 2; ++n)
                do
                    controller->ServiceNetwork();
                while (controller->GetServiceTick() != 0);

            int i = 0;
            for (auto node : controller->GetSetup()->Nodes())
            {
                node->SetLayoutPosition (7, 1 + i / 6, i % 6, 1, false);
                ++i;
            }
            controller->ActivateGroup (1, false);
            network.linkLatencyMs = BenchSupport::kDemoLinkLatencyMs;
        }
    };

    double WallMs (std::chrono::steady_clock::time_point since)
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - since).count();
    }

    // The least simulated time the measurements of one calibration can take
    // at the room's link.
    double MeasurementFloorMs (const Room& room)
    {
        const double perLoudspeaker = SpeakerMeasurement::kMeasurePauseMs + room.network.linkLatencyMs
                                      + VirtualTqxAdapter::kStreamStartMs
                                      + kFullCapture * VirtualTqxAdapter::kReportIntervalMs;
        return kPositions * (RoomMeasurementRun::kCountdownSeconds * 1000.0 + kLoudspeakers * perLoudspeaker);
    }

    struct Times
    {
        double measureMs = 0;       // simulated
        double measureHostMs = 0;   // wall, the host's own work in the measurements
        double optimiseMs = 0;      // wall, the optimiser's copy and run
        double importStoreMs = 0;   // wall
    };

    Times Calibrate (Room& room, benchmark::State& state)
    {
        Times times;
        const juce::File dsp (room.controller->GetDspDir());
        const auto setupFile = room.home.folder.getChildFile ("bench.kjv");

        const double start = room.clock.NowMs();
        auto wall = std::chrono::steady_clock::now();
        for (int p = 0; p < kPositions; ++p)
        {
            room.adapter.microphone.position = p;
            QuietProgress progress;
            const auto result = RoomMeasurementRun (*room.controller, p, RoomMeasurementRun::kMethodLocal).Run (progress);
            if (result.measured != kLoudspeakers)
                state.SkipWithError ("a loudspeaker was not measured");
        }
        times.measureMs = room.clock.NowMs() - start;
        times.measureHostMs = WallMs (wall);

        wall = std::chrono::steady_clock::now();
        juce::File (TQX_OPTIMISER_STANDIN).copyFileTo (dsp.getChildFile (LocalOptimiserRun::kProgramName));
        LocalOptimiserRun run;
        if (run.Run (dsp, kLoudspeakers, kPositions, [] { return false; }) != LocalOptimiserRun::Outcome::ended)
            state.SkipWithError ("the optimiser did not run");
        times.optimiseMs = WallMs (wall);

        wall = std::chrono::steady_clock::now();
        RoomResultImport (*room.controller).ImportLocalTrimoraResults();
        if (! room.controller->WriteSetup (setupFile.getFullPathName(), false))
            state.SkipWithError ("the setup was not written");
        times.importStoreMs = WallMs (wall);
        return times;
    }

    void BM_RoomCalibration (benchmark::State& state)
    {
        static juce::ScopedJuceInitialiser_GUI juce;   // the controller's broadcasters post messages
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        ::setenv ("TQX4_OPTIMIZER_STEP_MS", "0", 1);

        Room room;
        const double floorMs = MeasurementFloorMs (room);
        double measureMs = 0, optimiseMs = 0, importStoreMs = 0, runs = 0;
        for (auto _ : state)
        {
            const auto times = Calibrate (room, state);
            measureMs += times.measureMs;
            optimiseMs += times.optimiseMs;
            importStoreMs += times.importStoreMs;
            runs += 1;
        }

        if (runs > 0)
        {
            state.counters["measure_ms"] = measureMs / runs;
            state.counters["floor_ms"] = floorMs;
            state.counters["measure_over_floor"] = measureMs / runs / floorMs;
            state.counters["optimise_ms"] = optimiseMs / runs;
            state.counters["import_store_ms"] = importStoreMs / runs;
        }
        ::unsetenv ("TQX4_OPTIMIZER_STEP_MS");
        juce::Logger::setCurrentLogger (nullptr);
    }

    void BM_RoomCalibrationWholeRun (benchmark::State& state)
    {
        static juce::ScopedJuceInitialiser_GUI juce;
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        ::setenv ("TQX4_OPTIMIZER_STEP_MS", "0", 1);

        Room room;
        const double floorMs = MeasurementFloorMs (room);
        double wholeMs = 0, runs = 0;
        for (auto _ : state)
        {
            const auto times = Calibrate (room, state);
            const double whole = times.measureMs + times.measureHostMs + times.optimiseMs + times.importStoreMs;
            state.SetIterationTime (whole / 1000.0);
            wholeMs += whole;
            runs += 1;
        }

        if (runs > 0)
        {
            state.counters["floor_ms"] = floorMs;
            state.counters["whole_over_floor"] = wholeMs / runs / floorMs;
        }
        ::unsetenv ("TQX4_OPTIMIZER_STEP_MS");
        juce::Logger::setCurrentLogger (nullptr);
    }
}

BENCHMARK (BM_RoomCalibration)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RoomCalibrationWholeRun)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);

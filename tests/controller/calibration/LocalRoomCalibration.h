#pragma once
// A room calibration by the local optimiser stand-in on a controller of the
// simulated network, as the calibration pages run it: the microphone put at
// each position in turn, every loudspeaker of the active group measured
// there, the optimiser run in the DSP folder and its results imported.
#include "controller/ControllerTestSupport.h"
#include "controller/calibration/RoomResultImport.h"

#include "controller/calibration/LocalOptimiserRun.h"
#include "controller/calibration/RoomMeasurementRun.h"

#include <gtest/gtest.h>

namespace LocalRoomCalibration
{
struct QuietProgress final : public ControllerUi::Progress
{
    void SetProgress (double) override {}
    void SetStatus (const juce::String&) override {}
    bool ShouldExit() const override { return false; }
};

inline void Measure (SimController& sim, int positions, int method, int loudspeakers)
{
    for (int p = 0; p < positions; ++p)
    {
        sim->MicrophonePlaced (p);
        QuietProgress progress;
        const auto result = RoomMeasurementRun (*sim, p, method).Run (progress);
        ASSERT_EQ (result.measured, loudspeakers) << "position " << p;
    }
}

inline void Optimise (SimController& sim, int positions, int loudspeakers)
{
    const juce::File dsp (sim->GetDspDir());
    ASSERT_TRUE (juce::File (TQX_OPTIMISER_STANDIN).copyFileTo (dsp.getChildFile (LocalOptimiserRun::kProgramName)));
    LocalOptimiserRun run;
    ASSERT_EQ (run.Run (dsp, loudspeakers, positions, [] { return false; }), LocalOptimiserRun::Outcome::ended);
    ASSERT_FALSE (dsp.getChildFile ("error.txt").exists()) << dsp.getChildFile ("error.txt").loadFileAsString();
    RoomResultImport (*sim).ImportLocalTrimoraResults();
}

// The whole calibration; the optimiser takes no pause between loudspeakers.
inline void Run (SimController& sim, int positions, int loudspeakers)
{
    ::setenv ("TQX4_OPTIMIZER_STEP_MS", "0", 1);
    Measure (sim, positions, RoomMeasurementRun::kMethodLocal, loudspeakers);
    if (! ::testing::Test::HasFatalFailure())
        Optimise (sim, positions, loudspeakers);
    ::unsetenv ("TQX4_OPTIMIZER_STEP_MS");
    sim.Ticks (2);
}
}

// The two level calibrations on the room scenario as the program loads it,
// before and after a room calibration: the phase alignment's sweep and the
// reference level search hear what the loudspeakers play, so what they find
// follows from the scenario's geometry and from what the room calibration
// made the loudspeakers play.
#include "LocalRoomCalibration.h"
#include "controller/calibration/SybrelAlignment.h"
#include "controller/calibration/ReferenceLevelSearch.h"

#include "controller/SimLoudspeakers.h"
#include "sim/SimulatedScenario.h"
#include "sim/SimulatedScenarioCalibrationSound.h"
#include "sim/VirtualSubwooferGen2.h"

#include <gtest/gtest.h>

#include <cmath>
#include "controller/calibration/SpeakerMeasurement.h"
#include "controller/core/SystemSetup.h"

namespace
{
constexpr double kSpeedOfSound = 343.0;
constexpr int kLcrWithSub = 2;
constexpr uint32_t kSubwoofer = 2500201;

// The scenario's loudspeakers as its file states them (at the primary
// listening position).
struct Placed
{
    uint32_t serial;
    double sensitivityDb, distanceM;
};
constexpr Placed kLeft { 2000101, 110.0, 2.3 }, kRight { 2000102, 110.0, 2.35 }, kCentre { 2000103, 108.0, 2.1 },
                 kSub { kSubwoofer, 116.0, 2.6 };
const Placed kRoom[] = { kLeft, kRight, kCentre, kSub };

double AtMicrophoneDb (const Placed& p)
{
    return p.sensitivityDb - 20.0 * std::log10 (p.distanceM);
}

// What a room calibration asks of a monitor: to wait for the farthest
// monitor's sound (left and right, mirrored, play the smaller of their
// delays), and to come down to the quietest loudspeaker's level.
double CalibratedDelayMs (const Placed& monitor)
{
    const double farthest = std::max ({ kLeft.distanceM, kRight.distanceM, kCentre.distanceM });
    const double own = monitor.serial == kCentre.serial ? monitor.distanceM : std::max (kLeft.distanceM, kRight.distanceM);
    return (farthest - own) / kSpeedOfSound * 1000.0;
}

double CalibratedLevelDb (const Placed& p)
{
    double quietest = 1.0e9;
    for (auto& q : kRoom)
        quietest = std::min (quietest, AtMicrophoneDb (q));
    return quietest - AtMicrophoneDb (p);
}

class ScenarioLevelCalibration : public ::testing::Test
{
protected:
    SimController sim { false };

    virtual const char* ScenarioFile() const { return "room-calibration.json"; }

    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile (ScenarioFile()), sim.network), "");
        sim.adapter.potentiometer.present = false;
        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        sim->Initialise ("4.1.0");
        ASSERT_TRUE (sim->IsSetupLoaded());
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        sim->ActivateGroup (kLcrWithSub, false);
        sim.Ticks (6);
    }

    // The null of the subwoofer and the monitor, swept as the phase page does.
    int SweptNull (const Placed& monitor)
    {
        auto& sub = NodeOf (sim, kSubwoofer);
        auto& mon = NodeOf (sim, monitor.serial);
        sub.GetDeviceModel()->SetPhaseCalibratedWith (mon.GetUniqueName());
        mon.GetDeviceModel()->SetPhaseCalibratedWith (sub.GetUniqueName());
        EXPECT_TRUE (sim.Setup().AreSybrelPairsComplete());
        const auto report = SybrelAlignment (*sim).RunSybrelSweep ([] { return false; });
        EXPECT_TRUE (report.Completed()) << "the microphone heard nothing of the pair";
        EXPECT_EQ (report.measuredPhases.size(), 1u);
        return report.measuredPhases.empty() ? 0 : report.measuredPhases[0];
    }

    // The volume the reference search settles on for a 73 dB SPL target
    // with the monitor soloed, and where the geometry puts it: the volume
    // at which the monitor's reference signal reaches 73 dB SPL at the
    // microphone (its filters play flat in the signal's band). The meter
    // reads whole dB, rounded up, so the search stops within the dB below.
    void ExpectReferenceLevel (const Placed& monitor, double monitorLevelDb, double toleranceDb)
    {
        sim->SetLevelOnThisThread (-25.0f);
        SpeakerMeasurement (*sim).SetLoudnessCalibration (-23, 73, -120.0f);
        sim.Setup().SetNodeSolo (NodeOf (sim, monitor.serial), true, false);

        ASSERT_EQ (ReferenceLevelSearch (*sim).RunReferenceLevelSearch ([] { return false; }), ReferenceLevelRules::SearchOutcome::calibrated);
        int signal = 0, target = 0;
        float calibrated = 0.0f;
        SpeakerMeasurement (*sim).GetLoudnessCalibration (signal, target, calibrated);
        // The calibrated level keeps the volume 8 dB lower (for a -23 signal and a 73 target).
        const double found = calibrated + 8.0;
        const auto volume = 73.0 - (AtMicrophoneDb (monitor) + monitorLevelDb + SimulatedScenarioCalibrationSound::kReferenceSignalDbFs);
        EXPECT_GT (found, volume - 1.0 - toleranceDb) << "calibrated at " << calibrated << ", the room gives " << volume;
        EXPECT_LE (found, volume + toleranceDb) << "calibrated at " << calibrated << ", the room gives " << volume;
    }
};

double DegreesApart (double a, double b)
{
    auto d = std::fmod (std::abs (a - b), 360.0);
    return std::min (d, 360.0 - d);
}

// The pair cancels where the subwoofer's phase, played as delay, turns the
// later arrival of its sound into half a period at the crossover; the
// monitor's own delay arrives with its sound.
double NullFromGeometry (double hz, const Placed& monitor, double monitorDelayMs)
{
    return 180.0 - 360.0 * hz * ((kSub.distanceM - monitor.distanceM) / kSpeedOfSound - monitorDelayMs / 1000.0);
}

// Within half a step of the sweep.
constexpr double kPhaseToleranceDegrees = 7.5;

// The demo's microphone is outside the simulated room; the room scenario's is in it.
struct PhaseCase
{
    const char* scenario;
    Placed monitor;
};

class ScenarioPhase : public ScenarioLevelCalibration, public ::testing::WithParamInterface<PhaseCase>
{
protected:
    const char* ScenarioFile() const override { return GetParam().scenario; }
};

TEST_P (ScenarioPhase, TheSweepFindsThePhaseTheDistancesImply)
{
    const auto monitor = GetParam().monitor;
    const double hz = SpeakerOf<VirtualSubwooferGen2> (sim, kSubwoofer).Live().crossoverHz;
    const auto null = SweptNull (monitor);
    const double expected = NullFromGeometry (hz, monitor, 0.0);
    EXPECT_LE (DegreesApart (null, expected), kPhaseToleranceDegrees) << "measured " << null << ", the geometry gives " << expected;
}

INSTANTIATE_TEST_SUITE_P (Monitors, ScenarioPhase, ::testing::Values (
    PhaseCase { "room-calibration.json", kLeft }, PhaseCase { "room-calibration.json", kCentre },
    PhaseCase { "demo.json", kLeft }, PhaseCase { "demo.json", kCentre }),
    [] (const auto& info)
    {
        return juce::File::createLegalFileName (info.param.scenario).upToFirstOccurrenceOf (".", false, false).removeCharacters ("-").toStdString()
               + "_" + std::to_string (info.param.monitor.serial);
    });

TEST_F (ScenarioLevelCalibration, AfterARoomCalibrationTheSweepHearsTheMonitorsDelay)
{
    LocalRoomCalibration::Run (sim, 1, 4);
    ASSERT_FALSE (HasFatalFailure());
    // The centre now waits 0.73 ms for the farthest monitor: its null moves
    // by that much of a period at the crossover (22 degrees at 85 Hz).
    const double hz = SpeakerOf<VirtualSubwooferGen2> (sim, kSubwoofer).Live().crossoverHz;
    const double delayMs = CalibratedDelayMs (kCentre);
    ASSERT_GT (360.0 * hz * delayMs / 1000.0, 2.0 * kPhaseToleranceDegrees);
    const auto null = SweptNull (kCentre);
    const double expected = NullFromGeometry (hz, kCentre, delayMs);
    EXPECT_LE (DegreesApart (null, expected), kPhaseToleranceDegrees) << "measured " << null << ", the geometry gives " << expected;
}

TEST_F (ScenarioLevelCalibration, TheReferenceLevelSearchFindsTheVolumeTheGeometryGives)
{
    // The user soloed the centre monitor: it plays the reference signal at
    // the 0 dB the demo setup gives every loudspeaker.
    ExpectReferenceLevel (kCentre, 0.0, 0.05);
}

TEST_F (ScenarioLevelCalibration, AfterARoomCalibrationTheReferenceLevelFollowsTheMonitorsNewLevel)
{
    LocalRoomCalibration::Run (sim, 1, 4);
    ASSERT_FALSE (HasFatalFailure());
    // The left monitor came down to the quietest loudspeaker's level.
    const double level = CalibratedLevelDb (kLeft);
    ASSERT_LT (level, -1.0);
    ExpectReferenceLevel (kLeft, level, 0.3);
}
}

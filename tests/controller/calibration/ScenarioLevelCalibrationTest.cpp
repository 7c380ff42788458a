// The two level calibrations on the room scenario as the program loads it:
// the phase alignment's sweep and the reference level search hear what the
// scenario's geometry makes of the loudspeakers' sound.
#include "controller/ControllerTestSupport.h"

#include "sim/SimulatedScenario.h"
#include "sim/SimulatedScenarioCalibrationSound.h"
#include "sim/VirtualSubwooferGen2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kSpeedOfSound = 343.0;
constexpr int kLcrWithSub = 2;
constexpr uint32_t kSubwoofer = 2500201;

// The scenario's loudspeakers as its file states them.
struct Placed
{
    uint32_t serial;
    double sensitivityDb, distanceM;
};
constexpr Placed kLeft { 2000101, 110.0, 2.3 }, kRight { 2000102, 110.0, 2.35 }, kCentre { 2000103, 108.0, 2.1 };
constexpr double kSubwooferDistanceM = 2.6;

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

    SpeakerNode& Node (uint32_t serial)
    {
        for (auto n : sim.Setup().Nodes())
            if (n->GetSerial() == serial)
                return *n;
        throw std::runtime_error ("no node");
    }

    template <typename T>
    T& Speaker (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<T*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        throw std::runtime_error ("no loudspeaker");
    }
};

double DegreesApart (double a, double b)
{
    auto d = std::fmod (std::abs (a - b), 360.0);
    return std::min (d, 360.0 - d);
}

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
    auto& sub = Node (kSubwoofer);
    auto& mon = Node (monitor.serial);
    sub.GetDeviceModel()->SetPhaseCalibratedWith (mon.GetUniqueName());
    mon.GetDeviceModel()->SetPhaseCalibratedWith (sub.GetUniqueName());
    ASSERT_TRUE (sim.Setup().AreSybrelPairsComplete());

    const auto report = sim->RunSybrelSweep ([] { return false; });

    ASSERT_TRUE (report.Completed()) << "the microphone heard nothing of the pair";
    ASSERT_EQ (report.measuredPhases.size(), 1u);
    // The pair cancels where the subwoofer's phase turns the later arrival of
    // its sound into half a period at the crossover.
    const double hz = Speaker<VirtualSubwooferGen2> (kSubwoofer).Live().crossoverHz;
    const double expected = 180.0 - 360.0 * hz * (kSubwooferDistanceM - monitor.distanceM) / kSpeedOfSound;
    EXPECT_LE (DegreesApart (report.measuredPhases[0], expected), 7.5)
        << "measured " << report.measuredPhases[0] << ", the geometry gives " << expected;
}

INSTANTIATE_TEST_SUITE_P (Monitors, ScenarioPhase, ::testing::Values (
    PhaseCase { "room-calibration.json", kLeft }, PhaseCase { "room-calibration.json", kCentre },
    PhaseCase { "demo.json", kLeft }, PhaseCase { "demo.json", kCentre }),
    [] (const auto& info)
    {
        return juce::File::createLegalFileName (info.param.scenario).upToFirstOccurrenceOf (".", false, false).removeCharacters ("-").toStdString()
               + "_" + std::to_string (info.param.monitor.serial);
    });

TEST_F (ScenarioLevelCalibration, TheReferenceLevelSearchConvergesOnTheScenariosLevel)
{
    sim->SetVolume (-25.0f);
    sim->SetLoudnessCalibration (-23, 73, -120.0f);
    // The user soloed the centre monitor: it plays the reference signal.
    sim.Setup().SetNodeSolo (Node (kCentre.serial), true, false);

    const auto outcome = sim->RunReferenceLevelSearch ([] { return false; });

    ASSERT_EQ (outcome, ReferenceLevelRules::SearchOutcome::calibrated);
    int signal = 0, target = 0;
    float calibrated = 0.0f;
    sim->GetLoudnessCalibration (signal, target, calibrated);
    // The volume at which the centre's signal reaches 73 dB SPL at the
    // microphone, from its sensitivity and distance; the meter reads whole dB,
    // so the search stops within the dB above it. The calibrated level keeps
    // the volume 8 dB lower (for a -23 signal and a 73 target).
    const auto volume = 73.0 - (kCentre.sensitivityDb - 20.0 * std::log10 (kCentre.distanceM)
                                + SimulatedScenarioCalibrationSound::kReferenceSignalDbFs);
    EXPECT_GE (calibrated + 8.0, volume - 0.05) << "calibrated at " << calibrated << ", the room gives " << volume;
    EXPECT_LT (calibrated + 8.0, volume + 1.0) << "calibrated at " << calibrated << ", the room gives " << volume;
}
}

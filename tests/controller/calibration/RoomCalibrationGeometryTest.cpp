// The room calibration end to end on the room scenario (three monitors and a
// subwoofer in the simulated room), by the local optimiser and by the cloud,
// at one and at three microphone positions: what the loudspeakers receive
// is checked against the room's geometry, not against the optimiser's own
// figures.
#include "CloudCalibrationTestSupport.h"
#include "controller/ControllerTestSupport.h"

#include "controller/calibration/CloudRoomOptimisationRun.h"
#include "controller/calibration/LocalOptimiserRun.h"
#include "controller/calibration/RoomMeasurementRun.h"
#include "support/WaitFor.h"
#include "sim/SimulatedRoom.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualTwowayGen2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace
{
constexpr double kSpeedOfSound = 343.0, kRate = 48000.0;
constexpr int kLcrWithSub = 2;

// The scenario's loudspeakers as its file states them.
struct Placed
{
    uint32_t serial;
    double sensitivityDb, distanceM;
    bool subwoofer;
};
constexpr Placed kRoom[] = {
    { 2000101, 110.0, 2.3, false },    // Left
    { 2000102, 110.0, 2.35, false },   // Right
    { 2000103, 108.0, 2.1, false },    // Centre
    { 2500201, 116.0, 2.6, true },     // Subwoofer
};

struct QuietProgress final : public ControllerUi::Progress
{
    void SetProgress (double) override {}
    void SetStatus (const juce::String&) override {}
    bool ShouldExit() const override { return false; }
};

enum class Road { local, cloud };

struct RoadCase
{
    Road road;
    int positions;
};

class RoomCalibration : public CloudCalibrationTest::Fixture, public ::testing::WithParamInterface<RoadCase>
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        ::setenv ("TQX4_OPTIMIZER_STEP_MS", "0", 1);
        service->SetStepMs (0);
        timeoutScale = 1.0;
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("room-calibration.json"), sim.network), "");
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

    void TearDown() override { ::unsetenv ("TQX4_OPTIMIZER_STEP_MS"); }

    juce::File DspFolder() { return juce::File (sim->GetDspDir()); }

    template <typename T>
    T& Speaker (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<T*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        throw std::runtime_error ("no loudspeaker");
    }

    SpeakerNode& Node (uint32_t serial)
    {
        for (auto n : sim.Setup().Nodes())
            if (n->GetSerial() == serial)
                return *n;
        throw std::runtime_error ("no node");
    }

    void Measure (int positions, bool cloud)
    {
        for (int p = 0; p < positions; ++p)
        {
            sim.adapter.microphone.position = p;
            QuietProgress progress;
            const auto result = RoomMeasurementRun (*sim, p, cloud ? RoomMeasurementRun::kMethodCloud : RoomMeasurementRun::kMethodLocal)
                                    .Run (progress);
            ASSERT_EQ (result.measured, 4) << "position " << p;
        }
    }

    void OptimiseLocally (int positions)
    {
        ASSERT_TRUE (juce::File (TQX_OPTIMISER_STANDIN).copyFileTo (DspFolder().getChildFile (LocalOptimiserRun::kProgramName)));
        LocalOptimiserRun run;
        ASSERT_EQ (run.Run (DspFolder(), 4, positions, [] { return false; }), LocalOptimiserRun::Outcome::ended);
        ASSERT_FALSE (DspFolder().getChildFile ("error.txt").exists()) << DspFolder().getChildFile ("error.txt").loadFileAsString();
        sim->ImportLocalTrimoraResults();
    }

    void OptimiseInTheCloud (int positions)
    {
        auto environment = Environment();
        environment.dspFolder = DspFolder();
        auto kind = CloudCalibrationKind::Room();
        kind.statusPollMs = 20;
        CloudRoomOptimisationRun run (std::make_unique<CloudCalibrationSession> (kind, environment), positions, 4);
        CloudCalibrationTest::Recorder progress;
        run.Run (progress);
        ASSERT_EQ (run.GetResult(), "ExtractOK") << DspFolder().getChildFile ("error.txt").loadFileAsString();
        sim->ImportCloudTrimoraResults (DspFolder().getChildFile ("totqx.json"));
    }

public:
    VirtualTqxAdapter::Microphone& Microphone() { return sim.adapter.microphone; }
    void Silence (uint32_t serial) { Speaker<VirtualTwowayGen2> (serial).faults.refusesCapture = true; }
    void Unsilence (uint32_t serial) { Speaker<VirtualTwowayGen2> (serial).faults.refusesCapture = false; }

    SimController sim { false };
};

TEST_P (RoomCalibration, DelaysAndLevelsFollowTheGeometry)
{
    const auto c = GetParam();
    Measure (c.positions, c.road == Road::cloud);
    if (c.road == Road::local)
        OptimiseLocally (c.positions);
    else
        OptimiseInTheCloud (c.positions);
    sim.Ticks (2);

    // Delays: every monitor waits for the farthest monitor's sound; the
    // subwoofer is aligned by its phase and plays undelayed.
    double farthest = 0.0;
    for (auto& p : kRoom)
        if (! p.subwoofer)
            farthest = std::max (farthest, p.distanceM);
    double expectedMs[4];
    for (size_t i = 0; i < 4; ++i)
        expectedMs[i] = kRoom[i].subwoofer ? 0.0 : (farthest - kRoom[i].distanceM) / kSpeedOfSound * 1000.0;
    // Left and right are a mirrored pair of one model, closer in delay than
    // the 0.27 ms the import evens out: both play with the smaller delay.
    ASSERT_EQ (Node (kRoom[0].serial).GetRing(), Node (kRoom[1].serial).GetRing());
    ASSERT_EQ (Node (kRoom[0].serial).GetIndex() + Node (kRoom[1].serial).GetIndex(), 6 * Node (kRoom[0].serial).GetRing());
    ASSERT_LT (std::abs (expectedMs[0] - expectedMs[1]), 0.27);
    expectedMs[0] = expectedMs[1] = std::min (expectedMs[0], expectedMs[1]);

    // Levels: every loudspeaker comes down to the quietest one's level at
    // the microphone, its sensitivity less the spreading over its distance.
    double atMicrophone[4], quietest = 1.0e9;
    for (size_t i = 0; i < 4; ++i)
    {
        atMicrophone[i] = kRoom[i].sensitivityDb - 20.0 * std::log10 (kRoom[i].distanceM);
        quietest = std::min (quietest, atMicrophone[i]);
    }

    for (size_t i = 0; i < 3; ++i)
    {
        auto& monitor = Speaker<VirtualTwowayGen2> (kRoom[i].serial);
        EXPECT_NEAR (monitor.DelayMs() * kRate / 1000.0, expectedMs[i] * kRate / 1000.0, 1.0) << kRoom[i].serial;
        EXPECT_NEAR (monitor.LevelDb(), quietest - atMicrophone[i], 0.5) << kRoom[i].serial;
    }
    auto& sub = Speaker<VirtualSubwooferGen2> (kRoom[3].serial);
    EXPECT_NEAR (sub.DelayMs() * kRate / 1000.0, 0.0, 1.0);
    EXPECT_NEAR (sub.LevelDb(), quietest - atMicrophone[3], 1.5);

    // The subwoofer's notches sit where one of the rooms it was heard in has
    // a peak (a mode that raises the level), within a sixth of an octave.
    for (int slot = 0; slot < VirtualSubwooferGen2::kSlotCount; ++slot)
    {
        const auto notch = sub.NotchAt (slot);
        if (notch.flat || notch.gainDb >= 0.0)
            continue;
        bool atAPeak = false;
        for (int p = 0; p < c.positions; ++p)
            for (auto& mode : SimulatedRoom::ShapeFor (kRoom[3].serial, p, SimulatedRoom::Family::subwoofer).modes)
                atAPeak = atAPeak || (mode.gainDb > 0.0 && std::abs (std::log2 (notch.frequency / mode.frequencyHz)) < 1.0 / 6.0);
        EXPECT_TRUE (atAPeak) << notch.frequency << " Hz, " << notch.gainDb << " dB";
    }
}

INSTANTIATE_TEST_SUITE_P (Roads, RoomCalibration, ::testing::Values (
    RoadCase { Road::local, 1 }, RoadCase { Road::local, 3 }, RoadCase { Road::cloud, 1 }, RoadCase { Road::cloud, 3 }),
    [] (const auto& info) { return juce::String (info.param.road == Road::local ? "Local" : "Cloud").toStdString()
                                   + std::to_string (info.param.positions) + "Positions"; });
}

namespace
{
// A measurement that ends early, and how: the user's cancel, the
// microphone pulled out, a loudspeaker that stops answering captures.
struct EarlyEnd
{
    const char* name;
    std::function<void (RoomCalibration&, bool& cancel)> afterFirstCapture;
    RoomMeasurementRun::Result::Cause cause;
    uint32_t failsOn;   // 0: any loudspeaker after the first
    const char* saysToCheck;
};

class EarlyEnds : public RoomCalibration
{
};

struct HookedProgress final : public ControllerUi::Progress
{
    std::function<bool()> shouldExit;
    void SetProgress (double) override {}
    void SetStatus (const juce::String&) override {}
    bool ShouldExit() const override { return shouldExit(); }
};

TEST_F (EarlyEnds, EveryEndLeavesTheLoudspeakersAsTheSetupHoldsThem)
{
    const EarlyEnd ends[] = {
        { "cancel", [] (RoomCalibration&, bool& cancel) { cancel = true; }, RoomMeasurementRun::Result::Cause::none, 0, "" },
        { "microphone unplugged", [] (RoomCalibration& t, bool&) { t.Microphone().present = false; },
          RoomMeasurementRun::Result::Cause::microphone, 0, "check the microphone" },
        { "loudspeaker silent", [] (RoomCalibration& t, bool&) { t.Silence (kRoom[2].serial); },
          RoomMeasurementRun::Result::Cause::loudspeaker, kRoom[2].serial, "connection and power" },
    };
    // What the setup holds: settings of the user's own, unlike the
    // measurement's delay 0 and level 0 dB.
    for (size_t i = 0; i < 3; ++i)
    {
        auto* model = Node (kRoom[i].serial).GetDeviceModel();
        model->SetDelay (0.5 + 0.25 * (double) i, false);
        model->SetLevel (-2.0 - (double) i, false);
        model->SendAllSettings();
    }
    sim.Ticks (2);

    for (auto& end : ends)
    {
        Microphone().present = true;
        Unsilence (kRoom[2].serial);
        bool cancel = false, hooked = false;
        HookedProgress progress;
        auto& left = Speaker<VirtualTwowayGen2> (kRoom[0].serial);
        const int capturesBefore = left.GetCaptureRequests();
        progress.shouldExit = [&]
        {
            if (! hooked && left.GetCaptureRequests() > capturesBefore)
            {
                hooked = true;
                end.afterFirstCapture (*this, cancel);
            }
            return cancel;
        };
        const auto result = RoomMeasurementRun (*sim, 0, RoomMeasurementRun::kMethodLocal).Run (progress);
        ASSERT_NE (RoomMeasurementRun::Judge (result, false), RoomMeasurementRun::Outcome::measured) << end.name;
        // A capture cut short by the cancel is restored once the rest of its
        // stream is in, beside the stopped run.
        ASSERT_TRUE (WaitUntilTrue ([this] { return ! sim->IsApplyingGroup(); }, "the measured loudspeakers restored"));
        sim.Ticks (2);

        // A failure names its cause and the loudspeaker it happened on.
        EXPECT_EQ (result.cause, end.cause) << end.name;
        if (end.cause != RoomMeasurementRun::Result::Cause::none)
        {
            const auto message = RoomMeasurementRun::FailureMessage (result);
            EXPECT_TRUE (message.contains (end.saysToCheck)) << message;
            if (end.failsOn != 0)
            {
                EXPECT_EQ (result.failedLoudspeaker, Node (end.failsOn).GetName()) << end.name;
            }
            EXPECT_TRUE (result.failedLoudspeaker.isNotEmpty() && message.contains (result.failedLoudspeaker)) << message;
            EXPECT_NE (result.failedLoudspeaker, Node (kRoom[0].serial).GetName()) << "the first was measured before";
        }

        for (size_t i = 0; i < 3; ++i)
        {
            auto& monitor = Speaker<VirtualTwowayGen2> (kRoom[i].serial);
            auto* model = Node (kRoom[i].serial).GetDeviceModel();
            EXPECT_NEAR (monitor.DelayMs(), model->GetDelay(), 1.0 / 48.0) << end.name << " " << kRoom[i].serial;
            EXPECT_NEAR (monitor.LevelDb(), model->GetLevel(), 0.1) << end.name << " " << kRoom[i].serial;
        }
    }
}
}

// The room calibration end to end on the room scenario (three monitors and a
// subwoofer in the simulated room), by the local optimiser and by the cloud,
// at one and at the scenario's three microphone positions, and on a room of
// mixed families whose processing latencies differ: what the loudspeakers
// play is checked against the room's geometry, not against the optimiser's
// own figures.
#include "CloudCalibrationTestSupport.h"
#include "LocalRoomCalibration.h"
#include "controller/calibration/RoomResultImport.h"

#include "controller/SimLoudspeakers.h"
#include "controller/calibration/CloudRoomOptimisationRun.h"
#include "controller/calibration/LocalOptimiserRun.h"
#include "controller/calibration/RoomMeasurementRun.h"
#include "support/RoomScenario.h"
#include "support/WaitFor.h"
#include "sim/SimulatedRoom.h"
#include "sim/VirtualGen1Monitor.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualTwowayGen2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include "controller/core/SystemSetup.h"

namespace
{
constexpr double kSpeedOfSound = 343.0, kRate = 48000.0;
constexpr int kLcrWithSub = 2;

// A loudspeaker as its scenario states it: its sensitivity and its distance
// from each listening position the scenario lists, the primary one first.
using Placed = PlacedLoudspeaker;

// room-calibration.json: the demo's left, right and centre monitors and its
// subwoofer, and the microphone's positions (the primary one, 30 cm to the
// left, 30 cm forward).
const std::vector<Placed> kRoom = ReadPlacedLoudspeakers ("room-calibration.json");

// A room of mixed families: the centre is a first-generation three-way
// monitor, whose processing takes longer than the second generation's.
const std::vector<Placed> kMixedRoom = {
    { 2000101, 110.0, { 2.3 }, false },
    { 1051200, 108.0, { 2.1 }, false },
    { 2000102, 110.0, { 2.35 }, false },
    { 2500201, 116.0, { 2.6 }, true },
};

juce::String MixedRoomScenario()
{
    juce::String loudspeakers;
    for (auto& p : kMixedRoom)
    {
        const auto family = p.subwoofer ? R"("model": "K226A", "type": "1", "hardwareVersion": "0.1.0", "microVersion": "1.3.2.2790")"
                            : p.serial == 1051200 ? R"("model": "K214A", "type": "3", "generation": 1, "hardwareVersion": "0010", "microVersion": "0300", "dspVersion": "0301")"
                                                  : R"("model": "K203A", "type": "2")";
        loudspeakers << (loudspeakers.isEmpty() ? "" : ",\n") << "{ " << family << ", \"serial\": " << (int) p.serial
                     << ", \"sensitivityDb\": " << p.sensitivityDb << ", \"distanceM\": " << p.distancesM[0]
                     << ", \"captureReports\": 7342 }";
    }
    return R"({ "version": 1,
                "adapter": { "microphone": { "serial": "204711", "noiseDbFs": -75.0, "room": true } },
                "link": { "latencyMs": 1.0 },
                "loudspeakers": [ )" + loudspeakers + " ] }";
}

enum class Road { local, cloud };
enum class Room { demo, mixed };

struct RoadCase
{
    Room room;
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
        if (WhichRoom() == Room::mixed)
            OpenMixedRoom();
        else
            OpenDemoRoom();
    }

    void TearDown() override { ::unsetenv ("TQX4_OPTIMIZER_STEP_MS"); }

    virtual Room WhichRoom() const { return GetParam().room; }

    const std::vector<Placed>& Loudspeakers() const { return WhichRoom() == Room::mixed ? kMixedRoom : kRoom; }

    void OpenDemoRoom()
    {
        ASSERT_EQ (kRoom.size(), 4u);
        for (auto& p : kRoom)
            ASSERT_EQ (p.distancesM.size(), 3u) << p.serial;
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

    // Found on the bus, placed around the listener in the order found, all
    // in the one group.
    void OpenMixedRoom()
    {
        ASSERT_EQ (SimulatedScenario::LoadFromText (MixedRoomScenario(), sim.network), "");
        sim->Initialise ("4.1.0");
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        ASSERT_EQ (sim.Nodes().size(), kMixedRoom.size());
        int index = 0;
        for (auto node : sim.Nodes())
            node->SetLayoutPosition (7, 1, index++, 1, false);
        sim->ActivateGroup (1, false);
        sim.Setup().ResetNodeStates();
        sim.Ticks (6);
    }

    juce::File DspFolder() { return juce::File (sim->GetDspDir()); }

    void Measure (int positions, bool cloud)
    {
        LocalRoomCalibration::Measure (sim, positions, cloud ? RoomMeasurementRun::kMethodCloud : RoomMeasurementRun::kMethodLocal,
                                       (int) Loudspeakers().size());
    }

    void OptimiseInTheCloud (int positions)
    {
        auto environment = Environment();
        environment.dspFolder = DspFolder();
        auto kind = CloudCalibrationKind::Room();
        kind.statusPollMs = 20;
        CloudRoomOptimisationRun run (std::make_unique<CloudCalibrationSession> (kind, environment), positions,
                                      (int) Loudspeakers().size());
        CloudCalibrationTest::Recorder progress;
        run.Run (progress);
        ASSERT_EQ (run.GetResult(), "ExtractOK") << DspFolder().getChildFile ("error.txt").loadFileAsString();
        RoomResultImport (*sim).ImportCloudTrimoraResults (DspFolder().getChildFile ("totqx.json"));
    }

    void Calibrate (Road road, int positions)
    {
        Measure (positions, road == Road::cloud);
        if (road == Road::local)
            LocalRoomCalibration::Optimise (sim, positions, (int) Loudspeakers().size());
        else
            OptimiseInTheCloud (positions);
        sim.Ticks (2);
    }

    // What the geometry asks of the calibration at these positions: each
    // monitor waits for the farthest monitor's sound, mirrored monitors of
    // one model closer in delay than the import's 0.27 ms play with the
    // smaller delay, and the subwoofer, aligned by its phase, plays
    // undelayed; every loudspeaker comes down to the quietest one's level at
    // the microphone, its sensitivity less the spreading over its distance.
    // Over several positions the optimiser hears the mean of each.
    struct Expected
    {
        std::vector<double> delayMs, levelDb;
    };

    Expected FromGeometry (int positions)
    {
        const auto& room = Loudspeakers();
        std::vector<double> distance, atMicrophone;
        for (auto& p : room)
        {
            double d = 0.0, db = 0.0;
            for (int k = 0; k < positions; ++k)
            {
                d += p.distancesM[(size_t) k] / positions;
                db += (p.sensitivityDb - 20.0 * std::log10 (p.distancesM[(size_t) k])) / positions;
            }
            distance.push_back (d);
            atMicrophone.push_back (db);
        }
        double farthest = 0.0, quietest = 1.0e9;
        for (size_t i = 0; i < room.size(); ++i)
        {
            if (! room[i].subwoofer)
                farthest = std::max (farthest, distance[i]);
            quietest = std::min (quietest, atMicrophone[i]);
        }
        Expected e;
        for (size_t i = 0; i < room.size(); ++i)
        {
            e.delayMs.push_back (room[i].subwoofer ? 0.0 : (farthest - distance[i]) / kSpeedOfSound * 1000.0);
            e.levelDb.push_back (quietest - atMicrophone[i]);
        }
        for (size_t i = 0; i < room.size(); ++i)
            for (size_t j = 0; j < room.size(); ++j)
            {
                auto& a = NodeOf (sim, room[i].serial);
                auto& b = NodeOf (sim, room[j].serial);
                const bool mirrored = i != j && a.GetModel() == b.GetModel() && a.GetRing() > 0 && a.GetRing() == b.GetRing()
                                      && a.GetIndex() + b.GetIndex() == 6 * a.GetRing();
                if (mirrored && std::abs (e.delayMs[i] - e.delayMs[j]) <= 0.27)
                    e.delayMs[i] = e.delayMs[j] = std::min (e.delayMs[i], e.delayMs[j]);
            }
        return e;
    }

public:
    VirtualTqxAdapter::Microphone& Microphone() { return sim.adapter.microphone; }
    void Silence (uint32_t serial) { SpeakerOf<VirtualTwowayGen2> (sim, serial).faults.refusesCapture = true; }
    void Unsilence (uint32_t serial) { SpeakerOf<VirtualTwowayGen2> (sim, serial).faults.refusesCapture = false; }

    SimController sim { false };
};

// Where the monitors play their band, above the room's modes and the
// notches for them.
constexpr double kPassbandHz[] = { 1000.0, 2000.0, 4000.0, 8000.0 };

TEST_P (RoomCalibration, WhatEachLoudspeakerPlaysFollowsTheGeometry)
{
    const auto c = GetParam();
    Calibrate (c.road, c.positions);
    const auto expected = FromGeometry (c.positions);
    const auto& room = Loudspeakers();

    for (size_t i = 0; i < room.size(); ++i)
    {
        const auto serial = room[i].serial;
        if (room[i].subwoofer)
        {
            auto& sub = SpeakerOf<VirtualSubwooferGen2> (sim, serial);
            EXPECT_NEAR (sub.DelayMs() * kRate / 1000.0, 0.0, 1.0);
            EXPECT_NEAR (sub.LevelDb(), expected.levelDb[i], 1.5);
            continue;
        }
        if (auto* gen1 = dynamic_cast<VirtualGen1Monitor*> (&SpeakerOf<VirtualLoudspeaker> (sim, serial)))
        {
            EXPECT_NEAR (gen1->DelayMs() * kRate / 1000.0, expected.delayMs[i] * kRate / 1000.0, 1.0) << serial;
            EXPECT_NEAR (gen1->LevelDb(), expected.levelDb[i], 0.3) << serial;
            continue;
        }
        // In its passband a monitor plays at the level the geometry asks,
        // its level word and its filters together: the room there is flat.
        auto& monitor = SpeakerOf<VirtualTwowayGen2> (sim, serial);
        EXPECT_NEAR (monitor.DelayMs() * kRate / 1000.0, expected.delayMs[i] * kRate / 1000.0, 1.0) << serial;
        for (auto hz : kPassbandHz)
            EXPECT_NEAR (monitor.LevelDb() + monitor.FilterResponseDb (hz), expected.levelDb[i], 0.3) << serial << " at " << hz << " Hz";
        EXPECT_EQ (monitor.GetUnplayableFilterWrites(), 0) << serial;
    }

    // The subwoofer's notches sit where one of the rooms it was heard in has
    // a peak (a mode that raises the level), within a sixth of an octave.
    const auto& sub = *std::find_if (room.begin(), room.end(), [] (const Placed& p) { return p.subwoofer; });
    auto& subwoofer = SpeakerOf<VirtualSubwooferGen2> (sim, sub.serial);
    for (int slot = 0; slot < VirtualSubwooferGen2::kSlotCount; ++slot)
    {
        const auto notch = subwoofer.NotchAt (slot);
        if (notch.flat || notch.gainDb >= 0.0)
            continue;
        bool atAPeak = false;
        for (int p = 0; p < c.positions; ++p)
            for (auto& mode : SimulatedRoom::ShapeFor (sub.serial, p, SimulatedRoom::Family::subwoofer).modes)
                atAPeak = atAPeak || (mode.gainDb > 0.0 && std::abs (std::log2 (notch.frequency / mode.frequencyHz)) < 1.0 / 6.0);
        EXPECT_TRUE (atAPeak) << notch.frequency << " Hz, " << notch.gainDb << " dB";
    }
}

INSTANTIATE_TEST_SUITE_P (Roads, RoomCalibration, ::testing::Values (
    RoadCase { Room::demo, Road::local, 1 }, RoadCase { Room::demo, Road::local, 3 }, RoadCase { Room::demo, Road::cloud, 1 },
    RoadCase { Room::demo, Road::cloud, 3 }, RoadCase { Room::mixed, Road::local, 1 }, RoadCase { Room::mixed, Road::cloud, 1 }),
    [] (const auto& info) { return std::string (info.param.room == Room::mixed ? "MixedLatencies" : "")
                                   + (info.param.road == Road::local ? "Local" : "Cloud") + std::to_string (info.param.positions)
                                   + "Positions"; });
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
    Room WhichRoom() const override { return Room::demo; }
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
        auto* model = NodeOf (sim, kRoom[i].serial).GetDeviceModel();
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
        auto& left = SpeakerOf<VirtualTwowayGen2> (sim, kRoom[0].serial);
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
                EXPECT_EQ (result.failedLoudspeaker, NodeOf (sim, end.failsOn).GetName()) << end.name;
            }
            EXPECT_TRUE (result.failedLoudspeaker.isNotEmpty() && message.contains (result.failedLoudspeaker)) << message;
            EXPECT_NE (result.failedLoudspeaker, NodeOf (sim, kRoom[0].serial).GetName()) << "the first was measured before";
        }

        for (size_t i = 0; i < 3; ++i)
        {
            auto& monitor = SpeakerOf<VirtualTwowayGen2> (sim, kRoom[i].serial);
            auto* model = NodeOf (sim, kRoom[i].serial).GetDeviceModel();
            EXPECT_NEAR (monitor.DelayMs(), model->GetDelay(), 1.0 / 48.0) << end.name << " " << kRoom[i].serial;
            EXPECT_NEAR (monitor.LevelDb(), model->GetLevel(), 0.1) << end.name << " " << kRoom[i].serial;
        }
    }
}
}

/*
 * Runs the phase sweep on a simulated bus whose microphone level depends on the phase the virtual
 * subwoofer plays at that moment. The sweep steps the phase, the room answers with a level, and
 * the phase with the null decides what is stored. Other tests let the microphone hear nothing or
 * cancel midway, where the earlier phase has to survive. The last ones make the pair by selection,
 * in both orders, rather than by writing the partners directly.
 */
#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/SybrelAlignment.h"

#include "controller/calibration/CalibrationRules.h"
#include "sim/SimulatedCalibrationRoom.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualTwowayGen2.h"

#include <cmath>
#include "controller/core/SystemSetup.h"

namespace
{
// A subwoofer and its monitor on the bus; the microphone hears the two at
// the phase the subwoofer plays, as the scenario's room gives it.
class SybrelOnTheBus : public ::testing::Test
{
protected:
    DiscoveredNetwork net;
    // Points at a device that net holds; null until Build has run.
    VirtualSubwooferGen2* subwoofer = nullptr;
    std::unique_ptr<SimulatedCalibrationRoom> room;
    std::vector<int> phasesHeard;

    // The phase the subwoofer plays: its delay as a part of a period at its crossover.
    int PlayedPhase() const
    {
        const auto f = subwoofer->Live().crossoverHz;
        // Milliseconds times hertz times 0.36 is degrees, as 360 / 1000 is 0.36. At 85 Hz a delay
        // of 8.824 ms gives 270 degrees, which the step below turns into -90.
        auto p = std::fmod (subwoofer->DelayMs() * f * 0.36, 360.0);
        // The small margin keeps a computed 180 that lands a hair above from turning into -180.
        if (p > 180.0 + 1e-6)
            p -= 360.0;
        return (int) std::lround (p);
    }

    void Build (SimulatedCalibrationRoom::Scenario scenario)
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        net.Add<VirtualTwowayGen2> ("K203A", 1001);
        subwoofer = &net.Add<VirtualSubwooferGen2> ("K226A", 3001, "1");
        net.Discover();
        auto& sub = net.NodeOf (3001);
        auto& mon = net.NodeOf (1001);
        // The partners are written into both models directly, so the sweep tests do not depend on
        // the selection.
        sub.GetDeviceModel()->SetPhaseCalibratedWith (mon.GetUniqueName());
        mon.GetDeviceModel()->SetPhaseCalibratedWith (sub.GetUniqueName());

        room = std::make_unique<SimulatedCalibrationRoom> (scenario);
        net.sim.adapter.microphone.room = true;
        // Called for a level while the sweep runs, so it reads the phase anew each time and also
        // records it.
        net.sim.adapter.microphone.calibrationSound = [this] (double nowMs) -> std::optional<double>
        {
            const auto phase = PlayedPhase();
            phasesHeard.push_back (phase);
            return room->PairLevelDb (phase, nowMs);
        };
    }
};

// One room and its expected outcome. The stored phase lies half a turn from the measured null: 45
// - 180 is -135, and -90 + 180 is 90.
struct NullCase
{
    int nullPhase;
    int measured;   // +180 and -180 are one phase: the earlier reading wins
    int stored;
};

// The base fixture is a plain one that TEST_F uses too, so the parameter comes in through the
// interface class.
class SybrelNulls : public SybrelOnTheBus, public ::testing::WithParamInterface<NullCase> {};

TEST_P (SybrelNulls, TheSweepFindsTheRoomsNullAndStoresThePhaseTheRuleGives)
{
    SimulatedCalibrationRoom::Scenario s;
    s.nullPhase = GetParam().nullPhase;
    Build (s);
    ASSERT_TRUE (net.sim.Setup().AreSybrelPairsComplete());
    net.sim.network.ClearLogs();

    std::vector<double> progress;
    const auto report = SybrelAlignment (*net.sim).RunSybrelSweep ([] { return false; },
                                                 [&] (int, int, double p) { progress.push_back (p); });

    EXPECT_TRUE (report.Completed());
    EXPECT_EQ (report.pairs, 1);
    ASSERT_EQ (report.measuredPhases.size(), 1u);
    EXPECT_EQ (report.measuredPhases[0], GetParam().measured);
    // No phase has this value, so a GetPhase that wrote nothing would show.
    int stored = 999;
    net.MemberOf (3001).GetPhase (stored);
    EXPECT_EQ (stored, GetParam().stored);
    // The progress callback runs 25 times in a full sweep, and the log below has to hold at least
    // as many combined requests.
    EXPECT_EQ (progress.size(), 25u);
    EXPECT_FLOAT_EQ (net.sim->GetVolume(), -130.0f);
    const auto levels = net.sim.RequestsStartingWith ("FF 1F");
    ASSERT_FALSE (levels.empty());
    EXPECT_EQ (levels.back(), MasterLevelRequest (-120.0f)) << "-130 dB reaches the loudspeakers as the mute level";
    EXPECT_EQ (net.NodeOf (3001).GetImageState(), SpeakerNode::kImageNormal);
    // The adapter was given both tone frames in one, each with its CRC.
    const auto combined = net.RequestsTo (1);
    EXPECT_GE (DiscoveredNetwork::CountStartingWith (combined, "15 05 0B 00 00 0F A0 11"), 25);
}

INSTANTIATE_TEST_SUITE_P (Rooms, SybrelNulls, ::testing::Values (
    NullCase { 45, 45, -135 }, NullCase { 0, 0, 180 }, NullCase { -90, -90, 90 }, NullCase { 180, -180, 0 }));

TEST_F (SybrelOnTheBus, AMicrophoneThatHeardNothingChangesNoPhaseAndFails)
{
    SimulatedCalibrationRoom::Scenario s;
    s.noSignal = true;
    Build (s);
    // A recognisable phase set beforehand, so that any change by the failed sweep would show.
    net.MemberOf (3001).SetPhase (30, false);

    const auto report = SybrelAlignment (*net.sim).RunSybrelSweep ([] { return false; });

    EXPECT_FALSE (report.Completed());
    // Pairs are numbered from 1 in the report.
    EXPECT_EQ (report.pairsHeardNothing, std::vector<int> { 1 });
    int stored = 0;
    net.MemberOf (3001).GetPhase (stored);
    EXPECT_EQ (stored, 30);
    EXPECT_FLOAT_EQ (net.sim->GetVolume(), -130.0f);
}

TEST_F (SybrelOnTheBus, ACancelEndsTheSweepAndKeepsThePhase)
{
    Build ({});
    net.MemberOf (3001).SetPhase (30, false);
    int asked = 0;
    // The question is answered with no 200 times and with yes from the 201st, so the cancel falls
    // while the sweep is under way.
    const auto report = SybrelAlignment (*net.sim).RunSybrelSweep ([&] { return ++asked > 200; });
    EXPECT_TRUE (report.cancelled);
    int stored = 0;
    net.MemberOf (3001).GetPhase (stored);
    EXPECT_EQ (stored, 30);
}
}

namespace
{
TEST (SybrelPairing, ASubwooferThenAMonitorBecomeAPairAndTheSweepFindsIt)
{
    DiscoveredNetwork net;
    net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Add<VirtualTwowayGen2> ("K203A", 1002);
    net.Add<VirtualSubwooferGen2> ("K226A", 3001, "1");
    net.Discover();
    auto& sub = net.NodeOf (3001);
    auto& right = net.NodeOf (1002);
    EXPECT_FALSE (net.sim.Setup().AreSybrelPairsComplete());
    // Selecting nothing is refused and leaves no half-made pair for the next selection.
    EXPECT_FALSE (SybrelAlignment (*net.sim).SelectSybrelPair (nullptr));

    EXPECT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&sub));
    EXPECT_EQ (sub.GetImageState(), SpeakerNode::kImageLayoutFlashingMute);
    EXPECT_EQ (right.GetImageState(), SpeakerNode::kImageNormal);
    EXPECT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&right));

    EXPECT_EQ (sub.GetDeviceModel()->GetPhaseCalibratedWith(), right.GetDeviceModel()->GetSerialString());
    // A two-way monitor keeps no partner of its own; the subwoofer holds the pair.
    EXPECT_EQ (right.GetDeviceModel()->GetPhaseCalibratedWith(), "");
    EXPECT_EQ (right.GetImageState(), SpeakerNode::kImageLayoutFlashingMute);
    EXPECT_TRUE (net.sim.Setup().AreSybrelPairsComplete());

    net.sim.Setup().SoloSybrelPair (1);
    EXPECT_EQ (net.sim.Setup().GetSybrelSubwoofer(), &sub);
    EXPECT_EQ (net.sim.Setup().GetSybrelMonitor(), &right);
    // The first monitor on the bus is muted, so the solo follows the stored link and not the order
    // of adding.
    EXPECT_EQ (net.NodeOf (1001).GetImageState(), SpeakerNode::kImageMuted);
}

TEST (SybrelPairing, AMonitorThenASubwooferPairToo)
{
    DiscoveredNetwork net;
    net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Add<VirtualSubwooferGen2> ("K226A", 3001, "1");
    net.Discover();
    auto& sub = net.NodeOf (3001);
    auto& mon = net.NodeOf (1001);
    EXPECT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&mon));
    EXPECT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&sub));
    EXPECT_EQ (sub.GetDeviceModel()->GetPhaseCalibratedWith(), mon.GetDeviceModel()->GetSerialString());
    EXPECT_TRUE (net.sim.Setup().AreSybrelPairsComplete());
}
}

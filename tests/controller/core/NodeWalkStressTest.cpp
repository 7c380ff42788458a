// Loudspeakers come and go on the bus while the service thread finds them and
// the pages and workers walk the same nodes and send through the same models:
// mute, solo, play all, the membership toggle, placing a loudspeaker on the
// layout, the layout drop's lookup by barcode, both pairing clicks, the check
// for unsaved work, the optimisation's check for results, the settings pushed
// to every loudspeaker and both room-result imports (with a result for every
// loudspeaker, so that they apply). Nothing crashes, no frame reaches the bus
// garbled, and when the bus settles the setup holds one node per
// loudspeaker, each online that still answers.

#include "controller/ControllerTestSupport.h"
#include "controller/calibration/RoomResultImport.h"
#include "controller/calibration/SybrelAlignment.h"
#include "controller/calibration/OxLemCalibration.h"

#include "controller/calibration/LocalOptimiserRules.h"
#include "models/DeviceModel.h"
#include "sim/SimulatedScenario.h"
#include "support/WaitFor.h"

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include "controller/core/SystemSetup.h"

namespace
{

constexpr uint32_t kFirstSerial = 3001;
constexpr int kLoudspeakers = 36;

// Mostly two-way monitors; among them three-way monitors (which carry a
// woofer extension), subwoofers and woofer extensions, so that both
// pairings find partners.
VirtualLoudspeaker::Identity IdentityOf (uint32_t serial)
{
    VirtualLoudspeaker::Identity identity;
    identity.serial = serial;
    identity.generation2 = true;
    switch ((serial - kFirstSerial) % 9)
    {
        case 2: identity.model = "K207A"; identity.type = "3"; break;
        case 4: identity.model = "K226A"; identity.type = "1"; break;
        case 7: identity.model = "K236A"; identity.type = "4"; break;
        default: identity.model = "K203A"; identity.type = "2"; break;
    }
    return identity;
}

// Each loudspeaker's room result, the same on both roads.
juce::String TimeOfFlightS (uint32_t serial) { return juce::String (0.002 + 0.0001 * (serial - kFirstSerial), 5); }
juce::String LevelDb (uint32_t serial) { return juce::String (-2.0 - 0.1 * (serial - kFirstSerial), 2); }

juce::File WriteResults (const juce::File& dsp)
{
    juce::StringArray entries;
    for (uint32_t s = kFirstSerial; s < kFirstSerial + kLoudspeakers; ++s)
    {
        EXPECT_TRUE (dsp.getChildFile (juce::String (s) + ".txt")
                         .replaceWithText ("[Time_of_Flight_s] " + TimeOfFlightS (s) + "\n[Level_dB] " + LevelDb (s) + "\n"));
        entries.add ("{\"uid\":" + juce::String (s) + ",\"delayrel\":" + TimeOfFlightS (s) + ",\"levelrelativedb\":" + LevelDb (s) + "}");
    }
    const auto cloudResult = dsp.getChildFile ("totqx.json");
    EXPECT_TRUE (cloudResult.replaceWithText ("{\"speaker\":[" + entries.joinIntoString (",") + "]}"));
    return cloudResult;
}

// What the operations did, counted as they ran.
enum Operation
{
    solo, mute, playAll, toggleMembership, place, dropLookup, sybrelPair, oxLemPair, unsavedWork, resultCheck,
    inputMode, queries, operationCount
};

struct Counts
{
    std::array<std::atomic<int>, operationCount> ran {};
    std::atomic<int> dropLookupsWrong { 0 };
    std::atomic<int> resultChecksWrong { 0 };
    std::atomic<int> unsavedChecksWrong { 0 };
    std::atomic<int> workerRounds { 0 };
    std::atomic<int> localImportsApplied { 0 };
    std::atomic<int> cloudImportsApplied { 0 };
};

// One page operation on the message thread, on a node picked by the round.
void RunPageOperation (MainController& controller, int round, Counts& counts)
{
    auto* setup = controller.GetSetup();
    const auto nodes = controller.Nodes().Keep();
    if (setup == nullptr || nodes.empty())
        return;
    auto& node = *nodes[(size_t) (round / operationCount) % nodes.size()];
    const auto operation = (Operation) (round % operationCount);

    switch (operation)
    {
        case solo: setup->SetNodeSolo (node, true, round % 2 == 0); break;
        case mute: setup->SetNodeMute (node, true); break;
        case playAll: setup->ResetNodeStates(); break;
        case toggleMembership: setup->ToggleNodeGroupOn (node); break;
        case place:
        {
            // As the layout page's drop carries it out: the loudspeaker
            // takes a place of the grid by its serial.
            const int i = (int) (node.GetSerial() - kFirstSerial);
            setup->Guard (node)->SetLayoutPosition (setup->GetGridSize(), 1 + i / 12, i % 12, 1, false);
            break;
        }
        case dropLookup:
        {
            const auto barcode = node.GetBarcode();
            auto* found = controller.FindNodeByBarcode (barcode);
            if (barcode.isNotEmpty() && (found == nullptr || found->GetBarcode() != barcode))
                ++counts.dropLookupsWrong;
            break;
        }
        case sybrelPair: SybrelAlignment (controller).SelectSybrelPair (&node); break;
        case oxLemPair: OxLemCalibration (controller).SelectOxLemPair (&node); break;
        case unsavedWork:
        {
            // The check a quit makes for a setup that was never saved: once
            // a loudspeaker was placed, there is work to lose.
            const bool placedBefore = counts.ran[place] > 0;
            if (placedBefore && ! controller.HasWorkWithoutFile())
                ++counts.unsavedChecksWrong;
            break;
        }
        case resultCheck:
        {
            // The check the local optimisation's completion makes before it
            // reads: every loudspeaker has its result file.
            if (LocalOptimiserRules::ClassifyRun (juce::File (controller.GetDspDir()), setup->GetUniqueNames())
                != LocalOptimiserRules::Outcome::results)
                ++counts.resultChecksWrong;
            break;
        }
        case inputMode: setup->SetGroupInputMode (SpeakerGroup::kAnalogInput); break;
        case queries: (void) setup->HasActiveSubwoofer(); (void) setup->AreSybrelPairsComplete(); break;
        case operationCount: break;
    }
    ++counts.ran[(size_t) operation];
}

int CountOnline (MainController& controller, const std::set<uint32_t>& serials)
{
    int online = 0;
    for (auto node : controller.Nodes())
        online += node->IsOnline() && serials.count ((uint32_t) node->GetSerial()) > 0 ? 1 : 0;
    return online;
}

bool IsFoundOnline (MainController& controller, uint32_t serial)
{
    return controller.Nodes().Find ([serial] (const SpeakerNode& node) { return node.GetSerial() == serial && node.IsOnline(); }) != nullptr;
}

// A race shows in some runs only: the suite runs the same session several
// times, each as a test of its own so they share the machine's cores.
class NodeWalkStress : public ::testing::TestWithParam<int> {};

TEST_P (NodeWalkStress, LoudspeakersComeAndGoWhileEveryNodeOperationWalks)
{
    SimController sim;
    sim.network.linkLatencyMs = 0.3;
    const auto cloudResult = WriteResults (juce::File (sim->GetDspDir()));
    sim.network.AddDevice (SimulatedScenario::CreateFamilyDevice (IdentityOf (kFirstSerial), {}, juce::var()));
    sim.Tick();
    sim->StartNetworkService();

    Counts counts;
    std::set<uint32_t> present { kFirstSerial }, everAdded { kFirstSerial };
    std::mutex presentMutex;
    std::atomic<bool> switchingDone { false };
    std::atomic<int> switchingSteps { 0 };
    std::atomic<bool> stop { false };

    // Each step of the switching waits until the service has run a pass, the
    // worker a round and the page every operation since the step before:
    // every operation overlaps the loudspeakers coming and going.
    const auto everyoneMovedOn = [&]
    {
        const int tick = sim->GetServiceTick(), rounds = counts.workerRounds;
        std::array<int, operationCount> ran {};
        for (size_t i = 0; i < ran.size(); ++i)
            ran[i] = counts.ran[i];
        return WaitUntilTrue ([&]
        {
            if (stop || sim->GetServiceTick() == tick || counts.workerRounds == rounds)
                return stop.load();
            for (size_t i = 0; i < ran.size(); ++i)
                if (counts.ran[i] == ran[i])
                    return false;
            return true;
        }, "a service pass, a worker round and every page operation");
    };

    // The loudspeakers are switched on one by one; every sixth step switches
    // off the one switched on three steps before, once the service found it.
    std::thread switching ([&]
    {
        std::vector<std::pair<uint32_t, VirtualDevice*>> added;
        for (uint32_t s = kFirstSerial + 1; s < kFirstSerial + kLoudspeakers && ! stop; ++s)
        {
            added.emplace_back (s, &sim.network.AddDevice (SimulatedScenario::CreateFamilyDevice (IdentityOf (s), {}, juce::var())));
            {
                std::lock_guard<std::mutex> g (presentMutex);
                present.insert (s);
                everAdded.insert (s);
            }
            EXPECT_TRUE (everyoneMovedOn());
            ++switchingSteps;
            if (added.size() % 6 == 0)
            {
                auto [serial, device] = added[added.size() - 3];
                EXPECT_TRUE (WaitUntilTrue ([&] { return stop || IsFoundOnline (*sim, serial); }, "the loudspeaker found"));
                std::lock_guard<std::mutex> g (presentMutex);
                sim.network.RemoveDevice (*device);
                present.erase (serial);
            }
        }
        switchingDone = true;
    });

    // A worker pushes every loudspeaker's settings and imports both roads'
    // results, as the optimisations' completions do.
    std::thread worker ([&]
    {
        while (! stop)
        {
            sim->ApplySettingsToAllNodes();
            counts.localImportsApplied += RoomResultImport (*sim).ImportLocalTrimoraResults() ? 1 : 0;
            counts.cloudImportsApplied += RoomResultImport (*sim).ImportCloudTrimoraResults (cloudResult) ? 1 : 0;
            ++counts.workerRounds;
        }
    });

    // The page goes on clicking until the bus has settled. Each wait ends at
    // the switching's next step: only a session that stops moving fails.
    int round = 0;
    bool settled = false;
    ::testing::AssertionResult moving = ::testing::AssertionSuccess();
    while (! settled && moving)
    {
        const int step = switchingSteps;
        moving = PumpUntilTrue ([&]
        {
            RunPageOperation (*sim, round++, counts);
            if (switchingDone && counts.localImportsApplied > 0 && counts.cloudImportsApplied > 0)
            {
                std::lock_guard<std::mutex> g (presentMutex);
                settled = CountOnline (*sim, present) == (int) present.size();
            }
            return settled || switchingSteps != step;
        }, "the next step of the switching, or every loudspeaker still on the bus online and both imports applied");
    }

    stop = true;
    worker.join();
    switching.join();
    sim->StopNetworkService();

    ASSERT_TRUE (moving);
    ASSERT_TRUE (settled);
    EXPECT_EQ (sim.network.GetBadCrcCount(), 0) << "no frame reached the bus garbled";
    EXPECT_EQ (counts.dropLookupsWrong.load(), 0) << "the drop found the loudspeaker of the barcode";
    EXPECT_EQ (counts.resultChecksWrong.load(), 0) << "every loudspeaker has its result file";
    EXPECT_EQ (counts.unsavedChecksWrong.load(), 0) << "placed loudspeakers are work to lose";

    // One node per loudspeaker on the bus (and at most one for those that
    // left it, perhaps before they were found), each with a group member.
    std::map<int64_t, int> nodesPerSerial;
    for (auto node : sim->Nodes())
    {
        ++nodesPerSerial[node->GetSerial()];
        EXPECT_NE (node->GetDeviceModel(), nullptr) << node->GetSerial();
    }
    for (auto serial : present)
        EXPECT_EQ (nodesPerSerial[(int64_t) serial], 1) << serial;
    for (auto [serial, count] : nodesPerSerial)
    {
        EXPECT_EQ (count, 1) << serial;
        EXPECT_EQ (everAdded.count ((uint32_t) serial), 1u) << serial;
    }
}

INSTANTIATE_TEST_SUITE_P (Session, NodeWalkStress, ::testing::Range (0, 8));

} // namespace

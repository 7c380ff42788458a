// Loudspeakers come and go on the bus while the service thread finds them and
// the pages and workers walk the same nodes: mute, solo, play all, the
// membership toggle, the pairing clicks, the settings pushed to every
// loudspeaker and the room-result imports. Nothing crashes, and when the bus
// settles the setup holds one node per loudspeaker, each online that still
// answers.

#include "controller/ControllerTestSupport.h"

#include "models/DeviceModel.h"

#include <atomic>
#include <map>
#include <set>
#include <thread>

namespace
{

bool RunMessagesUntil (const std::function<bool()>& condition, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    return true;
}

// Every node operation a page starts, once, on a node picked by the round.
void RunPageOperations (MainController& controller, int round)
{
    auto* setup = controller.GetSetup();
    std::vector<SpeakerNode*> nodes;
    controller.GetNodeList (nodes);
    if (setup == nullptr || nodes.empty())
        return;
    auto& node = *nodes[(size_t) round % nodes.size()];

    switch (round % 7)
    {
        case 0: setup->SetNodeSolo (node, true, round % 2 == 0); break;
        case 1: setup->SetNodeMute (node, true); break;
        case 2: setup->ResetNodeStates(); break;   // play all
        case 3: setup->ToggleNodeGroupOn (node); break;
        case 4: controller.SelectOxLemPair (&node); break;
        case 5: (void) setup->HasActiveSubwoofer(); (void) setup->AreSybrelPairsComplete(); break;
        default: setup->SetGroupInputMode (SpeakerGroup::kAnalogInput); break;
    }
}

// A race shows in some runs only: the suite runs the same session several
// times, each as a test of its own so they share the machine's cores.
class NodeWalkStress : public ::testing::TestWithParam<int> {};

TEST_P (NodeWalkStress, LoudspeakersComeAndGoWhileEveryNodeOperationWalks)
{
    constexpr uint32_t kFirstSerial = 3001;
    constexpr int kLoudspeakers = 36;

    SimController sim;
    sim.network.linkLatencyMs = 0.3;
    sim.AddLoudspeaker (kFirstSerial);
    sim.Tick();
    sim->StartNetworkService();

    // The loudspeakers are switched on one by one; every sixth is switched
    // off again once the service had time to find it.
    std::set<uint32_t> present { kFirstSerial }, everAdded { kFirstSerial };
    std::mutex presentMutex;
    std::atomic<bool> switchingDone { false };
    std::thread switching ([&]
    {
        std::vector<std::pair<uint32_t, VirtualLoudspeaker*>> added;
        for (uint32_t s = kFirstSerial + 1; s < kFirstSerial + kLoudspeakers; ++s)
        {
            added.emplace_back (s, &sim.AddLoudspeaker (s));
            {
                std::lock_guard<std::mutex> g (presentMutex);
                present.insert (s);
                everAdded.insert (s);
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (25));
            if (added.size() % 6 == 0)
            {
                auto [serial, device] = added[added.size() - 3];
                std::this_thread::sleep_for (std::chrono::milliseconds (150));
                std::lock_guard<std::mutex> g (presentMutex);
                sim.network.RemoveDevice (*device);
                present.erase (serial);
            }
        }
        switchingDone = true;
    });

    // A worker pushes every loudspeaker's settings and imports, as the
    // optimisation's completion does, while the page clicks on the message thread.
    std::atomic<bool> workerStop { false };
    std::atomic<int> workerRounds { 0 };
    std::thread worker ([&]
    {
        while (! workerStop)
        {
            sim->ApplySettingsToAllNodes();
            sim->ImportLocalTrimoraResults();
            ++workerRounds;
        }
    });

    int round = 0;
    const bool settled = RunMessagesUntil ([&]
    {
        RunPageOperations (*sim, round++);
        if (! switchingDone)
            return false;
        std::vector<SpeakerNode*> nodes;
        sim->GetNodeList (nodes);
        std::lock_guard<std::mutex> g (presentMutex);
        int online = 0;
        for (auto* node : nodes)
            online += node->IsOnline() && present.count ((uint32_t) node->GetSerial()) > 0 ? 1 : 0;
        return online == (int) present.size();
    });

    workerStop = true;
    worker.join();
    switching.join();
    sim->StopNetworkService();

    ASSERT_TRUE (settled) << "every loudspeaker still on the bus is online";
    EXPECT_GT (round, 100) << "the page operations ran throughout";
    EXPECT_GT (workerRounds.load(), 3);

    // One node per loudspeaker on the bus (and at most one for those that
    // left it, perhaps before they were found), each with a group member.
    std::map<int64_t, int> nodesPerSerial;
    for (auto& node : sim.Setup().GetNodes())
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
    EXPECT_GE (nodesPerSerial.size(), present.size());
}

INSTANTIATE_TEST_SUITE_P (Session, NodeWalkStress, ::testing::Range (0, 8));

} // namespace

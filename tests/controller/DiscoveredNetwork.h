#pragma once

#include "network/ThreadRules.h"
#include "ControllerTestSupport.h"

#include "sim/SimulatedScenario.h"

#include <string>
#include <vector>
#include "controller/core/SystemSetup.h"

// A controller that has found the loudspeakers the test put on the bus, each
// the simulation's device of its family, placed in the room in the order the
// bus found them and playing in the one group.
struct DiscoveredNetwork
{
    SimController sim;

    template <typename Device = VirtualLoudspeaker>
    Device& Add (const std::string& model, uint32_t serial, const std::string& type = "2", bool generation2 = true)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = serial;
        identity.model = model;
        identity.type = type;
        identity.generation2 = generation2;
        auto device = SimulatedScenario::CreateFamilyDevice (identity, {}, juce::var());
        if (device == nullptr)
            device = std::make_unique<VirtualLoudspeaker> (identity);
        return dynamic_cast<Device&> (sim.network.AddDevice (std::move (device)));
    }

    void Discover()
    {
        // The scene the test sets up, as the bus side.
        ThreadRules::BusSide scene;
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        int i = 0;
        for (auto node : sim.Nodes())
        {
            // Rings of 6, 12 and 18 places around the listener.
            const int ring = i < 6 ? 1 : i < 18 ? 2 : 3;
            const int index = i < 6 ? i : i < 18 ? i - 6 : i - 18;
            node->SetLayoutPosition (7, ring, index, 1, false);
            ++i;
        }
        // Leaving the layout page: the group plays again.
        sim->ActivateGroup (1, false);
        sim.Setup().ResetNodeStates();
        // The pages read the copy of the scene set up here.
        sim->PublishView();
    }

    // The node of a loudspeaker by its serial (a QJ subwoofer's own node,
    // not its monitors').
    // The node (and its model) for one expression of the test's own, as the
    // bus side: net.NodeOf (1001).SetName ("Left").
    SpeakerNode& NodeOf (uint32_t serial, const ThreadRules::BusSide& = {})
    {
        for (auto node : sim.Nodes())
            if (node->GetSerial() == serial && node->GetModel() != SpeakerNode::kQJMonitorModel)
                return *node;
        throw std::runtime_error ("no node of serial " + std::to_string (serial));
    }

    DeviceModel& MemberOf (uint32_t serial, const ThreadRules::BusSide& = {}) { return *NodeOf (serial).GetDeviceModel(); }

    // Requests sent to one bus address since the logs were last cleared,
    // without the address: "10 01 00 7F FF FF".
    std::vector<std::string> RequestsTo (int address) const
    {
        std::vector<std::string> found;
        for (auto& r : sim.network.GetRequestLog())
        {
            if (r.request.address != address)
                continue;
            std::vector<uint8_t> bytes { r.request.command };
            bytes.insert (bytes.end(), r.request.payload.begin(), r.request.payload.end());
            found.push_back (ToHex (bytes));
        }
        return found;
    }

    static int CountStartingWith (const std::vector<std::string>& requests, const std::string& prefix)
    {
        int n = 0;
        for (auto& r : requests)
            n += r.rfind (prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

/*
 * Applies one listening position to the simulated network in a single step, so that the
 * microphone's position and the loudspeakers' distances change together. The distances are looked
 * up by serial in the entry that position selects.
 */
#include "SimulatedMicrophonePlacement.h"

#include "SimulatedKNetNetwork.h"
#include "VirtualLoudspeaker.h"
#include "VirtualTqxAdapter.h"

#include <algorithm>

namespace SimulatedMicrophonePlacement
{
bool MoveTo (SimulatedKNetNetwork& network, VirtualTqxAdapter& adapter, int position)
{
    bool moved = false;
    network.ChangeBetweenRequests ([&]
    {
        auto& microphone = adapter.microphone;
        if (microphone.positions.empty())
            return;
        // With three positions listed, 7 selects index 2 and -1 selects index 0. The early return
        // above matters here: an empty list would make the upper bound -1, below the lower one.
        const auto index = (size_t) std::clamp (position, 0, (int) microphone.positions.size() - 1);
        microphone.position = (int) index;
        const auto& distances = microphone.positions[index].distancesM;
        for (auto* device : network.GetDevices())
            if (auto* loudspeaker = dynamic_cast<VirtualLoudspeaker*> (device))
                if (auto it = distances.find (loudspeaker->GetSerial()); it != distances.end())
                    loudspeaker->acoustics.distanceM = it->second;
        moved = true;
    });
    return moved;
}

VirtualTqxAdapter* FindAdapter (SimulatedKNetNetwork& network)
{
    for (auto* device : network.GetDevices())
        if (auto* adapter = dynamic_cast<VirtualTqxAdapter*> (device))
            return adapter;
    return nullptr;
}
}

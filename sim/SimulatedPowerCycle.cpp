/*
 * Restarts the loudspeakers and the adapter by calling the virtual devices directly, with no HID
 * traffic. The order matters: the loudspeakers restart first, then the adapter, and only then does
 * the start-up level go out, so it reaches loudspeakers that have already restarted. Without an
 * adapter the loudspeakers still restart but hear no level.
 */
#include "SimulatedPowerCycle.h"

#include "SimulatedKNetNetwork.h"
#include "VirtualLoudspeaker.h"
#include "VirtualTqxAdapter.h"

void PowerCycleWithoutHost (SimulatedKNetNetwork& network)
{
    VirtualTqxAdapter* adapter = nullptr;
    for (auto* device : network.GetDevices())
    {
        if (auto* loudspeaker = dynamic_cast<VirtualLoudspeaker*> (device))
            loudspeaker->PowerCycle();
        else if (auto* a = dynamic_cast<VirtualTqxAdapter*> (device))
            adapter = a;
    }

    if (adapter == nullptr)
        return;
    adapter->PowerCycle();

    // The adapter's master level broadcast [FF 1F g2 g1 g0] as every
    // loudspeaker hears it.
    KNetRequestFrame masterLevel;
    masterLevel.address = 0xFF;
    masterLevel.command = VirtualLoudspeaker::kMasterVolumeCommand;
    const auto word = adapter->storedStartupGainWord;
    // The low 24 bits go out highest byte first: 0x123456 becomes 12 34 56.
    masterLevel.payload = { (uint8_t) (word >> 16), (uint8_t) (word >> 8), (uint8_t) word };
    for (auto* device : network.GetDevices())
        if (dynamic_cast<VirtualLoudspeaker*> (device) != nullptr)
            device->HandleRequest (masterLevel, network);
}

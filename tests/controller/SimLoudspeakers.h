#pragma once

#include "network/ThreadRules.h"
#include "ControllerTestSupport.h"

#include <stdexcept>
#include <string>
#include "controller/core/SystemSetup.h"

// A loudspeaker of a simulated controller by its serial: the node the setup
// keeps for it, and the virtual loudspeaker of the given kind on the bus.
// For one expression of the test's own, as the bus side.
inline SpeakerNode& NodeOf (SimController& sim, uint32_t serial, const ThreadRules::BusSide& = {})
{
    for (auto n : sim.Nodes())
        if (n->GetSerial() == serial)
            return *n;
    throw std::runtime_error ("no node of serial " + std::to_string (serial));
}

template <typename T = VirtualLoudspeaker>
T& SpeakerOf (SimController& sim, uint32_t serial)
{
    for (auto* d : sim.network.GetDevices())
        if (auto* s = dynamic_cast<T*> (d); s != nullptr && s->GetSerial() == serial)
            return *s;
    throw std::runtime_error ("no loudspeaker of serial " + std::to_string (serial));
}

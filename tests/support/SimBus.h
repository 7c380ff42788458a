#pragma once

#include "network/KNetMessage.h"
#include "network/kesKNetEngine.h"
#include "sim/SimulatedKNetNetwork.h"
#include "sim/VirtualClock.h"
#include "sim/VirtualTqxAdapter.h"

#include "Hex.h"

#include <memory>

// A bus master on a simulated network with its adapter, on simulated time.
struct SimBus
{
    VirtualClock clock;
    SimulatedKNetNetwork network { clock };
    VirtualTqxAdapter& adapter = network.Add<VirtualTqxAdapter>();
    std::unique_ptr<kesKNetEngine> engine = std::make_unique<kesKNetEngine> (network.CreateHidApi(), clock);

    bool OpenLink() { return engine->GetLink()->Open(); }

    // Builds [bytes...] as a request (length + 3 trailer bytes) the way an encoder does.
    static void Build (KNetMessage& message, const std::vector<uint8_t>& bytes)
    {
        message.Clear();
        for (auto b : bytes)
            message.request.AppendByte (b);
        message.EndRequest();
    }

    // Frames of every request the bus received, in order, as hex text.
    std::vector<std::string> WireFrames() const
    {
        std::vector<std::string> frames;
        for (auto& r : network.GetRequestLog())
            frames.push_back (ToHex (r.wireFrame));
        return frames;
    }

    std::string LastWireFrame() const
    {
        auto frames = WireFrames();
        return frames.empty() ? std::string() : frames.back();
    }
};

#pragma once

#include "network/KNetMessage.h"
#include "network/kesKNetEngine.h"
#include "sim/SimulatedKNetNetwork.h"
#include "sim/VirtualClock.h"
#include "sim/VirtualLoudspeaker.h"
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

    // Decoded requests the bus received, as hex text [address command payload].
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> requests;
        for (auto& r : network.GetRequestLog())
        {
            std::vector<uint8_t> bytes { r.request.address, r.request.command };
            bytes.insert (bytes.end(), r.request.payload.begin(), r.request.payload.end());
            requests.push_back (ToHex (bytes));
        }
        return requests;
    }

    // A loudspeaker without an address (unless given one).
    VirtualLoudspeaker& AddLoudspeaker (uint32_t serial, const std::string& model = "K203A", bool generation2 = true,
                                        uint8_t address = 0)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = serial;
        identity.model = model;
        identity.generation2 = generation2;
        auto& speaker = network.Add<VirtualLoudspeaker> (identity);
        speaker.SetBusAddress (address);
        return speaker;
    }

    // The measurement request a generation-2 model sends (signal mode 05).
    static std::vector<uint8_t> CaptureRequest (uint8_t address)
    {
        return { address, 0x05, 0x05, 0x80, 0x00, 0x00, 0x00, 0x00, 0x16, 0x00, 0x01, 0x90, 0x00, 0x02, 0xDA };
    }

    void Capture (uint8_t address, KNetMessage& message)
    {
        Build (message, CaptureRequest (address));
        engine->Transact (message);
    }
};

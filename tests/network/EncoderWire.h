#pragma once

#include "network/KNetMessage.h"
#include "sim/ScriptedDevice.h"
#include "support/SimBus.h"

#include <functional>
#include <string>
#include <vector>

// Sends what an encoder built through the real bus master and USB link to the
// simulated bus, and reports the request as the bus decoded it.
namespace EncoderWire
{
    constexpr uint8_t kSpeaker = 0x05;

    using Build = std::function<void (KNetMessage&)>;

    struct Sent
    {
        std::string request;    // "a cmd payload..." as the bus received it; empty when nothing arrived
        int length = 0;         // request length the encoder set, before framing
        int badFrames = 0;
        bool responseClearedByEncoder = false;
    };

    inline Sent Send (const Build& build)
    {
        SimBus bus;
        bus.network.Add<ScriptedDevice> (kSpeaker, [] (const KNetRequestFrame&) {
            return std::optional<KNetReplyFrame> (KNetReplyFrame { 0x09, {} });
        });
        bus.OpenLink();

        KNetMessage message;
        // A reply left over from an earlier exchange must not survive a new request.
        message.response.data[1] = KNetMessage::kStatusAccepted;
        message.response.length = 5;

        build (message);

        Sent sent;
        sent.length = message.request.length;
        sent.responseClearedByEncoder = message.response.length == 0 && message.response.data[1] == 0;

        bus.engine->Transact (message);

        const auto log = bus.network.GetRequestLog();
        if (! log.empty())
        {
            const auto& r = log.back().request;
            std::vector<uint8_t> bytes { r.address, r.command };
            bytes.insert (bytes.end(), r.payload.begin(), r.payload.end());
            sent.request = ToHex (bytes);
        }
        sent.badFrames = bus.network.GetBadCrcCount();
        return sent;
    }

    // The request's payload bytes from the index given on, as the bus received them.
    inline std::vector<uint8_t> PayloadOf (const Sent& sent, size_t from = 0)
    {
        auto bytes = FromHex (sent.request);
        return bytes.size() > 2 + from ? std::vector<uint8_t> (bytes.begin() + 2 + (long) from, bytes.end())
                                       : std::vector<uint8_t>();
    }

    // The nine signal-mode flags, named by their position 1 to 9.
    struct Flags
    {
        bool f[10] {};

        static Flags Of (std::initializer_list<int> set)
        {
            Flags flags;
            for (int i : set)
                flags.f[i] = true;
            return flags;
        }
    };
}

/*
 * Simulates the bus end of an interface that stores routing, crossover and delay values instead of
 * playing sound. A request first passes the refusal test; then a switch on its command writes the
 * matching field of the live settings, and whatever the switch does not take goes on to the base
 * loudspeaker. The store request copies the live settings to the memory in one piece, which is the
 * state a power cycle returns to.
 */
#include "VirtualAesEbuDev.h"

#include <cmath>
#include <cstring>

namespace
{
    constexpr const char* kModel = "K240A";

    // [40 link mode 00 mask] and [11 mode channels].
    constexpr size_t kRoutingPayload = 4;
    constexpr size_t kLfeRoutingPayload = 2;

    // Selector -1 stands for the whole command and maps to command * 512, while selectors 0 to 255
    // map to the 256 keys after it, so no two pairs share a key. Command 0x40 with selector 1
    // gives 64 * 512 + 2 = 32770.
    int Key (int command, int selector)
    {
        return command * 512 + selector + 1;
    }

    int32_t Word32 (const KNetRequestFrame& r, size_t from)
    {
        const uint32_t w = ((uint32_t) r.PayloadByte (from) << 24) | ((uint32_t) r.PayloadByte (from + 1) << 16)
                         | ((uint32_t) r.PayloadByte (from + 2) << 8) | r.PayloadByte (from + 3);
        int32_t v;
        // Copying the bits keeps the two's complement sign: FF FF FF FF becomes -1.
        std::memcpy (&v, &w, sizeof (v));
        return v;
    }
}

bool VirtualAesEbuDev::IsAesEbuDevModel (const std::string& model)
{
    return model == kModel;
}

VirtualAesEbuDev::VirtualAesEbuDev (Identity id)
    : VirtualAesEbuDev (std::move (id), Acoustics())
{
}

VirtualAesEbuDev::VirtualAesEbuDev (Identity id, Acoustics a)
    : VirtualLoudspeaker (std::move (id), a)
{
}

void VirtualAesEbuDev::RefuseRequests (uint8_t command, int selector)
{
    refused.insert (Key (command, selector));
}

bool VirtualAesEbuDev::IsRefused (const KNetRequestFrame& request) const
{
    // An empty payload can only match a whole-command refusal; PayloadByte would report its
    // missing selector as 0.
    return refused.count (Key (request.command, -1)) > 0
        || (! request.payload.empty() && refused.count (Key (request.command, request.payload[0])) > 0);
}

std::optional<KNetReplyFrame> VirtualAesEbuDev::HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network)
{
    if (IsRefused (request))
        return KNetReplyFrame { kRefusedStatus, {} };

    const uint8_t selector = request.PayloadByte (0);
    switch (request.command)
    {
        case kRoutingCommand:
        {
            // The length is checked first because PayloadByte reads 0 past the end, so a cut-off
            // frame would otherwise clear the mode or mask.
            if (request.payload.size() != kRoutingPayload || (selector != kSumLink && selector != kLfeLink))
                return KNetReplyFrame { kRefusedStatus, {} };
            auto& link = selector == kSumLink ? live.sum : live.lfe;
            link.mode = request.PayloadByte (1);
            link.mask = request.PayloadByte (3);
            ++routingRequests;
            return Accept();
        }

        case kLfeRoutingCommand:
            if (request.payload.size() != kLfeRoutingPayload)
                return KNetReplyFrame { kRefusedStatus, {} };
            live.lfeRoutingMode = request.PayloadByte (0);
            live.lfeRoutingChannels = request.PayloadByte (1);
            return Accept();

        case kSettingsCommand:
            // Other settings parameters leave the switch and reach the base class.
            if (selector != kCrossoverParameter || request.PayloadByte (1) != kLfeCrossoverSelector)
                break;
            // Big-endian 24-bit value: 00 00 50 is 80 Hz.
            live.lfeCrossoverHz = ((uint32_t) request.PayloadByte (2) << 16) | ((uint32_t) request.PayloadByte (3) << 8)
                                | request.PayloadByte (4);
            return Accept();

        case kQvzCommand:
            if (selector != kQvzDelayWord)
                break;
            live.qvzDelay = Word32 (request, 1);
            return Accept();

        case kStoreCommand:
            if (selector != kStoreSettings)
                break;
            memory = live;
            ++stores;
            return Accept();

        default:
            break;
    }
    return VirtualLoudspeaker::HandleAddressedRequest (request, network);
}

double VirtualAesEbuDev::MeasurementPeakDb (const MeasurementSetup&) const
{
    // Minus infinity in dB is an amplitude of zero.
    return -HUGE_VAL;
}

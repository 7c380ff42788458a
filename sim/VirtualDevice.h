#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class SimulatedKNetNetwork;

// A request as a device on the bus sees it: CRC checked, escaping removed.
struct KNetRequestFrame
{
    uint8_t address = 0;
    uint8_t command = 0;
    std::vector<uint8_t> payload;   // the bytes between command and CRC

    uint8_t PayloadByte (size_t index) const { return index < payload.size() ? payload[index] : 0; }
};

// What a device sends back: [source][status][data...]; the network adds CRC,
// end flag and escaping and cuts it into input reports.
struct KNetReplyFrame
{
    uint8_t status = 0x09;
    std::vector<uint8_t> data;
};

// A device on the simulated KNet bus: the TQX Adapter or a loudspeaker.
class VirtualDevice
{
public:
    virtual ~VirtualDevice() = default;

    // Bus address the device answers at; 0 = none yet.
    uint8_t GetBusAddress() const noexcept { return busAddress; }
    void SetBusAddress (uint8_t address) noexcept { busAddress = address; }

    // Every frame on the bus reaches every device (broadcasts included); a
    // device answers only what is meant for it. nullopt = stays silent.
    virtual std::optional<KNetReplyFrame> HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) = 0;

    // Called on every device once the bus has settled a request: reply is the
    // answer that went back to the host (none for a broadcast or when nobody
    // answered), readable from replyReadableAtMs on. A device that streams
    // after a reply (the adapter recording the microphone) queues it here, so
    // the stream follows the reply on the wire.
    virtual void AfterTransaction (const KNetRequestFrame& request, const std::optional<KNetReplyFrame>& reply,
                                   double replyReadableAtMs, SimulatedKNetNetwork& network) {}

    // The address its reply to the request comes from: its own, or that of
    // the devices without one while it has none.
    virtual uint8_t ReplySource (const KNetRequestFrame&) const noexcept { return busAddress != 0 ? busAddress : 0xF0; }

    // Silenced devices hear requests but never answer (a cable pulled on the bus).
    bool silent = false;

protected:
    static KNetReplyFrame Accept (std::vector<uint8_t> data = {}) { return KNetReplyFrame { 0x09, std::move (data) }; }

    uint8_t busAddress = 0;
};

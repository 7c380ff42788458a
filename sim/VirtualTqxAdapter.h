#pragma once

#include "VirtualDevice.h"

// The TQX Adapter as a KNet device at address 1.
class VirtualTqxAdapter : public VirtualDevice
{
public:
    static constexpr uint8_t kAddress = 0x01;
    static constexpr uint8_t kPingCommand = 0x08;

    VirtualTqxAdapter() { busAddress = kAddress; }

    std::optional<KNetReplyFrame> HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;

    int pingsAnswered = 0;
};

#pragma once

#include "VirtualDevice.h"

#include <functional>

// A device whose answers a test writes: the handler sees each request meant
// for the device's address (or every request with answerEverything).
class ScriptedDevice final : public VirtualDevice
{
public:
    using Handler = std::function<std::optional<KNetReplyFrame> (const KNetRequestFrame&)>;

    ScriptedDevice (uint8_t address, Handler handlerToUse, bool answerEverything = false)
        : handler (std::move (handlerToUse)), everything (answerEverything)
    {
        busAddress = address;
    }

    std::optional<KNetReplyFrame> HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork&) override
    {
        if (! everything && request.address != busAddress)
            return std::nullopt;
        return handler (request);
    }

    // Answering every address, it answers as the device at the address asked.
    uint8_t ReplySource (const KNetRequestFrame& request) const noexcept override
    {
        if (everything && request.address >= 0x01 && request.address <= 0x7C)
            return request.address;
        return VirtualDevice::ReplySource (request);
    }

private:
    Handler handler;
    bool everything;
};

#include "VirtualTqxAdapter.h"

std::optional<KNetReplyFrame> VirtualTqxAdapter::HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork&)
{
    if (request.address != kAddress)
        return std::nullopt;

    if (request.command == kPingCommand)
    {
        ++pingsAnswered;
        return Accept();
    }
    return std::nullopt;
}

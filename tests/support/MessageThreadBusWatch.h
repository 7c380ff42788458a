#pragma once

#include "sim/SimulatedKNetNetwork.h"
#include "sim/VirtualDevice.h"

#include <juce_events/juce_events.h>

#include <atomic>

// A device on the simulated bus that answers nothing and notes every request
// that reaches the bus from the message thread while it watches: the
// window's thread never makes a bus request. The simulated network hands a
// request to every device on the thread that sent it. A test watches only
// while its pages act (its own service ticks run on the message thread).
class MessageThreadBusWatch final : public VirtualDevice
{
public:
    static MessageThreadBusWatch& On (SimulatedKNetNetwork& network) { return network.Add<MessageThreadBusWatch>(); }

    void Start() noexcept { watching = true; }
    void Stop() noexcept { watching = false; }
    int Seen() const noexcept { return fromMessageThread.load(); }
    // The command of the last one seen (for the failure's message).
    int LastCommand() const noexcept { return lastCommand.load(); }

    std::optional<KNetReplyFrame> HandleRequest (const KNetRequestFrame& request, SimulatedKNetNetwork&) override
    {
        auto* messages = juce::MessageManager::getInstanceWithoutCreating();
        if (watching.load() && messages != nullptr && messages->isThisTheMessageThread())
        {
            lastCommand = request.command;
            ++fromMessageThread;
        }
        return std::nullopt;
    }

private:
    std::atomic<bool> watching { false };
    std::atomic<int> fromMessageThread { 0 };
    std::atomic<int> lastCommand { -1 };
};

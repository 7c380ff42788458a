#pragma once

#include "Clock.h"
#include "HidApi.h"
#include "KNetMessage.h"
#include "UsbAdapterLink.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>

// The bus master: the one way onto the KNet bus. Owns the adapter link.
class kesKNetEngine : public juce::Timer
{
public:
    // clock: the time source for pauses between requests; the system clock
    // unless a test or the simulated network injects its own.
    explicit kesKNetEngine (std::unique_ptr<HidApi> hid, Clock& clock = SystemClock::Instance());
    ~kesKNetEngine() override;

    // Frames the request in place, sends it and leaves the un-escaped reply in
    // the message's response. The only path onto the bus.
    void Transact (KNetMessage& message);

    UsbAdapterLink* GetLink() noexcept { return link.get(); }
    Clock& GetClock() noexcept { return clock; }

    void timerCallback() override {}

private:
    Clock& clock;
    std::mutex busLock;
    std::unique_ptr<UsbAdapterLink> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (kesKNetEngine)
};

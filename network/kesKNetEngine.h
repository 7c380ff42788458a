#pragma once

#include "Clock.h"
#include "HidApi.h"
#include "KNetMessage.h"
#include "UsbAdapterLink.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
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

    // The address table: index = bus address, value = the 24-bit serial of the
    // node holding it, 0 = free. Shared with the controller's binding pass and
    // the speaker nodes; only entries 2 to 124 are ever given.
    static constexpr int kAddressTableSize = 256;
    uint32_t GetAddressTableEntry (int address) const noexcept
    {
        return address >= 0 && address < kAddressTableSize ? addressTable[(size_t) address].load() : 0;
    }
    void SetAddressTableEntry (int address, uint32_t serial) noexcept
    {
        if (address >= 0 && address < kAddressTableSize)
            addressTable[(size_t) address].store (serial);
    }

    void timerCallback() override {}

private:
    Clock& clock;
    std::array<std::atomic<uint32_t>, kAddressTableSize> addressTable {};
    std::mutex busLock;
    std::unique_ptr<UsbAdapterLink> link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (kesKNetEngine)
};

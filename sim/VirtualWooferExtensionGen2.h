#pragma once

#include "VirtualGen2Loudspeaker.h"

#include <array>
#include <cstdint>
#include <string>

// What a woofer system runs with, and what its memory keeps.
struct VirtualWooferExtensionGen2Settings : VirtualGen2Settings<26>
{
    static constexpr int kBankSize = 20;

    // Until a partner monitor hands it the low end, it plays full band.
    VirtualWooferExtensionGen2Settings() { crossoverHz = 1; }

    std::array<VirtualGen2Loudspeaker::Biquad, kBankSize> bw {};
    std::array<VirtualGen2Loudspeaker::Biquad, kBankSize> fw {};
    uint32_t extensionCrossoverHz = 1;

    bool operator== (const VirtualWooferExtensionGen2Settings& o) const
    {
        return VirtualGen2Settings<26>::operator== (o) && bw == o.bw && fw == o.fw && extensionCrossoverHz == o.extensionCrossoverHz;
    }
};

// A woofer system on the simulated bus. It keeps what it is sent: twenty-six
// filter slots (0 and 1 low shelves, 2 and 3 high shelves, 4 to 15 notches,
// 16 to 21 room filters, 22 to 25 further sections), the twenty sections of
// its BW bank ([a 10 11 i ...]) and of its FW bank ([a 10 12 i ...]), level,
// delay, optional gain, crossover, bass-extension crossover, input routing,
// QVZ, LED and start-up level; a memory that the store request fills and the
// reset brings back; status and the signal modes. It answers no filter
// reads. Its measurement plays through its slots, level and delay (the banks
// shape the hand-over to the partner monitor and are kept for inspection
// only).
class VirtualWooferExtensionGen2 final : public VirtualGen2Family<VirtualWooferExtensionGen2Settings>
{
public:
    using Settings = VirtualWooferExtensionGen2Settings;

    static constexpr int kSlotCount = Settings::kSlotCount;
    static constexpr int kNotchCount = 12;
    static constexpr int kFirstRoomSlot = 16;
    static constexpr int kBankSize = Settings::kBankSize;
    static constexpr double kProcessingRate = 48000.0;
    static_assert (kFirstRoomSlot == kFirstNotchSlot + kNotchCount);

    static constexpr uint8_t kWriteBwBank = 0x11;
    static constexpr uint8_t kWriteFwBank = 0x12;
    static constexpr uint8_t kExtensionCrossoverCommand = 0x4B;
    static constexpr uint8_t kStoredSwitchBit = 0x04;   // of status byte 3

    // The Model texts of the woofer systems.
    static bool IsWooferExtensionGen2Model (const std::string& model);

    explicit VirtualWooferExtensionGen2 (Identity identity, Acoustics acoustics = Acoustics());

    // ---- inspection ---------------------------------------------------------

    const Biquad& BwEntry (int index) const { return live.bw.at ((size_t) index); }
    const Biquad& FwEntry (int index) const { return live.fw.at ((size_t) index); }

    // The last signal mode request's payload (empty until one came).
    const std::vector<uint8_t>& LastSignalMode() const noexcept { return lastSignalMode; }

    int GetBankWrites() const noexcept { return bankWrites; }
    // Slot and bank writes whose terms the processor could not run.
    int GetUnplayableWrites() const noexcept { return unplayableFilterWrites + unplayableBankWrites; }

protected:
    std::optional<KNetReplyFrame> HandleFamilyRequest (const KNetRequestFrame& request, bool& handled) override;

private:
    std::optional<KNetReplyFrame> WriteTerms (const KNetRequestFrame& request);

    int bankWrites = 0;
    int unplayableBankWrites = 0;
};

#pragma once

#include "VirtualLoudspeaker.h"
#include "VirtualTwowayGen2.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

// A woofer system on the simulated bus. It keeps what it is sent: twenty-six
// filter slots (0 and 1 low shelves, 2 and 3 high shelves, 4 to 15 notches,
// 16 to 21 room filters, 22 to 25 further sections), the twenty sections of
// its BW bank ([a 10 11 i ...]) and of its FW bank ([a 10 12 i ...]), level,
// delay, optional gain, crossover, bass-extension crossover, input routing,
// QVZ, LED and start-up level; a memory that the store request fills and the
// reset brings back; status and the signal modes. Its measurement plays
// through its slots, level and delay (the banks shape the hand-over to the
// partner monitor and are kept for inspection only).
class VirtualWooferExtensionGen2 final : public VirtualLoudspeaker
{
public:
    static constexpr int kSlotCount = 26;
    static constexpr int kShelfCount = 2;
    static constexpr int kFirstHighShelfSlot = 2;
    static constexpr int kFirstNotchSlot = 4;
    static constexpr int kNotchCount = 12;
    static constexpr int kFirstRoomSlot = 16;
    static constexpr int kBankSize = 20;
    static constexpr double kProcessingRate = 48000.0;

    static constexpr uint8_t kSettingsCommand = 0x10;
    static constexpr uint8_t kLevelParameter = 0x01;
    static constexpr uint8_t kLevelSelector = 0x00;
    static constexpr uint8_t kStartupLevelSelector = 0x05;
    static constexpr uint8_t kOptionalGainSelector = 0x09;
    static constexpr uint8_t kDelayParameter = 0x02;
    static constexpr uint8_t kWriteFilter = 0x0E;
    static constexpr uint8_t kWriteBwBank = 0x11;
    static constexpr uint8_t kWriteFwBank = 0x12;
    static constexpr uint8_t kStoreCommand = 0x15;
    static constexpr uint8_t kStoreSettings = 0x33;
    static constexpr uint8_t kControlCommand = 0x17;
    static constexpr uint8_t kControlReset = 0x01;
    static constexpr uint8_t kQvzCommand = 0x3A;
    static constexpr uint8_t kQvzDelayWord = 0x01;
    static constexpr uint8_t kQvzSensitivityWord = 0x02;
    static constexpr uint8_t kLedSelector = 0x06;
    static constexpr uint8_t kCrossoverCommand = 0x3B;
    static constexpr uint8_t kFullBandCommand = 0x3D;
    static constexpr uint8_t kRoutingCommand = 0x40;
    static constexpr uint8_t kExtensionCrossoverCommand = 0x4B;
    static constexpr uint8_t kStatusCommand = 0x55;
    static constexpr uint8_t kStatusSelector = 0x84;
    static constexpr uint8_t kStoredSwitchBit = 0x04;   // of status byte 3

    // The Model texts of the woofer systems.
    static bool IsWooferExtensionGen2Model (const std::string& model);

    using Biquad = VirtualTwowayGen2::Biquad;
    using NotchReading = VirtualTwowayGen2::NotchReading;

    struct Settings
    {
        std::array<Biquad, kSlotCount> slots {};
        std::array<Biquad, kBankSize> bw {};
        std::array<Biquad, kBankSize> fw {};
        uint32_t levelWord = kFullScaleGain;
        uint32_t startupLevelWord = kFullScaleGain;
        uint32_t delaySamples = 0;
        int optionalGainTenths = 0;
        int crossoverHz = 1;
        uint32_t extensionCrossoverHz = 1;
        int fullBand = 0;
        std::array<uint8_t, 3> routing { 0x01, 0x02, 0x00 };
        int32_t qvzDelay = 0;
        int32_t qvzSensitivity = -75;
        int ledDisable = 0;
    };

    explicit VirtualWooferExtensionGen2 (Identity identity);
    VirtualWooferExtensionGen2 (Identity identity, Acoustics acoustics);

    // ---- inspection ---------------------------------------------------------

    const Settings& Live() const noexcept { return live; }
    const Settings& Memory() const noexcept { return memory; }

    const Biquad& Slot (int slot) const;
    const Biquad& BwEntry (int index) const;
    const Biquad& FwEntry (int index) const;
    // Notch 0 to 11 read back from its terms.
    NotchReading NotchAt (int index) const;

    double LevelDb() const;
    double DelayMs() const { return live.delaySamples / (kProcessingRate / 1000.0); }
    double OptionalGainDb() const { return live.optionalGainTenths / 10.0; }

    // The last signal mode request's payload (empty until one came).
    const std::vector<uint8_t>& LastSignalMode() const noexcept { return lastSignalMode; }

    int GetResets() const noexcept { return resets; }
    int GetStores() const noexcept { return stores; }
    int GetFilterWrites() const noexcept { return filterWrites; }
    int GetBankWrites() const noexcept { return bankWrites; }
    // Slot and bank writes whose terms the processor could not run.
    int GetUnplayableWrites() const noexcept { return unplayableWrites; }

    // ---- what the loudspeaker reports ---------------------------------------

    bool storedSettingsSwitch = false;
    uint8_t statusValueTenths = 0;

    void RefuseRequests (uint8_t command, int selector = -1);
    void AcceptAllRequests() { refused.clear(); }

protected:
    std::optional<KNetReplyFrame> HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;

    double MeasurementPeakDb (const MeasurementSetup& setup) const override;
    void ApplyResponse (std::vector<float>& signal, double sampleRate) const override;

private:
    std::optional<KNetReplyFrame> HandleSettings (const KNetRequestFrame& request);
    std::optional<KNetReplyFrame> WriteTerms (const KNetRequestFrame& request);
    KNetReplyFrame StatusReply() const;
    bool IsRefused (const KNetRequestFrame& request) const;

    Settings live;
    Settings memory;
    int resets = 0;
    int stores = 0;
    int filterWrites = 0;
    int bankWrites = 0;
    int unplayableWrites = 0;
    std::set<int> refused;
};

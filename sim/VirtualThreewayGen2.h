#pragma once

#include "VirtualLoudspeaker.h"
#include "VirtualTwowayGen2.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

// A generation-2 three-way monitor on the simulated bus. It keeps what it is
// sent (twenty filter slots of five floating-point terms run at 96 kHz,
// level, delay, optional gain, crossover, bass-extension crossover, group
// delay compensation, input routing, QVZ, LED, start-up level), keeps a
// memory that the store request fills and the reset brings back, answers
// the status and filter reads from what it holds, and plays the measurement
// through its filters, level and delay.
//
// Filter indexes are 0-based like the models' operations: low shelves 0 and
// 1, high shelves 0 and 1, notches 0 to 15; slots 0 to 19 on the bus.
class VirtualThreewayGen2 final : public VirtualLoudspeaker
{
public:
    static constexpr int kShelfCount = 2;
    static constexpr int kNotchCount = 16;
    static constexpr int kSlotCount = 2 * kShelfCount + kNotchCount;
    static constexpr int kFirstHighShelfSlot = kShelfCount;
    static constexpr int kFirstNotchSlot = 2 * kShelfCount;
    static constexpr double kProcessingRate = 96000.0;

    // Requests it knows, besides the ones of every loudspeaker.
    static constexpr uint8_t kSettingsCommand = 0x10;
    static constexpr uint8_t kLevelParameter = 0x01;
    static constexpr uint8_t kLevelSelector = 0x00;
    static constexpr uint8_t kStartupLevelSelector = 0x05;
    static constexpr uint8_t kOptionalGainSelector = 0x09;
    static constexpr uint8_t kDelayParameter = 0x02;
    static constexpr uint8_t kWriteFilter = 0x0E;
    static constexpr uint8_t kReadFilter = 0x8E;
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
    static constexpr uint8_t kGroupDelayCommand = 0x43;
    static constexpr uint8_t kExtensionCrossoverCommand = 0x4B;
    static constexpr uint8_t kStatusCommand = 0x55;
    static constexpr uint8_t kStatusSelector = 0x84;
    static constexpr uint8_t kBroadcast04Command = 0x04;

    // The Model texts of the generation-2 three-way monitors.
    static bool IsThreewayGen2Model (const std::string& model);

    using Biquad = VirtualTwowayGen2::Biquad;
    using NotchReading = VirtualTwowayGen2::NotchReading;

    // What the loudspeaker runs with, and what its memory keeps.
    struct Settings
    {
        std::array<Biquad, kSlotCount> slots {};
        uint32_t levelWord = kFullScaleGain;
        uint32_t startupLevelWord = kFullScaleGain;
        uint32_t delaySamples = 0;
        int optionalGainTenths = 0;
        int crossoverHz = 85;
        int fullBand = 0;
        std::array<uint8_t, 3> routing { 0x01, 0x02, 0x00 };   // analogue input 4
        int32_t qvzDelay = 0;
        int32_t qvzSensitivity = -75;
        int ledDisable = 0;
        int groupDelayMode = 2;            // 1 off, 2 on
        uint32_t extensionCrossoverHz = 1; // 1: no woofer system takes the low end
    };

    explicit VirtualThreewayGen2 (Identity identity);
    VirtualThreewayGen2 (Identity identity, Acoustics acoustics);

    // ---- inspection ---------------------------------------------------------

    const Settings& Live() const noexcept { return live; }
    const Settings& Memory() const noexcept { return memory; }

    const Biquad& Slot (int slot) const;
    NotchReading NotchAt (int index) const;
    // A shelf's gain where it is full: towards 0 Hz for a low shelf, towards
    // Nyquist for a high shelf.
    double LowShelfGainDb (int index) const;
    double HighShelfGainDb (int index) const;
    // The twenty slots together.
    double FilterResponseDb (double hz) const;

    double LevelDb() const;                  // -inf while the level word is 0
    double DelayMs() const { return live.delaySamples / 48.0; }   // delays travel as samples at 48 kHz
    double OptionalGainDb() const { return live.optionalGainTenths / 10.0; }

    int GetResets() const noexcept { return resets; }
    int GetStores() const noexcept { return stores; }
    int GetBroadcast04Count() const noexcept { return broadcast04; }
    int GetFilterWrites() const noexcept { return filterWrites; }
    int GetFilterReads() const noexcept { return filterReads; }
    // Filter writes carrying a term that is no number, or poles outside the
    // unit circle: the processor would fall silent or oscillate.
    int GetUnplayableFilterWrites() const noexcept { return unplayableFilterWrites; }

    // ---- what the loudspeaker reports ---------------------------------------

    bool storedSettingsSwitch = false;
    uint8_t statusValueTenths = 0;
    uint32_t reportedSampleRate = 96000;

    // Requests answered with a refusal: command and first payload byte (-1: any).
    void RefuseRequests (uint8_t command, int selector = -1);
    void AcceptAllRequests() { refused.clear(); }

protected:
    std::optional<KNetReplyFrame> HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;
    std::optional<KNetReplyFrame> HandleBroadcast (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;

    double MeasurementPeakDb (const MeasurementSetup& setup) const override;
    void ApplyResponse (std::vector<float>& signal, double sampleRate) const override;

private:
    std::optional<KNetReplyFrame> HandleSettings (const KNetRequestFrame& request);
    std::optional<KNetReplyFrame> WriteFilter (const KNetRequestFrame& request);
    std::optional<KNetReplyFrame> ReadFilter (const KNetRequestFrame& request);
    KNetReplyFrame StatusReply() const;
    bool IsRefused (const KNetRequestFrame& request) const;

    Settings live;
    Settings memory;
    int resets = 0;
    int stores = 0;
    int broadcast04 = 0;
    int filterWrites = 0;
    int filterReads = 0;
    int unplayableFilterWrites = 0;
    std::set<int> refused;
};

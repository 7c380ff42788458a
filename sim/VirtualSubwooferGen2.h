#pragma once

#include "VirtualLoudspeaker.h"
#include "VirtualSubwooferSound.h"
#include "VirtualTwowayGen2.h"

#include <array>
#include <complex>
#include <cstdint>
#include <set>
#include <string>

// A second-generation subwoofer (K225A .. K230A) on the simulated bus. It
// keeps what it is sent - twenty filter slots of five floating-point terms
// run at 12 kHz, level, start-up level, optional gain, delay, crossover, the
// analog-output high-pass, full band, LFE +10 dB, the multichannel AES/EBU
// mode, the two routing rows, QVZ and LED - keeps a memory that the store
// request fills and the reset brings back, answers the status and filter
// reads, and plays the measurement through its notches and a low-pass at its
// crossover, at its level and after its delay (the phase the model sends is
// part of that delay).
class VirtualSubwooferGen2 final : public VirtualLoudspeaker
{
public:
    static constexpr int kSlotCount = 20;
    static constexpr double kFilterRate = 12000.0;
    static constexpr double kDelayRate = 48000.0;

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
    static constexpr uint8_t kAnalogHighPassCommand = 0x3C;
    static constexpr uint8_t kFullBandCommand = 0x3D;
    static constexpr uint8_t kLfeGainCommand = 0x3E;
    static constexpr uint8_t kRoutingCommand = 0x40;
    static constexpr uint8_t kMultiChannelCommand = 0x42;
    static constexpr uint8_t kStatusCommand = 0x55;
    static constexpr uint8_t kStatusSelector = 0x84;
    static constexpr uint8_t kBroadcast04Command = 0x04;

    static bool IsSubwooferGen2Model (const std::string& model);

    using Biquad = VirtualTwowayGen2::Biquad;

    struct Settings
    {
        std::array<Biquad, kSlotCount> slots {};
        uint32_t levelWord = kFullScaleGain;
        uint32_t startupLevelWord = kFullScaleGain;
        uint32_t delaySamples = 0;
        int optionalGainTenths = 0;
        int crossoverHz = 85;
        int analogHighPass = 0;
        int fullBand = 0;
        int lfeGain = 0;                 // [a 3E 00 v]: 0x0A = +10 dB
        int multiChannel = 0;            // [a 42 00 v]: 0x12 = on
        // [a 40 00 h g x] and [a 40 01 h e y]; the analogue input by default.
        std::array<std::array<uint8_t, 3>, 2> routing { { { 0x01, 0x02, 0x00 }, { 0x01, 0x01, 0x00 } } };
        int32_t qvzDelay = 0;
        int32_t qvzSensitivity = -75;
        int ledDisable = 0;
    };

    explicit VirtualSubwooferGen2 (Identity identity);
    VirtualSubwooferGen2 (Identity identity, Acoustics acoustics);

    // ---- inspection ---------------------------------------------------------

    const Settings& Live() const noexcept { return live; }
    const Settings& Memory() const noexcept { return memory; }

    const Biquad& Slot (int slot) const { return live.slots.at ((size_t) slot); }
    VirtualSubwooferSound::Peaking NotchAt (int slot) const;
    double LevelDb() const;
    double DelayMs() const { return live.delaySamples / (kDelayRate / 1000.0); }
    double OptionalGainDb() const { return live.optionalGainTenths / 10.0; }

    int GetResets() const noexcept { return resets; }
    int GetStores() const noexcept { return stores; }
    int GetBroadcast04Count() const noexcept { return broadcast04; }
    int GetFilterWrites() const noexcept { return filterWrites; }
    int GetFilterReads() const noexcept { return filterReads; }
    int GetUnplayableFilterWrites() const noexcept { return unplayableFilterWrites; }

    // The subwoofer's sound: notches and the low-pass at its crossover, and
    // the pressure at the microphone of a full-scale tone, in microphone
    // full-scale units.
    double FilterResponseDb (double hz) const;
    std::complex<double> ToneAtMicrophone (double hz, double microphoneFullScaleSpl = 130.0) const;

    // ---- what the subwoofer reports -----------------------------------------

    // The status bytes of [a 55 84] (eight, then three unused and the value).
    std::array<uint8_t, 8> statusBytes {};
    uint8_t statusValueTenths = 0;
    // The rate a filter read reports.
    uint32_t reportedSampleRate = 12000;

    void RefuseRequests (uint8_t command, int selector = -1);
    void AcceptAllRequests() { refused.clear(); }

protected:
    std::optional<KNetReplyFrame> HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;
    std::optional<KNetReplyFrame> HandleBroadcast (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;

    double MeasurementPeakDb (const MeasurementSetup& setup) const override;
    void ApplyResponse (std::vector<float>& signal, double sampleRate) const override;

private:
    std::optional<KNetReplyFrame> HandleSettings (const KNetRequestFrame& request);
    std::vector<VirtualSubwooferSound::Section> Chain (double sampleRate) const;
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

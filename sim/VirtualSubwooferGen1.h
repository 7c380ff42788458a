#pragma once

#include "VirtualLoudspeaker.h"
#include "VirtualSubwooferSound.h"

#include <array>
#include <complex>
#include <cstdint>
#include <set>
#include <string>

// A first-generation subwoofer (K232A, K233A, K234A) on the simulated bus. It
// keeps what it is sent - level, delay, crossover, four fixed-point notches,
// roll-off, pass-through, LFE routing, the AES/EBU channel of each input and
// the input map - keeps a memory that the store request fills and the reset
// brings back, answers the notch read with the sample rate it runs each
// notch at, and plays the measurement through its notches and a low-pass at
// its crossover, at its level and after its delay (the phase the models
// send is part of that delay).
//
// Notch indexes are 0-based (notches 1..4 on the wire).
class VirtualSubwooferGen1 : public VirtualLoudspeaker
{
public:
    static constexpr int kNotchCount = 4;
    static constexpr double kProcessingRate = 48000.0;

    // Requests it knows, besides the ones of every loudspeaker.
    static constexpr uint8_t kSettingsCommand = 0x10;
    static constexpr uint8_t kLevelParameter = 0x01;
    static constexpr uint8_t kDelayParameter = 0x02;
    static constexpr uint8_t kCrossoverParameter = 0x03;
    static constexpr uint8_t kLfeCrossoverSelector = 0x04;
    static constexpr uint8_t kNotchParameter = 0x05;
    static constexpr uint8_t kRollOffParameter = 0x08;
    static constexpr uint8_t kReadFlag = 0x80;
    static constexpr uint8_t kAesChannelCommand = 0x0D;
    static constexpr uint8_t kLfeRoutingCommand = 0x11;
    static constexpr uint8_t kMemoryCommand = 0x15;
    static constexpr uint8_t kStoreSelector = 0x17;
    static constexpr uint8_t kStartupLevelSelector = 0x23;
    static constexpr uint8_t kResetFollowUpSelector = 0x31;
    static constexpr uint8_t kPassThroughCommand = 0x16;
    static constexpr uint8_t kControlCommand = 0x17;
    static constexpr uint8_t kControlReset = 0x01;
    static constexpr uint8_t kControlStatus = 0x04;
    static constexpr uint8_t kInputMapCommand = 0x18;
    static constexpr uint8_t kSubwooferBypassCommand = 0x2D;
    static constexpr uint8_t kFullBandCommand = 0x3D;
    static constexpr uint8_t kBroadcast04Command = 0x04;

    // The Model texts of the first-generation subwoofers without monitor outputs.
    static bool IsSubwooferGen1Model (const std::string& model);

    // A notch as the last write left it: the four 24-bit terms.
    struct FixedNotch
    {
        bool written = false;
        uint32_t c = 0, rate = 0, a = 0, k = 0;

        bool operator== (const FixedNotch& o) const noexcept
        {
            return written == o.written && c == o.c && rate == o.rate && a == o.a && k == o.k;
        }
    };

    // What the subwoofer runs with, and what its memory keeps.
    struct Settings
    {
        uint32_t levelWord = kFullScaleGain;
        uint32_t startupLevelWord = kFullScaleGain;
        uint32_t delaySamples = 0;
        uint32_t crossoverHz = 85;
        uint32_t lfeCrossoverHz = 120;
        std::array<FixedNotch, kNotchCount> notches {};
        uint8_t rollOff = 0;                  // the roll-off byte (value / -2)
        uint8_t passThrough = 1;              // [a 16 v]
        uint8_t lfeMode = 0, lfeChannels = 0; // [a 11 mode channels]
        std::array<uint8_t, 4> aesSelectors { 0x13, 0x23, 0x33, 0x43 };   // [a 0D selector code]
        std::array<uint8_t, 4> aesCodes { 3, 3, 3, 3 };
        uint8_t inputMap = 0xFF;
        uint8_t subwooferBypass = 0;
        uint8_t fullBand = 0;

        bool operator== (const Settings& o) const
        {
            return levelWord == o.levelWord && startupLevelWord == o.startupLevelWord && delaySamples == o.delaySamples
                   && crossoverHz == o.crossoverHz && lfeCrossoverHz == o.lfeCrossoverHz && notches == o.notches
                   && rollOff == o.rollOff && passThrough == o.passThrough && lfeMode == o.lfeMode
                   && lfeChannels == o.lfeChannels && aesSelectors == o.aesSelectors && aesCodes == o.aesCodes
                   && inputMap == o.inputMap && subwooferBypass == o.subwooferBypass && fullBand == o.fullBand;
        }
    };

    explicit VirtualSubwooferGen1 (Identity identity);
    VirtualSubwooferGen1 (Identity identity, Acoustics acoustics);

    // ---- inspection ---------------------------------------------------------

    const Settings& Live() const noexcept { return live; }
    const Settings& Memory() const noexcept { return memory; }

    // A notch as the subwoofer plays it.
    VirtualSubwooferSound::Peaking NotchAt (int index) const;
    double LevelDb() const;                 // -inf while the level word is 0
    double DelayMs() const { return live.delaySamples / (kProcessingRate / 1000.0); }
    // The AES/EBU channel code each input (1..4) was last given.
    int AesChannelOf (int input) const;

    int GetResets() const noexcept { return resets; }
    int GetResetFollowUps() const noexcept { return resetFollowUps; }
    int GetStores() const noexcept { return stores; }
    int GetBroadcast04Count() const noexcept { return broadcast04; }
    int GetNotchWrites() const noexcept { return notchWrites; }
    int GetNotchReads() const noexcept { return notchReads; }

    // The sound of the subwoofer itself: notches and the low-pass at its
    // crossover, and the pressure at the microphone of a full-scale tone
    // (level, master gain, distance, delays and filters), in microphone
    // full-scale units.
    double FilterResponseDb (double hz) const;
    std::complex<double> ToneAtMicrophone (double hz, double microphoneFullScaleSpl = 130.0) const;

    // ---- what the subwoofer reports -----------------------------------------

    // The four bytes of the status reply [a 17 04]; bit 2 of the first is the
    // rear-panel switch that makes the subwoofer start with its stored settings.
    std::array<uint8_t, 4> statusBytes {};

    bool IsStoredSwitchOn() const override { return (statusBytes[0] & 0x04) != 0; }
    // Starts at its start-up level, with its memory or its factory settings.
    void PowerCycle() override;
    // The rate the notch read reports (the rate each notch runs at).
    uint32_t reportedSampleRate = 48000;

    // Requests answered with a refusal: command and first payload byte (-1: any).
    void RefuseRequests (uint8_t command, int selector = -1);
    void AcceptAllRequests() { refused.clear(); }

protected:
    std::optional<KNetReplyFrame> HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;
    std::optional<KNetReplyFrame> HandleBroadcast (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override;

    // The settings requests [a 10 ...]; nullopt for one it does not know.
    virtual std::optional<KNetReplyFrame> HandleSettings (const KNetRequestFrame& request);
    // Requests of the QJ subwoofer's monitor outputs and memory; nullopt here.
    virtual std::optional<KNetReplyFrame> HandleFamilyRequest (const KNetRequestFrame&) { return std::nullopt; }
    virtual void StoreToMemory() { memory = live; }
    virtual void RestoreFromMemory() { live = memory; }

    double MeasurementPeakDb (const MeasurementSetup& setup) const override;
    std::complex<double> OwnResponse (double hz) const override;
    void ApplyResponse (std::vector<float>& signal, double sampleRate) const override;

    // The subwoofer's own filter chain at a rate.
    std::vector<VirtualSubwooferSound::Section> Chain (double sampleRate) const;

    bool IsRefused (const KNetRequestFrame& request) const;
    static uint32_t Word24 (const KNetRequestFrame& request, size_t from);
    static std::vector<uint8_t> Words (std::initializer_list<uint32_t> words);

    Settings live;
    Settings memory;
    int resets = 0;
    int resetFollowUps = 0;
    int stores = 0;
    int broadcast04 = 0;
    int notchWrites = 0;
    int notchReads = 0;

private:
    std::set<int> refused;
};

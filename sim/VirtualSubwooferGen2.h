#pragma once

#include "VirtualGen2Loudspeaker.h"
#include "VirtualSubwooferSound.h"

#include <array>
#include <complex>
#include <cstdint>
#include <string>

// What a second-generation subwoofer runs with, and what its memory keeps.
struct VirtualSubwooferGen2Settings
{
    static constexpr int kSlotCount = 20;

    std::array<VirtualGen2Loudspeaker::Biquad, kSlotCount> slots {};
    uint32_t levelWord = VirtualLoudspeaker::kFullScaleGain;
    uint32_t startupLevelWord = VirtualLoudspeaker::kFullScaleGain;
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

    bool operator== (const VirtualSubwooferGen2Settings& o) const
    {
        return slots == o.slots && levelWord == o.levelWord && startupLevelWord == o.startupLevelWord
               && delaySamples == o.delaySamples && optionalGainTenths == o.optionalGainTenths
               && crossoverHz == o.crossoverHz && analogHighPass == o.analogHighPass && fullBand == o.fullBand
               && lfeGain == o.lfeGain && multiChannel == o.multiChannel && routing == o.routing
               && qvzDelay == o.qvzDelay && qvzSensitivity == o.qvzSensitivity && ledDisable == o.ledDisable;
    }
};

// A second-generation subwoofer (K225A .. K230A) on the simulated bus. It
// keeps what it is sent - twenty filter slots of five floating-point terms
// run at 12 kHz, level, start-up level, optional gain, delay, crossover, the
// analog-output high-pass, full band, LFE +10 dB, the multichannel AES/EBU
// mode, the two routing rows, QVZ and LED - keeps a memory that the store
// request fills and the reset brings back, answers the status and filter
// reads, and plays the measurement through its notches and a low-pass at its
// crossover, at its level and after its delay (the phase the model sends is
// part of that delay).
//
// All its slots are notches, read back as the subwoofer designs them: its
// NotchAt and FilterResponseDb take the place of the monitors' ones.
class VirtualSubwooferGen2 final : public VirtualGen2Family<VirtualSubwooferGen2Settings>
{
public:
    using Settings = VirtualSubwooferGen2Settings;

    static constexpr int kSlotCount = Settings::kSlotCount;
    static constexpr double kFilterRate = 12000.0;

    static constexpr uint8_t kAnalogHighPassCommand = 0x3C;
    static constexpr uint8_t kLfeGainCommand = 0x3E;
    static constexpr uint8_t kMultiChannelCommand = 0x42;

    static bool IsSubwooferGen2Model (const std::string& model);

    explicit VirtualSubwooferGen2 (Identity identity, Acoustics acoustics = Acoustics());

    // ---- inspection ---------------------------------------------------------

    VirtualSubwooferSound::Peaking NotchAt (int slot) const;

    // The subwoofer's sound: notches and the low-pass at its crossover, and
    // the pressure at the microphone of a full-scale tone, in microphone
    // full-scale units.
    double FilterResponseDb (double hz) const;
    std::complex<double> ToneAtMicrophone (double hz, double microphoneFullScaleSpl = 130.0) const;

    // ---- what the subwoofer reports -----------------------------------------

    // The status bytes of [a 55 84] (eight, then three unused and the value).
    std::array<uint8_t, kStatusBytes> statusBytes {};

    // Bit 2 of status byte 3, or bit 7 of byte 0.
    bool IsStoredSwitchOn() const override { return (statusBytes[3] & 0x04) != 0 || (statusBytes[0] & 0x80) != 0; }

protected:
    std::optional<KNetReplyFrame> HandleFamilyRequest (const KNetRequestFrame& request, bool& handled) override;
    std::array<uint8_t, kStatusBytes> StatusBytes() const override { return statusBytes; }

    void ApplyResponse (std::vector<float>& signal, double sampleRate) const override;
    std::complex<double> OwnResponse (double hz) const override;

private:
    std::vector<VirtualSubwooferSound::Section> Chain (double sampleRate) const;
};

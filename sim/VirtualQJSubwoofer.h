#pragma once

#include "VirtualSubwooferGen1.h"

// The QJ subwoofer QJK235A: a first-generation subwoofer whose processor also
// drives eight monitor outputs. Besides everything a first-generation
// subwoofer does it keeps, per output, the level, the delay and two notches
// (fixed-point biquad terms) that the QJ monitor models send through the
// subwoofer's address, answers the output notch read with the rate it runs
// them at, and resets its outputs on [a 10 09 00 00 00 FF].
//
// A measurement plays what its flag byte selects: 0xFF (what the subwoofer
// model sends) the subwoofer itself, any other value the monitors on the
// outputs whose bits it sets (bit 0 = output 1). A monitor sounds through
// its two notches, a high-pass at the subwoofer's crossover unless the
// subwoofer passes its signal through, its level and its delay, at its own
// distance and sensitivity.
//
// Outputs are numbered 1..8, notch indexes 0 and 1.
class VirtualQJSubwoofer final : public VirtualSubwooferGen1
{
public:
    static constexpr int kOutputCount = 8;
    static constexpr int kOutputNotchCount = 2;

    static constexpr uint8_t kOutputResetParameter = 0x09;
    static constexpr uint8_t kOutputLevelParameter = 0x0A;
    static constexpr uint8_t kOutputDelayParameter = 0x0B;
    static constexpr uint8_t kOutputNotchParameter = 0x0D;
    static constexpr uint8_t kStartupLevelSelector = 0x05;
    static constexpr uint8_t kQJStartupLevelCommand = 0x23;
    static constexpr uint8_t kSubwooferMeasurementFlags = 0xFF;

    static bool IsQJSubwooferModel (const std::string& model);

    // An output notch as the last write left it: the six terms C, R, A, K, S, P.
    struct OutputNotch
    {
        bool written = false;
        std::array<uint32_t, 6> terms {};
    };

    struct Output
    {
        uint32_t levelWord = kFullScaleGain;
        uint32_t delaySamples = 0;
        std::array<OutputNotch, kOutputNotchCount> notches {};
    };

    explicit VirtualQJSubwoofer (Identity identity);
    VirtualQJSubwoofer (Identity identity, Acoustics acoustics);

    // Where each monitor stands: sensitivity and distance (the rest of the
    // acoustics is the subwoofer's).
    std::array<Acoustics, kOutputCount> outputAcoustics;

    // ---- inspection ---------------------------------------------------------

    const Output& LiveOutput (int output) const;
    const Output& StoredOutput (int output) const;
    VirtualSubwooferSound::Peaking OutputNotchAt (int output, int index) const;
    double OutputLevelDb (int output) const;
    double OutputDelayMs (int output) const;
    int GetOutputResets() const noexcept { return outputResets; }

    // The pressure at the microphone of a full-scale tone on one output.
    std::complex<double> OutputToneAtMicrophone (int output, double hz, double microphoneFullScaleSpl = 130.0) const;

    // The rate the output notch read reports.
    uint32_t reportedOutputSampleRate = 48000;

    std::vector<float> RenderMeasurement (const MeasurementSetup& setup) const override;

protected:
    std::optional<KNetReplyFrame> HandleSettings (const KNetRequestFrame& request) override;
    std::optional<KNetReplyFrame> HandleFamilyRequest (const KNetRequestFrame& request) override;
    void StoreToMemory() override;
    void RestoreFromMemory() override;

private:
    std::vector<VirtualSubwooferSound::Section> OutputChain (int output, double sampleRate) const;

    std::array<Output, kOutputCount> outputs {};
    std::array<Output, kOutputCount> storedOutputs {};
    int outputResets = 0;
};

#pragma once

#include "KNetMessage.h"

#include <cstdint>

// Encoders of the loudspeakers' setting and signal-mode requests. Each one
// clears the message, writes [address][command][payload] and sets the request
// length; the caller sends it with kesKNetEngine::Transact and judges the
// reply. Nothing here sends, reads or allocates (DecodeNotchReply only reads
// the reply already in the message).
//
// The float-to-integer steps are part of the wire format: the loudspeakers'
// processors expect exactly these bytes, so the precision of every step is
// deliberate. Values no loudspeaker can take (NaN, infinities, frequencies at
// or past Nyquist, Q <= 0) are clamped before they reach an integer
// conversion; each clamp is described where it happens.
class KNetCommandBuilder
{
public:
    KNetCommandBuilder() = default;

    // Output level; levels above 0 dB are sent as 0 dB. [a 10 01 00 g g g]
    static void SetLevel (KNetMessage& message, uint8_t address, float dB) noexcept;
    // Time-of-flight delay in ms, sent as samples at 48 kHz. [a 10 02 00 s s s]
    static void SetDelay (KNetMessage& message, uint8_t address, float ms) noexcept;
    // Optional input gain in tenths of a dB, 0 to 18 dB. [a 10 01 09 00 00 v]
    static void SetOptionalGain (KNetMessage& message, uint8_t address, float dB) noexcept;
    // First-generation optional gain: a code for exactly 6, 12 or 18 dB. [a 10 01 FF 00 00 c]
    static void SetOptionalGainGen1 (KNetMessage& message, uint8_t address, float dB) noexcept;

    static void SetSubwooferCrossover (KNetMessage& message, uint8_t address, int hz) noexcept;
    static void SetLfeCrossover (KNetMessage& message, uint8_t address) noexcept;

    // Fixed-point notch (subwoofers) and biquad (first-generation monitors)
    // for a filter processed at sampleRate.
    static void SetNotch (KNetMessage& message, uint8_t address, uint8_t index,
                          float hz, float dB, float q, int sampleRate) noexcept;
    static void ReadNotch (KNetMessage& message, uint8_t address, uint8_t index) noexcept;
    static void SetBiquad (KNetMessage& message, uint8_t address, uint8_t index,
                           float hz, float dB, float q, int sampleRate) noexcept;

    // Reads the reply of ReadNotch back into frequency, gain, Q and the
    // loudspeaker's sample rate for that filter. qWord is the 24-bit K word the
    // caller sent for the filter (the reply does not carry it). False when the
    // reply was refused or is too short or names no usable sample rate; the
    // outputs are then left alone.
    static bool DecodeNotchReply (const KNetMessage& message, int qWord,
                                  float& hz, float& dB, float& q, int& sampleRate);

    static void SetRollOff (KNetMessage& message, uint8_t address, int value) noexcept;
    static void SetParam0281 (KNetMessage& message, uint8_t address) noexcept;
    static void SetQvzGen1 (KNetMessage& message, uint8_t address, uint8_t delay, uint8_t sensitivity) noexcept;
    static void ReadQvzGen1 (KNetMessage& message, uint8_t address) noexcept;
    static void ReadLatency (KNetMessage& message, uint8_t address) noexcept;
    static void SetQvzDelay (KNetMessage& message, uint8_t address, int value) noexcept;
    static void SetQvzSensitivity (KNetMessage& message, uint8_t address, int value) noexcept;
    static void BroadcastQvzWord3 (KNetMessage& message, uint8_t value) noexcept;

    static void SetCrossover (KNetMessage& message, uint8_t address, int hz) noexcept;
    static void SetCrossoverGen2 (KNetMessage& message, uint8_t address, int hz) noexcept;
    static void SetSubwooferCrossoverGen2 (KNetMessage& message, uint8_t address, int hz) noexcept;
    static void SetExtensionCrossover (KNetMessage& message, uint8_t address, int hz) noexcept;
    static void SetMonitorFullBand (KNetMessage& message, uint8_t address, uint8_t value) noexcept;
    static void SetSubwooferBypass (KNetMessage& message, uint8_t address, uint8_t value) noexcept;
    static void SetPassThroughOff (KNetMessage& message, uint8_t address) noexcept;
    static void SetPassThroughOn (KNetMessage& message, uint8_t address) noexcept;

    // AES/EBU sub-channel of inputs 1 to 4.
    static void SetInput1AesChannel (KNetMessage& message, uint8_t address, int channel) noexcept;
    static void SetInput2AesChannel (KNetMessage& message, uint8_t address, int channel) noexcept;
    static void SetInput3AesChannel (KNetMessage& message, uint8_t address, int channel) noexcept;
    static void SetInput4AesChannel (KNetMessage& message, uint8_t address, int channel) noexcept;
    // Two bits per input: [a 18 40 00 m]
    static void SetInputChannelMap (KNetMessage& message, uint8_t address, int c1, int c2, int c3, int c4) noexcept;
    static void SetLfeRouting (KNetMessage& message, uint8_t address, uint8_t mask, bool plus10dB, bool redirect) noexcept;

    static void ReadStatus (KNetMessage& message, uint8_t address) noexcept;
    static void Reset (KNetMessage& message, uint8_t address) noexcept;
    static bool ReadBarcode (KNetMessage& message, uint8_t address) noexcept;
    static void SetOption3C (KNetMessage& message, uint8_t address, int value) noexcept;
    static void SetOption3E (KNetMessage& message, uint8_t address, int value) noexcept;
    static void SetOption40 (KNetMessage& message, uint8_t address, uint8_t p, int t, uint8_t x, uint8_t y) noexcept;

    // Signal modes (command 05): the nine flags, level (dB) and tone (Hz)
    // are DeviceModel::SetOutputMode's arguments in its order.
    static void SetSignalModeQJMonitor (KNetMessage& message, uint8_t address, uint8_t channel,
                                        bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                                        int level, int tone) noexcept;
    static void SetSignalModeSubwoofer (KNetMessage& message, uint8_t address,
                                        bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                                        int level, int tone) noexcept;
    // First-generation monitors take no level in this request.
    static void SetSignalModeGen1 (KNetMessage& message, uint8_t address,
                                   bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                                   int level, int tone) noexcept;
    static void SetSignalModeGen2 (KNetMessage& message, uint8_t address,
                                   bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                                   bool x1, bool x2, int level, int tone) noexcept;

    // Value encodings shared with requests built elsewhere, high byte first.
    // 10^(dB/20) x 0x7FFFFF, truncated; NaN sends silence, values past 24 bits
    // saturate instead of wrapping.
    static void AppendGain24 (KNetBuffer& buffer, double dB) noexcept;
    static void AppendU24 (KNetBuffer& buffer, int64_t value) noexcept;
    // The 18 bytes C, R, A, K, S, P of a fixed-point biquad exactly as SetBiquad
    // sends them (other requests carry the same terms under their own command).
    static void AppendBiquadTerms (KNetBuffer& buffer, float hz, float dB, float q, int sampleRate) noexcept;

    static constexpr uint8_t kSettingsCommand = 0x10;
    static constexpr uint8_t kSignalModeCommand = 0x05;
};

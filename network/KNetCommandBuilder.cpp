#include "KNetCommandBuilder.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // Full scale of the loudspeakers' 24-bit fixed-point words.
    constexpr double kFullScale = 8388607.0;      // 0x7FFFFF
    constexpr double kWordScale = 8388608.0;      // 2^23
    constexpr uint32_t kMaxU24 = 0xFFFFFF;

    // The processors' own pi is the single-precision one; their filter terms
    // are computed with it, so ours must be too.
    constexpr double kPi = 3.1415927410125732;
    constexpr float kPiFloat = 3.1415927f;

    // Tone words are phase increments of the 192 kHz oscillator.
    constexpr double kToneRadiansPerHz = 2.0 * kPi / 192000.0;
    constexpr double kToneScaleGen2 = 8388608.0;
    constexpr double kToneScaleGen1 = 8388607.0;

    // Commands and sub-commands.
    constexpr uint8_t kLevelParameter = 0x01;
    constexpr uint8_t kDelayParameter = 0x02;
    constexpr uint8_t kCrossoverParameter = 0x03;
    constexpr uint8_t kNotchParameter = 0x05;
    constexpr uint8_t kBiquadParameter = 0x07;
    constexpr uint8_t kRollOffParameter = 0x08;
    constexpr uint8_t kReadFlag = 0x80;
    constexpr uint8_t kOptionalGainSelector = 0x09;
    constexpr uint8_t kOptionalGainGen1Selector = 0xFF;
    constexpr uint8_t kLfeCrossoverSelector = 0x04;
    constexpr uint8_t kLfeCrossoverHz = 120;
    constexpr uint8_t kQvzGen1Selector = 0x85;
    constexpr uint8_t kLatencySelector = 0x84;
    constexpr uint8_t kParam0281Selector = 0x81;
    constexpr uint8_t kParam0281Value = 0x03;

    constexpr uint8_t kAesChannelCommand = 0x0D;
    constexpr uint8_t kLfeRoutingCommand = 0x11;
    constexpr uint8_t kPassThroughCommand = 0x16;
    constexpr uint8_t kControlCommand = 0x17;
    constexpr uint8_t kControlReset = 0x01;
    constexpr uint8_t kControlStatus = 0x04;
    constexpr uint8_t kInputMapCommand = 0x18;
    constexpr uint8_t kInputMapSelector = 0x40;
    constexpr uint8_t kBarcodeCommand = 0x19;
    constexpr uint8_t kSubwooferBypassCommand = 0x2D;
    constexpr uint8_t kQvzCommand = 0x3A;
    constexpr uint8_t kQvzDelayWord = 0x01;
    constexpr uint8_t kQvzSensitivityWord = 0x02;
    constexpr uint8_t kQvzWord3 = 0x03;
    constexpr uint8_t kCrossoverCommand = 0x3B;
    constexpr uint8_t kOption3CCommand = 0x3C;
    constexpr uint8_t kFullBandCommand = 0x3D;
    constexpr uint8_t kOption3ECommand = 0x3E;
    constexpr uint8_t kOption40Command = 0x40;
    constexpr uint8_t kExtensionCrossoverCommand = 0x4B;

    // Signal-mode bytes.
    constexpr uint8_t kModeTone = 0x00;
    constexpr uint8_t kModeSubwooferNoise = 0x01;
    constexpr uint8_t kModeQJMonitorNoise = 0x02;
    constexpr uint8_t kModeGen1Noise = 0x04;
    constexpr uint8_t kModeCapture = 0x05;
    constexpr uint8_t kModeGen1Normal = 0x06;
    constexpr uint8_t kModeGen2Tone = 0x08;
    constexpr uint8_t kSignalSelectorGen2 = 0x40;
    constexpr uint8_t kSignalSelectorGen1 = 0x80;
    constexpr uint32_t kQuietToneGain = 0x000006;           // 10^-6.1 of full scale
    constexpr uint32_t kQJMonitorToneGain = 0x0A2ADA;       // 10^-1.1 of full scale
    constexpr uint32_t kSubwooferToneGain = 0x048AA7;       // 10^-1.45 of full scale
    constexpr uint32_t kGen2DefaultToneHz = 400;
    constexpr uint32_t kGen2ZeroLevel = 0x000016;
    constexpr uint32_t kGen2NoSignalLevel = 0xFFFFEA;
    constexpr uint32_t kGen2Trailer = 0x0002DA;

    // Notch read-back: [source][status][C][R][A] and the three trailer bytes.
    constexpr int kNotchReplyMinLength = 2 + 9 + 3;

    // Filter arguments no processor can run are moved to the nearest ones it can.
    // A Q of 0 or less has no bandwidth: the smallest Q the models store.
    constexpr float kMinFilterQ = 0.1f;
    // Below 2 Hz there is no band below Nyquist to put a filter in.
    constexpr int kMinFilterSampleRate = 2;
    // Half the relative bandwidth (pi x F / Nyquist / Q / 2) must stay below
    // pi/2, where the bandwidth term tan() turns negative and K leaves -1..1.
    // Wider filters are sent as the widest one a little inside that limit.
    constexpr double kMaxHalfBandwidth = 0.999 * kPi / 2.0;

    uint8_t LowByte (int64_t value) noexcept
    {
        return (uint8_t) ((uint64_t) value & 0xFF);
    }

    int64_t FloorDiv (int64_t value, int64_t divisor) noexcept
    {
        int64_t q = value / divisor;
        if (value % divisor != 0 && value < 0)
            --q;
        return q;
    }

    void AppendWord24 (KNetBuffer& buffer, uint32_t word) noexcept
    {
        buffer.AppendByte ((uint8_t) (word >> 16));
        buffer.AppendByte ((uint8_t) (word >> 8));
        buffer.AppendByte ((uint8_t) word);
    }

    // trunc(x x 0x7FFFFF) as a signed 32-bit value. Terms are -1..1 by
    // construction; the clamp keeps a NaN or a rounding overshoot from ever
    // reaching the conversion.
    int32_t Q23 (double x) noexcept
    {
        if (std::isnan (x))
            x = 0.0;
        x = std::clamp (x, -1.0, 1.0);
        return (int32_t) (x * kFullScale);
    }

    uint32_t Q23Word (double x) noexcept
    {
        return (uint32_t) Q23 (x) & kMaxU24;
    }

    // A non-negative magnitude already scaled to full scale, truncated. Above
    // 24 bits it saturates: wrapped, a boost would arrive as a deep cut.
    uint32_t MagnitudeWord (double scaled) noexcept
    {
        if (! (scaled > 0.0))
            return 0;
        if (scaled >= (double) kMaxU24)
            return kMaxU24;
        return (uint32_t) scaled;
    }

    // The biquad processors take each term through single precision: the
    // word is converted to float and its three bytes are cut from that float
    // (floor(v/65536), floor(v/256), v), each converted back to a signed
    // 32-bit integer. Their conversion gives 0x80000000 for 2^31 and above,
    // which is what a negative K (0xFF000000 or more) runs into.
    uint8_t ByteOfSingle (float v) noexcept
    {
        if (! (v >= -2147483648.0f && v < 2147483648.0f))
            return 0x00;   // low byte of 0x80000000
        return LowByte ((int32_t) v);
    }

    void AppendSingleWord (KNetBuffer& buffer, uint32_t word) noexcept
    {
        const float v = (float) word;
        buffer.AppendByte (ByteOfSingle (std::floor (v / 65536.0f)));
        buffer.AppendByte (ByteOfSingle (std::floor (v / 256.0f)));
        buffer.AppendByte (ByteOfSingle (v));
    }

    // Tone word: phase increment of the tone at the oscillator's scale.
    void AppendToneWord (KNetBuffer& buffer, int hz, double scale) noexcept
    {
        // |hz| x 2^23 x 3.3e-5 stays far inside 64 bits for any int.
        KNetCommandBuilder::AppendU24 (buffer, (int64_t) std::trunc ((double) hz * scale * kToneRadiansPerHz));
    }

    struct FilterTerms
    {
        double c = 0, a = 0, k = 0, s = 0, p = 0;
        int sampleRate = 0;
    };

    struct FilterArguments
    {
        float hz;
        float dB;
        float q;
        int sampleRate;
        int nyquist;
    };

    FilterArguments ToRunnableFilter (float hz, float dB, float q, int sampleRate) noexcept
    {
        FilterArguments f;
        // The word is 0 until the loudspeaker has reported it, and must fit 24 bits.
        f.sampleRate = std::clamp (sampleRate, kMinFilterSampleRate, (int) kMaxU24);
        f.nyquist = f.sampleRate / 2;
        // At or past Nyquist a filter aliases; below 0 Hz its bandwidth turns
        // negative. NaN lands at 0 Hz, where the filter is flat.
        f.hz = hz >= 0.0f ? hz : 0.0f;
        f.hz = std::min (f.hz, std::nextafter ((float) f.nyquist, 0.0f));
        // A gain that is no number is no gain: a flat filter. Infinite gains
        // saturate in MagnitudeWord.
        f.dB = std::isnan (dB) ? 0.0f : dB;
        f.q = q > 0.0f ? q : kMinFilterQ;
        return f;
    }

    double LimitHalfBandwidth (double theta) noexcept
    {
        return theta < kMaxHalfBandwidth ? theta : kMaxHalfBandwidth;
    }

    // singleHalfBandwidth: the notch processors form pi x F / Nyquist in
    // single precision; the biquad ones do everything in double.
    FilterTerms ComputeFilterTerms (const FilterArguments& f, bool singleHalfBandwidth) noexcept
    {
        FilterTerms t;
        t.sampleRate = f.sampleRate;
        t.c = std::cos ((1.0 - (double) f.hz / f.nyquist) * kPi);
        t.a = std::pow (10.0, (double) f.dB / 20.0) * 0.5;

        double theta;
        if (singleHalfBandwidth)
        {
            float w = f.hz * kPiFloat;
            w = w / (float) f.nyquist;
            theta = (double) w / (double) f.q * 0.5;
        }
        else
        {
            theta = (double) f.hz * kPi / f.nyquist / (double) f.q * 0.5;
        }

        const double tangent = std::tan (LimitHalfBandwidth (theta));
        t.k = (1.0 - tangent) / (1.0 + tangent);
        t.s = std::sqrt (std::max (0.0, 1.0 - t.c * t.c));
        t.p = std::sqrt (std::max (0.0, 1.0 - t.k * t.k));
        return t;
    }

    void AppendAesChannel (KNetMessage& message, uint8_t address, int input, int channel) noexcept
    {
        // Channels 1 to 3 go as they are with the sub-channel flag; channel 4
        // is code 1 without it; anything else switches the input off.
        int s = 1, c = 0;
        if (channel >= 1 && channel <= 3)
            c = channel;
        else if (channel == 4)
            s = 0, c = 1;

        message.BeginRequest (address, kAesChannelCommand);
        message.request.AppendByte ((uint8_t) (input * 0x10 + s));
        message.request.AppendByte ((uint8_t) c);
        message.EndRequest();
    }

    void BuildSettingRequest (KNetMessage& message, uint8_t address, uint8_t parameter,
                              uint8_t selector, uint32_t word) noexcept
    {
        message.BeginRequest (address, KNetCommandBuilder::kSettingsCommand);
        message.request.AppendByte (parameter);
        message.request.AppendByte (selector);
        AppendWord24 (message.request, word);
        message.EndRequest();
    }

    // QVZ words are cut with the divisors 0xFF0000, 0xFF00 and 0xFF (not
    // powers of two); the loudspeakers read them that way. For -255 .. 254 this
    // is the value's two's complement.
    void BuildQvzWord (KNetMessage& message, uint8_t address, uint8_t word, int value) noexcept
    {
        message.BeginRequest (address, kQvzCommand);
        message.request.AppendByte (word);
        message.request.AppendByte (LowByte (FloorDiv (value, 16711680)));
        message.request.AppendByte (LowByte (FloorDiv (value, 65280)));
        message.request.AppendByte (LowByte (FloorDiv (value, 255)));
        message.request.AppendByte (LowByte (value));
        message.EndRequest();
    }

    void BuildTwoByteRequest (KNetMessage& message, uint8_t address, uint8_t command, uint8_t first, uint8_t second) noexcept
    {
        message.BeginRequest (address, command);
        message.request.AppendByte (first);
        message.request.AppendByte (second);
        message.EndRequest();
    }

    void BuildOneByteRequest (KNetMessage& message, uint8_t address, uint8_t command, uint8_t value) noexcept
    {
        message.BeginRequest (address, command);
        message.request.AppendByte (value);
        message.EndRequest();
    }

    void BuildSignalModeRequest (KNetMessage& message, uint8_t address, uint8_t mode, uint8_t selector, uint8_t flags) noexcept
    {
        message.BeginRequest (address, KNetCommandBuilder::kSignalModeCommand);
        message.request.AppendByte (mode);
        message.request.AppendByte (selector);
        message.request.AppendByte (0x00);
        message.request.AppendByte (flags);
    }

    // Noise modes carry the level, never above 0 dB.
    void AppendSignalLevel (KNetBuffer& buffer, int level) noexcept
    {
        KNetCommandBuilder::AppendGain24 (buffer, (double) std::min (level, 0));
    }

    // Word of a 24-bit fixed-point reply value in -1..1.
    double UnitFromWord (uint32_t word) noexcept
    {
        word &= kMaxU24;
        if (word > 0x7FFFFF)
            return (double) (word & 0x7FFFFF) / kFullScale - 1.0;
        return (double) word / kWordScale;
    }

    uint32_t ReplyWord (const KNetBuffer& response, int index) noexcept
    {
        return ((uint32_t) response.data[(size_t) index] << 16)
             | ((uint32_t) response.data[(size_t) index + 1] << 8)
             | (uint32_t) response.data[(size_t) index + 2];
    }
}

//==============================================================================
void KNetCommandBuilder::AppendU24 (KNetBuffer& buffer, int64_t value) noexcept
{
    AppendWord24 (buffer, (uint32_t) ((uint64_t) value & kMaxU24));
}

void KNetCommandBuilder::AppendGain24 (KNetBuffer& buffer, double dB) noexcept
{
    // NaN maps to silence through MagnitudeWord (NaN > 0 is false).
    AppendWord24 (buffer, MagnitudeWord (std::pow (10.0, dB / 20.0) * kFullScale));
}

void KNetCommandBuilder::SetLevel (KNetMessage& message, uint8_t address, float dB) noexcept
{
    // Levels above 0 dB are limited to 0 dB; a level that is no number must
    // never make a loudspeaker louder, so it is sent as silence.
    const double level = std::isnan (dB) ? -std::numeric_limits<double>::infinity()
                                         : std::min ((double) dB, 0.0);
    message.BeginRequest (address, kSettingsCommand);
    message.request.AppendByte (kLevelParameter);
    message.request.AppendByte (0x00);
    AppendGain24 (message.request, level);
    message.EndRequest();
}

void KNetCommandBuilder::SetDelay (KNetMessage& message, uint8_t address, float ms) noexcept
{
    const float scaled = ms * 48.0f;    // the loudspeakers round from single precision
    double samples = std::floor ((double) scaled + 0.5);
    // Negative or undefined delays are no delay; past 24 bits (about 350 s)
    // the longest one instead of a wrapped short one.
    if (! (samples > 0.0))
        samples = 0.0;
    samples = std::min (samples, (double) kMaxU24);
    BuildSettingRequest (message, address, kDelayParameter, 0x00, (uint32_t) samples);
}

void KNetCommandBuilder::SetOptionalGain (KNetMessage& message, uint8_t address, float dB) noexcept
{
    // Tenths of a dB, truncated, 0 to 18 dB; NaN is 0.
    const float tenths = dB * 10.0f;
    int value = 0;
    if (tenths >= 180.0f)
        value = 180;
    else if (tenths > 0.0f)
        value = (int) tenths;
    BuildSettingRequest (message, address, kLevelParameter, kOptionalGainSelector, (uint32_t) value);
}

void KNetCommandBuilder::SetOptionalGainGen1 (KNetMessage& message, uint8_t address, float dB) noexcept
{
    uint32_t code = 0;
    if (dB == 6.0f)
        code = 1;
    else if (dB == 12.0f)
        code = 2;
    else if (dB == 18.0f)
        code = 3;
    BuildSettingRequest (message, address, kLevelParameter, kOptionalGainGen1Selector, code);
}

void KNetCommandBuilder::SetSubwooferCrossover (KNetMessage& message, uint8_t address, int hz) noexcept
{
    message.BeginRequest (address, kSettingsCommand);
    message.request.AppendByte (kCrossoverParameter);
    message.request.AppendByte (0x00);
    AppendU24 (message.request, hz);
    message.EndRequest();
}

void KNetCommandBuilder::SetLfeCrossover (KNetMessage& message, uint8_t address) noexcept
{
    BuildSettingRequest (message, address, kCrossoverParameter, kLfeCrossoverSelector, kLfeCrossoverHz);
}

//==============================================================================
void KNetCommandBuilder::SetNotch (KNetMessage& message, uint8_t address, uint8_t index,
                                   float hz, float dB, float q, int sampleRate) noexcept
{
    const auto terms = ComputeFilterTerms (ToRunnableFilter (hz, dB, q, sampleRate), true);

    message.BeginRequest (address, kSettingsCommand);
    auto& r = message.request;
    r.AppendByte (kNotchParameter);
    r.AppendByte (index);
    AppendWord24 (r, Q23Word (terms.c));
    AppendWord24 (r, (uint32_t) terms.sampleRate);
    AppendWord24 (r, MagnitudeWord (terms.a * kFullScale));
    AppendWord24 (r, Q23Word (terms.k));
    message.EndRequest();
}

void KNetCommandBuilder::ReadNotch (KNetMessage& message, uint8_t address, uint8_t index) noexcept
{
    BuildTwoByteRequest (message, address, kSettingsCommand, (uint8_t) (kReadFlag | kNotchParameter), index);
}

void KNetCommandBuilder::AppendBiquadTerms (KNetBuffer& buffer, float hz, float dB, float q, int sampleRate) noexcept
{
    const auto terms = ComputeFilterTerms (ToRunnableFilter (hz, dB, q, sampleRate), false);

    AppendSingleWord (buffer, Q23Word (terms.c));
    AppendSingleWord (buffer, (uint32_t) terms.sampleRate);
    AppendSingleWord (buffer, MagnitudeWord (terms.a * kFullScale));
    // K goes as its full 32-bit two's complement, not masked to 24 bits: a
    // negative K loses its low byte in the single-precision step.
    AppendSingleWord (buffer, (uint32_t) Q23 (terms.k));
    AppendSingleWord (buffer, Q23Word (terms.s));
    AppendSingleWord (buffer, MagnitudeWord (terms.p * kFullScale));
}

void KNetCommandBuilder::SetBiquad (KNetMessage& message, uint8_t address, uint8_t index,
                                    float hz, float dB, float q, int sampleRate) noexcept
{
    message.BeginRequest (address, kSettingsCommand);
    message.request.AppendByte (kBiquadParameter);
    message.request.AppendByte (index);
    AppendBiquadTerms (message.request, hz, dB, q, sampleRate);
    message.EndRequest();
}

bool KNetCommandBuilder::DecodeNotchReply (const KNetMessage& message, int qWord,
                                           float& hz, float& dB, float& q, int& sampleRate)
{
    if (message.ResponseStatus() != KNetMessage::kStatusAccepted)
        return false;

    const auto& response = message.response;
    if (response.length < kNotchReplyMinLength)
    {
        juce::Logger::writeToLog ("In KNetCommandBuilder.DecodeNotchReply(), reply of "
                                  + juce::String (response.length) + " bytes is too short for a notch");
        return false;
    }

    const uint32_t cWord = ReplyWord (response, 2);
    const int rate = (int) ReplyWord (response, 5);
    const uint32_t aWord = ReplyWord (response, 8);

    if (rate < kMinFilterSampleRate)
    {
        juce::Logger::writeToLog ("In KNetCommandBuilder.DecodeNotchReply(), notch reply names sample rate "
                                  + juce::String (rate));
        return false;
    }

    const int nyquist = rate / 2;
    const double frequency = (1.0 - std::acos (UnitFromWord (cWord)) / kPi) * rate * 0.5;
    // A zero gain word is read as the smallest gain a word can carry, not -inf.
    const double gain = 20.0 * std::log10 ((double) std::max (aWord, 1u) / kFullScale * 2.0);

    // E = -1 makes the bandwidth ratio infinite: its arctangent is pi/2.
    const double e = UnitFromWord ((uint32_t) qWord);
    const double halfBandwidth = 1.0 + e > 0.0 ? std::atan ((1.0 - e) / (1.0 + e)) : kPi / 2.0;

    hz = (float) frequency;
    dB = (float) gain;
    q = (float) (frequency * kPi / nyquist / (2.0 * halfBandwidth));
    sampleRate = rate;
    return true;
}

//==============================================================================
void KNetCommandBuilder::SetRollOff (KNetMessage& message, uint8_t address, int value) noexcept
{
    BuildSettingRequest (message, address, kRollOffParameter, 0x00, LowByte (-(value / 2)));
}

void KNetCommandBuilder::SetParam0281 (KNetMessage& message, uint8_t address) noexcept
{
    BuildSettingRequest (message, address, kDelayParameter, kParam0281Selector, kParam0281Value);
}

void KNetCommandBuilder::SetQvzGen1 (KNetMessage& message, uint8_t address, uint8_t delay, uint8_t sensitivity) noexcept
{
    message.BeginRequest (address, kSettingsCommand);
    message.request.AppendByte (kDelayParameter);
    message.request.AppendByte (kQvzGen1Selector);
    message.request.AppendByte (sensitivity);
    message.request.AppendByte (0x00);
    message.request.AppendByte (delay);
    message.EndRequest();
}

void KNetCommandBuilder::ReadQvzGen1 (KNetMessage& message, uint8_t address) noexcept
{
    BuildTwoByteRequest (message, address, kSettingsCommand, (uint8_t) (kReadFlag | kDelayParameter), kQvzGen1Selector);
}

void KNetCommandBuilder::ReadLatency (KNetMessage& message, uint8_t address) noexcept
{
    BuildTwoByteRequest (message, address, kSettingsCommand, (uint8_t) (kReadFlag | kDelayParameter), kLatencySelector);
}

void KNetCommandBuilder::SetQvzDelay (KNetMessage& message, uint8_t address, int value) noexcept
{
    BuildQvzWord (message, address, kQvzDelayWord, value);
}

void KNetCommandBuilder::SetQvzSensitivity (KNetMessage& message, uint8_t address, int value) noexcept
{
    BuildQvzWord (message, address, kQvzSensitivityWord, value);
}

void KNetCommandBuilder::BroadcastQvzWord3 (KNetMessage& message, uint8_t value) noexcept
{
    message.BeginRequest (0xFF, kQvzCommand);
    message.request.AppendByte (kQvzWord3);
    message.request.AppendByte (value);
    message.EndRequest();
}

//==============================================================================
void KNetCommandBuilder::SetCrossover (KNetMessage& message, uint8_t address, int hz) noexcept
{
    BuildTwoByteRequest (message, address, kCrossoverCommand, 0x00, LowByte (hz));
}

void KNetCommandBuilder::SetCrossoverGen2 (KNetMessage& message, uint8_t address, int hz) noexcept
{
    SetCrossover (message, address, hz);
}

void KNetCommandBuilder::SetSubwooferCrossoverGen2 (KNetMessage& message, uint8_t address, int hz) noexcept
{
    SetCrossover (message, address, hz);
}

void KNetCommandBuilder::SetExtensionCrossover (KNetMessage& message, uint8_t address, int hz) noexcept
{
    message.BeginRequest (address, kExtensionCrossoverCommand);
    message.request.AppendByte (0x00);
    AppendU24 (message.request, hz);
    message.EndRequest();
}

void KNetCommandBuilder::SetMonitorFullBand (KNetMessage& message, uint8_t address, uint8_t value) noexcept
{
    BuildTwoByteRequest (message, address, kFullBandCommand, 0x00, value);
}

void KNetCommandBuilder::SetSubwooferBypass (KNetMessage& message, uint8_t address, uint8_t value) noexcept
{
    BuildOneByteRequest (message, address, kSubwooferBypassCommand, value);
}

void KNetCommandBuilder::SetPassThroughOff (KNetMessage& message, uint8_t address) noexcept
{
    BuildOneByteRequest (message, address, kPassThroughCommand, 0x00);
}

void KNetCommandBuilder::SetPassThroughOn (KNetMessage& message, uint8_t address) noexcept
{
    BuildOneByteRequest (message, address, kPassThroughCommand, 0x01);
}

//==============================================================================
void KNetCommandBuilder::SetInput1AesChannel (KNetMessage& message, uint8_t address, int channel) noexcept
{
    AppendAesChannel (message, address, 1, channel);
}

void KNetCommandBuilder::SetInput2AesChannel (KNetMessage& message, uint8_t address, int channel) noexcept
{
    AppendAesChannel (message, address, 2, channel);
}

void KNetCommandBuilder::SetInput3AesChannel (KNetMessage& message, uint8_t address, int channel) noexcept
{
    AppendAesChannel (message, address, 3, channel);
}

void KNetCommandBuilder::SetInput4AesChannel (KNetMessage& message, uint8_t address, int channel) noexcept
{
    AppendAesChannel (message, address, 4, channel);
}

void KNetCommandBuilder::SetInputChannelMap (KNetMessage& message, uint8_t address, int c1, int c2, int c3, int c4) noexcept
{
    const int map = ((c4 & 3) << 6) | ((c3 & 3) << 4) | ((c2 & 3) << 2) | (c1 & 3);
    message.BeginRequest (address, kInputMapCommand);
    message.request.AppendByte (kInputMapSelector);
    message.request.AppendByte (0x00);
    message.request.AppendByte ((uint8_t) map);
    message.EndRequest();
}

void KNetCommandBuilder::SetLfeRouting (KNetMessage& message, uint8_t address, uint8_t mask, bool plus10dB, bool redirect) noexcept
{
    const uint8_t mode = plus10dB ? 2 : (redirect ? 1 : 0);
    const uint8_t channels = (uint8_t) (redirect ? (mask & 0xF0) : (mask & 0x0F));
    BuildTwoByteRequest (message, address, kLfeRoutingCommand, mode, channels);
}

void KNetCommandBuilder::ReadStatus (KNetMessage& message, uint8_t address) noexcept
{
    BuildOneByteRequest (message, address, kControlCommand, kControlStatus);
}

void KNetCommandBuilder::Reset (KNetMessage& message, uint8_t address) noexcept
{
    BuildOneByteRequest (message, address, kControlCommand, kControlReset);
}

bool KNetCommandBuilder::ReadBarcode (KNetMessage& message, uint8_t address) noexcept
{
    BuildOneByteRequest (message, address, kBarcodeCommand, 0x01);
    return true;
}

void KNetCommandBuilder::SetOption3C (KNetMessage& message, uint8_t address, int value) noexcept
{
    BuildTwoByteRequest (message, address, kOption3CCommand, 0x00, value != 0 ? 0x01 : 0x00);
}

void KNetCommandBuilder::SetOption3E (KNetMessage& message, uint8_t address, int value) noexcept
{
    BuildTwoByteRequest (message, address, kOption3ECommand, 0x00, value != 0 ? 0x0A : 0x00);
}

void KNetCommandBuilder::SetOption40 (KNetMessage& message, uint8_t address, uint8_t p, int t, uint8_t x, uint8_t y) noexcept
{
    uint8_t first = 0, second = 0;
    if (t == 1)
        first = x;
    else if (t == 2)
        second = y;
    else if (t == 3 || t == 4)
        first = x, second = y;

    message.BeginRequest (address, kOption40Command);
    message.request.AppendByte (p);
    message.request.AppendByte (LowByte (t));
    message.request.AppendByte (first);
    message.request.AppendByte (second);
    message.EndRequest();
}

//==============================================================================
void KNetCommandBuilder::SetSignalModeQJMonitor (KNetMessage& message, uint8_t address, uint8_t channel,
                                                 bool f1, bool f2, bool, bool f4, bool f5, bool, bool, bool, bool,
                                                 int level, int tone) noexcept
{
    uint8_t mode = kModeTone;
    if (f1)
        mode = kModeQJMonitorNoise;
    else if (f4)
        mode = kModeTone;
    else if (f2)
        mode = kModeQJMonitorNoise;
    else if (f5)
        mode = kModeCapture;
    else
        channel = 0;    // no signal: a tone to no channel

    BuildSignalModeRequest (message, address, mode, kSignalSelectorGen2, channel);
    if (mode == kModeTone)
    {
        AppendWord24 (message.request, level < 0 ? kQuietToneGain : kQJMonitorToneGain);
        AppendToneWord (message.request, tone, kToneScaleGen2);
    }
    else
    {
        AppendSignalLevel (message.request, level);
    }
    message.EndRequest();
}

void KNetCommandBuilder::SetSignalModeSubwoofer (KNetMessage& message, uint8_t address,
                                                 bool f1, bool f2, bool, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                                                 int level, int tone) noexcept
{
    uint8_t mode = kModeTone;
    uint8_t flags = 0x00;
    if (f1)
        flags = 0x03;
    else if (f4)
        flags = 0xFF;
    else if (f2)
        mode = kModeSubwooferNoise, flags = 0xFF;
    else if (f5)
        mode = kModeCapture, flags = 0xFF;

    if (f7 || (f6 && ! f8 && ! f9))
        flags |= 0x83;

    BuildSignalModeRequest (message, address, mode, kSignalSelectorGen2, flags);
    if (mode == kModeTone)
    {
        AppendWord24 (message.request, level < 0 ? kQuietToneGain : kSubwooferToneGain);
        AppendToneWord (message.request, tone, kToneScaleGen2);
    }
    else
    {
        AppendSignalLevel (message.request, level);
    }
    message.EndRequest();
}

void KNetCommandBuilder::SetSignalModeGen1 (KNetMessage& message, uint8_t address,
                                            bool f1, bool f2, bool, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                                            int, int tone) noexcept
{
    uint8_t mode = kModeGen1Normal;
    uint8_t outputs = 0x00;
    if (f1 || f2)
        mode = kModeGen1Noise, outputs = 0x03;
    else if (f5)
        mode = kModeCapture, outputs = 0x03;
    else if (f4)
        mode = kModeTone, outputs = 0x03;

    // In normal mode, outputs without any of the high flags mean "all off".
    const auto clearBareNormal = [&]
    {
        if (mode == kModeGen1Normal && (outputs & 0xF0) == 0)
            outputs = 0;
    };

    if (f9)
        outputs = 0x23;
    if (f8)
        outputs |= 0x43;
    else
        clearBareNormal();
    if (f7)
        outputs |= 0x83;
    else
        clearBareNormal();
    if (f6)
        outputs |= 0x03;

    BuildSignalModeRequest (message, address, mode, kSignalSelectorGen1, outputs);
    if (mode == kModeTone)
    {
        AppendWord24 (message.request, kSubwooferToneGain);
        AppendToneWord (message.request, tone, kToneScaleGen1);
    }
    message.EndRequest();
}

void KNetCommandBuilder::SetSignalModeGen2 (KNetMessage& message, uint8_t address,
                                            bool f1, bool f2, bool, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                                            bool x1, bool x2, int level, int tone) noexcept
{
    uint8_t mode = kModeGen1Noise;
    uint8_t flags = 0x00;
    uint32_t levelWord = kGen2NoSignalLevel;
    if (f1 || f2)
    {
        flags = 0x80;
        if (level < 0)
            levelWord = (uint32_t) level & kMaxU24;
        else if (level == 0)
            levelWord = kGen2ZeroLevel;
        else
            levelWord = (uint32_t) level & 0xFF;
    }
    else if (f4)
    {
        mode = kModeGen2Tone, flags = 0x80, levelWord = kGen2ZeroLevel;
    }
    else if (f5)
    {
        mode = kModeCapture, flags = 0x80, levelWord = kGen2ZeroLevel;
    }

    if (f9) flags |= 0x04;
    if (f8) flags |= 0x08;
    if (f7) flags |= 0x10;
    if (f6) flags |= 0x1C;
    if (x1 || x2) flags |= 0x20;

    const uint8_t extra = (uint8_t) ((x1 ? 0x01 : 0x00) | (x2 ? 0x02 : 0x00));

    message.BeginRequest (address, kSignalModeCommand);
    auto& r = message.request;
    r.AppendByte (mode);
    r.AppendByte (flags);
    r.AppendByte (0x00);
    r.AppendByte (extra);
    AppendWord24 (r, levelWord);
    AppendWord24 (r, f4 ? ((uint32_t) tone & kMaxU24) : kGen2DefaultToneHz);
    AppendWord24 (r, kGen2Trailer);
    message.EndRequest();
}

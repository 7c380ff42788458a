/*
 * Turns the settings of a second-generation subwoofer into requests on the bus and keeps the
 * stored values beside the ones being played. Setters called with sendOnly leave the stored
 * settings alone, while appliedCrossover and appliedPhase follow what was last asked for, because
 * the delay on the wire is computed from them. The setters build on each other: a new crossover or
 * phase sends the delay again, and the delay in turn sends the polarity through notch 1. A
 * calibration bypass is held in measurementBypass and notchesFlat, which change what the delay and
 * polarity calls send until SendAllSettings clears them and sends the stored settings again.
 */
#include "SubwooferGen2.h"

#include "TwowayGen2Filters.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    using TwowayGen2Filters::Outcome;

    // Requests this family builds itself.
    constexpr uint8_t kRoutingMain = 0x00;      // [a 40 00 h g x]
    constexpr uint8_t kRoutingLfe = 0x01;       // [a 40 01 h e y]
    constexpr uint8_t kMultiChannelCommand = 0x42;
    constexpr uint8_t kMultiChannelOn = 0x12;
    constexpr uint8_t kFullBandOff = 0x00;

    // Signal mode with m1 (the phase-alignment tone), built here: mode 04
    // with pink noise (m2) or 08, the level, 85 Hz, the fixed trailer.
    constexpr uint8_t kSignalModeCommand = 0x05;
    constexpr uint8_t kNoiseMode = 0x04;
    constexpr uint8_t kToneMode = 0x08;
    constexpr uint8_t kSignalOn = 0x80;
    constexpr uint32_t kZeroLevelWord = 0x000016;
    constexpr uint32_t kAlignmentToneHz = 85;
    constexpr uint32_t kSignalTrailer = 0x0002DA;

    // The measurement plays full band.
    constexpr int kMeasurementCrossoverHz = 120;

    constexpr int kAfterDelayMs = 40;
    constexpr int kMaxCrossoverHz = 255;   // one byte on the wire

    const char* const kModels[] = { "K225A", "K226A", "K227A", "K228A", "K229A", "K230A" };

    using FilterSettings::UsableQ;

    // Going through an unsigned 32-bit word keeps the widened value positive: 0xFFFFFF arrives as
    // 16777215, not as -1.
    void AppendWord24 (KNetBuffer& buffer, uint32_t word)
    {
        KNetCommandBuilder::AppendU24 (buffer, (int64_t) word);
    }
}

bool SubwooferGen2::HandlesModel (const juce::String& model)
{
    // The comparison is exact and case-sensitive, so "k225a" or a name with a trailing space is
    // not taken.
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

SubwooferGen2::SubwooferGen2()
{
    className = kClassName;
}

SubwooferGen2::SubwooferGen2 (const SubwooferGen2& source, bool copyCalibration)
    : DeviceModel (source, copyCalibration),
      crossover (source.crossover),
      analogOutputHighPass (source.analogOutputHighPass),
      phaseCalibratedWith (source.phaseCalibratedWith),
      lfeChannel (source.lfeChannel),
      lfePlus10dB (source.lfePlus10dB),
      lfeCrossover (source.lfeCrossover),
      multiChannelAesEbu (source.multiChannelAesEbu)
{
    className = kClassName;
    // Phase and notches follow the source only when its calibration is wanted; otherwise they keep
    // their initial values. The routing and crossover settings above are copied either way.
    if (copyCalibration)
    {
        phase = source.phase;
        notches = source.notches;
    }
    else
    {
        // The rates come back with the next write of each notch.
        for (auto& n : notches)
            n.sampleRateWord = 0;
    }
    // The copy has played nothing yet, so its applied values start from the stored ones and not
    // from what the source was last told to play.
    appliedCrossover = crossover;
    appliedPhase = phase;
}

int SubwooferGen2::GetNotchSampleRate (int index) const noexcept
{
    // Gives 0 for an index out of range as well as for a notch that has not been written or read
    // yet.
    return index >= 0 && index < kNotchCount ? notches[(size_t) index].sampleRateWord : 0;
}

// ---- level, delay, gain ---------------------------------------------------------------

bool SubwooferGen2::SetDelay (double ms, bool sendOnly)
{
    // A refused delay ends the call before anything is sent, the polarity included.
    if (! TakeDelay (ms, sendOnly, kMaxDelayMs))
        return false;

    // The sign of the phase travels as polarity: an applied phase of -90 sets the flag and sends
    // notch 1 again before the delay goes out.
    SetPhaseNegative (appliedPhase < 0, sendOnly);

    // The phase the subwoofer plays is extra delay: the part of a period at
    // the crossover it currently plays.
    float wire = 0.0f;
    // With 90 degrees at 85 Hz the phase term is a quarter of 11.76 ms, about 2.94 ms; a delay of
    // 10 ms and no video delay then give 12.94 ms. While bypassing, all three parts are dropped
    // and 0 goes out.
    if (! measurementBypass)
        wire = (float) (PhaseToDelayMs (appliedPhase, appliedCrossover) + ms + videoDelay);
    // Each part may be in range while the sum is not, so the limit is applied to the total.
    return SendDelay (std::clamp (wire, 0.0f, (float) kMaxDelayMs));
}

// Whole milliseconds, cut toward zero: a delay of 10 ms with a phase term of 2.94 ms leaves 187.
// The result is negative when the two together exceed the maximum.
int SubwooferGen2::GetDelayHeadroom()
{
    // An imported delay is stored as read; it may lie far outside 0..200.
    return TruncateToInt (kMaxDelayMs - timeOfFlightDelay - PhaseToDelayMs (appliedPhase, appliedCrossover));
}

bool SubwooferGen2::SetOptionalGain (float db, bool sendOnly)
{
    KNetMessage message;
    if (! TakeOptionalGain (db, sendOnly, optionalGain))
        return false;
    KNetCommandBuilder::SetOptionalGain (message, (uint8_t) busAddress, db);
    return Send (message);
}

bool SubwooferGen2::GetOptionalGain (float& db)
{
    db = (float) optionalGain;
    return false;
}

// ---- crossover, phase, routing -----------------------------------------------------------

bool SubwooferGen2::SetCrossover (int hz, bool sendOnly)
{
    KNetMessage message;
    if (! TakeCrossover (hz, sendOnly, kMaxCrossoverHz, crossover))
        return false;
    // Set before the online check, so the applied crossover is known offline too. The code for the
    // high-passed crossover is replaced by its frequency here, because the phase term is computed
    // from this member.
    appliedCrossover = hz == kHighPassedCrossover ? kHighPassedCrossoverHz : hz;
    if (! IsOnline())
        return false;

    const auto address = (uint8_t) busAddress;
    if (hz == kFullBandCrossover)
    {
        // Full band: the routing is cleared first and then given again.
        requests.SendRouting (kRoutingMain, 0x00, 0x00, 0x00);
    }
    // Sends the routing of the stored input again without changing that input; after the clearing
    // request above this is what connects the input once more.
    SetInput (input, false, false, true, true);

    const int sent = hz == kHighPassedCrossover ? kHighPassedCrossoverHz
                   : hz == kFullBandCrossover   ? kFullBandCrossoverSentHz
                                                : hz;
    KNetCommandBuilder::SetSubwooferCrossoverGen2 (message, address, sent);
    Send (message);
    // What the loudspeaker said to the high-pass request answers for the
    // crossover: that request decides what the analog output plays.
    const bool accepted = StoreAndSendAnalogOutputHighPass (hz == kHighPassedCrossover ? 1 : 0, sendOnly);

    // The phase term depends on the crossover. Re-sent with the stored delay:
    // a delay that was only played (the calibration bypass plays 0 ms) must
    // not come back as the loudspeaker's delay.
    SetDelay (timeOfFlightDelay, sendOnly);
    return accepted;
}

void SubwooferGen2::SetAnalogOutputHighPass (int on, bool sendOnly)
{
    StoreAndSendAnalogOutputHighPass (on, sendOnly);
}

bool SubwooferGen2::StoreAndSendAnalogOutputHighPass (int on, bool sendOnly)
{
    KNetMessage message;
    // Any value other than 0 is kept as 1. SetCrossover passes 1 only for kHighPassedCrossover, so
    // storing any other crossover also stores 0 here.
    if (! sendOnly)
        analogOutputHighPass = on != 0 ? 1 : 0;
    if (! IsOnline())
        return false;
    KNetCommandBuilder::SetOption3C (message, (uint8_t) busAddress, on);
    return Send (message);
}

void SubwooferGen2::SetPhase (int degrees, bool sendOnly)
{
    if (! sendOnly)
        phase = degrees;
    // Taken for send-only calls and offline as well. The phase has no request of its own: it
    // reaches the loudspeaker through SetDelay, as extra delay and as the polarity.
    appliedPhase = degrees;
    if (IsOnline())
        SetDelay (timeOfFlightDelay, sendOnly);
}

void SubwooferGen2::SetPhaseCalibratedWith (juce::String serialText)
{
    // One line of the setup file: a line break would end the block's line.
    phaseCalibratedWith = serialText.removeCharacters ("\r\n");
}

bool SubwooferGen2::SetPhaseNegative (bool negative, bool sendOnly)
{
    // Kept even for a send-only call. SetDelay overwrites it with the sign of appliedPhase, so a
    // value set directly lasts only until the next accepted delay.
    phaseNegative = negative;
    if (IsOnline())
    {
        // The loudspeaker takes its polarity from notch 1 coming again; the
        // flag itself is not sent. While bypassing, notch 1 stays flat.
        if (notchesFlat)
            SendNotch (0, 0.0f, true);
        else
            SendNotch (0, notches[0].gain, sendOnly);
    }
    return false;
}

bool SubwooferGen2::GetPhaseNegative (bool& negative)
{
    negative = phaseNegative;
    return false;
}

bool SubwooferGen2::SetInput (int newInput, bool digitalA, bool, bool send, bool sendOnly)
{
    // With send false the call only stores; with sendOnly true it routes newInput and leaves the
    // stored input as it was. The second digital flag is ignored.
    if (! sendOnly)
        input = newInput;
    if (! send || ! IsOnline())
        return false;
    return SendRouting (newInput, digitalA);
}

bool SubwooferGen2::SendRouting (int routedInput, bool digitalA)
{
    // The LFE is split off the AES/EBU sub-channels the input takes.
    const int d = routedInput & kInputAesBits;
    // An LFE channel other than the two sub-channels counts as no LFE. With d = 3 and lfe = 2 the
    // main path gets x = 1 and the LFE path y = 2; with d = 1 and lfe = 2 nothing overlaps, so x
    // stays 1 and y is 0.
    const int lfe = (lfeChannel == kLfeSubChannelA || lfeChannel == kLfeSubChannelB) ? lfeChannel : kLfeNone;
    const bool split = (d & lfe) != 0;
    const int x = split ? d - lfe : d;
    const int y = split ? lfe : 0;

    struct Rows
    {
        uint8_t h, g, x, e, y;
    };
    Rows rows {};
    // Each case fills both requests at once: h is common to them, g and x go to the main path, e
    // and y to the LFE path. Inputs 5 to 7 take g and e from input 4 and add sub-channels in x and
    // y.
    if (! digitalA)
    {
        if (routedInput == 0)
            rows = { 0x00, 0x00, 0, 0x00, 0 };
        else if (routedInput >= 1 && routedInput <= 3)
            rows = { 0x02, 0x00, (uint8_t) x, 0x00, (uint8_t) y };
        else if (routedInput == 4)
            rows = { 0x01, 0x02, 0, 0x01, 0 };
        else if (routedInput >= 5 && routedInput <= 7)
            rows = { 0x04, 0x02, (uint8_t) x, 0x01, (uint8_t) y };
        else
        {
            Log (juce::String::formatted ("input %d has no routing: nothing sent", routedInput));
            return false;
        }
    }
    else
    {
        // On the digital path h stays 0x03 and e tells whether the LFE path is fed: for inputs 1
        // to 3 it is 0x01 for input 3, or when the LFE was split off. Input 2 with lfe = 2
        // therefore gives x = 0, e = 0x01 and y = 2.
        if (routedInput == 0)
            rows = { 0x03, 0x00, 0, 0x00, 0 };
        else if (routedInput >= 1 && routedInput <= 3)
            rows = { 0x03, 0x02, (uint8_t) x, (uint8_t) (routedInput == 3 || split ? 0x01 : 0x00), (uint8_t) y };
        else if (routedInput == 4)
            rows = { 0x03, 0x02, 0, 0x01, 0 };
        else
        {
            Log (juce::String::formatted ("input %d has no digital routing: nothing sent", routedInput));
            return false;
        }
    }

    const bool first = requests.SendRouting (kRoutingMain, rows.h, rows.g, rows.x);
    // The second request stands left of && so that it goes out even when the first was refused;
    // the result is true only if both were accepted.
    return requests.SendRouting (kRoutingLfe, rows.h, rows.e, rows.y) && first;
}

// Only stores: the send and sendOnly arguments have no effect here, and the routing requests are
// built from the input, not from this array.
void SubwooferGen2::SetAesChannels (int channel1, int, int, int, bool, bool)
{
    // The subwoofer has one digital input; the other channels are always 0.
    aesChannels = { channel1, 0, 0, 0 };
}

void SubwooferGen2::GetLfeSettings (int& channel, int& hz, bool& plus10dB, bool&, int&)
{
    // The two redirect arguments are left untouched, so the caller must give them a value
    // beforehand.
    channel = lfeChannel;
    hz = lfeCrossover;
    plus10dB = lfePlus10dB != 0;
}

void SubwooferGen2::SetLfeSettings (int channel, int hz, bool plus10dB, bool, int)
{
    KNetMessage message;
    // There is no send-only form: the three values are stored before the online check, and
    // SetInput below needs the new lfeChannel to split the sub-channels.
    lfeChannel = channel;
    lfeCrossover = hz;
    lfePlus10dB = plus10dB ? 1 : 0;
    if (! IsOnline())
        return;

    // The routing splits the LFE's sub-channel off the digital inputs.
    if (input >= 1 && input <= 3)
        SetInput (input, false, false, true, true);
    KNetCommandBuilder::SetOption3E (message, (uint8_t) busAddress, lfePlus10dB);
    Send (message);
}

bool SubwooferGen2::SetMultiChannelAesEbu (bool on, bool sendOnly)
{
    KNetMessage message;
    // Switching on overwrites the stored LFE channel, input and AES/EBU channels. Switching off
    // clears only the flag and does not bring the earlier values back.
    if (! sendOnly && on)
    {
        // Fed by the AES/EBU interface: both sub-channels, the LFE in B.
        lfeChannel = kLfeSubChannelB;
        // Stored without sending; the requests are left to SetLfeSettings below, which works from
        // the new input and LFE channel together.
        SetInput (kInputBothSubChannels, false, false, false, false);
        SetAesChannels (kInputBothSubChannels, 0, 0, 0, false, false);
    }
    if (! sendOnly)
        multiChannelAesEbu = on;
    if (! IsOnline())
        return false;

    SetLfeSettings (lfeChannel, lfeCrossover, lfePlus10dB != 0, false, 0);
    message.BeginRequest ((uint8_t) busAddress, kMultiChannelCommand);
    message.request.AppendByte (0x00);
    message.request.AppendByte (on ? kMultiChannelOn : 0x00);
    message.EndRequest();
    return Send (message);
}

bool SubwooferGen2::GetMultiChannelAesEbu (bool& on)
{
    on = multiChannelAesEbu;
    return true;
}

// ---- notches -------------------------------------------------------------------------------

void SubwooferGen2::SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly)
{
    KNetMessage message;
    if (index < 0 || index >= kNotchCount)
    {
        Log (juce::String::formatted ("there is no notch %d: ignored", index + 1));
        return;
    }
    // NaN, infinity and a Q of 0 or less stop here, before the stored notch or the loudspeaker
    // sees them.
    if (! AllFinite ({ frequency, gain, q }) || q <= 0.0f)
    {
        Log (juce::String::formatted ("notch %d with frequency %g, gain %g, Q %g cannot be played: ignored",
                                      index + 1, (double) frequency, (double) gain, (double) q));
        return;
    }

    // The gain is a reference, so the caller's variable is lowered to the limit too and shows what
    // is really stored or sent.
    gain = std::min (gain, kMaxNotchGainDb);
    auto& notch = notches[(size_t) index];
    if (! sendOnly)
    {
        notch.frequency = frequency;
        notch.gain = gain;
        notch.q = q;
    }
    // The rate is a constant of this family, so it is known without asking, also offline and for
    // send-only calls.
    notch.sampleRateWord = kSampleRate;
    if (! IsOnline())
        return;

    Outcome outcome;
    // Computed from the arguments and not from the stored notch, which may hold other values
    // during a send-only call.
    const auto biquad = TwowayGen2Filters::PeakingSingleExponent (frequency, gain, q, kSampleRate, outcome);
    if (outcome == Outcome::notRunnable)
        Log (juce::String::formatted ("notch %d at %g Hz cannot run at %d Hz: sent flat", index + 1, (double) frequency, kSampleRate));
    TwowayGen2Filters::BuildWrite (message, (uint8_t) busAddress, (uint8_t) index, biquad);
    Send (message);
}

// The index is used before SetNotch checks it, so callers must pass 0 to kNotchCount - 1. With
// sendOnly false the copy is written back, including the Q that UsableQ returned.
void SubwooferGen2::SendNotch (int index, float gain, bool sendOnly)
{
    // From copies: a send-only call must not touch the stored values.
    auto n = notches[(size_t) index];
    float q = UsableQ (n.q);
    SetNotch (index, n.frequency, gain, q, sendOnly);
}

void SubwooferGen2::GetNotch (int index, float& frequency, float& gain, float& q)
{
    KNetMessage message;
    // For an unknown index the three outputs keep the values the caller gave them.
    if (index < 0 || index >= kNotchCount)
        return;

    auto& notch = notches[(size_t) index];
    // Happens once per notch: the word is set before the request, so a failed read is not
    // repeated. The values returned below come from the stored notch, not from the reply.
    if (notch.sampleRateWord == 0 && IsOnline())
    {
        // Every notch runs at the processing rate; the read only wakes the slot.
        notch.sampleRateWord = kSampleRate;
        TwowayGen2Filters::BuildRead (message, (uint8_t) busAddress, (uint8_t) index);
        engine->Transact (message);
    }
    frequency = notch.frequency;
    gain = notch.gain;
    q = notch.q;
}

std::vector<FilterRecord> SubwooferGen2::GetFilters()
{
    std::vector<FilterRecord> list;
    list.reserve ((size_t) kNotchCount);
    // Until a copied notch is written again its rate reads 0; it still runs at 12 kHz.
    FilterSettings::AddNotchRecords (list, notches, kSampleRate);
    return list;
}

// ---- signal modes and measurement ------------------------------------------------------------

bool SubwooferGen2::SetOutputMode (bool m1, bool m2, bool, bool m4, bool m5, bool m6, bool m7, bool m8, bool m9,
                                   int outputLevel, int tone)
{
    KNetMessage message;
    if (! IsOnline())
        return false;

    const auto address = (uint8_t) busAddress;
    // The optional gain is taken to 0 dB as a send-only value so that it does not add to the
    // alignment signal.
    if (m1)
        SetOptionalGain (0.0f, true);
    // Sent directly and not through SetCrossover, so appliedCrossover is unchanged and a later
    // call without m5 can return to it.
    if (m5)
    {
        KNetCommandBuilder::SetSubwooferCrossoverGen2 (message, address, kMeasurementCrossoverHz);
        Send (message);
    }

    if (m1)
    {
        // m6 sets the same three bits as m7, m8 and m9 together: 0x04, 0x08 and 0x10 make 0x1C,
        // and with kSignalOn the byte is 0x9C.
        uint8_t flags = kSignalOn;
        if (m9) flags |= 0x04;
        if (m8) flags |= 0x08;
        if (m7) flags |= 0x10;
        if (m6) flags |= 0x1C;

        // A negative level becomes its low 24 bits in two's complement, so -20 is sent as
        // 0xFFFFEC. A positive one is taken modulo 256, so 300 becomes 44. Level 0, or the tone
        // without noise, keeps kZeroLevelWord.
        uint32_t levelWord = kZeroLevelWord;
        if (m2 && outputLevel < 0)
            levelWord = (uint32_t) outputLevel & 0xFFFFFF;
        else if (m2 && outputLevel > 0)
            levelWord = (uint32_t) (outputLevel % 256);

        message.BeginRequest (address, kSignalModeCommand);
        auto& r = message.request;
        r.AppendByte (m2 ? kNoiseMode : kToneMode);
        r.AppendByte (flags);
        r.AppendByte (0x00);
        r.AppendByte (0x00);
        AppendWord24 (r, levelWord);
        AppendWord24 (r, kAlignmentToneHz);
        AppendWord24 (r, kSignalTrailer);
        message.EndRequest();
        // The alignment signal ends the call here: neither the crossover restore nor the general
        // signal-mode request below may follow it.
        return Send (message);
    }

    // Puts back the crossover that an earlier call with m5 replaced. A value that does not fit the
    // single byte on the wire is not sent.
    if (! m5 && appliedCrossover >= 0 && appliedCrossover <= kMaxCrossoverHz)
    {
        KNetCommandBuilder::SetSubwooferCrossoverGen2 (message, address, appliedCrossover);
        Send (message);
    }
    // The first false stands for m1, which was dealt with above, and the third for m3, which this
    // subwoofer ignores.
    KNetCommandBuilder::SetSignalModeGen2 (message, address, false, m2, false, m4, m5, m6, m7, m8, m9,
                                           false, false, outputLevel, tone);
    return Send (message);
}

bool SubwooferGen2::PrepareMeasurement (float masterLevelDb, double, bool bypass, bool measurementCrossover)
{
    KNetMessage message;
    if (! IsOnline())
        return false;

    // The bypass stays in force after this method returns; SendAllSettings is what ends it.
    if (bypass)
        SetCalibrationBypass (true, 0.0, false);
    if (measurementCrossover)
    {
        KNetCommandBuilder::SetCrossoverGen2 (message, (uint8_t) busAddress, kMeasurementCrossoverHz);
        Send (message);
    }
    engine->SetMasterVolume (masterLevelDb);
    // Asked again after the requests above. If the connection is gone by now, the last two
    // requests are skipped and the result is still true.
    if (IsOnline())
    {
        // The measurement crossover goes straight to the wire, so neither the stored nor the
        // applied crossover changes. The only flag set in the mode request that follows is the one
        // in the place of m5.
        KNetCommandBuilder::SetSubwooferCrossoverGen2 (message, (uint8_t) busAddress, kMeasurementCrossoverHz);
        Send (message);
        KNetCommandBuilder::SetSignalModeGen2 (message, (uint8_t) busAddress, false, false, false, false, true,
                                               false, false, false, false, false, false, 0, 0);
        Send (message);
    }
    return true;
}

void SubwooferGen2::SetCalibrationBypass (bool full, double, bool)
{
    // Must be set before SetDelay, which reads it: a full bypass sends a delay of 0, any other
    // still carries the phase term and the video delay.
    measurementBypass = full;
    SetDelay (0.0, true);
    if (full)
    {
        SetLevel (0.0, true);
        SetOptionalGain (0.0f, true);
    }
    // Must come after SetDelay: that call sends notch 1 for the polarity, and on entering the
    // bypass notchesFlat is still false, so notch 1 goes out with its stored gain. This loop then
    // makes it flat.
    for (int i = 0; i < kNotchCount; ++i)
        SendNotch (i, 0.0f, true);
    // From now on a polarity change sends notch 1 flat instead of ending the bypass for that
    // notch.
    notchesFlat = true;
}

void SubwooferGen2::SendAllSettings()
{
    KNetMessage message;
    // Both flags are cleared first because SetDelay below already depends on them; otherwise it
    // would send 0 ms and a flat notch 1.
    measurementBypass = false;
    notchesFlat = false;

    const bool online = IsOnline();
    // The reset has to precede the settings, which are then sent anew. Offline the setters below
    // still run and update the stored and applied values.
    if (online)
    {
        KNetCommandBuilder::Reset (message, (uint8_t) busAddress);
        Send (message);
    }
    SetDelay (timeOfFlightDelay, false);
    if (online)
        engine->Pause (kAfterDelayMs);
    SetLevel (level, false);
    SetOptionalGain ((float) optionalGain, false);
    SetAesChannels (aesChannels[0], aesChannels[1], aesChannels[2], aesChannels[3], true, false);
    // Comes before SetCrossover because, when on, it may change the input and LFE channel that the
    // routing sent there is built from.
    SetMultiChannelAesEbu (multiChannelAesEbu, false);
    SetCrossover (crossover, false);
    SetAnalogOutputHighPass (analogOutputHighPass, false);
    // The delay sent at the start used the applied crossover and phase of that moment.
    // SetCrossover and SetPhase each send it again, so after this call its phase term matches the
    // stored settings.
    SetPhase (phase, false);
    SetLfeSettings (lfeChannel, lfeCrossover, lfePlus10dB != 0, false, 0);
    for (int i = 0; i < kNotchCount; ++i)
    {
        // A Q no notch can have (read unchecked from a file) is played and kept as 1.
        notches[(size_t) i].q = UsableQ (notches[(size_t) i].q);
        SendNotch (i, notches[(size_t) i].gain, false);
    }

    if (IsOnline())
    {
        KNetCommandBuilder::SetMonitorFullBand (message, (uint8_t) busAddress, kFullBandOff);
        Send (message);
    }
}

void SubwooferGen2::BackupSettings()
{
    // Keeps stored settings, not the values being played. Phase, input, routing and LFE settings
    // are not part of the backup, so changes to them survive a restore.
    backupLevel = level;
    backupDelay = timeOfFlightDelay;
    backup.optionalGain = optionalGain;
    backup.crossover = crossover;
    backup.notches = notches;
}

void SubwooferGen2::RestoreSettings()
{
    // Only the members change here; the loudspeaker goes on playing its current values until they
    // are sent, for example by SendAllSettings.
    level = backupLevel;
    timeOfFlightDelay = backupDelay;
    optionalGain = backup.optionalGain;
    crossover = backup.crossover;
    FilterSettings::RestoreValues (notches, backup.notches);
}

// ---- status, memory, power saving ------------------------------------------------------------

bool SubwooferGen2::ReadStatus (int status[8], double& value)
{
    return IsOnline() && requests.ReadStatus (status, value);
}

bool SubwooferGen2::IsStoredSwitchOn()
{
    int status[Gen2Requests::kStatusByteCount] {};
    double value = 0.0;
    if (! ReadStatus (status, value))
        return false;
    // Either bit is enough: 0x04 in byte 3 or 0x80 in byte 0. False can also mean that the status
    // could not be read.
    return (status[3] & 0x04) != 0 || (status[0] & 0x80) != 0;
}

bool SubwooferGen2::GetSystemLatency (double& seconds)
{
    seconds = kSystemLatencySeconds;
    return true;
}

bool SubwooferGen2::StoreSettings()
{
    return IsOnline() && requests.SendStore();
}

bool SubwooferGen2::StoreSettingsWithLevelOffset (float, float offsetDb)
{
    // The store request goes out only if PlayLevelOffset succeeded, so a failed offset is not
    // followed by a store.
    return PlayLevelOffset (offsetDb) && requests.SendStore();
}

bool SubwooferGen2::StoreDefaults()
{
    // If the starting request is refused, the method ends before the crossover is touched and
    // nothing has to be put back.
    if (! IsOnline() || ! requests.SendStoreDefaultsStart())
        return false;
    // The memory keeps the default crossover; the live one comes back after
    // it, also when the memory refused: the subwoofer must not go on
    // playing a crossover the user did not choose.
    SetCrossover (kDefaultCrossoverHz, true);
    // The answer is held in a variable so that the live crossover is restored before returning.
    // Both SetCrossover calls are send-only, which is why the member crossover still holds the
    // user's choice.
    const bool accepted = requests.SendStore();
    SetCrossover (crossover, true);
    return accepted;
}

// The level request must be accepted before the store request is sent. The detour through float
// rounds the value: 0.1 goes out as about 0.1000000015.
bool SubwooferGen2::SetStartupLevel (double db)
{
    if (! CanSendStartupLevel (db))
        return false;
    // The level travels in single precision.
    return requests.SendStartupLevel ((double) (float) db) && requests.SendStore();
}

bool SubwooferGen2::SetQVZ (int delay, int sensitivity)
{
    return IsOnline() && requests.SendQvz (delay, sensitivity);
}

bool SubwooferGen2::SetLEDDisable (int value)
{
    return IsOnline() && requests.SendLedDisable (value);
}

/*
 * Drives a subwoofer of either kind over the bus: a setter keeps its value, then, when online,
 * builds a KNetMessage and sends it. IsQJ() chooses between the two kinds' gain limits, requests
 * and pauses. With sendOnly a value is played while the stored one stays, which the calibration
 * bypass relies on; SendAllSettings clears that bypass, resets the subwoofer and sends the stored
 * values again. Phase has no request of its own: SetPhase and SetCrossover end in SetDelay, which
 * adds it as extra delay. Notches can be sent once LearnSampleRateWord has the loudspeaker's rate.
 */
#include "SubwooferGen1Family.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // Requests this family builds itself.
    constexpr uint8_t kSettingsCommand = 0x10;
    constexpr uint8_t kLevelParameter = 0x01;
    constexpr uint8_t kStartupLevelSelector = 0x05;
    constexpr uint8_t kOutputResetParameter = 0x09;          // [a 10 09 00 00 00 FF]: QJ outputs back to their defaults
    constexpr uint8_t kMemoryCommand = 0x15;
    constexpr uint8_t kStoreSelector = 0x17;                  // [a 15 17 02]
    constexpr uint8_t kStoreValue = 0x02;
    constexpr uint8_t kStartupLevelMemorySelector = 0x23;     // [a 15 23 g g g 01]
    constexpr uint8_t kStartupLevelMemoryEnd = 0x01;
    constexpr uint8_t kResetFollowUpSelector = 0x31;          // [a 15 31 01]
    constexpr uint8_t kResetFollowUpValue = 0x01;
    constexpr uint8_t kQJStartupLevelCommand = 0x23;          // [a 23 g g g]
    constexpr uint8_t kSubwooferBypassOff = 0x00;
    constexpr uint8_t kFullBandOff = 0x00;

    // Status reply of [a 17 04]: four status bytes after the status byte.
    constexpr int kStatusFirstByte = 2;
    constexpr int kStatusByteCount = 4;
    constexpr int kReplyTrailerBytes = 3;
    constexpr int kStoredSwitchBit = 0x04;   // of status[0]

    // Signal modes: the inputs take both sub-channels while a test signal
    // plays; input 4 takes the LFE's sub-channel and plays it a little
    // quieter than the others.
    constexpr int kBothSubChannels = 3;
    // The sub-channels are bits: A is 2, B is 1, and both together are 3.
    constexpr int kSubChannelA = 2;
    constexpr int kSubChannelB = 1;
    constexpr float kLfeSignalOffsetDb = -17.0f;
    constexpr float kPlainSignalOffsetDb = -18.0f;
    constexpr float kMutedOffsetDb = -200.0f;
    constexpr int kSignalModeToneHz = 85;

    // Measurement preparation.
    constexpr int kMeasurementToneLevel = -100;
    constexpr int kMeasurementToneHz = 85;
    constexpr int kMeasurementSettleMs = 200;

    // Pauses the loudspeaker needs around its memory writes.
    constexpr int kBeforeStoreMs = 50;
    constexpr int kAfterStoreMs = 200;
    constexpr int kAfterStartupLevelMs = 100;

    using FilterSettings::UsableQ;
}

SubwooferGen1Family::SubwooferGen1Family (Kind k, const char* name)
    : kind (k)
{
    className = name;
    input = kSubwooferDefaultInput;
    groupOn = false;   // the factory switches it on
    passThrough = ! IsQJ();
    phaseCalibratedWith = IsQJ() ? juce::String() : juce::String ("0");
    // The applied pair is what SetDelay reckons the phase term from, so it must start equal to the
    // stored pair.
    appliedCrossover = crossover;
    appliedPhase = phase;
}

// Without copyCalibration the roll-off starts at 0 and phase and notches keep their defaults;
// crossover, LFE settings and input are copied either way.
SubwooferGen1Family::SubwooferGen1Family (const SubwooferGen1Family& source, bool copyCalibration)
    : DeviceModel (source, copyCalibration),
      kind (source.kind),
      crossover (source.crossover),
      phaseCalibratedWith (source.phaseCalibratedWith),
      passThrough (source.passThrough),
      rollOff (copyCalibration ? source.rollOff : 0),
      lfeChannel (source.lfeChannel),
      lfePlus10dB (source.lfePlus10dB),
      lfeRedirect (source.lfeRedirect),
      lfeRedirectChannel (source.lfeRedirectChannel),
      lfeCrossover (source.lfeCrossover)
{
    className = source.className;
    input = source.input;
    if (copyCalibration)
    {
        notches = source.notches;
        phase = source.phase;
    }
    // Taken from this object's stored values, not from the source's applied ones: a crossover or
    // phase the source merely played does not come along.
    appliedCrossover = crossover;
    appliedPhase = phase;
}

void SubwooferGen1Family::Pause (int ms)
{
    // Waits on the engine's clock; a model without an engine does not wait.
    if (engine != nullptr)
        engine->GetClock().SleepMs (ms);
}

int SubwooferGen1Family::GetSampleRateWord (int index) const noexcept
{
    // 0 stands both for an index out of range and for a rate not learnt yet.
    return index >= 0 && index < kNotchCount ? notches[(size_t) index].sampleRateWord : 0;
}

void SubwooferGen1Family::InitDefaults()
{
    // When online this also sends the LFE routing and crossover, as SetLfeSettings has no
    // store-only form.
    SetLfeSettings (kLfeNone, kLfeCrossoverHz, true, false, 0);
}

// ---- level and delay ---------------------------------------------------------------

void SubwooferGen1Family::SetLevel (double db, bool sendOnly)
{
    // The signal modes lower the level by their offset; it comes on top of
    // whatever is sent until the next output mode.
    StoreAndSendLevel (db, sendOnly, (double) outputModeLevelOffset);
}

bool SubwooferGen1Family::SetDelay (double ms, bool sendOnly)
{
    // When TakeDelay returns false, the polarity flag stays as it was and no delay goes out.
    if (! TakeDelay (ms, sendOnly, kMaxDelayMs))
        return false;

    SetPhaseNegative (appliedPhase < 0, sendOnly);

    // The phase the subwoofer plays is extra delay: the part of a period at
    // the crossover it currently plays.
    float wire = 0.0f;
    // A phase term of 2.5 ms, a delay of 10 ms and a video delay of 40 ms make 52.5 ms. Under the
    // measurement bypass the wire value stays 0, whatever was asked.
    if (! measurementBypass)
        wire = (float) (PhaseToDelayMs (appliedPhase, appliedCrossover) + ms + videoDelay);
    // The sum can pass the limit though each part is within it, and a negative part can take it
    // below 0; both ends are clamped.
    SendDelay (std::clamp (wire, 0.0f, (float) kMaxDelayMs));
    return true;
}

// Counts from the stored delay, not from one that was just played, but with the phase and
// crossover now applied.
int SubwooferGen1Family::GetDelayHeadroom()
{
    // An imported delay is stored as read; it may lie far outside 0..200.
    return TruncateToInt (kMaxDelayMs - timeOfFlightDelay - PhaseToDelayMs (appliedPhase, appliedCrossover));
}

// ---- crossover and phase ----------------------------------------------------------------

bool SubwooferGen1Family::SetCrossover (int hz, bool sendOnly)
{
    KNetMessage message;
    if (! TakeCrossover (hz, sendOnly, 0xFFFFFF, crossover))
        return false;
    // Set before the online check, so the headroom and the next delay go by the new crossover even
    // when nothing can be sent.
    appliedCrossover = hz;
    if (! IsOnline())
        return false;

    const int sent = (hz == kFullBandCrossover && ! IsQJ()) ? kFullBandCrossoverSentHz : hz;
    KNetCommandBuilder::SetSubwooferCrossover (message, (uint8_t) busAddress, sent);
    // Kept because the delay below is a request of its own: the caller is told how the crossover
    // fared.
    const bool accepted = Send (message);

    // The phase term depends on the crossover. Re-sent with the stored delay:
    // a delay that was only played (the calibration bypass plays 0 ms) must
    // not come back as the loudspeaker's delay.
    SetDelay (timeOfFlightDelay, sendOnly);
    return accepted;
}

void SubwooferGen1Family::SetPhase (int degrees, bool sendOnly)
{
    if (! sendOnly)
        phase = degrees;
    // Updated offline too; SetDelay then uses it as soon as a delay is sent again.
    appliedPhase = degrees;
    if (IsOnline())
        SetDelay (timeOfFlightDelay, sendOnly);
}

void SubwooferGen1Family::SetPhaseCalibratedWith (juce::String serialText)
{
    // One line of the setup file: a line break would end the block's line.
    phaseCalibratedWith = serialText.removeCharacters ("\r\n");
}

bool SubwooferGen1Family::SetPhaseNegative (bool negative, bool)
{
    // Nothing is sent. SetDelay sets this flag again from the sign of the applied phase, so a
    // value given from outside lasts until the next delay is taken.
    phaseNegative = negative;
    return true;
}

bool SubwooferGen1Family::GetPhaseNegative (bool& negative)
{
    negative = phaseNegative;
    return true;
}

// ---- pass-through, roll-off, LFE, inputs -------------------------------------------------

void SubwooferGen1Family::SetPassThrough (bool on, bool sendOnly)
{
    KNetMessage message;
    // The stored switch keeps the user's wish even when the group forces the opposite on the wire:
    // off with groupOn false is stored as off but sent as on.
    if (! sendOnly)
        passThrough = on;
    if (! IsOnline())
        return;

    // A subwoofer switched off in the group always passes its signal through,
    // so the loudspeakers behind it keep their bass.
    if (! on && groupOn)
        KNetCommandBuilder::SetPassThroughOff (message, (uint8_t) busAddress);
    else
        KNetCommandBuilder::SetPassThroughOn (message, (uint8_t) busAddress);
    Send (message);
}

void SubwooferGen1Family::SetRollOff (int value, bool sendOnly)
{
    KNetMessage message;
    // The calibration bypass sends 0 with sendOnly, so rollOff still holds the value
    // SendAllSettings brings back.
    if (! sendOnly)
        rollOff = value;
    if (! IsOnline())
        return;
    KNetCommandBuilder::SetRollOff (message, (uint8_t) busAddress, value);
    Send (message);
}

void SubwooferGen1Family::GetLfeSettings (int& channel, int& hz, bool& plus10dB, bool& redirect, int& redirectChannel)
{
    channel = lfeChannel;
    hz = lfeCrossover;
    plus10dB = lfePlus10dB != 0;
    redirect = lfeRedirect != 0;
    redirectChannel = lfeRedirectChannel;
}

void SubwooferGen1Family::SetLfeSettings (int channel, int, bool plus10dB, bool redirect, int redirectChannel)
{
    KNetMessage message;
    // The loudspeaker always splits the LFE at 120 Hz; the stored LFE
    // crossover keeps what the file said.
    lfeChannel = channel;
    // Kept as 0 or 1; GetLfeSettings reads a value other than 0 as on.
    lfePlus10dB = plus10dB ? 1 : 0;
    lfeRedirect = redirect ? 1 : 0;
    lfeRedirectChannel = redirectChannel;
    if (! IsOnline())
        return;

    KNetCommandBuilder::SetLfeRouting (message, (uint8_t) busAddress, (uint8_t) channel, plus10dB, redirect);
    Send (message);
    KNetCommandBuilder::SetLfeCrossover (message, (uint8_t) busAddress);
    Send (message);
}

bool SubwooferGen1Family::SetInput (int newInput, bool, bool, bool, bool sendOnly)
{
    // The input is just remembered: no request goes out, and the result is false even when the
    // value was stored.
    if (! sendOnly)
        input = newInput;
    return false;
}

int SubwooferGen1Family::GetAesChannel (int which)
{
    // Inputs count from 1, so 1 reads element 0; a number out of range gives 0.
    return which >= 1 && which <= kAesInputCount ? aesChannels[(size_t) (which - 1)] : 0;
}

void SubwooferGen1Family::SetAesChannels (int channel1, int channel2, int channel3, int channel4, bool send, bool sendOnly)
{
    KNetMessage message;
    // The two flags work apart: send false stores without talking to the loudspeaker, sendOnly
    // talks without storing, and send false with sendOnly true does nothing.
    if (! sendOnly)
        aesChannels = { channel1, channel2, channel3, channel4 };
    if (! send || ! IsOnline())
        return;

    const auto address = (uint8_t) busAddress;
    KNetCommandBuilder::SetInput1AesChannel (message, address, channel1);
    Send (message);
    KNetCommandBuilder::SetInput2AesChannel (message, address, channel2);
    Send (message);
    KNetCommandBuilder::SetInput3AesChannel (message, address, channel3);
    Send (message);
    KNetCommandBuilder::SetInput4AesChannel (message, address, channel4);
    Send (message);
}

// ---- notches ---------------------------------------------------------------------------

void SubwooferGen1Family::LearnSampleRateWord (int index)
{
    KNetMessage message;
    // The index is not checked here; GetNotch and SetNotch check it before they call.
    auto& notch = notches[(size_t) index];
    // A word other than 0 is already known and is not asked for again, which keeps repeated notch
    // calls from adding bus traffic.
    if (notch.sampleRateWord != 0 || ! IsOnline())
        return;

    // The loudspeaker counts notches from 1: index 0 is notch 1 on the wire.
    KNetCommandBuilder::ReadNotch (message, (uint8_t) busAddress, (uint8_t) (index + 1));
    engine->Transact (message);

    // Only the rate is kept: the stored notch is what the user set.
    float frequency = 0.0f, gain = 0.0f, q = 0.0f;
    int rate = 0;
    // A reply that cannot be decoded leaves the word at 0, so the next call asks again.
    if (KNetCommandBuilder::DecodeNotchReply (message, 0, frequency, gain, q, rate))
        notch.sampleRateWord = rate;
}

// Gives the stored values, though the first call online may cost a bus request to learn the rate.
// An index out of range leaves the caller's variables as they were.
void SubwooferGen1Family::GetNotch (int index, float& frequency, float& gain, float& q)
{
    if (index < 0 || index >= kNotchCount)
        return;

    LearnSampleRateWord (index);
    const auto& notch = notches[(size_t) index];
    frequency = notch.frequency;
    gain = notch.gain;
    q = notch.q;
}

// The values are references, and the caller sees a limited gain: +3 dB given to a plain subwoofer
// comes back as 0 dB. A refused notch is neither stored nor sent.
void SubwooferGen1Family::SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly)
{
    KNetMessage message;
    if (index < 0 || index >= kNotchCount)
    {
        Log (juce::String::formatted ("there is no notch %d: ignored", index + 1));
        return;
    }
    // NaN needs its own check, as it would pass the comparison with 0.
    if (! AllFinite ({ frequency, gain, q }) || q <= 0.0f)
    {
        Log (juce::String::formatted ("notch %d with frequency %g, gain %g, Q %g cannot be played: ignored",
                                      index + 1, (double) frequency, (double) gain, (double) q));
        return;
    }

    // The plain subwoofers only cut.
    if (! IsQJ() && gain > 0.0f)
        gain = 0.0f;

    LearnSampleRateWord (index);

    auto& notch = notches[(size_t) index];
    if (! sendOnly)
    {
        // Stored before the online and rate checks: a notch that cannot be sent now is kept and
        // goes out with a later SendAllSettings.
        notch.frequency = frequency;
        notch.gain = gain;
        notch.q = q;
    }
    if (! IsOnline())
        return;
    // The notch request carries the rate word, so without it there is nothing that could be sent.
    if (notch.sampleRateWord == 0)
    {
        Log (juce::String::formatted ("notch %d: the loudspeaker has not told its sample rate, not sent", index + 1));
        return;
    }

    KNetCommandBuilder::SetNotch (message, (uint8_t) busAddress, (uint8_t) (index + 1), frequency, gain, q, notch.sampleRateWord);
    Send (message);
}

// Sends a stored notch with another gain, which is how the bypass plays it at 0 dB. The index must
// be in range, since the array is read before SetNotch checks it.
void SubwooferGen1Family::SendNotch (int index, float gain, bool sendOnly)
{
    // From copies: a send-only call must not touch the stored values.
    auto n = notches[(size_t) index];
    float q = UsableQ (n.q);
    SetNotch (index, n.frequency, gain, q, sendOnly);
}

std::vector<FilterRecord> SubwooferGen1Family::GetFilters()
{
    // The loudspeaker's rate while it has not told it: the curve is drawn
    // at the rate the family's processors run at.
    constexpr int kDrawingRate = 48000;

    std::vector<FilterRecord> list;
    list.reserve ((size_t) kNotchCount);
    FilterSettings::AddNotchRecords (list, notches, kDrawingRate);
    return list;
}

// ---- signal modes and measurement ----------------------------------------------------------

bool SubwooferGen1Family::SetOutputMode (bool m1, bool m2, bool m3, bool m4, bool m5, bool m6, bool m7, bool m8, bool m9,
                                         int outputLevel, int tone)
{
    // Inputs and level go out first and the signal mode last, so the signal starts on the routing
    // and level meant for it. The result is the reply to the signal mode; the earlier replies are
    // not looked at.
    KNetMessage message;
    if (! IsOnline())
        return false;

    const auto address = (uint8_t) busAddress;
    if (m1 || m2 || m4 || m5)
    {
        // A test signal: every input on both sub-channels, input 4 on the LFE's.
        KNetCommandBuilder::SetSubwooferBypass (message, address, kSubwooferBypassOff);
        Send (message);
        KNetCommandBuilder::SetInput1AesChannel (message, address, kBothSubChannels);
        Send (message);
        KNetCommandBuilder::SetInput2AesChannel (message, address, kBothSubChannels);
        Send (message);
        KNetCommandBuilder::SetInput3AesChannel (message, address, kBothSubChannels);
        Send (message);

        // With the LFE on kLfeInput4A, input 4 takes sub-channel 2 and the offset is -17 dB; with
        // no LFE on input 4 it takes both and the offset is -18 dB. The offset goes into the
        // subwoofer's whole level.
        float inputOffset = kPlainSignalOffsetDb;
        int input4 = kBothSubChannels;
        if (lfeChannel == kLfeInput4A)
            input4 = kSubChannelA, inputOffset = kLfeSignalOffsetDb;
        else if (lfeChannel == kLfeInput4B)
            input4 = kSubChannelB, inputOffset = kLfeSignalOffsetDb;
        KNetCommandBuilder::SetInput4AesChannel (message, address, input4);
        Send (message);
        KNetCommandBuilder::SetInputChannelMap (message, address, kBothSubChannels, kBothSubChannels, kBothSubChannels, kBothSubChannels);
        Send (message);

        // m1 wins over m6. The offset is a member because later SetLevel calls must add it too,
        // until another mode replaces it.
        outputModeLevelOffset = m1 ? 0.0f : m6 ? kMutedOffsetDb : inputOffset;
        // Send-only, so the stored level never takes in the offset: at -10 dB with an offset of
        // -18 dB, level still reads -10.
        SetLevel (level, true);

        if (m1)
        {
            // This mode uses the fixed tone frequency instead of the caller's, and returns without
            // the fallback for m5 below.
            KNetCommandBuilder::SetSignalModeSubwoofer (message, address, m1, m2, m3, m4, m5, m6, m7, m8, m9,
                                                        outputLevel, kSignalModeToneHz);
            return Send (message);
        }
    }
    else
    {
        // Normal mode: the stored channels come back.
        KNetCommandBuilder::SetInput1AesChannel (message, address, aesChannels[0]);
        Send (message);
        KNetCommandBuilder::SetInput2AesChannel (message, address, aesChannels[1]);
        Send (message);
        KNetCommandBuilder::SetInput3AesChannel (message, address, aesChannels[2]);
        Send (message);
        KNetCommandBuilder::SetInput4AesChannel (message, address, aesChannels[3]);
        Send (message);
        KNetCommandBuilder::SetInputChannelMap (message, address, aesChannels[0], aesChannels[1], aesChannels[2], aesChannels[3]);
        Send (message);

        // Leaving a test signal sets the offset back to 0 dB here, unless m6 asks for silence.
        outputModeLevelOffset = m6 ? kMutedOffsetDb : 0.0f;
        SetLevel (level, true);
    }

    KNetCommandBuilder::SetSignalModeSubwoofer (message, address, false, m2, m3, m4, m5, m6, m7, m8, m9, outputLevel, tone);
    if (Send (message))
        return true;

    // A refused measurement leaves the subwoofer playing silence otherwise.
    if (m5)
    {
        // The same request without m5, at level 0 and the fixed tone. The result stays false even
        // when this one is accepted.
        KNetCommandBuilder::SetSignalModeSubwoofer (message, address, false, m2, m3, m4, false, m6, m7, m8, m9, 0, kSignalModeToneHz);
        Send (message);
    }
    return false;
}

bool SubwooferGen1Family::SetReferenceSignal (bool)
{
    // The QJ subwoofer plays the reference signal of its monitors itself.
    return IsQJ();
}

bool SubwooferGen1Family::PrepareMeasurement (float masterLevelDb, double, bool bypass, bool)
{
    if (! IsOnline())
        return false;

    // Starts the m4 signal at a very low level, so that the changes below are made and settle
    // before the measurement mode begins.
    SetOutputMode (false, false, false, true, false, false, false, false, false, kMeasurementToneLevel, kMeasurementToneHz);
    // The level set below overwrites the stored one, so it is remembered here.
    const double remembered = level;
    if (bypass)
    {
        // The QJ subwoofer measures at the master level, the others at 0 dB.
        SetLevel (IsQJ() ? (double) masterLevelDb : 0.0, false);
        // Besides delay, roll-off and notches this plays level 0 dB. The level stored just above
        // is still heard, because SetOutputMode sends the stored level again for the measurement
        // mode.
        SetCalibrationBypass (true, 0.0, false);
    }
    engine->SetMasterVolume (0.0f);
    Pause (kMeasurementSettleMs);
    SetOutputMode (false, false, false, false, true, false, false, false, false, 0, 0);
    if (bypass)
        SetLevel (remembered, false);
    // True says that the subwoofer was online; replies to the single steps do not count.
    return true;
}

void SubwooferGen1Family::SetCalibrationBypass (bool full, double, bool)
{
    // Must come before SetDelay, which reads it: with the flag on, phase and video delay drop out
    // as well and the wire gets 0 ms. The calls below are send-only, so the user's settings
    // survive.
    measurementBypass = full;
    SetDelay (0.0, true);
    if (full)
        SetLevel (0.0, true);
    // Roll-off and notches go flat for full false too; bringing the settings back is the work of
    // SendAllSettings.
    SetRollOff (0, true);
    for (int i = 0; i < kNotchCount; ++i)
        SendNotch (i, 0.0f, true);
}

void SubwooferGen1Family::SendAllSettings()
{
    KNetMessage message;
    // Cleared first, or the delays below would go out as 0 ms.
    measurementBypass = false;
    SendResetRequest();
    // Without this a plain subwoofer's level would still carry the last signal mode's offset, -18
    // dB for instance. The QJ subwoofer keeps its offset, as it is not put into normal mode below.
    if (! IsQJ())
        outputModeLevelOffset = 0.0f;

    SetDelay (timeOfFlightDelay, false);
    SetLevel (level, false);
    SetAesChannels (aesChannels[0], aesChannels[1], aesChannels[2], aesChannels[3], true, false);
    // Crossover and phase each send the delay again. After both, it rests on the stored pair, even
    // if the first delay above used values that had only been played.
    SetCrossover (crossover, false);
    SetPhase (phase, false);
    SetLfeSettings (lfeChannel, lfeCrossover, lfePlus10dB != 0, lfeRedirect != 0, lfeRedirectChannel);
    SetPassThrough (passThrough, false);
    SetRollOff (rollOff, false);
    for (int i = 0; i < kNotchCount; ++i)
    {
        // A Q no notch can have (read unchecked from a file) is played and kept as 1.
        notches[(size_t) i].q = UsableQ (notches[(size_t) i].q);
        // Not send-only, unlike in the bypass: the notch is stored again with what was sent.
        SendNotch (i, notches[(size_t) i].gain, false);
    }

    if (! IsQJ())
    {
        // Normal mode, twice: the first one after a reset can be lost.
        SetOutputMode (false, false, false, false, false, false, false, false, false, 0, 0);
        SetOutputMode (false, false, false, false, false, false, false, false, false, 0, 0);
    }

    if (IsOnline())
    {
        KNetCommandBuilder::SetMonitorFullBand (message, (uint8_t) busAddress, kFullBandOff);
        Send (message);
    }
}

bool SubwooferGen1Family::SendResetRequest()
{
    KNetMessage message;
    if (! IsOnline())
        return false;

    KNetCommandBuilder::Reset (message, (uint8_t) busAddress);
    const bool accepted = Send (message);
    // A plain subwoofer's refusal is not passed on, while the QJ subwoofer needs the first request
    // accepted before its outputs are reset.
    if (! IsQJ())
        return true;
    if (! accepted)
        return false;

    message.BeginRequest ((uint8_t) busAddress, kSettingsCommand);
    message.request.AppendByte (kOutputResetParameter);
    KNetCommandBuilder::AppendU24 (message.request, 0);
    message.request.AppendByte (0xFF);
    message.EndRequest();
    return Send (message);
}

bool SubwooferGen1Family::SendReset()
{
    KNetMessage message;
    if (! IsOnline())
        return false;
    // The QJ subwoofer gets no request here, and the call still counts as done.
    if (IsQJ())
        return true;

    // The follow-up goes out whatever became of the reset; its reply alone is the result.
    SendResetRequest();
    message.BeginRequest ((uint8_t) busAddress, kMemoryCommand);
    message.request.AppendByte (kResetFollowUpSelector);
    message.request.AppendByte (kResetFollowUpValue);
    message.EndRequest();
    return Send (message);
}

void SubwooferGen1Family::BackupSettings()
{
    // Saves level, delay, crossover, roll-off and notches. Phase, LFE, pass-through and AES
    // channels are not part of the backup.
    backupLevel = level;
    backupDelay = timeOfFlightDelay;
    backup.crossover = crossover;
    backup.rollOff = rollOff;
    backup.notches = notches;
}

// Changes the stored values and sends nothing; the loudspeaker follows when the settings are next
// sent. BackupSettings must have run before.
void SubwooferGen1Family::RestoreSettings()
{
    level = backupLevel;
    timeOfFlightDelay = backupDelay;
    crossover = backup.crossover;
    rollOff = backup.rollOff;
    FilterSettings::RestoreValues (notches, backup.notches);
}

// ---- status and memory ----------------------------------------------------------------------

bool SubwooferGen1Family::ReadStatus (int status[8], double&)
{
    KNetMessage message;
    if (! IsOnline())
        return false;

    KNetCommandBuilder::ReadStatus (message, (uint8_t) busAddress);
    if (! Send (message))
        return false;

    const auto& r = message.response;
    // Two leading bytes, four status bytes and three trailing ones: a reply of 9 bytes is enough,
    // one of 8 is refused.
    if (r.length - kReplyTrailerBytes < kStatusFirstByte + kStatusByteCount)
    {
        Log (juce::String::formatted ("status reply of %d bytes is too short: ignored", r.length));
        return false;
    }
    // Fills the first four elements; the other four and the double stay as the caller left them.
    for (int i = 0; i < kStatusByteCount; ++i)
        status[i] = r.data[(size_t) (kStatusFirstByte + i)];
    return true;
}

bool SubwooferGen1Family::IsStoredSwitchOn()
{
    int status[8] {};
    double value = 0.0;
    // A failed read counts as off. For example, a first status byte of 0x06 has the bit 0x04 set
    // and reads as on.
    return ReadStatus (status, value) && (status[0] & kStoredSwitchBit) != 0;
}

bool SubwooferGen1Family::GetSystemLatency (double& seconds)
{
    // Reports no latency, online or not, without asking the loudspeaker.
    seconds = 0.0;
    return true;
}

void SubwooferGen1Family::BuildStore (KNetMessage& message)
{
    // Only builds the request; the caller sends it and sees to the pauses around it.
    message.BeginRequest ((uint8_t) busAddress, kMemoryCommand);
    message.request.AppendByte (kStoreSelector);
    message.request.AppendByte (kStoreValue);
    message.EndRequest();
}

void SubwooferGen1Family::BuildStartupLevel (KNetMessage& message, double db, bool qjRequest)
{
    // Above 0 dB the word would overflow; the level travels in single precision.
    const double limited = (double) (float) std::min (db, 0.0);
    // The QJ form is the command and the level; the plain form is a memory write with a selector
    // before the level and an end byte after it. A level of +3 dB is sent as 0 dB in both.
    if (qjRequest)
    {
        message.BeginRequest ((uint8_t) busAddress, kQJStartupLevelCommand);
        KNetCommandBuilder::AppendGain24 (message.request, limited);
    }
    else
    {
        message.BeginRequest ((uint8_t) busAddress, kMemoryCommand);
        message.request.AppendByte (kStartupLevelMemorySelector);
        KNetCommandBuilder::AppendGain24 (message.request, limited);
        message.request.AppendByte (kStartupLevelMemoryEnd);
    }
    message.EndRequest();
}

bool SubwooferGen1Family::StoreSettings()
{
    KNetMessage message;
    if (! IsOnline())
        return false;

    Pause (kBeforeStoreMs);
    // The broadcast before the store and the pause after it are for the plain subwoofers; the QJ
    // subwoofer gets the request alone.
    if (! IsQJ())
        engine->BroadcastCommand04();
    BuildStore (message);
    const bool accepted = Send (message);
    if (! IsQJ())
        Pause (kAfterStoreMs);
    return accepted;
}

bool SubwooferGen1Family::StoreSettingsWithLevelOffset (float, float offsetDb)
{
    KNetMessage message;
    // If the offset level cannot be played, nothing is stored, since the memory would take the
    // wrong level.
    if (! PlayLevelOffset (offsetDb))
        return false;

    Pause (kBeforeStoreMs);
    BuildStore (message);
    const bool accepted = Send (message);
    Pause (kAfterStoreMs);
    return accepted;
}

bool SubwooferGen1Family::StoreDefaults()
{
    KNetMessage message;
    if (! IsOnline())
        return false;

    // Both kinds first set the startup level to 0 dB, each with its own request. A refusal ends
    // the call before the crossover is touched.
    if (IsQJ())
    {
        message.BeginRequest ((uint8_t) busAddress, kSettingsCommand);
        message.request.AppendByte (kLevelParameter);
        message.request.AppendByte (kStartupLevelSelector);
        KNetCommandBuilder::AppendGain24 (message.request, 0.0);
        message.EndRequest();
        if (! Send (message))
            return false;
    }
    else
    {
        BuildStartupLevel (message, 0.0, false);
        if (! Send (message))
            return false;
        Pause (kAfterStartupLevelMs);
    }

    // The memory keeps the default crossover; the live one comes back after
    // it, also when the memory refused: the subwoofer must not go on
    // playing a crossover the user did not choose.
    SetCrossover (kDefaultCrossoverHz, true);
    Pause (kBeforeStoreMs);
    BuildStore (message);
    const bool accepted = Send (message);
    Pause (kAfterStoreMs);
    // The default above was sent with sendOnly, so this member still holds the user's crossover.
    // Its call sends the delay again as well.
    SetCrossover (crossover, true);
    return accepted;
}

bool SubwooferGen1Family::SetStartupLevel (double db)
{
    KNetMessage message;
    if (! CanSendStartupLevel (db))
        return false;

    BuildStartupLevel (message, db, IsQJ());
    if (! Send (message))
        return false;
    // Waits only after an accepted write, and only for the plain subwoofers, whose startup level
    // goes to memory.
    if (! IsQJ())
        Pause (kAfterStartupLevelMs);
    return true;
}

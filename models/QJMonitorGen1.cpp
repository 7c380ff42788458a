/*
 * Plays one monitor's level, delay and two notches by sending requests to the subwoofer it hangs
 * on, each naming the output it concerns. SetLevel and SetNotch store the value first, unless the
 * call is send-only, and send it only while the subwoofer is online and the output is one of 1..8.
 * A notch also needs the subwoofer's sample-rate word, which LearnSampleRateWord reads on first
 * use and keeps. PrepareMeasurement and SetCalibrationBypass play neutral values through send-only
 * calls, so the stored settings survive and SendAllSettings can bring them back.
 */
#include "QJMonitorGen1.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include "TwowayGen2Filters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // Requests this family builds itself, all to the QJ subwoofer.
    constexpr uint8_t kSettingsCommand = 0x10;
    constexpr uint8_t kOutputLevelParameter = 0x0A;   // [a 10 0A output g g g]
    constexpr uint8_t kOutputDelayParameter = 0x0B;   // [a 10 0B output s s s]
    constexpr uint8_t kOutputNotchParameter = 0x0D;   // [a 10 0D notch C R A K S P]
    constexpr uint8_t kReadFlag = 0x80;               // [a 10 8D notch]
    constexpr uint8_t kSubwooferBypassOn = 0x01;

    // 48 samples per millisecond is 48 kHz, the same rate as kDrawingRate; the two have to change
    // together.
    constexpr double kSamplesPerMs = 48.0;

    // Measurement: the monitor's outputs fall silent while a quiet tone
    // settles the subwoofer's processor, then the measurement plays at the
    // master level asked for.
    constexpr float kSilentMasterDb = -130.0f;
    constexpr int kSettleToneLevel = -120;
    constexpr int kSettleToneHz = 80;
    constexpr int kSettleMs = 200;

    // The curve of a notch whose rate the subwoofer has not told yet is drawn
    // at the rate its processor runs at.
    constexpr int kDrawingRate = 48000;

    // The lower bound also keeps 0 out, which stands for "not read yet"; the upper one is the
    // largest value 24 bits can hold.
    constexpr int kMinSampleRateWord = 2;
    constexpr int kMaxSampleRateWord = 0xFFFFFF;

    using FilterSettings::UsableQ;
}

bool QJMonitorGen1::HandlesModel (const juce::String& model)
{
    return model == "QJ Monitor";
}

QJMonitorGen1::QJMonitorGen1()
{
    className = kClassName;
    // AddEditorRecords appends, so the list has to be empty first for it to hold just this model's
    // notches.
    editorFilters.clear();
    AddEditorRecords();
}

QJMonitorGen1::QJMonitorGen1 (const QJMonitorGen1& source, bool copyCalibration)
    : DeviceModel (source, copyCalibration),
      qjOutput (source.qjOutput)
{
    className = kClassName;
    // The output is copied in either case, the notches only with the calibration; otherwise they
    // keep the defaults of a new model. backupNotches is never copied, so a copy needs its own
    // BackupSettings before RestoreSettings.
    if (copyCalibration)
    {
        editorFilters = source.editorFilters;
        notches = source.notches;
    }
}

void QJMonitorGen1::AddEditorRecords()
{
    for (int i = 1; i <= kNotchCount; ++i)
    {
        FilterRecord r;
        r.index = i;
        r.type = FilterRecord::kTypeNotch;
        r.frequency = kDefaultNotchHz;
        r.gain = 0.0;
        r.q = 1.0;
        r.sampleRate = kDrawingRate;
        // Comes last because the coefficients follow from the fields set above.
        r.ComputeCoefficients();
        editorFilters.push_back (r);
    }
}

void QJMonitorGen1::Log (const juce::String& text) const
{
    juce::Logger::writeToLog ("\t" + juce::String (kClassName) + " " + juce::String (serial) + " output "
                              + juce::String (qjOutput) + ": " + text);
}

bool QJMonitorGen1::HasOutput() const
{
    // Each request asks this before it builds its bytes. With output 0, the value of a new model,
    // OutputByte would wrap to 255 and ChannelByte would shift by a negative count.
    if (qjOutput >= 1 && qjOutput <= kOutputCount)
        return true;
    Log ("the subwoofer has no such output: nothing sent");
    return false;
}

juce::String QJMonitorGen1::GetSerialString()
{
    // Outputs pair up as 1-2, 3-4 and so on: output 5 gives 3.0 and so "3A", output 6 gives 3.5,
    // cut to 3, and so "3B".
    const int pair = (int) (qjOutput * 0.5 + 0.5);
    serialText = juce::String (serial) + "_QJ_" + juce::String (pair) + (qjOutput % 2 != 0 ? "A" : "B");
    return serialText;
}

void QJMonitorGen1::SetQJOutput (int output)
{
    if (output < 1 || output > kOutputCount)
    {
        Log (juce::String::formatted ("output %d is none of the subwoofer's 1..%d: ignored", output, kOutputCount));
        return;
    }
    qjOutput = output;
}

int QJMonitorGen1::GetSampleRateWord (int index) const noexcept
{
    return index >= 0 && index < kNotchCount ? notches[(size_t) index].sampleRateWord : 0;
}

bool QJMonitorGen1::SetInput (int newInput, bool, bool, bool, bool sendOnly)
{
    if (! sendOnly)
        input = newInput;
    return false;
}

// ---- level and delay -----------------------------------------------------------------

void QJMonitorGen1::SetLevel (double db, bool sendOnly)
{
    KNetMessage message;
    // Checked before anything is stored: std::clamp passes a NaN through, so the limit further
    // down would not stop it.
    if (! std::isfinite (db))
    {
        Log ("level is not a number: ignored");
        return;
    }
    // Stored as given and before the online check, so a level set offline is kept for the next
    // SendAllSettings. A level of -130 stays -130 here, though -120 is what goes into LevelToSend.
    if (! sendOnly)
        level = db;
    if (! IsOnline() || ! HasOutput())
        return;

    // Only the level itself is limited; the group offset comes on top.
    const double limited = std::clamp (db, kMinLevelDb, 0.0);
    const auto sent = (float) LevelToSend (limited);
    message.BeginRequest ((uint8_t) busAddress, kSettingsCommand);
    message.request.AppendByte (kOutputLevelParameter);
    // Counts from zero: output 3 goes out as 2.
    message.request.AppendByte (OutputByte());
    KNetCommandBuilder::AppendGain24 (message.request, sent);
    message.EndRequest();
    Send (message);
}

bool QJMonitorGen1::SetDelay (double ms, bool sendOnly)
{
    KNetMessage message;
    if (! TakeDelay (ms, sendOnly, kMaxDelayMs) || ! HasOutput())
        return false;

    // Rounds to the nearest whole sample: 2.51 ms is 120.48 samples and becomes 120, 2.52 ms is
    // 120.96 and becomes 121. The full 41 ms makes 1968.
    const double samples = std::floor ((double) LimitedDelayToSend (ms, kMaxDelayMs) * kSamplesPerMs + 0.5);
    message.BeginRequest ((uint8_t) busAddress, kSettingsCommand);
    message.request.AppendByte (kOutputDelayParameter);
    message.request.AppendByte (OutputByte());
    KNetCommandBuilder::AppendU24 (message.request, (int64_t) samples);
    message.EndRequest();
    return Send (message);
}

// ---- notches -----------------------------------------------------------------------------

void QJMonitorGen1::LearnSampleRateWord (int index)
{
    KNetMessage message;
    auto& notch = notches[(size_t) index];
    // A word once read is not asked for again. The index is used unchecked, so callers must have
    // tested it.
    if (notch.sampleRateWord != 0 || ! IsOnline() || ! HasOutput())
        return;

    message.BeginRequest ((uint8_t) busAddress, kSettingsCommand);
    message.request.AppendByte ((uint8_t) (kReadFlag | kOutputNotchParameter));
    // The high half holds the notch counted from 1, the low half the output counted from 0: index
    // 1 on output 3 gives 32 + 2 = 0x22.
    message.request.AppendByte (NotchByte (index));
    message.EndRequest();
    engine->Transact (message);

    // The reply's second 24-bit value; a reply too short for it, or a rate no
    // filter can run at, leaves the word to be asked for again.
    int rate = 0;
    if (TwowayGen2Filters::ReadSampleRate (message, rate) && rate >= kMinSampleRateWord && rate <= kMaxSampleRateWord)
        notch.sampleRateWord = rate;
}

void QJMonitorGen1::GetNotch (int index, float& frequency, float& gain, float& q)
{
    // The caller's variables stay untouched for an index out of range.
    if (index < 0 || index >= kNotchCount)
        return;

    // Reading a notch can therefore cause bus traffic, until the word is known.
    LearnSampleRateWord (index);
    const auto& notch = notches[(size_t) index];
    frequency = notch.frequency;
    gain = notch.gain;
    q = notch.q;
}

void QJMonitorGen1::SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly)
{
    KNetMessage message;
    if (index < 0 || index >= kNotchCount)
    {
        Log (juce::String::formatted ("there is no notch %d: ignored", index + 1));
        return;
    }
    // AllFinite is needed beside the Q test, because a NaN compares false with q <= 0 and would
    // slip through.
    if (! AllFinite ({ frequency, gain, q }) || q <= 0.0f)
    {
        Log (juce::String::formatted ("notch %d with frequency %g, gain %g, Q %g cannot be played: ignored",
                                      index + 1, (double) frequency, (double) gain, (double) q));
        return;
    }

    LearnSampleRateWord (index);

    auto& notch = notches[(size_t) index];
    // Stored before the checks below, so the values are kept even when the subwoofer is offline or
    // its rate is unknown.
    if (! sendOnly)
    {
        notch.frequency = frequency;
        notch.gain = gain;
        notch.q = q;
    }
    if (! IsOnline() || ! HasOutput())
        return;
    // The same frequency needs different filter terms at each sample rate, so nothing can be
    // computed without it. The next call asks for the rate again.
    if (notch.sampleRateWord == 0)
    {
        Log (juce::String::formatted ("notch %d: the subwoofer has not told its sample rate, not sent", index + 1));
        return;
    }

    message.BeginRequest ((uint8_t) busAddress, kSettingsCommand);
    message.request.AppendByte (kOutputNotchParameter);
    message.request.AppendByte (NotchByte (index));
    KNetCommandBuilder::AppendBiquadTerms (message.request, frequency, gain, q, notch.sampleRateWord);
    message.EndRequest();
    Send (message);
}

void QJMonitorGen1::SendNotch (int index, float gain, bool sendOnly)
{
    // From copies: a send-only call must not touch the stored values.
    auto n = notches[(size_t) index];
    // SetNotch refuses a Q of zero or less, which would leave the subwoofer playing its previous
    // notch. The gain comes from the caller, so a bypass can play 0 dB while the stored gain
    // stays.
    float q = UsableQ (n.q);
    SetNotch (index, n.frequency, gain, q, sendOnly);
}

std::vector<FilterRecord> QJMonitorGen1::GetFilters()
{
    std::vector<FilterRecord> list;
    FilterSettings::AddNotchRecords (list, notches, kDrawingRate);
    return list;
}

// ---- signal modes and measurement ------------------------------------------------------------

bool QJMonitorGen1::SetOutputMode (bool m1, bool m2, bool, bool m4, bool m5, bool, bool, bool, bool,
                                   int outputLevel, int tone)
{
    KNetMessage message;
    if (! IsOnline() || ! HasOutput())
        return false;

    // Only m1, m2, m4 and m5 reach the command; the other modes are fixed to off. ChannelByte sets
    // one bit per output, so output 3 is 0x04.
    KNetCommandBuilder::SetSignalModeQJMonitor (message, (uint8_t) busAddress, ChannelByte(),
                                                m1, m2, false, m4, m5, false, false, false, false, outputLevel, tone);
    bool accepted = Send (message);
    // The alignment signal goes out twice; the subwoofer can miss the first
    // while it switches its outputs.
    if (m1)
        accepted = Send (message);
    return accepted;
}

bool QJMonitorGen1::SetReferenceSignal (bool on)
{
    return SetOutputMode (false, on, false, false, false, false, false, false, false, 0, 0);
}

bool QJMonitorGen1::PrepareMeasurement (float masterLevelDb, double, bool bypass, bool)
{
    KNetMessage message;
    if (! IsOnline() || ! HasOutput())
        return false;

    // Without bypass, the monitor's level, delay and notches go on playing as they are.
    if (bypass)
        SetCalibrationBypass (true, 0.0, false);

    KNetCommandBuilder::SetSubwooferBypass (message, (uint8_t) busAddress, kSubwooferBypassOn);
    Send (message);
    // The master goes down before the tone is requested, so that its start falls into the silence.
    engine->SetMasterVolume (kSilentMasterDb);
    SetOutputMode (false, false, false, true, false, false, false, false, false, kSettleToneLevel, kSettleToneHz);
    engine->SetMasterVolume (masterLevelDb);
    // The wait follows the return of the master level, so the tone and that level both get 200 ms
    // before the measurement mode starts.
    engine->GetClock().SleepMs (kSettleMs);
    // The result is that of this last request alone.
    return SetOutputMode (false, false, false, false, true, false, false, false, false, 0, 0);
}

void QJMonitorGen1::SetCalibrationBypass (bool full, double, bool)
{
    measurementBypass = full;
    SetDelay (0.0, true);
    // A bypass that is not full keeps the level playing and neutralises only the delay and the
    // notches.
    if (full)
        SetLevel (0.0, true);
    for (int i = 0; i < kNotchCount; ++i)
        SendNotch (i, 0.0f, true);
}

void QJMonitorGen1::SendAllSettings()
{
    measurementBypass = false;
    SetDelay (timeOfFlightDelay, false);
    SetLevel (level, false);
    for (int i = 0; i < kNotchCount; ++i)
    {
        // A Q no notch can have (read unchecked from a file) is played and kept as 1.
        notches[(size_t) i].q = UsableQ (notches[(size_t) i].q);
        SendNotch (i, notches[(size_t) i].gain, false);
    }
}

void QJMonitorGen1::BackupSettings()
{
    backupLevel = level;
    backupDelay = timeOfFlightDelay;
    backupNotches = notches;
}

void QJMonitorGen1::RestoreSettings()
{
    // Changes the stored values only; the subwoofer plays them after the next SendAllSettings.
    level = backupLevel;
    timeOfFlightDelay = backupDelay;
    FilterSettings::RestoreValues (notches, backupNotches);
}

bool QJMonitorGen1::IsStoredSwitchOn()
{
    IsOnline();
    return false;
}

bool QJMonitorGen1::GetSystemLatency (double& seconds)
{
    seconds = 0.0;
    return true;
}

bool QJMonitorGen1::StoreSettingsWithLevelOffset (float, float offsetDb)
{
    if (! std::isfinite (offsetDb))
    {
        Log ("level offset is not a number: ignored");
        return false;
    }
    if (! IsOnline())
        return false;
    // Send-only, so the stored level stays and repeated calls do not add up: level -10 with offset
    // -3 asks for -13 each time. A sum above 0 is limited to 0 by SetLevel, before the group
    // offset.
    SetLevel (level + offsetDb, true);
    return true;
}

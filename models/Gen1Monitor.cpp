/*
 * Keeps the settings of a generation-1 monitor and plays them to the loudspeaker as network
 * requests, with the differences between models taken from variant. The setters check and limit a
 * value, store it unless the call is send-only, and then send it if the loudspeaker is online.
 * Shelves and notches also need the sample-rate word the loudspeaker reports for each filter: the
 * getters fetch it, the setters call them when it is missing, and without it the filter is stored
 * but not sent. SendAllSettings replays the stored state after a reset, while measurement and
 * bypass use send-only calls so that this state survives them.
 */
#include "Gen1Monitor.h"

#include "Gen1Filters.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // Requests the family builds itself.
    constexpr uint8_t kInputCommand = 0x0D;
    constexpr uint8_t kSignalModeCommand = 0x05;
    constexpr uint8_t kIndicatorCommand = 0x2B;
    constexpr uint8_t kMeasurementIndicators = 0x0C;
    constexpr uint8_t kMeasurementCrossoverIndicators = 0x05;
    constexpr uint8_t kServiceCommand = 0x15;
    constexpr uint8_t kStoreSelector = 0x17;
    constexpr uint8_t kStoreUserSettings = 0x02;
    constexpr uint8_t kSettingsCommand = 0x10;
    constexpr uint8_t kLevelParameter = 0x01;
    constexpr uint8_t kStartupLevelSelector = 0x05;
    constexpr uint8_t kFullBandOn = 0x01;
    constexpr uint8_t kFullBandOff = 0x00;

    // Reply layout: [source][status][data...][CRC high][CRC low][end flag].
    constexpr int kReplyDataIndex = 2;
    constexpr int kReplyTrailerBytes = 3;
    constexpr int kStatusBytes = 4;
    constexpr int kLatencyBytes = 3;
    constexpr int kQvzReplyBytes = 3;          // code, unused, delay
    // Reports below this are not believed: GetSystemLatency then keeps its default.
    constexpr double kMinimumReportedLatencyUs = 15210.0;
    // A refusal of the latency read that echoes these bytes comes from a
    // loudspeaker without latency: it has none to add.
    constexpr uint8_t kNoLatencyEcho2 = 0x10;
    constexpr uint8_t kNoLatencyEcho3 = 0x11;

    constexpr double kFullScale = 8388607.0;
    constexpr int kMaxCrossoverHz = 255;
    constexpr int kMaxQvzDelay = 255;

    // QVZ sensitivity codes: 0 high (-75 dBu), 1 medium (-68 dBu), others low (-61 dBu).
    constexpr uint8_t kQvzHighSensitivity = 0x00;
    constexpr uint8_t kQvzMediumSensitivity = 0x10;
    constexpr uint8_t kQvzLowSensitivity = 0x30;

    // Measurement: the master level is held silent while the input is switched.
    constexpr float kSilentMasterLevelDb = -130.0f;
    constexpr int kInputSettleMs = 200;
    constexpr int kInputSwitchPauseMs = 60;
    // The reference signal plays 8 dB below the level.
    constexpr double kReferenceSignalOffsetDb = 8.0;

    // Input request [a 0D m c] per input; any other input plays input 0's first row.
    struct InputRow
    {
        // The two bytes that follow the input command, in the order they are sent.
        uint8_t mode, channel;
    };
    constexpr InputRow kInputRows[] = { { 0x01, 0x00 }, { 0x01, 0x01 }, { 0x01, 0x02 }, { 0x01, 0x03 }, { 0x00, 0x01 } };
    constexpr InputRow kUnknownInput = { 0x01, 0x00 };

    // True when the reply carries at least this many data bytes between the status byte and the
    // trailer. For 4 bytes the reply must be 9 long: 2 before the data, 4 of data, 3 after. Call
    // it before indexing into the response, as the buffer alone does not tell how much was
    // received.
    bool ReplyHasData (const KNetMessage& message, int bytes)
    {
        return message.response.length - kReplyTrailerBytes >= kReplyDataIndex + bytes;
    }
}

Gen1Monitor::Gen1Monitor (const Variant& v)
    : variant (v)
{
    className = variant.className;
    ResetFilters();
}

// The variant and the crossover frequency are copied in either case; the filters only with the
// calibration. Copied filters bring their sample-rate words along, whereas reset ones start with
// word 0 and have to ask again.
Gen1Monitor::Gen1Monitor (const Gen1Monitor& source, bool copyCalibration)
    : DeviceModel (source, copyCalibration),
      variant (source.variant),
      crossoverFrequency (source.crossoverFrequency)
{
    className = variant.className;
    if (copyCalibration)
    {
        lowShelves = source.lowShelves;
        highShelves = source.highShelves;
        notches = source.notches;
    }
    else
    {
        ResetFilters();
    }
}

// Word 0 in the shelves marks the rate as not known, which makes the next getter or setter ask the
// loudspeaker for it.
void Gen1Monitor::ResetFilters()
{
    for (auto& s : lowShelves)
        s = { kDefaultLowShelfHz, 0.0f, 0 };
    for (auto& s : highShelves)
        s = { kDefaultHighShelfHz, 0.0f, 0 };
    notches.fill (kNewNotch);
}

int Gen1Monitor::GetLowShelfRateWord (int index) const noexcept
{
    return index >= 0 && index < kShelfCount ? lowShelves[(size_t) index].sampleRateWord : 0;
}

int Gen1Monitor::GetHighShelfRateWord (int index) const noexcept
{
    return index >= 0 && index < kShelfCount ? highShelves[(size_t) index].sampleRateWord : 0;
}

// The limit is the variant's own notch count, so a notch the model does not have reads as 0, the
// same as a rate not yet known.
int Gen1Monitor::GetNotchRateWord (int index) const noexcept
{
    return index >= 0 && index < variant.notchCount ? notches[(size_t) index].sampleRateWord : 0;
}

// ---- level, delay, gains -----------------------------------------------------------

bool Gen1Monitor::SetDelay (double ms, bool sendOnly)
{
    // The video delay comes on top; the sum is limited again.
    return TakeDelay (ms, sendOnly, kMaxDelayMs) && SendDelay (LimitedDelayToSend (ms, kMaxDelayMs));
}

bool Gen1Monitor::SetOptionalGain (float db, bool sendOnly)
{
    KNetMessage message;
    // The variant is tested first, so a model without this gain returns before TakeOptionalGain
    // can change the stored value.
    if (! variant.optionalGainAndQvz || ! TakeOptionalGain (db, sendOnly, optionalGain))
        return false;
    KNetCommandBuilder::SetOptionalGainGen1 (message, (uint8_t) busAddress, db);
    return Send (message);
}

// db is written only when the variant has this gain; otherwise the caller's value stays.
bool Gen1Monitor::GetOptionalGain (float& db)
{
    if (variant.optionalGainAndQvz)
        db = (float) optionalGain;
    return false;
}

bool Gen1Monitor::SetCrossover (int hz, bool sendOnly)
{
    KNetMessage message;
    // The value is taken before the online test, so a crossover set while offline is not turned
    // away for that reason and can go out later with SendAllSettings.
    if (! TakeCrossover (hz, sendOnly, kMaxCrossoverHz, crossoverFrequency) || ! IsOnline())
        return false;

    KNetCommandBuilder::SetCrossover (message, (uint8_t) busAddress, hz);
    return Send (message);
}

bool Gen1Monitor::SetStartupLevel (double db)
{
    KNetMessage message;
    if (! CanSendStartupLevel (db))
        return false;

    message.BeginRequest ((uint8_t) busAddress, kSettingsCommand);
    message.request.AppendByte (kLevelParameter);
    message.request.AppendByte (kStartupLevelSelector);
    // Above 0 dB the word would overflow: the start-up level is at most full scale.
    KNetCommandBuilder::AppendGain24 (message.request, std::min (db, 0.0));
    message.EndRequest();
    Send (message);
    return false;
}

// ---- filters ------------------------------------------------------------------------------

uint8_t Gen1Monitor::ShelfId (ShelfKind kind, int index)
{
    // Numbers on the wire start at 1 and the high shelves have the top bit set: low shelf index 0
    // gives 0x01, high shelf index 1 gives 0x82.
    return (uint8_t) ((kind == ShelfKind::low ? Gen1Filters::kLowShelfId : Gen1Filters::kHighShelfId) + index + 1);
}

// Asks the loudspeaker for one shelf's sample-rate word and writes it straight into the stored
// shelf. A refused or short reply, or one carrying 0, leaves the earlier word in place. The caller
// must have checked the index and that the loudspeaker is online.
void Gen1Monitor::AskShelfRate (ShelfKind kind, int index)
{
    KNetMessage message;
    Gen1Filters::BuildShelfRateRead (message, (uint8_t) busAddress, ShelfId (kind, index));
    engine->Transact (message);
    Gen1Filters::ReadRateWord (message, ShelvesOf (kind)[(size_t) index].sampleRateWord);
}

void Gen1Monitor::GetLowShelf (int index, float& frequency, float& gain)
{
    GetShelf (ShelfKind::low, index, frequency, gain);
}

void Gen1Monitor::GetHighShelf (int index, float& frequency, float& gain)
{
    GetShelf (ShelfKind::high, index, frequency, gain);
}

// Gives the stored frequency and gain; the only thing fetched from the loudspeaker is the
// sample-rate word. An index out of range leaves both arguments as they were.
void Gen1Monitor::GetShelf (ShelfKind kind, int index, float& frequency, float& gain)
{
    if (index < 0 || index >= kShelfCount)
        return;

    auto& shelf = ShelvesOf (kind)[(size_t) index];
    const bool askAlways = kind == ShelfKind::low && variant.asksLowShelfRateAlways;
    // A known word is normally not asked for again, while a failed read leaves 0 and is tried
    // again at the next call. Variants with asksLowShelfRateAlways refresh their low shelves each
    // time.
    if ((shelf.sampleRateWord == 0 || askAlways) && IsOnline())
        AskShelfRate (kind, index);
    frequency = shelf.frequency;
    gain = shelf.gain;
}

void Gen1Monitor::SetLowShelf (int index, float& frequency, float& gain, bool sendOnly)
{
    SetShelf (ShelfKind::low, index, frequency, gain, sendOnly);
}

void Gen1Monitor::SetHighShelf (int index, float& frequency, float& gain, bool sendOnly)
{
    SetShelf (ShelfKind::high, index, frequency, gain, sendOnly);
}

// Checks, learns the rate word, limits, stores and sends, in that order. The arguments are
// references so that the caller sees the limited gain, which is why callers that must not change
// their own values pass copies.
void Gen1Monitor::SetShelf (ShelfKind kind, int index, float& frequency, float& gain, bool sendOnly)
{
    KNetMessage message;
    const char* name = kind == ShelfKind::low ? "low shelf" : "high shelf";
    if (index < 0 || index >= kShelfCount)
    {
        Log (juce::String::formatted ("there is no %s %d: ignored", name, index + 1));
        return;
    }
    // Tested before anything is stored: std::min does not remove a NaN gain, and
    // Gen1Filters::Shelf requires numbers.
    if (! AllFinite ({ frequency, gain }))
    {
        Log (juce::String::formatted ("%s %d is not a number: ignored", name, index + 1));
        return;
    }

    auto& shelf = ShelvesOf (kind)[(size_t) index];
    // The getter learns the word; the caller's values stay as given.
    float storedFrequency = 0.0f, storedGain = 0.0f;
    if (shelf.sampleRateWord == 0)
        GetShelf (kind, index, storedFrequency, storedGain);
    // On these variants the word is refreshed before the terms are computed even when one is
    // known. If the read fails, the earlier word is still there to compute with.
    if (kind == ShelfKind::low && variant.asksLowShelfRateAlways)
        GetShelf (kind, index, storedFrequency, storedGain);

    // The first high shelf has a ceiling of its own; the other shelves share one. There is no
    // lower limit here, and a very deep cut ends as a gain term of 0 in Gen1Filters::Shelf.
    const float ceiling = (kind == ShelfKind::high && index == 0) ? kMaxFirstHighShelfGainDb : kMaxShelfGainDb;
    gain = std::min (gain, ceiling);

    // Stored before the online test, so edits made offline are kept and SendAllSettings can play
    // them later.
    if (! sendOnly)
    {
        shelf.frequency = frequency;
        shelf.gain = gain;
    }
    // The terms are computed by dividing by the word, so a shelf with word 0 has nothing valid to
    // send.
    if (! IsOnline() || shelf.sampleRateWord == 0)
        return;

    Gen1Filters::BuildShelfWrite (message, (uint8_t) busAddress, ShelfId (kind, index),
                                  Gen1Filters::Shelf (frequency, gain, shelf.sampleRateWord));
    Send (message);
}

// Works as GetShelf does, but a notch's word is asked for only while it is 0, on every variant.
// The loudspeaker counts notches from 1, hence index + 1 in the request.
void Gen1Monitor::GetNotch (int index, float& frequency, float& gain, float& q)
{
    KNetMessage message;
    if (index < 0 || index >= variant.notchCount)
        return;

    auto& notch = notches[(size_t) index];
    if (notch.sampleRateWord == 0 && IsOnline())
    {
        Gen1Filters::BuildNotchRateRead (message, (uint8_t) busAddress, (uint8_t) (index + 1));
        engine->Transact (message);
        Gen1Filters::ReadRateWord (message, notch.sampleRateWord);
    }
    frequency = notch.frequency;
    gain = notch.gain;
    q = notch.q;
}

// Follows the same steps as SetShelf, with Q limited too. Gain and Q are written back to the
// caller's variables after limiting.
void Gen1Monitor::SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly)
{
    KNetMessage message;
    if (index < 0 || index >= variant.notchCount)
    {
        Log (juce::String::formatted ("there is no notch %d: ignored", index + 1));
        return;
    }
    if (! AllFinite ({ frequency, gain, q }))
    {
        Log (juce::String::formatted ("notch %d is not a number: ignored", index + 1));
        return;
    }

    auto& notch = notches[(size_t) index];
    // Stored values are read into throwaway variables, as GetNotch would otherwise overwrite the
    // values the caller wants to set.
    if (notch.sampleRateWord == 0)
    {
        float storedFrequency = 0.0f, storedGain = 0.0f, storedQ = 0.0f;
        GetNotch (index, storedFrequency, storedGain, storedQ);
    }

    gain = std::min (gain, kMaxNotchGainDb);
    // Q has to stay above 0 because the filter formulas divide by it. Only zero and negative
    // values become kMinNotchQ; a small positive Q is left as given.
    if (q > kMaxNotchQ)
        q = kMaxNotchQ;
    else if (q <= 0.0f)
        q = kMinNotchQ;

    if (! sendOnly)
    {
        notch.frequency = frequency;
        notch.gain = gain;
        notch.q = q;
    }
    if (! IsOnline() || notch.sampleRateWord == 0)
        return;

    KNetCommandBuilder::SetBiquad (message, (uint8_t) busAddress, (uint8_t) (index + 1), frequency, gain, q, notch.sampleRateWord);
    Send (message);
}

// Lists the filters for drawing in a fixed order: low shelves, high shelves, then as many notches
// as the variant has. Each record's index is its place in the list, counted from 0. Only stored
// values are used, so nothing is sent and it works offline.
std::vector<FilterRecord> Gen1Monitor::GetFilters()
{
    std::vector<FilterRecord> list;
    list.reserve ((size_t) (2 * kShelfCount + variant.notchCount));

    auto add = [&list] (const char* type, float frequency, float gain, float q, int rate)
    {
        list.push_back (FilterRecord::Computed ((int) list.size(), type, frequency, gain, q, rate));
    };

    // A shelf whose word is not known yet is drawn at the nominal rate, so
    // the graph shows what was set rather than a flat line.
    auto shelfRate = [this] (const ShelfSetting& s)
    {
        return variant.drawsShelvesAtWordRate && s.sampleRateWord != 0 ? s.sampleRateWord : kNominalSampleRate;
    };

    for (auto& s : lowShelves)
        add (FilterRecord::kTypeLowShelf, s.frequency, s.gain, FilterSettings::kDrawnShelfQ, shelfRate (s));
    for (auto& s : highShelves)
        add (FilterRecord::kTypeHighShelf, s.frequency, s.gain, FilterSettings::kDrawnShelfQ, shelfRate (s));
    for (int i = 0; i < variant.notchCount; ++i)
    {
        const auto& n = notches[(size_t) i];
        // Notches are drawn at the nominal rate even when their own word is known; the word is
        // used only for sending.
        add (FilterRecord::kTypeNotch, n.frequency, n.gain, n.q, kNominalSampleRate);
    }
    return list;
}

// ---- input, signal modes, measurement ------------------------------------------------------

void Gen1Monitor::BuildInputRequest (KNetMessage& message, int newInput)
{
    // The range test keeps the table access within its five rows. Input 4 gives the bytes 00 01,
    // while -1 or 7 gives 01 00, as input 0 does.
    const auto row = newInput >= 0 && newInput < (int) std::size (kInputRows) ? kInputRows[newInput] : kUnknownInput;
    message.BeginRequest ((uint8_t) busAddress, kInputCommand);
    message.request.AppendByte (row.mode);
    message.request.AppendByte (row.channel);
    message.EndRequest();
}

// The choice is stored before the send and online tests, so it is kept when nothing can be sent.
// The two unnamed flags have no effect here. The result is false when nothing was sent, and
// otherwise tells whether the input request itself was accepted.
bool Gen1Monitor::SetInput (int newInput, bool, bool, bool send, bool sendOnly)
{
    if (! sendOnly)
        input = newInput;
    if (! send || ! IsOnline())
        return false;

    KNetMessage message;
    if (newInput != 0)
    {
        BuildInputRequest (message, newInput);
        return Send (message);
    }

    // Input 0 is switched with the outputs held in the noise mode, then
    // brought back to normal play in two steps.
    SetOutputMode (false, true, false, false, false, false, true, true, true, 0, 0);
    BuildInputRequest (message, newInput);
    const bool accepted = Send (message);
    if (accepted)
    {
        // The first step swaps f2 for f6 and keeps f7, f8 and f9 set; after the pause the second
        // step clears those three. Both run only once the loudspeaker has accepted the new input.
        SetOutputMode (false, false, false, false, false, true, true, true, true, 0, 0);
        engine->Pause (kInputSwitchPauseMs);
        SetOutputMode (false, false, false, false, false, true, false, false, false, 0, 0);
    }
    return accepted;
}

// Sends the output flags in one of two forms. With the tested flags all off, a short request is
// tried first, and the full request follows only if that is refused. With one of them on, the full
// request is sent at once.
bool Gen1Monitor::SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                                 int outputLevel, int tone)
{
    KNetMessage message;
    if (! IsOnline())
        return false;
    // Sent with sendOnly set, as the 0 dB belongs to this mode and the user's stored gain has to
    // outlast it.
    if (f1 && variant.optionalGainAndQvz)
        SetOptionalGain (0.0f, true);

    if (! (f1 || f2 || f4 || f5 || f6 || f7 || f8 || f9))
    {
        // The command is followed by four zero bytes; outputLevel and tone are not part of this
        // short form.
        message.BeginRequest ((uint8_t) busAddress, kSignalModeCommand);
        for (int i = 0; i < 4; ++i)
            message.request.AppendByte (0x00);
        message.EndRequest();
        if (Send (message))
            return true;
        // Not taken: asked again as normal play with every output off.
    }

    KNetCommandBuilder::SetSignalModeGen1 (message, (uint8_t) busAddress, f1, f2, f3, f4, f5, f6, f7, f8, f9,
                                           outputLevel, tone);
    return Send (message);
}

bool Gen1Monitor::SetReferenceSignal (bool on)
{
    // Starts from the level GetLevel returns each time. With a level of -20 dB, switching on sends
    // -28 dB and switching off sends -20 dB again. Both go out send-only, so the offset is not
    // meant to enter the stored level.
    const double reference = GetLevel() - (on ? kReferenceSignalOffsetDb : 0.0);
    SetLevel (reference, true);
    return SetOutputMode (false, on, false, false, false, false, false, false, false, 0, 0);
}

// Brings the loudspeaker into its measurement state: neutral settings if asked for, full band if
// asked for, the indicators, and then the input. False means it was offline and nothing was sent;
// true does not tell whether each request was accepted.
bool Gen1Monitor::PrepareMeasurement (float masterLevelDb, double, bool bypass, bool measurementCrossover)
{
    KNetMessage message;
    if (! IsOnline())
        return false;

    if (bypass)
        SetCalibrationBypass (true, 0.0, false);
    if (measurementCrossover)
    {
        KNetCommandBuilder::SetMonitorFullBand (message, (uint8_t) busAddress, kFullBandOn);
        Send (message);
    }

    message.BeginRequest ((uint8_t) busAddress, kIndicatorCommand);
    message.request.AppendByte (kMeasurementIndicators);
    message.EndRequest();
    Send (message);

    // Silent while the input is switched to the measurement input.
    engine->SetMasterVolume (kSilentMasterLevelDb);
    // Called with sendOnly set, so the input the user chose stays stored while input 0 is used for
    // measuring.
    SetInput (0, false, false, true, true);
    SetInput (0, false, false, true, true);
    engine->GetClock().SleepMs (kInputSettleMs);
    engine->SetMasterVolume (masterLevelDb);
    SetOutputMode (false, false, false, false, true, false, false, false, false, 0, 0);

    // Depends on the variant alone and not on measurementCrossover. The stored crossover is sent
    // again here without being changed.
    if (variant.preparationEndsWithCrossover)
    {
        message.BeginRequest ((uint8_t) busAddress, kIndicatorCommand);
        message.request.AppendByte (kMeasurementCrossoverIndicators);
        message.EndRequest();
        Send (message);
        SetCrossover (crossoverFrequency, true);
    }
    return true;
}

// Plays neutral settings over the stored ones. The delay and the filters are neutralised in either
// case; the level and the optional gain only when full is set. SendAllSettings is the way back, as
// it clears measurementBypass and replays what is stored.
void Gen1Monitor::SetCalibrationBypass (bool full, double, bool)
{
    measurementBypass = full;
    SetDelay (0.0, true);
    if (full)
    {
        SetLevel (0.0, true);
        SetOptionalGain (0.0f, true);
    }

    // Neutral filters, played from copies: a send-only call must not touch
    // the stored values, not even by limiting them.
    for (int i = 0; i < kShelfCount; ++i)
    {
        // The stored frequency is kept and only the gain is neutral. A shelf at 0 dB goes out with
        // the gain term trunc(8388607 / 2) = 4194303, half of full scale.
        float frequency = lowShelves[(size_t) i].frequency, gain = 0.0f;
        SetLowShelf (i, frequency, gain, true);
    }
    for (int i = 0; i < kShelfCount; ++i)
    {
        float frequency = highShelves[(size_t) i].frequency, gain = 0.0f;
        SetHighShelf (i, frequency, gain, true);
    }
    for (int i = 0; i < variant.notchCount; ++i)
    {
        // Q is kept with the frequency, so at 0 dB only the notch's gain differs from the stored
        // filter, apart from the setter's limits.
        float frequency = notches[(size_t) i].frequency, gain = 0.0f, q = notches[(size_t) i].q;
        SetNotch (i, frequency, gain, q, true);
    }
}

// ---- everything at once -------------------------------------------------------------------

bool Gen1Monitor::SendReset()
{
    KNetMessage message;
    if (! IsOnline())
        return false;
    KNetCommandBuilder::Reset (message, (uint8_t) busAddress);
    Send (message);
    KNetCommandBuilder::SetParam0281 (message, (uint8_t) busAddress);
    Send (message);
    return true;
}

// Brings the loudspeaker in line with the stored settings and ends a measurement bypass. The reset
// goes first so that it cannot undo any setting sent after it. Offline nothing is sent, but stored
// shelves and notches are still limited, as their setters store before they test the connection.
void Gen1Monitor::SendAllSettings()
{
    KNetMessage message;
    measurementBypass = false;
    SendReset();

    // With sendOnly false, so the setters' limits apply to the stored values too.
    SetDelay (timeOfFlightDelay, false);
    SetLevel (level, false);
    SetOptionalGain ((float) optionalGain, false);
    for (int i = 0; i < kShelfCount; ++i)
    {
        // A copy is passed because the setter writes to its arguments; the limited gain reaches
        // the stored shelf through the setter's own store step.
        auto s = lowShelves[(size_t) i];
        SetLowShelf (i, s.frequency, s.gain, false);
    }
    for (int i = 0; i < kShelfCount; ++i)
    {
        auto s = highShelves[(size_t) i];
        SetHighShelf (i, s.frequency, s.gain, false);
    }
    for (int i = 0; i < variant.notchCount; ++i)
    {
        auto n = notches[(size_t) i];
        SetNotch (i, n.frequency, n.gain, n.q, false);
    }
    SetCrossover (crossoverFrequency, false);

    // Comes after all the other settings, so on these variants full band off is the last request
    // sent.
    if (variant.closesWithFullBandOff && IsOnline())
    {
        KNetCommandBuilder::SetMonitorFullBand (message, (uint8_t) busAddress, kFullBandOff);
        Send (message);
    }
}

// There is one backup only, and each call replaces the one before. The input is not part of it.
// The filters are copied with their sample-rate words, which RestoreSettings then leaves aside.
void Gen1Monitor::BackupSettings()
{
    backupLevel = level;
    backupDelay = timeOfFlightDelay;
    backup.crossoverFrequency = crossoverFrequency;
    backup.optionalGain = optionalGain;
    backup.lowShelves = lowShelves;
    backup.highShelves = highShelves;
    backup.notches = notches;
}

// Changes only the stored values; nothing goes to the loudspeaker until SendAllSettings or a
// setter is called. The live sample-rate words stay, so a word learned since the backup is not
// lost.
void Gen1Monitor::RestoreSettings()
{
    level = backupLevel;
    timeOfFlightDelay = backupDelay;
    crossoverFrequency = backup.crossoverFrequency;
    optionalGain = backup.optionalGain;

    FilterSettings::RestoreValues (lowShelves, backup.lowShelves);
    FilterSettings::RestoreValues (highShelves, backup.highShelves);
    FilterSettings::RestoreValues (notches, backup.notches);
}

// ---- loudspeaker memory, status, latency, power saving --------------------------------------------

bool Gen1Monitor::SendStore()
{
    KNetMessage message;
    message.BeginRequest ((uint8_t) busAddress, kServiceCommand);
    message.request.AppendByte (kStoreSelector);
    message.request.AppendByte (kStoreUserSettings);
    message.EndRequest();
    return Send (message);
}

// Builds the same request as SetStartupLevel with a fixed 0 dB, but without its
// CanSendStartupLevel test. It does not check the connection either, so that is up to the caller.
void Gen1Monitor::SendFullScaleStartupLevel()
{
    KNetMessage message;
    message.BeginRequest ((uint8_t) busAddress, kSettingsCommand);
    message.request.AppendByte (kLevelParameter);
    message.request.AppendByte (kStartupLevelSelector);
    KNetCommandBuilder::AppendGain24 (message.request, 0.0);
    message.EndRequest();
    Send (message);
}

// Sends delay 0 with the high sensitivity code. Unlike SetQVZ it tests neither the variant nor the
// connection, so the caller has to.
void Gen1Monitor::SendZeroQvz()
{
    KNetMessage message;
    KNetCommandBuilder::SetQvzGen1 (message, (uint8_t) busAddress, 0, kQvzHighSensitivity);
    Send (message);
}

bool Gen1Monitor::StoreSettings()
{
    if (! IsOnline())
        return false;
    return SendStore();
}

// Only the offset is used; the first argument is ignored. If the offset could not be played,
// nothing is stored, so the loudspeaker's memory does not take a level that was never set.
bool Gen1Monitor::StoreSettingsWithLevelOffset (float, float offsetDb)
{
    return PlayLevelOffset (offsetDb) && SendStore();
}

// Fills the first four entries of status from the reply and leaves the other four as they were.
// value is written only on variants that report one, so callers should give it a starting value.
// When the result is false, neither has been touched.
bool Gen1Monitor::ReadStatus (int status[8], double& value)
{
    KNetMessage message;
    if (! IsOnline())
        return false;

    KNetCommandBuilder::ReadStatus (message, (uint8_t) busAddress);
    if (! Send (message))
        return false;
    if (! ReplyHasData (message, kStatusBytes))
    {
        Log (juce::String::formatted ("status reply of %d bytes is too short: ignored", message.response.length));
        return false;
    }

    const auto& r = message.response.data;
    for (int i = 0; i < kStatusBytes; ++i)
        status[i] = r[(size_t) (kReplyDataIndex + i)];

    if (variant.reportsStatusValue)
    {
        const int s3 = status[2], s4 = status[3];
        // The offset of 8191 keeps the logarithm's argument above 0. Bytes 0 and 0 give 8191 * 256
        // / 8388607 = 0.25, about -12 dB; bytes 96 and 1 give 32768 * 256 / 8388607, practically 0
        // dB.
        const float scaled = (float) ((s3 * 256 + s4 + 8191) * 256) / (float) kFullScale;
        value = (double) (20.0f * std::log10 (scaled));
    }
    return true;
}

// The switch is bit 0 of the first status byte. A status that cannot be read also gives false, so
// false does not prove that the switch is off.
bool Gen1Monitor::IsStoredSwitchOn()
{
    int status[8] {};
    double value = 0.0;
    return ReadStatus (status, value) && (status[0] & 0x01) != 0;
}

// Always returns true and always sets seconds. The default stands when the loudspeaker is offline,
// the reply is too short, the reported time is below the minimum, or a refusal does not carry the
// no-latency echo.
bool Gen1Monitor::GetSystemLatency (double& seconds)
{
    KNetMessage message;
    seconds = kDefaultLatencySeconds;
    if (! IsOnline())
        return true;

    KNetCommandBuilder::ReadLatency (message, (uint8_t) busAddress);
    engine->Transact (message);
    const auto& r = message.response.data;
    if (message.IsAccepted())
    {
        if (ReplyHasData (message, kLatencyBytes))
        {
            // Three bytes, high byte first, in microseconds. 00 3E 80 is 16000, which gives 0.016
            // s; 00 13 88 is 5000, below the minimum, so the default stays.
            const double us = (double) (((uint32_t) r[2] << 16) | ((uint32_t) r[3] << 8) | r[4]);
            if (us >= kMinimumReportedLatencyUs)
                seconds = us / 1000000.0;
        }
        return true;
    }

    // Reached only when the read was not accepted. Either byte matching is enough.
    if (r[2] == kNoLatencyEcho2 || r[3] == kNoLatencyEcho3)
        seconds = 0.0;
    return true;
}

// Reads the power-saving delay and the sensitivity as the loudspeaker's own code, not as the 0, 1,
// 2 scale SetQVZ takes. On false both arguments keep their values.
bool Gen1Monitor::GetQVZ (int& delay, int& sensitivityCode)
{
    KNetMessage message;
    if (! variant.optionalGainAndQvz || ! IsOnline())
        return false;

    KNetCommandBuilder::ReadQvzGen1 (message, (uint8_t) busAddress);
    if (! Send (message) || ! ReplyHasData (message, kQvzReplyBytes))
        return false;
    sensitivityCode = message.response.data[2];
    delay = message.response.data[4];
    return true;
}

// A negative delay or sensitivity means keep what the loudspeaker has. Both travel in one request,
// so changing one alone requires reading the other first. If both are given, a failed read does
// not matter.
bool Gen1Monitor::SetQVZ (int delay, int sensitivity)
{
    KNetMessage message;
    if (! variant.optionalGainAndQvz || ! IsOnline())
        return false;

    int currentDelay = 0, currentCode = 0;
    const bool known = GetQVZ (currentDelay, currentCode);
    if ((delay < 0 || sensitivity < 0) && ! known)
    {
        // Keeping the loudspeaker's value needs that value; sending a guess
        // would change a setting the user did not touch.
        Log ("current power-saving settings could not be read: nothing sent");
        return false;
    }

    // The delay goes out as one byte, so it is capped at 255 before the cast; 300 would otherwise
    // wrap to 44.
    const int newDelay = delay < 0 ? currentDelay : std::min (delay, kMaxQvzDelay);
    uint8_t code = kQvzLowSensitivity;
    // A kept sensitivity is sent back as the code that was read, even if it is none of the three
    // known here. With current code 0x10, delay 300 and sensitivity -1 send 255 and 0x10. Values
    // of 2 and above leave the low setting.
    if (sensitivity < 0)
        code = (uint8_t) currentCode;
    else if (sensitivity == 0)
        code = kQvzHighSensitivity;
    else if (sensitivity == 1)
        code = kQvzMediumSensitivity;

    KNetCommandBuilder::SetQvzGen1 (message, (uint8_t) busAddress, (uint8_t) newDelay, code);
    return Send (message);
}

#include "TwowayGen2.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    using TwowayGen2Filters::Outcome;

    constexpr uint8_t kFullBandOff = 0x00;

    // Status bytes that carry the stored-settings switch.
    constexpr int kStoredSwitchStatus = 3;     // bit 0
    constexpr int kStoredSwitchStatusAlt = 0;  // bit 7

    // Signal mode of the reference-level signal.
    constexpr int kReferenceSignalLevel = 6;

    // The measurement runs full band.
    constexpr int kMeasurementCrossover = DeviceModel::kFullBandCrossover;

    // The crossover travels in one byte.
    constexpr int kMaxCrossoverHz = 255;

    const char* const kModels[] = { "K201A", "K202A", "K203A", "K204A", "K210A", "K216C", "K217A",
                                    "K224A", "K209A", "K238A", "K239B", "K239R", "K239" };
}

bool TwowayGen2::HandlesModel (const juce::String& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

TwowayGen2::TwowayGen2()
{
    className = kClassName;
    ResetFilters();
    AddFamilyEditorRecords();
}

TwowayGen2::TwowayGen2 (const TwowayGen2& source, bool copyCalibration)
    : DeviceModel (source, copyCalibration),
      crossoverFrequency (source.crossoverFrequency)
{
    className = kClassName;
    if (copyCalibration)
    {
        const size_t records = std::min (source.editorFilters.size(), (size_t) 24);
        editorFilters.assign (source.editorFilters.begin(), source.editorFilters.begin() + (long) records);
        lowShelves = source.lowShelves;
        highShelves = source.highShelves;
        notches = source.notches;
    }
    else
    {
        ResetFilters();
        AddFamilyEditorRecords();
    }
}

void TwowayGen2::ResetFilters()
{
    for (auto& s : lowShelves)
        s = { kDefaultLowShelfHz, 0.0f, kSampleRate };
    for (auto& s : highShelves)
        s = { kDefaultHighShelfHz, 0.0f, kSampleRate };
    for (auto& n : notches)
        n = Notch();
}

void TwowayGen2::AddFamilyEditorRecords()
{
    auto add = [this] (const char* type, int index, double frequency)
    {
        FilterRecord r;
        r.index = index;
        r.scope = FilterRecord::kScopeDevice;
        r.type = type;
        r.frequency = frequency;
        r.gain = 0.0;
        r.q = 1.0;
        r.sampleRate = kSampleRate;
        r.ComputeCoefficients();
        editorFilters.push_back (r);
    };

    for (int i = 1; i <= kShelfCount; ++i)
        add ("LPS", i, kDefaultLowShelfHz);
    for (int i = 1; i <= kShelfCount; ++i)
        add ("HPS", i, kDefaultHighShelfHz);
    for (int i = 1; i <= kNotchCount; ++i)
        add (FilterRecord::kTypeNotch, i, 100.0 * i);
}

int TwowayGen2::GetSampleRateWord (int slot) const noexcept
{
    if (slot >= 0 && slot < kShelfCount)
        return lowShelves[(size_t) slot].sampleRateWord;
    if (slot >= kFirstHighShelfSlot && slot < kFirstNotchSlot)
        return highShelves[(size_t) (slot - kFirstHighShelfSlot)].sampleRateWord;
    if (slot >= kFirstNotchSlot && slot < kFilterSlotCount)
        return notches[(size_t) (slot - kFirstNotchSlot)].sampleRateWord;
    return 0;
}

// ---- level, delay, gain ---------------------------------------------------------

bool TwowayGen2::SetDelay (double ms, bool sendOnly)
{
    // The argument, not the limited value, with the video delay on top; the
    // sum is limited again.
    return TakeDelay (ms, sendOnly, kMaxDelayMs) && SendDelay (LimitedDelayToSend (ms, kMaxDelayMs));
}

bool TwowayGen2::SetOptionalGain (float db, bool sendOnly)
{
    if (! TakeOptionalGain (db, sendOnly, optionalGain))
        return false;
    KNetCommandBuilder::SetOptionalGain (message, (uint8_t) busAddress, db);
    return Send();
}

bool TwowayGen2::GetOptionalGain (float& db)
{
    db = (float) optionalGain;
    return false;
}

bool TwowayGen2::SetCrossover (int hz, bool sendOnly)
{
    if (! TakeCrossover (hz, sendOnly, kMaxCrossoverHz, crossoverFrequency) || ! IsOnline())
        return false;

    KNetCommandBuilder::SetCrossoverGen2 (message, (uint8_t) busAddress, hz);
    return Send();
}

bool TwowayGen2::SetStartupLevel (double db)
{
    if (! CanSendStartupLevel (db))
        return false;
    return requests.SendStartupLevel (db);
}

// ---- filters --------------------------------------------------------------------

void TwowayGen2::SendFilter (int slot, const TwowayGen2Filters::Biquad& biquad, Outcome outcome,
                             const char* what, int number, float frequency)
{
    if (outcome == Outcome::notRunnable)
        Log (juce::String::formatted ("%s %d at %g Hz cannot run at %d Hz: sent flat", what, number, (double) frequency, kSampleRate));
    TwowayGen2Filters::BuildWrite (message, (uint8_t) busAddress, (uint8_t) slot, biquad);
    Send();
}

void TwowayGen2::SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly)
{
    if (index < 0 || index >= kNotchCount)
    {
        Log (juce::String::formatted ("there is no notch %d: ignored", index + 1));
        return;
    }
    if (! AllFinite ({ frequency, gain, q }))
    {
        Log (juce::String::formatted ("notch %d is not a number: ignored", index + 1));
        return;
    }

    gain = std::min (gain, kMaxNotchGainDb);
    if (q > kMaxNotchQ)
        q = kMaxNotchQ;
    else if (q <= 0.0f)
        q = kMinNotchQ;

    auto& notch = notches[(size_t) index];
    if (! sendOnly)
    {
        notch.frequency = frequency;
        notch.gain = gain;
        notch.q = q;
    }
    notch.sampleRateWord = kSampleRate;
    if (! IsOnline())
        return;

    Outcome outcome;
    const auto biquad = TwowayGen2Filters::Peaking (frequency, gain, q, kSampleRate, outcome);
    SendFilter (kFirstNotchSlot + index, biquad, outcome, "notch", index + 1, frequency);
}

void TwowayGen2::SetLowShelf (int index, float& frequency, float& gain, bool sendOnly)
{
    SetShelf (ShelfKind::low, index, frequency, gain, sendOnly);
}

void TwowayGen2::SetHighShelf (int index, float& frequency, float& gain, bool sendOnly)
{
    SetShelf (ShelfKind::high, index, frequency, gain, sendOnly);
}

void TwowayGen2::SetShelf (ShelfKind kind, int index, float& frequency, float& gain, bool sendOnly)
{
    const char* name = kind == ShelfKind::low ? "low shelf" : "high shelf";
    if (index < 0 || index >= kShelfCount)
    {
        Log (juce::String::formatted ("there is no %s %d: ignored", name, index + 1));
        return;
    }
    if (! AllFinite ({ frequency, gain }))
    {
        Log (juce::String::formatted ("%s %d is not a number: ignored", name, index + 1));
        return;
    }

    gain = std::min (gain, index == 0 ? kMaxFirstShelfGainDb : kMaxSecondShelfGainDb);

    auto& shelf = ShelvesOf (kind)[(size_t) index];
    if (! sendOnly)
    {
        shelf.frequency = frequency;
        shelf.gain = gain;
    }
    shelf.sampleRateWord = kSampleRate;
    if (! IsOnline())
        return;

    Outcome outcome;
    const auto biquad = kind == ShelfKind::low
                            ? TwowayGen2Filters::LowShelf (frequency, gain, TwowayGen2Filters::kGentleShelfQ, kSampleRate, outcome)
                            : TwowayGen2Filters::HighShelf (frequency, gain, TwowayGen2Filters::kSteepShelfQ, kSampleRate, outcome);
    SendFilter (SlotOf (kind, index), biquad, outcome, name, index + 1, frequency);
}

void TwowayGen2::GetLowShelf (int index, float& frequency, float& gain)
{
    GetShelf (ShelfKind::low, index, frequency, gain);
}

void TwowayGen2::GetHighShelf (int index, float& frequency, float& gain)
{
    GetShelf (ShelfKind::high, index, frequency, gain);
}

void TwowayGen2::GetShelf (ShelfKind kind, int index, float& frequency, float& gain)
{
    if (index < 0 || index >= kShelfCount)
        return;

    auto& shelf = ShelvesOf (kind)[(size_t) index];
    // A word of 0 came from a setup file: ask the loudspeaker once more.
    if (shelf.sampleRateWord == 0 && IsOnline())
    {
        TwowayGen2Filters::BuildRead (message, (uint8_t) busAddress, (uint8_t) SlotOf (kind, index));
        engine->Transact (message);
        int rate = 0;
        if (TwowayGen2Filters::ReadSampleRate (message, rate))
            shelf.sampleRateWord = rate;
    }
    frequency = shelf.frequency;
    gain = shelf.gain;
}

void TwowayGen2::GetNotch (int index, float& frequency, float& gain, float& q)
{
    if (index < 0 || index >= kNotchCount)
        return;

    auto& notch = notches[(size_t) index];
    if (notch.sampleRateWord == 0 && IsOnline())
    {
        // Notches always run at the processing rate; the read only wakes the slot.
        notch.sampleRateWord = kSampleRate;
        TwowayGen2Filters::BuildRead (message, (uint8_t) busAddress, (uint8_t) (kFirstNotchSlot + index));
        engine->Transact (message);
    }
    frequency = notch.frequency;
    gain = notch.gain;
    q = notch.q;
}

std::vector<FilterRecord> TwowayGen2::GetFilters()
{
    std::vector<FilterRecord> list;
    list.reserve ((size_t) kFilterSlotCount);

    auto add = [&list] (const char* type, float frequency, float gain, float q, int rate)
    {
        FilterRecord r;
        r.index = (int) list.size();
        r.scope = FilterRecord::kScopeDevice;
        r.type = type;
        r.frequency = frequency;
        r.gain = gain;
        r.q = q;
        r.sampleRate = rate;
        r.ComputeCoefficients();
        list.push_back (r);
    };

    // The drawing uses Q 0.5 for both shelf kinds.
    constexpr float kDrawnShelfQ = 0.5f;
    for (auto& s : lowShelves)
        add (FilterRecord::kTypeLowShelf, s.frequency, s.gain, kDrawnShelfQ, s.sampleRateWord);
    for (auto& s : highShelves)
        add (FilterRecord::kTypeHighShelf, s.frequency, s.gain, kDrawnShelfQ, s.sampleRateWord);
    for (auto& n : notches)
        add (FilterRecord::kTypeNotch, n.frequency, n.gain, n.q, n.sampleRateWord);
    return list;
}

// ---- routing, signal modes, measurement -----------------------------------------

bool TwowayGen2::SetInput (int newInput, bool digitalA, bool digitalB, bool send, bool sendOnly)
{
    if (! sendOnly)
        input = newInput;
    if (! send || ! IsOnline())
        return false;
    const auto source = digitalB ? Gen2Requests::Source::digitalB
                      : digitalA ? Gen2Requests::Source::digitalA
                                 : Gen2Requests::Source::analogue;
    return requests.SendMonitorRouting (newInput, source);
}

void TwowayGen2::SetAesChannels (int channel1, int, int, int, bool, bool sendOnly)
{
    if (! sendOnly)
        aesChannels[0] = channel1;
}

bool TwowayGen2::SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                                int outputLevel, int tone)
{
    if (! IsOnline())
        return false;
    if (f1)
        SetOptionalGain (0.0f, true);
    KNetCommandBuilder::SetSignalModeGen2 (message, (uint8_t) busAddress, f1, f2, f3, f4, f5, f6, f7, f8, f9,
                                           false, false, outputLevel, tone);
    return Send();
}

bool TwowayGen2::SetReferenceSignal (bool on)
{
    return SetOutputMode (false, on, false, false, false, false, false, false, false, kReferenceSignalLevel, 0);
}

bool TwowayGen2::PrepareMeasurement (float masterLevelDb, double, bool bypass, bool measurementCrossover)
{
    if (! IsOnline())
        return false;

    if (bypass)
        SetCalibrationBypass (true, 0.0, false);
    if (measurementCrossover)
    {
        KNetCommandBuilder::SetCrossoverGen2 (message, (uint8_t) busAddress, kMeasurementCrossover);
        Send();
    }
    engine->SetMasterVolume (masterLevelDb);
    // The measurement signal mode; the adapter records while it plays.
    SetOutputMode (false, false, false, false, true, false, false, false, false, 0, 0);
    return true;
}

void TwowayGen2::SetCalibrationBypass (bool full, double, bool)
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
        float frequency = lowShelves[(size_t) i].frequency, gain = 0.0f;
        SetLowShelf (i, frequency, gain, true);
    }
    for (int i = 0; i < kShelfCount; ++i)
    {
        float frequency = highShelves[(size_t) i].frequency, gain = 0.0f;
        SetHighShelf (i, frequency, gain, true);
    }
    for (int i = 0; i < kNotchCount; ++i)
    {
        float frequency = notches[(size_t) i].frequency, gain = 0.0f, q = notches[(size_t) i].q;
        SetNotch (i, frequency, gain, q, true);
    }
}

// ---- everything at once -----------------------------------------------------------

void TwowayGen2::SendAllSettings()
{
    measurementBypass = false;

    if (IsOnline())
    {
        KNetCommandBuilder::Reset (message, (uint8_t) busAddress);
        Send();
    }
    if (engine != nullptr)
        engine->BroadcastCommand04();

    // With flag 0, so the setters' limits apply to the stored values too.
    SetDelay (timeOfFlightDelay, false);
    SetLevel (level, false);
    SetOptionalGain ((float) optionalGain, false);
    for (int i = 0; i < kShelfCount; ++i)
    {
        auto s = lowShelves[(size_t) i];
        SetLowShelf (i, s.frequency, s.gain, false);
    }
    for (int i = 0; i < kShelfCount; ++i)
    {
        auto s = highShelves[(size_t) i];
        SetHighShelf (i, s.frequency, s.gain, false);
    }
    for (int i = 0; i < kNotchCount; ++i)
    {
        auto n = notches[(size_t) i];
        SetNotch (i, n.frequency, n.gain, n.q, false);
    }
    SetCrossover (crossoverFrequency, false);

    if (IsOnline())
    {
        KNetCommandBuilder::SetMonitorFullBand (message, (uint8_t) busAddress, kFullBandOff);
        Send();
    }
}

void TwowayGen2::BackupSettings()
{
    backupLevel = level;
    backupDelay = timeOfFlightDelay;
    backup.optionalGain = optionalGain;
    backup.crossoverFrequency = crossoverFrequency;
    backup.lowShelves = lowShelves;
    backup.highShelves = highShelves;
    backup.notches = notches;
}

void TwowayGen2::RestoreSettings()
{
    level = backupLevel;
    timeOfFlightDelay = backupDelay;
    optionalGain = backup.optionalGain;
    crossoverFrequency = backup.crossoverFrequency;

    // The sample-rate words are the loudspeaker's, not part of the settings.
    auto restoreShelves = [] (std::array<Shelf, kShelfCount>& live, const std::array<Shelf, kShelfCount>& saved)
    {
        for (size_t i = 0; i < live.size(); ++i)
        {
            live[i].frequency = saved[i].frequency;
            live[i].gain = saved[i].gain;
        }
    };
    restoreShelves (lowShelves, backup.lowShelves);
    restoreShelves (highShelves, backup.highShelves);
    for (size_t i = 0; i < notches.size(); ++i)
    {
        notches[i].frequency = backup.notches[i].frequency;
        notches[i].gain = backup.notches[i].gain;
        notches[i].q = backup.notches[i].q;
    }
}

// ---- loudspeaker memory, status, power saving -----------------------------------------

bool TwowayGen2::StoreSettings()
{
    return IsOnline() && requests.SendStore();
}

bool TwowayGen2::StoreSettingsWithLevelOffset (float, float offsetDb)
{
    return PlayLevelOffset (offsetDb) && requests.SendStore();
}

bool TwowayGen2::StoreDefaults()
{
    return IsOnline() && requests.StoreMonitorDefaults();
}

bool TwowayGen2::ReadStatus (int status[8], double& value)
{
    return IsOnline() && requests.ReadStatus (status, value);
}

bool TwowayGen2::IsStoredSwitchOn()
{
    int status[Gen2Requests::kStatusByteCount] {};
    double value = 0.0;
    if (! ReadStatus (status, value))
        return false;
    return (status[kStoredSwitchStatus] & 0x01) != 0 || (status[kStoredSwitchStatusAlt] & 0x80) != 0;
}

bool TwowayGen2::SetQVZ (int delay, int sensitivity)
{
    return IsOnline() && requests.SendQvz (delay, sensitivity);
}

bool TwowayGen2::SetLEDDisable (int value)
{
    return IsOnline() && requests.SendLedDisable (value);
}

bool TwowayGen2::GetSystemLatency (double& seconds)
{
    seconds = kSystemLatencySeconds;
    return true;
}

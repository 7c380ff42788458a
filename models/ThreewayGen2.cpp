#include "ThreewayGen2.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    using TwowayGen2Filters::Outcome;

    // Requests this family builds itself.
    constexpr uint8_t kGroupDelayCommand = 0x43;
    constexpr uint8_t kFullBandOff = 0x00;

    // Status bytes that carry the stored-settings switch.
    constexpr int kStoredSwitchStatus = 3;     // bit 0
    constexpr int kStoredSwitchStatusAlt = 0;  // bit 7

    // Signal mode of the reference-level signal.
    constexpr int kReferenceSignalLevel = 6;

    // The measurement runs full band, without the woofer system.
    constexpr int kMeasurementCrossover = DeviceModel::kFullBandCrossover;

    // The processor needs this long after a change of its group delay
    // compensation before filters written to it take.
    constexpr int kGroupDelaySettleMs = 50;

    // The crossover travels in one byte.
    constexpr int kMaxCrossoverHz = 255;

    // Notches left free for the measurement: the optimiser places its
    // notches in 1 to 12.
    constexpr int kFirstMeasurementFreeNotch = 12;

    const char* const kModels[] = { "K205B", "K206A", "K207A", "K208A" };

    int GroupDelayModeOf (int mode)
    {
        return mode == DeviceModel::kGroupDelayCompensationOn ? DeviceModel::kGroupDelayCompensationOn
                                                              : DeviceModel::kGroupDelayCompensationOff;
    }
}

bool ThreewayGen2::HandlesModel (const juce::String& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

ThreewayGen2::ThreewayGen2()
{
    className = kClassName;
    rateFlatness = 0.0f;
    rateCorrelated = 0.0f;
    BassExtensionXO = kFullBandCrossover;
    groupDelayCompensation = kGroupDelayCompensationOn;
    ResetFilters();
    PresetBanks();
    backup.banks = banks;
}

ThreewayGen2::ThreewayGen2 (const ThreewayGen2& source, bool copyCalibration)
    : DeviceModel (source, copyCalibration),
      crossoverFrequency (source.crossoverFrequency),
      phaseCalibratedWith (source.phaseCalibratedWith)
{
    className = kClassName;
    BassExtensionXO = source.BassExtensionXO;
    BassExtensionMode = source.BassExtensionMode;
    if (copyCalibration)
    {
        lowShelves = source.lowShelves;
        highShelves = source.highShelves;
        notches = source.notches;
        rateFlatness = source.rateFlatness;
        rateCorrelated = source.rateCorrelated;
        for (int i = kFirstPresetEntry; i < kFirstPresetEntry + kPresetEntryCount; ++i)
            banks[2].entries[(size_t) i] = source.banks[2].entries[(size_t) i];
    }
    else
    {
        ResetFilters();
        PresetBanks();
        rateFlatness = 0.0f;
        rateCorrelated = 0.0f;
    }
    backup.banks = banks;
}

void ThreewayGen2::ResetFilters()
{
    for (auto& s : lowShelves)
        s = { kDefaultLowShelfHz, 0.0f, kSampleRate };
    for (auto& s : highShelves)
        s = { kDefaultHighShelfHz, 0.0f, kSampleRate };
    for (auto& n : notches)
        n = Notch();
}

void ThreewayGen2::PresetBanks()
{
    for (int i = kFirstPresetEntry; i < kFirstPresetEntry + kPresetEntryCount; ++i)
    {
        auto& e = banks[2].entries[(size_t) i];
        e = FilterBankEntry();
        e.sampleRate = kSampleRate;
        e.frequency = kPresetEntryHz;
        e.gain = 0.0f;
        e.q = 1.0f;
    }
}

int ThreewayGen2::GetSampleRateWord (int slot) const noexcept
{
    if (slot >= 0 && slot < kShelfCount)
        return lowShelves[(size_t) slot].sampleRateWord;
    if (slot >= kFirstHighShelfSlot && slot < kFirstNotchSlot)
        return highShelves[(size_t) (slot - kFirstHighShelfSlot)].sampleRateWord;
    if (slot >= kFirstNotchSlot && slot < kFilterSlotCount)
        return notches[(size_t) (slot - kFirstNotchSlot)].sampleRateWord;
    return 0;
}

const FilterBank& ThreewayGen2::GetBank (int number) const noexcept
{
    return number >= 1 && number <= kBankCount ? banks[(size_t) (number - 1)] : banks[0];
}

// ---- level, delay, gain ---------------------------------------------------------

bool ThreewayGen2::SetDelay (double ms, bool sendOnly)
{
    // The argument, not the limited value, with the video delay on top; the
    // sum is limited again.
    return TakeDelay (ms, sendOnly, kMaxDelayMs) && SendDelay (LimitedDelayToSend (ms, kMaxDelayMs));
}

bool ThreewayGen2::SetOptionalGain (float db, bool sendOnly)
{
    if (! TakeOptionalGain (db, sendOnly, optionalGain))
        return false;
    KNetCommandBuilder::SetOptionalGain (message, (uint8_t) busAddress, db);
    return Send();
}

bool ThreewayGen2::GetOptionalGain (float& db)
{
    db = (float) optionalGain;
    return false;
}

bool ThreewayGen2::SetCrossover (int hz, bool sendOnly)
{
    if (! TakeCrossover (hz, sendOnly, kMaxCrossoverHz, crossoverFrequency) || ! IsOnline())
        return false;

    KNetCommandBuilder::SetCrossoverGen2 (message, (uint8_t) busAddress, hz);
    return Send();
}

bool ThreewayGen2::SetStartupLevel (double db)
{
    if (! CanSendStartupLevel (db))
        return false;
    return requests.SendStartupLevel (db);
}

// ---- woofer system and group delay ------------------------------------------------

void ThreewayGen2::GetBassExtension (int& mode, int& hz)
{
    mode = 0;
    hz = BassExtensionXO;
}

bool ThreewayGen2::SetBassExtensionXO (int hz, bool sendOnly)
{
    if (hz < 0 || hz > kMaxBassExtensionHz)
    {
        Log (juce::String::formatted ("bass-extension crossover of %d Hz cannot be sent: ignored", hz));
        return false;
    }
    if (! sendOnly)
        BassExtensionXO = hz;
    if (! IsOnline())
        return false;

    KNetCommandBuilder::SetExtensionCrossover (message, (uint8_t) busAddress, hz);
    return Send();
}

bool ThreewayGen2::SetGroupDelayCompensation (int mode, bool sendOnly)
{
    // Stored as what the loudspeaker gets, so that the setup file brings
    // back the same setting.
    const int sent = GroupDelayModeOf (mode);
    if (! sendOnly)
        groupDelayCompensation = sent;
    if (! IsOnline())
        return false;

    message.BeginRequest ((uint8_t) busAddress, kGroupDelayCommand);
    message.request.AppendByte (0x00);
    message.request.AppendByte ((uint8_t) sent);
    message.EndRequest();
    return Send();
}

bool ThreewayGen2::GetGroupDelayCompensation (int& mode)
{
    mode = groupDelayCompensation;
    return true;
}

// ---- filters --------------------------------------------------------------------

void ThreewayGen2::SendFilter (int slot, const TwowayGen2Filters::Biquad& biquad, Outcome outcome,
                               const char* what, int number, float frequency)
{
    if (outcome == Outcome::notRunnable)
        Log (juce::String::formatted ("%s %d at %g Hz cannot run at %d Hz: sent flat", what, number, (double) frequency, kSampleRate));
    TwowayGen2Filters::BuildWrite (message, (uint8_t) busAddress, (uint8_t) slot, biquad);
    Send();
}

void ThreewayGen2::SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly)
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

void ThreewayGen2::SetLowShelf (int index, float& frequency, float& gain, bool sendOnly)
{
    SetShelf (ShelfKind::low, index, frequency, gain, sendOnly);
}

void ThreewayGen2::SetHighShelf (int index, float& frequency, float& gain, bool sendOnly)
{
    SetShelf (ShelfKind::high, index, frequency, gain, sendOnly);
}

void ThreewayGen2::SetShelf (ShelfKind kind, int index, float& frequency, float& gain, bool sendOnly)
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

    // Both shelf kinds of these monitors have the gentle slope.
    Outcome outcome;
    const auto biquad = kind == ShelfKind::low
                            ? TwowayGen2Filters::LowShelf (frequency, gain, TwowayGen2Filters::kGentleShelfQ, kSampleRate, outcome)
                            : TwowayGen2Filters::HighShelf (frequency, gain, TwowayGen2Filters::kGentleShelfQ, kSampleRate, outcome);
    SendFilter (SlotOf (kind, index), biquad, outcome, name, index + 1, frequency);
}

void ThreewayGen2::SendFlatShelf (ShelfKind kind, int index, bool sendOnly)
{
    // From copies: a send-only call must not touch the stored values, not even by limiting them.
    float frequency = ShelvesOf (kind)[(size_t) index].frequency, gain = 0.0f;
    SetShelf (kind, index, frequency, gain, sendOnly);
}

void ThreewayGen2::SendFlatNotch (int index, bool sendOnly)
{
    const auto& n = notches[(size_t) index];
    float frequency = n.frequency, gain = 0.0f, q = n.q;
    SetNotch (index, frequency, gain, q, sendOnly);
}

void ThreewayGen2::GetLowShelf (int index, float& frequency, float& gain)
{
    GetShelf (ShelfKind::low, index, frequency, gain);
}

void ThreewayGen2::GetHighShelf (int index, float& frequency, float& gain)
{
    GetShelf (ShelfKind::high, index, frequency, gain);
}

void ThreewayGen2::GetShelf (ShelfKind kind, int index, float& frequency, float& gain)
{
    if (index < 0 || index >= kShelfCount)
        return;

    const auto& shelf = ShelvesOf (kind)[(size_t) index];
    // A word of 0 came from a setup file. These monitors answer the read but
    // report no rate the model could keep: the word stays 0.
    if (shelf.sampleRateWord == 0 && IsOnline())
    {
        TwowayGen2Filters::BuildRead (message, (uint8_t) busAddress, (uint8_t) SlotOf (kind, index));
        Send();
    }
    frequency = shelf.frequency;
    gain = shelf.gain;
}

void ThreewayGen2::GetNotch (int index, float& frequency, float& gain, float& q)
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

std::vector<FilterRecord> ThreewayGen2::GetFilters()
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

bool ThreewayGen2::SetInput (int newInput, bool digitalA, bool digitalB, bool send, bool sendOnly)
{
    if (! sendOnly)
        input = newInput;
    if (! send || ! IsOnline())
        return false;
    const auto source = digitalA ? Gen2Requests::Source::digitalA
                      : digitalB ? Gen2Requests::Source::digitalB
                                 : Gen2Requests::Source::analogue;
    return requests.SendMonitorRouting (newInput, source);
}

void ThreewayGen2::SetAesChannels (int channel1, int, int, int, bool, bool sendOnly)
{
    if (! sendOnly)
        aesChannels[0] = channel1;
}

bool ThreewayGen2::SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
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

bool ThreewayGen2::SetReferenceSignal (bool on)
{
    return SetOutputMode (false, on, false, false, false, false, false, false, false, kReferenceSignalLevel, 0);
}

bool ThreewayGen2::PrepareMeasurement (float masterLevelDb, double, bool bypass, bool measurementCrossover)
{
    if (! IsOnline())
        return false;

    if (bypass)
    {
        SetCalibrationBypass (true, 0.0, false);
    }
    else
    {
        // The room is measured with the stored settings, less the filters the
        // calibration is about to replace; those are cleared for good.
        SendAllSettings();
        SetOptionalGain (0.0f, true);
        for (int i = 0; i < kShelfCount; ++i)
            SendFlatShelf (ShelfKind::low, i, false);
        SendFlatShelf (ShelfKind::high, 0, false);
        for (int i = kFirstMeasurementFreeNotch; i < kNotchCount; ++i)
            SendFlatNotch (i, false);
    }

    if (measurementCrossover)
    {
        KNetCommandBuilder::SetCrossoverGen2 (message, (uint8_t) busAddress, kMeasurementCrossover);
        Send();
        KNetCommandBuilder::SetExtensionCrossover (message, (uint8_t) busAddress, kMeasurementCrossover);
        Send();
    }
    engine->SetMasterVolume (masterLevelDb);
    // The measurement signal mode; the adapter records while it plays.
    SetOutputMode (false, false, false, false, true, false, false, false, false, 0, 0);
    return true;
}

void ThreewayGen2::SetCalibrationBypass (bool full, double, bool)
{
    measurementBypass = full;
    SetDelay (0.0, true);
    SetGroupDelayCompensation (groupDelayCompensation, true);
    if (IsOnline())
        engine->GetClock().SleepMs (kGroupDelaySettleMs);
    if (full)
    {
        SetLevel (0.0, true);
        SetOptionalGain (0.0f, true);
    }

    for (int i = 0; i < kShelfCount; ++i)
        SendFlatShelf (ShelfKind::low, i, true);
    for (int i = 0; i < kShelfCount; ++i)
        SendFlatShelf (ShelfKind::high, i, true);
    for (int i = 0; i < kNotchCount; ++i)
        SendFlatNotch (i, true);
}

// ---- everything at once -----------------------------------------------------------

void ThreewayGen2::SendAllSettings()
{
    measurementBypass = false;

    if (IsOnline())
    {
        KNetCommandBuilder::Reset (message, (uint8_t) busAddress);
        Send();
    }

    // With flag 0, so the setters' limits apply to the stored values too.
    SetDelay (timeOfFlightDelay, false);
    SetLevel (level, false);
    SetOptionalGain ((float) optionalGain, false);
    SetGroupDelayCompensation (groupDelayCompensation, false);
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
    SetBassExtensionXO (BassExtensionXO, false);

    if (IsOnline())
    {
        KNetCommandBuilder::SetMonitorFullBand (message, (uint8_t) busAddress, kFullBandOff);
        Send();
    }
}

void ThreewayGen2::BackupSettings()
{
    backupLevel = level;
    backupDelay = timeOfFlightDelay;
    backupBassExtensionXO = BassExtensionXO;
    backupBassExtensionMode = BassExtensionMode;
    backupGroupDelayCompensation = groupDelayCompensation;
    backup.optionalGain = optionalGain;
    backup.crossoverFrequency = crossoverFrequency;
    backup.lowShelves = lowShelves;
    backup.highShelves = highShelves;
    backup.notches = notches;
    backup.banks = banks;
}

void ThreewayGen2::RestoreSettings()
{
    level = backupLevel;
    timeOfFlightDelay = backupDelay;
    BassExtensionXO = backupBassExtensionXO;
    BassExtensionMode = backupBassExtensionMode;
    groupDelayCompensation = backupGroupDelayCompensation;
    optionalGain = backup.optionalGain;
    crossoverFrequency = backup.crossoverFrequency;
    banks = backup.banks;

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

bool ThreewayGen2::StoreSettings()
{
    return IsOnline() && requests.SendStore();
}

bool ThreewayGen2::StoreSettingsWithLevelOffset (float, float offsetDb)
{
    return PlayLevelOffset (offsetDb) && requests.SendStore();
}

bool ThreewayGen2::StoreDefaults()
{
    return IsOnline() && requests.StoreMonitorDefaults();
}

bool ThreewayGen2::ReadStatus (int status[8], double& value)
{
    return IsOnline() && requests.ReadStatus (status, value);
}

bool ThreewayGen2::IsStoredSwitchOn()
{
    int status[Gen2Requests::kStatusByteCount] {};
    double value = 0.0;
    if (! ReadStatus (status, value))
        return false;
    return (status[kStoredSwitchStatus] & 0x01) != 0 || (status[kStoredSwitchStatusAlt] & 0x80) != 0;
}

bool ThreewayGen2::SetQVZ (int delay, int sensitivity)
{
    return IsOnline() && requests.SendQvz (delay, sensitivity);
}

bool ThreewayGen2::SetLEDDisable (int value)
{
    return IsOnline() && requests.SendLedDisable (value);
}

bool ThreewayGen2::GetSystemLatency (double& seconds)
{
    seconds = kSystemLatencySeconds;
    return true;
}

#include "TwowayGen2.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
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
        shelves.CopyFrom (source.shelves);
        notches.CopyFrom (source.notches);
    }
    else
    {
        ResetFilters();
        AddFamilyEditorRecords();
    }
}

void TwowayGen2::ResetFilters()
{
    shelves.Reset();
    notches.Reset();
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
        add ("LPS", i, Gen2Shelves::kDefaultLowHz);
    for (int i = 1; i <= kShelfCount; ++i)
        add ("HPS", i, Gen2Shelves::kDefaultHighHz);
    for (int i = 1; i <= kNotchCount; ++i)
        add (FilterRecord::kTypeNotch, i, 100.0 * i);
}

int TwowayGen2::GetSampleRateWord (int slot) const noexcept
{
    return slot < kFirstNotchSlot ? shelves.SampleRateWord (slot) : notches.SampleRateWord (slot);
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

std::vector<FilterRecord> TwowayGen2::GetFilters()
{
    std::vector<FilterRecord> list;
    list.reserve ((size_t) kFilterSlotCount);
    shelves.AddRecords (list);
    notches.AddRecords (list);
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

    // Neutral filters.
    for (auto kind : { Gen2Shelves::Kind::low, Gen2Shelves::Kind::high })
        for (int i = 0; i < kShelfCount; ++i)
            shelves.SendFlat (kind, i, true);
    for (int i = 0; i < kNotchCount; ++i)
        notches.SendFlat (i, true);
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
    shelves.SendStored();
    notches.SendStored();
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
    shelves.Backup();
    notches.Backup();
}

void TwowayGen2::RestoreSettings()
{
    level = backupLevel;
    timeOfFlightDelay = backupDelay;
    optionalGain = backup.optionalGain;
    crossoverFrequency = backup.crossoverFrequency;
    shelves.Restore();
    notches.Restore();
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

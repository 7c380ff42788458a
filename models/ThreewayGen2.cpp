#include "ThreewayGen2.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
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
        shelves.CopyFrom (source.shelves);
        notches.CopyFrom (source.notches);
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
    shelves.Reset();
    notches.Reset();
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
    return slot < kFirstNotchSlot ? shelves.SampleRateWord (slot) : notches.SampleRateWord (slot);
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

std::vector<FilterRecord> ThreewayGen2::GetFilters()
{
    std::vector<FilterRecord> list;
    list.reserve ((size_t) kFilterSlotCount);
    shelves.AddRecords (list);
    notches.AddRecords (list);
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
            shelves.SendFlat (Gen2Shelves::Kind::low, i, false);
        shelves.SendFlat (Gen2Shelves::Kind::high, 0, false);
        for (int i = kFirstMeasurementFreeNotch; i < kNotchCount; ++i)
            notches.SendFlat (i, false);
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

    for (auto kind : { Gen2Shelves::Kind::low, Gen2Shelves::Kind::high })
        for (int i = 0; i < kShelfCount; ++i)
            shelves.SendFlat (kind, i, true);
    for (int i = 0; i < kNotchCount; ++i)
        notches.SendFlat (i, true);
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
    shelves.SendStored();
    notches.SendStored();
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
    shelves.Backup();
    notches.Backup();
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
    shelves.Restore();
    notches.Restore();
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

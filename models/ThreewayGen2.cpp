/*
 * Keeps the settings of a three-way monitor with a separate woofer system and turns them into
 * requests on the bus. The setters here store a value unless told to send only, then send it if
 * the monitor is online, so settings can be edited offline and go out later when SendAllSettings
 * replays them. Preparing a measurement either plays everything flat or replays the stored
 * settings and then flattens some filters. Backup and restore work on the stored fields, the
 * filter banks among them.
 */
#include "ThreewayGen2.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>

namespace
{
    // Requests this family builds itself.
    constexpr uint8_t kGroupDelayCommand = 0x43;
    constexpr uint8_t kFullBandOff = 0x00;

    // The measurement runs full band, without the woofer system.
    constexpr int kMeasurementCrossover = DeviceModel::kFullBandCrossover;

    // The processor needs this long after a change of its group delay
    // compensation before filters written to it take.
    constexpr int kGroupDelaySettleMs = 50;

    // Notches left free for the measurement: the optimiser places its
    // notches in 1 to 12.
    constexpr int kFirstMeasurementFreeNotch = 12;

    const char* const kModels[] = { "K205B", "K206A", "K207A", "K208A" };

    // Folds any mode to one of two values: the On constant stays On, and everything else, an
    // unknown number from a setup file included, becomes Off.
    int GroupDelayModeOf (int mode)
    {
        return mode == DeviceModel::kGroupDelayCompensationOn ? DeviceModel::kGroupDelayCompensationOn
                                                              : DeviceModel::kGroupDelayCompensationOff;
    }
}

// The text must match a whole entry, case included: "K205B" is taken, "K205A" is not.
bool ThreewayGen2::HandlesModel (const juce::String& model)
{
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

ThreewayGen2::ThreewayGen2()
    : Gen2Monitor (kVariant)
{
    className = kClassName;
    rateFlatness = 0.0f;
    rateCorrelated = 0.0f;
    BassExtensionXO = kFullBandCrossover;
    groupDelayCompensation = kGroupDelayCompensationOn;
    PresetBanks();
    backupBanks = banks;
}

// The woofer crossover and the phase's serial text are copied whatever copyCalibration says. Only
// the two rates and the preset entries of the third bank depend on it; without calibration these
// start as in a new model.
ThreewayGen2::ThreewayGen2 (const ThreewayGen2& source, bool copyCalibration)
    : Gen2Monitor (source, copyCalibration, kVariant),
      phaseCalibratedWith (source.phaseCalibratedWith)
{
    className = kClassName;
    BassExtensionXO = source.BassExtensionXO;
    BassExtensionMode = source.BassExtensionMode;
    if (copyCalibration)
    {
        rateFlatness = source.rateFlatness;
        rateCorrelated = source.rateCorrelated;
        for (int i = kFirstPresetEntry; i < kFirstPresetEntry + kPresetEntryCount; ++i)
            banks[2].entries[(size_t) i] = source.banks[2].entries[(size_t) i];
    }
    else
    {
        PresetBanks();
        rateFlatness = 0.0f;
        rateCorrelated = 0.0f;
    }
    // Done last, once the entries are final, so that a restore without an earlier backup brings
    // back this copy's own banks.
    backupBanks = banks;
}

void ThreewayGen2::PresetBanks()
{
    for (int i = kFirstPresetEntry; i < kFirstPresetEntry + kPresetEntryCount; ++i)
    {
        // Index 2 is the bank that GetBank calls number 3. The entry is reset as a whole first, so
        // fields not set below fall back to their defaults.
        auto& e = banks[2].entries[(size_t) i];
        e = FilterBankEntry();
        e.sampleRate = kSampleRate;
        e.frequency = kPresetEntryHz;
        e.gain = 0.0f;
        e.q = 1.0f;
    }
}

// Numbers count from 1, so 3 gives banks[2]; 0 or a number above kBankCount gives the first bank.
// The reference points into the model, so a later RestoreSettings changes what the caller sees.
const FilterBank& ThreewayGen2::GetBank (int number) const noexcept
{
    return number >= 1 && number <= kBankCount ? banks[(size_t) (number - 1)] : banks[0];
}

// ---- woofer system and group delay ------------------------------------------------

void ThreewayGen2::GetBassExtension (int& mode, int& hz)
{
    mode = 0;
    hz = BassExtensionXO;
}

// False does not mean that nothing was stored: offline, a valid value is kept and still answers
// false. Only a value out of range leaves the stored one untouched.
bool ThreewayGen2::SetBassExtensionXO (int hz, bool sendOnly)
{
    KNetMessage message;
    // Both ends of the range pass. The check stands before the store, so a refused value such as
    // -1 never reaches the field that SendAllSettings sends.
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
    return Send (message);
}

bool ThreewayGen2::SetGroupDelayCompensation (int mode, bool sendOnly)
{
    KNetMessage message;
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
    return Send (message);
}

bool ThreewayGen2::GetGroupDelayCompensation (int& mode)
{
    mode = groupDelayCompensation;
    return true;
}

// ---- measurement ------------------------------------------------------------------

bool ThreewayGen2::PrepareMeasurement (float masterLevelDb, double, bool bypass, bool measurementCrossover)
{
    KNetMessage message;
    if (! IsOnline())
        return false;

    // Either branch also settles measurementBypass: the first sets it, the second clears it
    // through SendAllSettings.
    if (bypass)
    {
        SetCalibrationBypass (true, 0.0, false);
    }
    else
    {
        // The room is measured with the stored settings, less the filters the
        // calibration is about to replace; those are cleared for good.
        SendAllSettings();
        // Has to follow SendAllSettings, which sends the stored gain. Being send-only, it leaves
        // that gain stored for the next full send.
        SetOptionalGain (0.0f, true);
        for (int i = 0; i < kShelfCount; ++i)
            shelves.SendFlat (Gen2Shelves::Kind::low, i, false);
        shelves.SendFlat (Gen2Shelves::Kind::high, 0, false);
        // Indexes count from 0, so 12 is the thirteenth notch: notches 1 to 12 keep playing as
        // SendAllSettings sent them.
        for (int i = kFirstMeasurementFreeNotch; i < kNotchCount; ++i)
            notches.SendFlat (i, false);
    }

    // Built directly, not through the setters, so both stored crossovers survive the measurement.
    // It comes after the branch above because SendAllSettings would put the stored crossovers
    // back.
    if (measurementCrossover)
    {
        KNetCommandBuilder::SetCrossoverGen2 (message, (uint8_t) busAddress, kMeasurementCrossover);
        Send (message);
        KNetCommandBuilder::SetExtensionCrossover (message, (uint8_t) busAddress, kMeasurementCrossover);
        Send (message);
    }
    engine->SetMasterVolume (masterLevelDb);
    // The measurement signal mode; the adapter records while it plays.
    SetOutputMode (false, false, false, false, true, false, false, false, false, 0, 0);
    // True says the sequence was sent, not that each request was accepted.
    return true;
}

// With full false, the level and optional gain stay as they are; delay and filters are flattened
// either way. The setters are called send-only, so SendAllSettings can end the bypass from the
// stored values.
void ThreewayGen2::SetCalibrationBypass (bool full, double, bool)
{
    measurementBypass = full;
    SetDelay (0.0, true);
    SetGroupDelayCompensation (groupDelayCompensation, true);
    // The wait must stay between the group delay request and the flat filters, or the filters may
    // not take. Offline there is nothing to wait for.
    if (IsOnline())
        engine->GetClock().SleepMs (kGroupDelaySettleMs);
    if (full)
    {
        SetLevel (0.0, true);
        SetOptionalGain (0.0f, true);
    }

    SendFlatFilters();
}

// ---- everything at once -----------------------------------------------------------

void ThreewayGen2::SendAllSettings()
{
    KNetMessage message;
    measurementBypass = false;

    // The reset goes ahead of the settings so that it cannot undo them. Offline the setters below
    // still run, applying their limits to the stored values.
    if (IsOnline())
    {
        KNetCommandBuilder::Reset (message, (uint8_t) busAddress);
        Send (message);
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
        Send (message);
    }
}

// A stored field added to this family needs a line both here and in RestoreSettings, or a restore
// leaves it at its changed value.
void ThreewayGen2::BackupSettings()
{
    Gen2Monitor::BackupSettings();
    backupBassExtensionXO = BassExtensionXO;
    backupBassExtensionMode = BassExtensionMode;
    backupGroupDelayCompensation = groupDelayCompensation;
    backupBanks = banks;
}

void ThreewayGen2::RestoreSettings()
{
    Gen2Monitor::RestoreSettings();
    BassExtensionXO = backupBassExtensionXO;
    BassExtensionMode = backupBassExtensionMode;
    groupDelayCompensation = backupGroupDelayCompensation;
    banks = backupBanks;
}

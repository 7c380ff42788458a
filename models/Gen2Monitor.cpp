/*
 * Puts the shared monitor interface on top of three members: shelves and notches hold the filter
 * values and send them, while requests builds and sends other bus requests such as routing,
 * storing and status. Optional gain and crossover are kept in the object, so their getters answer
 * without the loudspeaker. Gen2Requests does not ask whether the monitor is online, so that check
 * belongs to the calls made from here. The variant supplies the filters' processing rate and must
 * be initialised before them.
 */
#include "Gen2Monitor.h"

#include "FilterBlockLines.h"
#include "ModelBlockFormat.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

namespace
{
    // Status bytes that carry the stored-settings switch.
    constexpr int kStoredSwitchStatus = 3;     // bit 0
    constexpr int kStoredSwitchStatusAlt = 0;  // bit 7

    // Signal mode of the reference-level signal.
    constexpr int kReferenceSignalLevel = 6;

    // The crossover travels in one byte.
    constexpr int kMaxCrossoverHz = 255;
}

Gen2Monitor::Gen2Monitor (const Variant& variantToUse)
    : variant (variantToUse)
{
    // A newly built notch has sample-rate word 0, which makes its first online Get send a filter
    // read; the reset writes the processing rate there instead.
    ResetFilters();
}

// The backups of optional gain, crossover and notches are not taken from the source: a copy
// restored before its own BackupSettings gets 0 dB and 85 Hz.
Gen2Monitor::Gen2Monitor (const Gen2Monitor& source, bool copyCalibration, const Variant& variantToUse)
    : DeviceModel (source, copyCalibration),
      variant (variantToUse),
      crossoverFrequency (source.crossoverFrequency)
{
    if (copyCalibration)
    {
        shelves.CopyFrom (source.shelves);
        notches.CopyFrom (source.notches);
    }
    else
    {
        ResetFilters();
    }
}

void Gen2Monitor::ResetFilters()
{
    shelves.Reset();
    notches.Reset();
}

// Slot 3 is the last shelf and slot 4 the first notch. Slots past 19 also go to the notches, which
// answer 0 for them.
int Gen2Monitor::GetSampleRateWord (int slot) const noexcept
{
    return slot < kFirstNotchSlot ? shelves.SampleRateWord (slot) : notches.SampleRateWord (slot);
}

// ---- level, delay, gain ---------------------------------------------------------

bool Gen2Monitor::SetDelay (double ms, bool sendOnly)
{
    // The argument, not the limited value, with the video delay on top; the
    // sum is limited again.
    return TakeDelay (ms, sendOnly, variant.maxDelayMs) && SendDelay (LimitedDelayToSend (ms, variant.maxDelayMs));
}

bool Gen2Monitor::SetOptionalGain (float db, bool sendOnly)
{
    KNetMessage message;
    if (! TakeOptionalGain (db, sendOnly, optionalGain))
        return false;
    KNetCommandBuilder::SetOptionalGain (message, (uint8_t) busAddress, db);
    return Send (message);
}

bool Gen2Monitor::GetOptionalGain (float& db)
{
    // Answers from the stored gain without a request; db is filled although the result is false.
    db = (float) optionalGain;
    return false;
}

bool Gen2Monitor::SetCrossover (int hz, bool sendOnly)
{
    KNetMessage message;
    // TakeCrossover stands before the online test, so it gets crossoverFrequency to work on even
    // when nothing can be sent.
    if (! TakeCrossover (hz, sendOnly, kMaxCrossoverHz, crossoverFrequency) || ! IsOnline())
        return false;

    KNetCommandBuilder::SetCrossoverGen2 (message, (uint8_t) busAddress, hz);
    return Send (message);
}

bool Gen2Monitor::SetStartupLevel (double db)
{
    if (! CanSendStartupLevel (db))
        return false;
    return requests.SendStartupLevel (db);
}

// ---- filters --------------------------------------------------------------------

std::vector<FilterRecord> Gen2Monitor::GetFilters()
{
    std::vector<FilterRecord> list;
    list.reserve ((size_t) kFilterSlotCount);
    shelves.AddRecords (list);
    notches.AddRecords (list);
    return list;
}

void Gen2Monitor::SendFlatFilters()
{
    // The last argument is sendOnly: the stored notch gains stay, so notches.SendStored can bring
    // the notches back later.
    for (auto kind : { Gen2Shelves::Kind::low, Gen2Shelves::Kind::high })
        for (int i = 0; i < kShelfCount; ++i)
            shelves.SendFlat (kind, i, true);
    for (int i = 0; i < kNotchCount; ++i)
        notches.SendFlat (i, true);
}

bool Gen2Monitor::SaveFilterLines (juce::OutputStream& stream) const
{
    return shelves.Save (stream) && notches.Save (stream);
}

bool Gen2Monitor::LoadFilterLines (ModelBlockFormat::LineReader& lines, FilterLine kind, bool& blockEnded)
{
    // The number has to be taken first, because LoadLines moves the reader on to the value lines.
    const int number = ModelBlockFormat::ParseInteger (lines.Value());
    switch (kind)
    {
        case FilterLine::lowShelf:  return shelves.LoadLines (lines, Gen2Shelves::Kind::low, number, blockEnded);
        case FilterLine::highShelf: return shelves.LoadLines (lines, Gen2Shelves::Kind::high, number, blockEnded);
        case FilterLine::notch:     break;
    }
    return notches.LoadLines (lines, number, blockEnded);
}

// ---- routing, signal modes ------------------------------------------------------

bool Gen2Monitor::SetInput (int newInput, bool digitalA, bool digitalB, bool send, bool sendOnly)
{
    // The input is kept before its route is looked up, so a number without a route is stored too,
    // even though SendMonitorRouting then refuses it.
    if (! sendOnly)
        input = newInput;
    if (! send || ! IsOnline())
        return false;

    // Analogue remains when neither flag is set. With both set, digitalBFirst gives digital B and
    // otherwise digital A wins; a single flag wins in either variant.
    auto source = Gen2Requests::Source::analogue;
    if (variant.digitalBFirst)
        source = digitalB ? Gen2Requests::Source::digitalB : digitalA ? Gen2Requests::Source::digitalA : source;
    else
        source = digitalA ? Gen2Requests::Source::digitalA : digitalB ? Gen2Requests::Source::digitalB : source;
    return requests.SendMonitorRouting (newInput, source);
}

void Gen2Monitor::SetAesChannels (int channel1, int, int, int, bool, bool sendOnly)
{
    if (! sendOnly)
        aesChannels[0] = channel1;
}

bool Gen2Monitor::SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                                 int outputLevel, int tone)
{
    KNetMessage message;
    if (! IsOnline())
        return false;
    // The optional gain goes out as 0 dB before the mode changes. Its result is not used: the
    // caller learns only whether the signal mode was accepted.
    if (f1)
        SetOptionalGain (0.0f, true);
    KNetCommandBuilder::SetSignalModeGen2 (message, (uint8_t) busAddress, f1, f2, f3, f4, f5, f6, f7, f8, f9,
                                           false, false, outputLevel, tone);
    return Send (message);
}

bool Gen2Monitor::SetReferenceSignal (bool on)
{
    return SetOutputMode (false, on, false, false, false, false, false, false, false, kReferenceSignalLevel, 0);
}

// ---- backup ---------------------------------------------------------------------

void Gen2Monitor::BackupSettings()
{
    // There is one backup, so a second call overwrites the first.
    backupLevel = level;
    backupDelay = timeOfFlightDelay;
    backupOptionalGain = optionalGain;
    backupCrossoverFrequency = crossoverFrequency;
    shelves.Backup();
    notches.Backup();
}

void Gen2Monitor::RestoreSettings()
{
    // Plain assignments, not the setters: for these four values no limit is applied and no request
    // goes out.
    level = backupLevel;
    timeOfFlightDelay = backupDelay;
    optionalGain = backupOptionalGain;
    crossoverFrequency = backupCrossoverFrequency;
    shelves.Restore();
    notches.Restore();
}

// ---- loudspeaker memory, status, power saving -----------------------------------------

bool Gen2Monitor::StoreSettings()
{
    return IsOnline() && requests.SendStore();
}

bool Gen2Monitor::StoreSettingsWithLevelOffset (float, float offsetDb)
{
    // The store request carries no level, so the offset must be playing before it; if
    // PlayLevelOffset reports false, nothing is stored.
    return PlayLevelOffset (offsetDb) && requests.SendStore();
}

bool Gen2Monitor::StoreDefaults()
{
    return IsOnline() && requests.StoreMonitorDefaults();
}

bool Gen2Monitor::ReadStatus (int status[8], double& value)
{
    return IsOnline() && requests.ReadStatus (status, value);
}

bool Gen2Monitor::IsStoredSwitchOn()
{
    int status[Gen2Requests::kStatusByteCount] {};
    double value = 0.0;
    // False therefore also means offline or no usable reply, not just that the switch is off.
    if (! ReadStatus (status, value))
        return false;
    // Either bit is enough: 0x05 in byte 3 has bit 0 set, 0x80 in byte 0 has bit 7 set.
    return (status[kStoredSwitchStatus] & 0x01) != 0 || (status[kStoredSwitchStatusAlt] & 0x80) != 0;
}

bool Gen2Monitor::SetQVZ (int delay, int sensitivity)
{
    return IsOnline() && requests.SendQvz (delay, sensitivity);
}

bool Gen2Monitor::SetLEDDisable (int value)
{
    return IsOnline() && requests.SendLedDisable (value);
}

bool Gen2Monitor::GetSystemLatency (double& seconds)
{
    seconds = kSystemLatencySeconds;
    return true;
}

/*
 * Sets up a two-way model with its default editor rows and drives the loudspeaker through a
 * measurement and back. PrepareMeasurement can flatten the processing through SetCalibrationBypass
 * and switch the crossover to full band, then sets the volume and starts the measurement signal.
 * SendAllSettings is the way back: it clears the bypass flag and sends the stored delay, levels,
 * filters and crossover again. Both rely on the stored settings outliving the measurement.
 */
#include "TwowayGen2.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>

namespace
{
    constexpr uint8_t kFullBandOff = 0x00;

    // The measurement runs full band.
    constexpr int kMeasurementCrossover = DeviceModel::kFullBandCrossover;

    const char* const kModels[] = { "K201A", "K202A", "K203A", "K204A", "K210A", "K216C", "K217A",
                                    "K224A", "K209A", "K238A", "K239B", "K239R", "K239" };
}

bool TwowayGen2::HandlesModel (const juce::String& model)
{
    // The whole text must match, including case. That is why K239 is listed beside K239B and
    // K239R: a shared beginning is not enough.
    return std::any_of (std::begin (kModels), std::end (kModels), [&model] (const char* m) { return model == m; });
}

TwowayGen2::TwowayGen2()
    : Gen2Monitor (kVariant)
{
    className = kClassName;
    AddFamilyEditorRecords();
}

TwowayGen2::TwowayGen2 (const TwowayGen2& source, bool copyCalibration)
    : Gen2Monitor (source, copyCalibration, kVariant)
{
    className = kClassName;
    if (copyCalibration)
    {
        // The smaller of the two counts keeps the end iterator inside the source: 30 records give
        // 24, while 20 give 20.
        const size_t records = std::min (source.editorFilters.size(), (size_t) 24);
        editorFilters.assign (source.editorFilters.begin(), source.editorFilters.begin() + (long) records);
    }
    else
    {
        AddFamilyEditorRecords();
    }
}

// Appends the default rows behind whatever editorFilters already holds, so calling it twice would
// double them. The model gets its own copies and may edit them without touching the shared rows.
void TwowayGen2::AddFamilyEditorRecords()
{
    // The same rows for every model of the family: made once, as a large
    // setup makes more than a thousand models.
    static const std::vector<FilterRecord> familyRows = []
    {
        std::vector<FilterRecord> rows;
        auto add = [&rows] (const char* type, int index, double frequency)
        {
            FilterRecord r;
            r.index = index;
            r.scope = FilterRecord::kScopeDevice;
            r.type = type;
            r.frequency = frequency;
            r.gain = 0.0;
            r.q = 1.0;
            r.sampleRate = kSampleRate;
            // Comes after the fields are filled in, since the coefficients depend on frequency,
            // gain, Q and sample rate.
            r.ComputeCoefficients();
            rows.push_back (r);
        };

        for (int i = 1; i <= kShelfCount; ++i)
            add ("LPS", i, Gen2Shelves::kDefaultLowHz);
        for (int i = 1; i <= kShelfCount; ++i)
            add ("HPS", i, Gen2Shelves::kDefaultHighHz);
        // Spreads the notches 100 Hz apart: the first at 100 Hz, the fifth at 500 Hz. At 0 dB they
        // change nothing until edited.
        for (int i = 1; i <= kNotchCount; ++i)
            add (FilterRecord::kTypeNotch, i, 100.0 * i);
        return rows;
    }();

    editorFilters.insert (editorFilters.end(), familyRows.begin(), familyRows.end());
}

// ---- measurement ------------------------------------------------------------------

bool TwowayGen2::PrepareMeasurement (float masterLevelDb, double, bool bypass, bool measurementCrossover)
{
    KNetMessage message;
    if (! IsOnline())
        return false;

    if (bypass)
        SetCalibrationBypass (true, 0.0, false);
    if (measurementCrossover)
    {
        // Sent as a bare message and not through SetCrossover, so crossoverFrequency keeps the
        // user's value for SendAllSettings.
        KNetCommandBuilder::SetCrossoverGen2 (message, (uint8_t) busAddress, kMeasurementCrossover);
        Send (message);
    }
    // The volume is set before the signal mode, so the signal does not start at the previous
    // level.
    engine->SetMasterVolume (masterLevelDb);
    // The measurement signal mode; the adapter records while it plays.
    SetOutputMode (false, false, false, false, true, false, false, false, false, 0, 0);
    return true;
}

// Delay and filters are neutralised in either case; only a full bypass also sets level and
// optional gain to 0 dB.
void TwowayGen2::SetCalibrationBypass (bool full, double, bool)
{
    measurementBypass = full;
    SetDelay (0.0, true);
    if (full)
    {
        SetLevel (0.0, true);
        SetOptionalGain (0.0f, true);
    }

    SendFlatFilters();
}

// ---- everything at once -----------------------------------------------------------

void TwowayGen2::SendAllSettings()
{
    KNetMessage message;
    // Ends a measurement bypass before the setters below run.
    measurementBypass = false;

    if (IsOnline())
    {
        // The reset has to come first, or it could undo settings sent after it.
        KNetCommandBuilder::Reset (message, (uint8_t) busAddress);
        Send (message);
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

    // Full band is switched off last, once the stored crossover has been sent.
    if (IsOnline())
    {
        KNetCommandBuilder::SetMonitorFullBand (message, (uint8_t) busAddress, kFullBandOff);
        Send (message);
    }
}

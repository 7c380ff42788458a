/*
 * Keeps the state that the loudspeaker families share, moves it to and from setup-file blocks, and
 * does the checks and arithmetic that come before a request. Loading runs from LoadBlock through
 * LoadBlockLines to LoadSettingsLine, which looks each key up in one table and sets the matching
 * field. The setter helpers refuse an unusable value and store unless sendOnly; a request may
 * follow only once IsOnline has said yes, because Send uses the engine pointer without testing it.
 * Group sensitivity, video delay and measurement bypass are worked in only as a value goes out, so
 * the stored level and delay stay free of them.
 */
#include "DeviceModel.h"

#include "FilterBlockLines.h"
#include "ModelBlockFormat.h"

#include "network/KNetCommandBuilder.h"
#include "network/kesKNetEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    namespace Keys = ModelBlockFormat::BlockKeys;

    // The phase alignment works below this crossover only as full band.
    constexpr int kLowestPhaseCrossoverHz = 50;

    // Editor rows of a new model: notches every 100 Hz, -10 dB, Q 10.
    constexpr double kEditorRowSpacingHz = 100.0;
    constexpr double kEditorRowGainDb = -10.0;
    constexpr double kEditorRowQ = 10.0;
    constexpr double kEditorRowSampleRate = 48000.0;

    // The fixed lines around a block, made once: a large setup writes them
    // for every member of every group.
    constexpr const char* kClassLine = "Class:";
    // Written with its colon, while the loader matches ModelBlockFormat::kDataEndKey. The two must
    // go on naming the same key, or a saved block would never be seen to end.
    constexpr const char* kDataEndLine = "Data_End:";
    constexpr const char* kBlankLine = " ";

    // Built on the first call rather than at program start, so it does not depend on the order in
    // which statics of other source files are set up. C++ lets one thread run the initialisation
    // while others wait.
    const juce::String& SeparatorLine()
    {
        static const juce::String separator = ModelBlockFormat::SeparatorKey();
        return separator;
    }
}

namespace
{
    // Every new model starts with the same editor rows: computed once, as a
    // large setup makes more than a thousand models.
    const std::vector<FilterRecord>& NewEditorRows()
    {
        // The lambda runs once, on the first call; later calls return the same vector.
        static const std::vector<FilterRecord> rows = []
        {
            std::vector<FilterRecord> made;
            made.reserve ((size_t) DeviceModel::kEditorFilterCount);
            for (int p = 0; p < DeviceModel::kEditorFilterCount; ++p)
            {
                FilterRecord record;
                record.index = p + 1;
                record.scope = FilterRecord::kScopeDevice;
                record.type = FilterRecord::kTypeNotch;
                // Row p = 0 gets 0 Hz and the last row, p = 19, gets 1900 Hz.
                record.frequency = kEditorRowSpacingHz * p;
                record.gain = kEditorRowGainDb;
                record.q = kEditorRowQ;
                record.sampleRate = kEditorRowSampleRate;
                // Comes after the fields above are filled in, as the coefficients belong to those
                // values.
                record.ComputeCoefficients();
                made.push_back (record);
            }
            return made;
        }();
        return rows;
    }
}

// The vector is copied, so a model can change its own rows without touching the shared ones.
DeviceModel::DeviceModel()
    : editorFilters (NewEditorRows())
{
}

// A field not named here starts from its initial value in the class: measurementBypass is false
// and optionalGain is 0 even if the source had them set. The ratings start at -1 instead of the 0
// a new model has. A new shared field must be added here or below if group copies are to carry it.
DeviceModel::DeviceModel (const DeviceModel& source, bool copyCalibration)
    : engine (source.engine),
      busAddress (0),
      serial (source.serial),
      groupOn (source.groupOn),
      aesChannels (source.aesChannels),
      input (source.input),
      rateFlatness (-1.0f),
      rateCorrelated (-1.0f),
      groupDelayCompensation (source.groupDelayCompensation)
{
    // When this is skipped, level stays 0 dB and calibrationLevel stays at kNoCalibrationLevel,
    // which the base getter reports as 0.
    if (copyCalibration)
    {
        level = source.level;
        calibrationLevel = source.calibrationLevel;
        timeOfFlightDelay = source.timeOfFlightDelay;
        videoDelay = source.videoDelay;
        groupSensitivity = source.groupSensitivity;
    }
}

DeviceModel::~DeviceModel() = default;

// ---- setup-file lines ---------------------------------------------------------

bool DeviceModel::WriteKeyValue (juce::OutputStream& stream, const juce::String& key, const juce::String& value)
{
    return ModelBlockFormat::WriteKeyValue (stream, key, value);
}

bool DeviceModel::ReadKeyValue (juce::InputStream& stream, juce::String& key, juce::String& value)
{
    return ModelBlockFormat::ReadKeyValue (stream, key, value);
}

bool DeviceModel::ReadBracketKeyValue (juce::InputStream& stream, juce::String& key, juce::String& value)
{
    return ModelBlockFormat::ReadBracketKeyValue (stream, key, value);
}

bool DeviceModel::WriteBlockStart (juce::OutputStream& stream)
{
    return ModelBlockFormat::WriteKeyValue (stream, kClassLine, className)
        && ModelBlockFormat::WriteKeyValue (stream, SeparatorLine(), {});
}

bool DeviceModel::WriteBlockEnd (juce::OutputStream& stream)
{
    return ModelBlockFormat::WriteKeyValue (stream, kDataEndLine, {})
        && ModelBlockFormat::WriteKeyValue (stream, kBlankLine, {});
}

bool DeviceModel::WriteNumber (juce::OutputStream& stream, const juce::String& key, double value)
{
    return ModelBlockFormat::WriteNumberLine (stream, key, value);
}

bool DeviceModel::WriteInteger (juce::OutputStream& stream, const juce::String& key, int64_t value)
{
    return ModelBlockFormat::WriteIntegerLine (stream, key, value);
}

bool DeviceModel::WriteBool (juce::OutputStream& stream, const juce::String& key, bool value)
{
    return ModelBlockFormat::WriteIntegerLine (stream, key, value ? 1 : 0);
}

bool DeviceModel::WriteBlockHead (juce::OutputStream& stream)
{
    return WriteBlockStart (stream) && ModelBlockFormat::WriteKeyIntegerLine (stream, Keys::kSerial, serial);
}

// Once a write fails, ok stays false and no later line is tried, so a failed save leaves a block
// that stops partway.
bool DeviceModel::WriteSettingsLines (juce::OutputStream& stream, int options)
{
    using ModelBlockFormat::WriteKeyIntegerLine;
    using ModelBlockFormat::WriteKeyNumberLine;

    bool ok = WriteKeyIntegerLine (stream, Keys::kGroupOn, groupOn ? 1 : 0)
           && WriteKeyNumberLine (stream, Keys::kLevel, level)
           && WriteKeyNumberLine (stream, Keys::kCalibrationLevel, calibrationLevel);
    if (ok && (options & ModelBlockFormat::kWithOptionalGain) != 0)
        ok = WriteKeyIntegerLine (stream, Keys::kOptionalGain, optionalGain);
    ok = ok && WriteKeyNumberLine (stream, Keys::kTimeOfFlight, timeOfFlightDelay)
            && WriteKeyNumberLine (stream, Keys::kVideoDelay, videoDelay)
            && WriteKeyNumberLine (stream, Keys::kGroupSensitivity, groupSensitivity);
    if (ok && (options & ModelBlockFormat::kWithGroupDelayCompensation) != 0)
        ok = WriteKeyIntegerLine (stream, Keys::kGroupDelayCompensation, groupDelayCompensation);
    return ok && WriteKeyIntegerLine (stream, Keys::kInput, input);
}

// Differs from WriteSettingsLines in that Group_ON comes last, GroupDelayCompensation is always
// written and the optional gain never is. The order does not matter to LoadBlock, which goes by
// key.
bool DeviceModel::SaveBlock (juce::OutputStream& stream)
{
    using ModelBlockFormat::WriteKeyIntegerLine;
    using ModelBlockFormat::WriteKeyNumberLine;

    return WriteBlockHead (stream)
        && WriteKeyNumberLine (stream, Keys::kLevel, level)
        && WriteKeyNumberLine (stream, Keys::kCalibrationLevel, calibrationLevel)
        && WriteKeyNumberLine (stream, Keys::kTimeOfFlight, timeOfFlightDelay)
        && WriteKeyNumberLine (stream, Keys::kVideoDelay, videoDelay)
        && WriteKeyNumberLine (stream, Keys::kGroupSensitivity, groupSensitivity)
        && WriteKeyIntegerLine (stream, Keys::kGroupDelayCompensation, groupDelayCompensation)
        && WriteKeyIntegerLine (stream, Keys::kInput, input)
        && WriteKeyIntegerLine (stream, Keys::kGroupOn, groupOn ? 1 : 0)
        && WriteBlockEnd (stream);
}

namespace
{
    // The keys the base reads, looked up once per line.
    enum class SharedKey
    {
        // The value none doubles as the answer for a key that is not in the table. The end marker
        // has an entry too, so one lookup both finds a field and recognises the end of the block.
        none, dataEnd, serial, level, calibrationLevel, timeOfFlight, videoDelay, groupSensitivity,
        groupDelayCompensation, input, groupOn, optionalGain
    };

    constexpr auto kSharedKeys = ModelBlockFormat::MakeKeyTable<SharedKey> ({
        { ModelBlockFormat::kDataEndKey, SharedKey::dataEnd },
        { Keys::kSerial, SharedKey::serial },
        { Keys::kGroupOn, SharedKey::groupOn },
        { Keys::kLevel, SharedKey::level },
        { Keys::kCalibrationLevel, SharedKey::calibrationLevel },
        { Keys::kOptionalGain, SharedKey::optionalGain },
        { Keys::kTimeOfFlight, SharedKey::timeOfFlight },
        { Keys::kVideoDelay, SharedKey::videoDelay },
        { Keys::kGroupSensitivity, SharedKey::groupSensitivity },
        { Keys::kGroupDelayCompensation, SharedKey::groupDelayCompensation },
        { Keys::kInput, SharedKey::input },
    });
}

bool DeviceModel::LoadSharedKey (const juce::String& key, const juce::String& value)
{
    // The views point into the two strings' own buffers, which outlive this call because the
    // caller holds the strings. No text is copied.
    return LoadSharedKey (std::string_view (key.toRawUTF8(), key.getNumBytesAsUTF8()),
                          std::string_view (value.toRawUTF8(), value.getNumBytesAsUTF8()));
}

bool DeviceModel::LoadSharedKey (std::string_view key, std::string_view value)
{
    // The end marker and the optional gain are turned away before LoadSettingsLine is reached, so
    // optionalGain can't be changed through this call and a family that keeps it must read the key
    // itself.
    switch (kSharedKeys.Find (key, SharedKey::none))
    {
        case SharedKey::none:
        case SharedKey::dataEnd:
        case SharedKey::optionalGain:
            return false;
        default:
            return LoadSettingsLine (key, value, ModelBlockFormat::kWithGroupDelayCompensation) == SettingsLine::taken;
    }
}

// Only the field named by the key changes: a key missing from the block leaves its field as it
// was, and a key that appears twice leaves the later value. Each case that breaks out of the
// switch has consumed the line and ends in taken.
DeviceModel::SettingsLine DeviceModel::LoadSettingsLine (std::string_view key, std::string_view value, int options)
{
    switch (kSharedKeys.Find (key, SharedKey::none))
    {
        case SharedKey::none:
            return SettingsLine::other;
        case SharedKey::dataEnd:
            return SettingsLine::blockEnd;
        case SharedKey::optionalGain:
            // Without the option the line goes back as other, so the family's own reader gets to
            // see it and optionalGain is left alone.
            if ((options & ModelBlockFormat::kWithOptionalGain) == 0)
                return SettingsLine::other;
            optionalGain = ModelBlockFormat::ParseInteger (value);
            break;
        case SharedKey::serial:
            serial = ModelBlockFormat::ParseInteger64 (value);
            break;
        case SharedKey::level:
            level = ModelBlockFormat::ParseNumber (value);
            break;
        case SharedKey::calibrationLevel:
            calibrationLevel = ModelBlockFormat::ParseNumber (value);
            break;
        case SharedKey::timeOfFlight:
            timeOfFlightDelay = ModelBlockFormat::ParseNumber (value);
            break;
        case SharedKey::videoDelay:
        {
            // Whole milliseconds. Taken as a number and cut to its integer part,
            // so that a large value written as "1.23457e+06" reads back as
            // 1234570 rather than as 1; beyond the int range it reads as 0.
            const double whole = std::trunc (ModelBlockFormat::ParseNumber (value));
            // Keeping the value inside the int range matters later too, since GetVideoDelay casts
            // the field to int and C++ leaves an out-of-range cast undefined. For example, 20.7 is
            // stored as 20 and 3e9 as 0.
            const bool fits = whole >= (double) std::numeric_limits<int>::min()
                           && whole <= (double) std::numeric_limits<int>::max();
            videoDelay = fits ? whole : 0.0;
            break;
        }
        case SharedKey::groupSensitivity:
            groupSensitivity = (float) ModelBlockFormat::ParseNumberWithoutComma (value);
            break;
        case SharedKey::groupDelayCompensation:
        {
            if ((options & ModelBlockFormat::kWithGroupDelayCompensation) == 0)
                return SettingsLine::other;
            const int mode = ModelBlockFormat::ParseInteger (value);
            // Only the two known modes are kept. A 1 stays off and a 2 stays on, while a 0 or a 7
            // becomes 2, so the field can't take on an unknown mode from a file.
            groupDelayCompensation = (mode == kGroupDelayCompensationOff || mode == kGroupDelayCompensationOn)
                                       ? mode : kGroupDelayCompensationOn;
            break;
        }
        case SharedKey::input:
            input = ModelBlockFormat::ParseInteger (value);
            break;
        case SharedKey::groupOn:
            groupOn = ModelBlockFormat::ParseBool (value);
            break;
    }
    return SettingsLine::taken;
}

bool DeviceModel::LoadNotchLines (ModelBlockFormat::LineReader& lines, int number, NotchSetting* notches, int count,
                                  WordReader wordOf, const char* owner, bool& blockEnded)
{
    FilterBlockLines::Values values;
    // The values are read before the number is checked, so that the lines of an unknown notch are
    // consumed and not mistaken for settings lines. If the block or stream ends early, no notch
    // has been changed.
    if (! FilterBlockLines::ReadValues (lines, true, values, blockEnded))
        return false;

    // Numbers in the file count from 1: notch 3 goes to notches[2], while notch 0 gives -1 and is
    // skipped. A skipped notch still returns true, so loading carries on.
    const int index = number - 1;
    if (index < 0 || index >= count)
    {
        Log ("setup file names notch " + juce::String (number) + ", which this " + owner + " does not have: skipped");
        return true;
    }

    auto& n = notches[index];
    n.frequency = values.frequency;
    n.gain = values.gain;
    n.q = values.q;
    n.sampleRateWord = wordOf (values.word);
    return true;
}

bool DeviceModel::LoadBlock (juce::InputStream& stream)
{
    // The reader accepts and ignores lines the base does not know, so a foreign key does not stop
    // the load. An optional gain line is passed over in the same way, as its option is not given.
    return LoadBlockLines (stream, ModelBlockFormat::kWithGroupDelayCompensation,
                           [] (ModelBlockFormat::LineReader&, bool&) { return true; });
}

bool DeviceModel::ReadFollowingValues (juce::InputStream& stream, int count, juce::StringArray& values, bool& blockEnded)
{
    return ModelBlockFormat::ReadFollowingValues (stream, count, values, blockEnded);
}

// ---- shared operations --------------------------------------------------------

juce::String DeviceModel::GetSerialString()
{
    return juce::String (serial);
}

bool DeviceModel::IsOnline()
{
    if (engine == nullptr || busAddress == 0)
        return false;

    // A free entry (0) never matches: a model without a Serial is not bound.
    const uint32_t entry = engine->GetAddressTableEntry (busAddress);
    // The id has 24 bits, so narrowing it to 32 for the comparison loses nothing.
    if (entry != 0 && entry == (uint32_t) serial)
        return true;

    // This query changes state: after a mismatch, further calls stop at the first test without
    // asking the table, until SetBusAddress gives a new address.
    busAddress = 0;
    return false;
}

// The record is taken by value, so the coefficients are computed in the local copy and the
// caller's record stays as it was. A group copy has an empty editor list and therefore refuses
// every record.
bool DeviceModel::SetFilter (FilterRecord record)
{
    if (editorFilters.empty())
        return false;
    if (record.index < 0 || record.index >= (int) editorFilters.size())
        return false;

    record.ComputeCoefficients();
    editorFilters[(size_t) record.index] = record;
    return true;
}

double DeviceModel::ParseNumber (const juce::String& text)
{
    return ModelBlockFormat::ParseNumber (text);
}

double DeviceModel::PhaseToDelayMs (int degrees, int crossoverHz)
{
    // Also keeps a crossover of 0 out of the divisions below. The full-band value 1 gives no delay
    // for the same reason.
    if (crossoverHz < kLowestPhaseCrossoverHz || degrees == 0)
        return 0.0;

    // 90 degrees at 100 Hz is a quarter of a 10 ms period, so 2.5 ms. Positive phases are not
    // wrapped: 450 degrees gives 12.5 ms.
    if (degrees > 0)
        return (double) (float) ((1.0 / crossoverHz) * (degrees / 360.0)) * 1000.0;

    // A lag is played as the rest of the period. Wrapped into one period so
    // that a phase below -360 degrees never becomes a negative delay.
    const int lead = ((degrees % 360) + 360) % 360;
    // -90 degrees at 100 Hz becomes a lead of 270, so 7.5 ms; -450 gives the same, and -360 gives
    // 0.
    return (double) (float) ((lead / 360.0) / crossoverHz) * 1000.0;
}

double DeviceModel::LevelToSend (double db) const noexcept
{
    // With a group sensitivity of 2 dB, a level of -6 goes out as -4, or as -6 under the bypass.
    return measurementBypass ? db : db + groupSensitivity;
}

double DeviceModel::DelayToSend (double ms) const noexcept
{
    // The bypass drops the given delay as well as the video delay. Without it, 3 ms and a video
    // delay of 20 give 23.
    return measurementBypass ? 0.0 : ms + videoDelay;
}

double DeviceModel::CalibrationLevelOrZero() const noexcept
{
    // An exact comparison works because the marker is assigned, never calculated. The save methods
    // write the raw field and not this result, so a file can tell "none" from a real 0 dB.
    return calibrationLevel == kNoCalibrationLevel ? 0.0 : calibrationLevel;
}

// ---- helpers for the families ---------------------------------------------------

bool DeviceModel::Send (KNetMessage& message)
{
    // The engine must be non-null, which a true IsOnline just before ensures. The outcome is read
    // back from the same message, so IsAccepted has a meaning only after Transact.
    engine->Transact (message);
    return message.IsAccepted();
}

void DeviceModel::Log (const juce::String& text) const
{
    juce::Logger::writeToLog ("\t" + className + ": " + text);
}

bool DeviceModel::AllFinite (std::initializer_list<double> values) noexcept
{
    // An empty list counts as finite, since std::all_of is true for an empty range.
    return std::all_of (values.begin(), values.end(), [] (double v) { return std::isfinite (v); });
}

int DeviceModel::TruncateToInt (double value) noexcept
{
    const double whole = std::trunc (value);
    // The clamp comes before the cast because C++ leaves a cast from a double outside the int
    // range undefined: 1e12 gives 2147483647 and -2.7 gives -2. A NaN passes through clamp
    // unchanged, so callers must rule it out first, as TakeOptionalGain does.
    return (int) std::clamp (whole, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
}

bool DeviceModel::TakeDelay (double ms, bool sendOnly, double maxMs)
{
    if (! std::isfinite (ms))
    {
        Log ("delay is not a number: ignored");
        return false;
    }
    // Only the stored copy is limited. The caller's ms is unchanged, so what it sends needs its
    // own limit, such as LimitedDelayToSend. Storing comes before the online check, so an offline
    // model still keeps the setting.
    if (! sendOnly)
        timeOfFlightDelay = std::clamp (ms, 0.0, maxMs);
    return IsOnline();
}

bool DeviceModel::TakeOptionalGain (float db, bool sendOnly, int& wholeDb)
{
    if (! std::isfinite (db))
    {
        Log ("optional gain is not a number: ignored");
        return false;
    }
    // wholeDb refers to a variable the caller picks. The fraction is cut off, not rounded: 3.9 is
    // stored as 3 and -3.9 as -3.
    if (! sendOnly)
        wholeDb = TruncateToInt ((double) db);
    return IsOnline();
}

bool DeviceModel::TakeCrossover (int hz, bool sendOnly, int maxHz, int& stored)
{
    if (hz < 0 || hz > maxHz)
    {
        Log (juce::String::formatted ("crossover of %d Hz cannot be sent: ignored", hz));
        return false;
    }
    if (! sendOnly)
        stored = hz;
    // True means only that hz lies in 0 to maxHz, both ends included. IsOnline is not asked here,
    // so the caller must ask it before sending.
    return true;
}

bool DeviceModel::CanSendStartupLevel (double db)
{
    if (std::isnan (db))
    {
        Log ("start-up level is not a number: ignored");
        return false;
    }
    return IsOnline();
}

bool DeviceModel::PlayLevelOffset (float offsetDb)
{
    if (! std::isfinite (offsetDb))
    {
        Log ("level offset is not a number: nothing stored");
        return false;
    }
    if (! IsOnline())
        return false;
    // Goes through the family's own SetLevel in its send-only form. With a stored level of -10 and
    // an offset of 3, the family is asked to play -7 while -10 stays stored. SetLevel returns
    // nothing, so the true below does not say that the loudspeaker accepted it.
    SetLevel (level + offsetDb, true);
    return true;
}

void DeviceModel::StoreAndSendLevel (double db, bool sendOnly, double extraDb)
{
    KNetMessage message;
    if (! std::isfinite (db))
    {
        Log ("level is not a number: ignored");
        return;
    }
    if (! sendOnly)
        level = db;
    if (! IsOnline())
        return;

    // With db -10, group sensitivity 2 and extraDb 1, the request carries -7. Under the
    // measurement bypass the sensitivity drops out but extraDb stays, giving -9. The stored level
    // is -10 in both cases, unless sendOnly kept the earlier one.
    KNetCommandBuilder::SetLevel (message, (uint8_t) busAddress, (float) (extraDb + LevelToSend (db)));
    Send (message);
}

// Neither asks IsOnline nor limits ms; the caller does both first.
bool DeviceModel::SendDelay (float ms)
{
    KNetMessage message;
    KNetCommandBuilder::SetDelay (message, (uint8_t) busAddress, ms);
    return Send (message);
}

float DeviceModel::LimitedDelayToSend (double ms, double maxMs) const noexcept
{
    // The limit applies to the sum with the video delay: 95 ms plus 20 with a maximum of 100 goes
    // out as 100, and 10 plus -30 as 0.
    return std::clamp ((float) DelayToSend (ms), 0.0f, (float) maxMs);
}

void DeviceModel::ApplyVideoDelay (int ms, bool sendOnly)
{
    if (sendOnly)
    {
        // Played with the video delay given, while the stored one stays.
        const double stored = videoDelay;
        // The field itself has to change for a moment, because DelayToSend reads the video delay
        // from there and SetDelay has no parameter for it. The old value may be put back only
        // after SetDelay has returned.
        videoDelay = ms;
        SetDelay (timeOfFlightDelay, true);
        videoDelay = stored;
        return;
    }
    videoDelay = ms;
    // Needs the new video delay in place first. The time-of-flight delay is handed back its own
    // value, so the call serves to send the new sum.
    SetDelay (timeOfFlightDelay, false);
}

// ---- base behaviour of the optional operations --------------------------------

bool DeviceModel::PrepareWooferSystemMeasurement (float, double, bool, bool, bool, bool, bool) { return false; }
// The empty getters in this group leave the caller's variable as it was, so a caller should give
// it a value beforehand. The bool operations answer false to say that the family has no such
// feature.
void DeviceModel::GetPassThrough (bool&) {}
void DeviceModel::SetPassThrough (bool, bool) {}
void DeviceModel::SetRollOff (int, bool) {}
void DeviceModel::GetRollOff (int&) {}

// Unlike the empty getters around it, this one does write its results, so a caller always gets 0
// and 0 from a family without bass extension.
void DeviceModel::GetBassExtension (int& mode, int& hz)
{
    mode = 0;
    hz = 0;
}

bool DeviceModel::SetBassExtensionMode (int, bool) { return false; }
bool DeviceModel::SetBassExtensionXO (int, bool) { return false; }
void DeviceModel::GetPhase (int&) {}
void DeviceModel::SetPhase (int, bool) {}
juce::String DeviceModel::GetPhaseCalibratedWith() { return {}; }
void DeviceModel::SetPhaseCalibratedWith (juce::String) {}
void DeviceModel::GetLfeSettings (int&, int&, bool&, bool&, int&) {}
void DeviceModel::SetLfeSettings (int, int, bool, bool, int) {}
bool DeviceModel::SetGroupDelayCompensation (int, bool) { return false; }
// Returns false and leaves mode alone even though the base holds, saves and loads the field. A
// family that offers the setting has to override both this and the setter.
bool DeviceModel::GetGroupDelayCompensation (int&) { return false; }
bool DeviceModel::SetPhaseNegative (bool, bool) { return false; }
bool DeviceModel::GetPhaseNegative (bool&) { return false; }
void DeviceModel::SetQJOutput (int) {}
int DeviceModel::GetQJOutput() { return 0; }
bool DeviceModel::SetMultiChannelAesEbu (bool, bool) { return false; }
bool DeviceModel::GetMultiChannelAesEbu (bool&) { return false; }
bool DeviceModel::SetReferenceSignal (bool) { return false; }
bool DeviceModel::SetRatings (float, float) { return false; }
bool DeviceModel::GetRatings (float&, float&) { return false; }
// Stays empty even when the model has editor rows; those are reached through GetEditorFilters.
std::vector<FilterRecord> DeviceModel::GetFilters() { return {}; }

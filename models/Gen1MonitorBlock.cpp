// The generation-1 monitors' block in setup files.
#include "Gen1Monitor.h"

#include "FilterBlockLines.h"
#include "Gen1Filters.h"
#include "ModelBlockFormat.h"

#include <algorithm>

namespace
{
    namespace Keys
    {
        constexpr const char* kSerial = "Serial";
        constexpr const char* kGroupOn = "Group_ON";
        constexpr const char* kLevel = "Level_Sensitivity";
        constexpr const char* kCalibrationLevel = "Calibration_Level";
        constexpr const char* kOptionalGain = "Optional_Gain";
        constexpr const char* kTimeOfFlight = "Time-of-flight_Compensation";
        constexpr const char* kVideoDelay = "Video_Delay";
        constexpr const char* kGroupSensitivity = "Group_Sensitivity";
        constexpr const char* kInput = "Input";
        constexpr const char* kAesChannel = "Input1_AES_EBUChannel";
        constexpr const char* kCrossover = "CrossoverFrequency(Hz)";
    }

    // The shared keys these families keep (GroupDelayCompensation is not one).
    constexpr const char* kSharedKeys[] = { Keys::kSerial, Keys::kGroupOn, Keys::kLevel, Keys::kCalibrationLevel,
                                            Keys::kTimeOfFlight, Keys::kVideoDelay, Keys::kGroupSensitivity, Keys::kInput };

    juce::String Line (const char* key)
    {
        return juce::String (key) + ":";
    }

    // A word the loudspeaker cannot have reported (a hand-edited or damaged
    // file) is not used: the loudspeaker is asked again.
    int RateWordOf (const juce::String& text)
    {
        const int word = ModelBlockFormat::ParseInteger (text);
        return word > 0 && word <= Gen1Filters::kMaxWord ? word : 0;
    }
}

bool Gen1Monitor::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteBlockStart (stream)
           && WriteInteger (stream, Line (Keys::kSerial), serial)
           && WriteBool (stream, Line (Keys::kGroupOn), groupOn)
           && WriteNumber (stream, Line (Keys::kLevel), level)
           && WriteNumber (stream, Line (Keys::kCalibrationLevel), calibrationLevel);
    if (ok && variant.optionalGainAndQvz)
        ok = WriteInteger (stream, Line (Keys::kOptionalGain), optionalGain);
    ok = ok && WriteNumber (stream, Line (Keys::kTimeOfFlight), timeOfFlightDelay)
            && WriteNumber (stream, Line (Keys::kVideoDelay), videoDelay)
            && WriteNumber (stream, Line (Keys::kGroupSensitivity), groupSensitivity)
            && WriteInteger (stream, Line (Keys::kInput), input)
            && WriteInteger (stream, Line (Keys::kAesChannel), aesChannels[0])
            && WriteInteger (stream, Line (Keys::kCrossover), crossoverFrequency)
            && FilterBlockLines::WriteShelves (stream, FilterBlockLines::kLowShelfKey, lowShelves)
            && FilterBlockLines::WriteShelves (stream, FilterBlockLines::kHighShelfKey, highShelves)
            && FilterBlockLines::WriteNotches (stream, notches, variant.notchCount);
    return ok && WriteBlockEnd (stream);
}

bool Gen1Monitor::LoadBlock (juce::InputStream& stream)
{
    juce::String key, value;
    while (ReadKeyValue (stream, key, value))
    {
        if (key == ModelBlockFormat::kDataEndKey)
            return true;

        if (std::any_of (std::begin (kSharedKeys), std::end (kSharedKeys), [&key] (const char* k) { return key == k; }))
            LoadSharedKey (key, value);
        else if (key == Keys::kOptionalGain)
        {
            if (variant.optionalGainAndQvz)
                optionalGain = ModelBlockFormat::ParseInteger (value);
        }
        else if (key == Keys::kAesChannel)
            aesChannels[0] = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kCrossover)
            crossoverFrequency = ModelBlockFormat::ParseInteger (value);
        else if (key == FilterBlockLines::kLowShelfKey || key == FilterBlockLines::kHighShelfKey || key == FilterBlockLines::kNotchKey)
        {
            bool blockEnded = false;
            if (! LoadFilterLines (stream, key, ModelBlockFormat::ParseInteger (value), blockEnded))
                return blockEnded;
        }
    }
    return false;
}

bool Gen1Monitor::LoadFilterLines (juce::InputStream& stream, const juce::String& key, int number, bool& blockEnded)
{
    const bool isNotch = key == FilterBlockLines::kNotchKey;
    FilterBlockLines::Values values;
    if (! FilterBlockLines::ReadValues (stream, isNotch, values, blockEnded))
        return false;

    // A number the family has no filter for: its value lines are passed over.
    const int index = number - 1;
    const int count = isNotch ? variant.notchCount : kShelfCount;
    if (index < 0 || index >= count)
    {
        Log ("setup file names " + key + " " + juce::String (number) + ", which this loudspeaker does not have: skipped");
        return true;
    }

    if (isNotch)
    {
        auto& n = notches[(size_t) index];
        n.frequency = values.frequency;
        n.gain = values.gain;
        n.q = values.q;
        n.sampleRateWord = variant.keepsNotchRatesFromBlock ? RateWordOf (values.word) : 0;
    }
    else
    {
        auto& s = (key == FilterBlockLines::kLowShelfKey ? lowShelves : highShelves)[(size_t) index];
        s.frequency = values.frequency;
        s.gain = values.gain;
        s.sampleRateWord = RateWordOf (values.word);
    }
    return true;
}

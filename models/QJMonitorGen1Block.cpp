// The QJ monitors' block in setup files.
#include "QJMonitorGen1.h"

#include "FilterBlockLines.h"
#include "ModelBlockFormat.h"

#include <algorithm>

namespace
{
    namespace Keys
    {
        constexpr const char* kSerial = "Serial";
        constexpr const char* kQJOutput = "QJ_Output";
        constexpr const char* kGroupOn = "Group_ON";
        constexpr const char* kLevel = "Level_Sensitivity";
        constexpr const char* kCalibrationLevel = "Calibration_Level";
        constexpr const char* kTimeOfFlight = "Time-of-flight_Compensation";
        constexpr const char* kVideoDelay = "Video_Delay";
        constexpr const char* kGroupSensitivity = "Group_Sensitivity";
        constexpr const char* kInput = "Input";
        constexpr const char* kAesChannel = "Input1_AES_EBUChannel";
    }

    // The shared keys this family keeps (GroupDelayCompensation is not one).
    constexpr const char* kSharedKeys[] = { Keys::kSerial, Keys::kGroupOn, Keys::kLevel, Keys::kCalibrationLevel,
                                            Keys::kTimeOfFlight, Keys::kVideoDelay, Keys::kGroupSensitivity, Keys::kInput };

    juce::String Line (const char* key)
    {
        return juce::String (key) + ":";
    }
}

bool QJMonitorGen1::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteBlockStart (stream)
           && WriteInteger (stream, Line (Keys::kSerial), serial)
           && WriteInteger (stream, Line (Keys::kQJOutput), qjOutput)
           && WriteBool (stream, Line (Keys::kGroupOn), groupOn)
           && WriteNumber (stream, Line (Keys::kLevel), level)
           && WriteNumber (stream, Line (Keys::kCalibrationLevel), calibrationLevel)
           && WriteNumber (stream, Line (Keys::kTimeOfFlight), timeOfFlightDelay)
           && WriteNumber (stream, Line (Keys::kVideoDelay), videoDelay)
           && WriteNumber (stream, Line (Keys::kGroupSensitivity), groupSensitivity)
           && WriteInteger (stream, Line (Keys::kInput), input)
           && WriteInteger (stream, Line (Keys::kAesChannel), aesChannels[0])
           && FilterBlockLines::WriteNotches (stream, notches);
    return ok && WriteBlockEnd (stream);
}

bool QJMonitorGen1::LoadBlock (juce::InputStream& stream)
{
    // A block cut short still keeps the monitor in its group with what was
    // read: its subwoofer's node and the other monitors stay, so this one must too.
    juce::String key, value;
    while (ReadKeyValue (stream, key, value))
    {
        if (key == ModelBlockFormat::kDataEndKey)
            return true;

        if (std::any_of (std::begin (kSharedKeys), std::end (kSharedKeys), [&key] (const char* k) { return key == k; }))
            LoadSharedKey (key, value);
        else if (key == Keys::kQJOutput)
            qjOutput = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kAesChannel)
            aesChannels[0] = ModelBlockFormat::ParseInteger (value);
        else if (key == FilterBlockLines::kNotchKey)
        {
            const int number = ModelBlockFormat::ParseInteger (value);
            FilterBlockLines::Values values;
            bool blockEnded = false;
            if (! FilterBlockLines::ReadValues (stream, true, values, blockEnded))
                return true;

            const int index = number - 1;
            if (index < 0 || index >= kNotchCount)
            {
                Log (juce::String::formatted ("setup file names notch %d, which this monitor does not have: skipped", number));
                continue;
            }
            // The sample-rate word is the subwoofer's: it is asked for again.
            auto& n = notches[(size_t) index];
            n.frequency = values.frequency;
            n.gain = values.gain;
            n.q = values.q;
            n.sampleRateWord = 0;
        }
    }
    return true;
}

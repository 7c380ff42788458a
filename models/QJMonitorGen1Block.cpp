// The QJ monitors' block in setup files.
#include "QJMonitorGen1.h"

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
        constexpr const char* kNotch = "Notch";
        constexpr const char* kFrequency = "Frequency";
        constexpr const char* kGain = "Gain";
        constexpr const char* kQ = "Q_Value";
        constexpr const char* kSampleRate = "SR";
    }

    // The shared keys this family keeps (GroupDelayCompensation is not one).
    constexpr const char* kSharedKeys[] = { Keys::kSerial, Keys::kGroupOn, Keys::kLevel, Keys::kCalibrationLevel,
                                            Keys::kTimeOfFlight, Keys::kVideoDelay, Keys::kGroupSensitivity, Keys::kInput };

    // Frequency, gain, Q and sample-rate word after a "Notch:" line.
    constexpr int kNotchValueLines = 4;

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
           && WriteInteger (stream, Line (Keys::kAesChannel), aesChannels[0]);

    for (int n = 0; n < kNotchCount && ok; ++n)
    {
        const auto& notch = notches[(size_t) n];
        ok = WriteInteger (stream, Line (Keys::kNotch), n + 1)
          && WriteNumber (stream, Line (Keys::kFrequency), notch.frequency)
          && WriteNumber (stream, Line (Keys::kGain), notch.gain)
          && WriteNumber (stream, Line (Keys::kQ), notch.q)
          && WriteInteger (stream, Line (Keys::kSampleRate), notch.sampleRateWord);
    }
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
        else if (key == Keys::kNotch)
        {
            const int number = ModelBlockFormat::ParseInteger (value);
            juce::StringArray values;
            bool blockEnded = false;
            if (! ReadFollowingValues (stream, kNotchValueLines, values, blockEnded))
                return true;

            const int index = number - 1;
            if (index < 0 || index >= kNotchCount)
            {
                Log (juce::String::formatted ("setup file names notch %d, which this monitor does not have: skipped", number));
                continue;
            }
            // The sample-rate word is the subwoofer's: it is asked for again.
            auto& n = notches[(size_t) index];
            n.frequency = (float) ParseNumber (values[0]);
            n.gain = (float) ParseNumber (values[1]);
            n.q = (float) ParseNumber (values[2]);
            n.sampleRateWord = 0;
        }
    }
    return true;
}

// The second-generation subwoofers' block in setup files.
#include "SubwooferGen2.h"

#include "FilterBlockLines.h"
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
        constexpr const char* kCrossover = "CrossoverFrequency(Hz)";
        constexpr const char* kCrossoverFirstGeneration = "Crossover_Frequency";   // read, never written
        constexpr const char* kPhase = "Phase(degrees)";
        constexpr const char* kPhaseCalibratedWith = "PhaseCalibratedWith";
        constexpr const char* kLfePlus10dB = "LFE_+10";
        constexpr const char* kLfeChannel = "LFE_Channel";
        constexpr const char* kLfeCrossover = "LFE_CrossoverFrequency(Hz)";
        constexpr const char* kAesChannel = "Input1_AES_EBUChannel";
        constexpr const char* kMultiChannel = "MultiChannel_AES_EBU";
    }

    // The shared keys this family keeps (GroupDelayCompensation is not one).
    constexpr const char* kSharedKeys[] = { Keys::kSerial, Keys::kGroupOn, Keys::kLevel, Keys::kCalibrationLevel,
                                            Keys::kTimeOfFlight, Keys::kVideoDelay, Keys::kGroupSensitivity, Keys::kInput };

    juce::String Line (const char* key)
    {
        return juce::String (key) + ":";
    }
}

bool SubwooferGen2::SaveBlock (juce::OutputStream& stream)
{
    // Every key whatever the Serial: a subwoofer that could not report its
    // serial keeps its settings in the file too.
    bool ok = WriteBlockStart (stream)
           && WriteInteger (stream, Line (Keys::kSerial), serial)
           && WriteBool (stream, Line (Keys::kGroupOn), groupOn)
           && WriteNumber (stream, Line (Keys::kLevel), level)
           && WriteNumber (stream, Line (Keys::kCalibrationLevel), calibrationLevel)
           && WriteInteger (stream, Line (Keys::kOptionalGain), optionalGain)
           && WriteNumber (stream, Line (Keys::kTimeOfFlight), timeOfFlightDelay)
           && WriteNumber (stream, Line (Keys::kVideoDelay), videoDelay)
           && WriteNumber (stream, Line (Keys::kGroupSensitivity), groupSensitivity)
           && WriteInteger (stream, Line (Keys::kInput), input)
           && WriteInteger (stream, Line (Keys::kCrossover), crossover)
           && WriteInteger (stream, Line (Keys::kPhase), phase)
           && WriteKeyValue (stream, Line (Keys::kPhaseCalibratedWith), phaseCalibratedWith)
           && WriteInteger (stream, Line (Keys::kLfePlus10dB), lfePlus10dB)
           && WriteInteger (stream, Line (Keys::kLfeChannel), lfeChannel)
           && WriteInteger (stream, Line (Keys::kLfeCrossover), lfeCrossover)
           && WriteInteger (stream, Line (Keys::kAesChannel), aesChannels[0])
           && WriteBool (stream, Line (Keys::kMultiChannel), multiChannelAesEbu)
           && FilterBlockLines::WriteNotches (stream, notches);
    return ok && WriteBlockEnd (stream);
}

bool SubwooferGen2::LoadBlock (juce::InputStream& stream)
{
    bool complete = false;
    juce::String key, value;
    while (ReadKeyValue (stream, key, value))
    {
        if (key == ModelBlockFormat::kDataEndKey)
        {
            complete = true;
            break;
        }

        const auto integer = [&value] { return ModelBlockFormat::ParseInteger (value); };
        if (std::any_of (std::begin (kSharedKeys), std::end (kSharedKeys), [&key] (const char* k) { return key == k; }))
            LoadSharedKey (key, value);
        else if (key == Keys::kOptionalGain)
            optionalGain = integer();
        else if (key == Keys::kCrossover || key == Keys::kCrossoverFirstGeneration)
            crossover = integer();
        else if (key == Keys::kPhase)
            phase = integer();
        else if (key == Keys::kPhaseCalibratedWith)
            phaseCalibratedWith = value;
        else if (key == Keys::kLfePlus10dB)
            lfePlus10dB = integer();
        else if (key == Keys::kLfeChannel)
            lfeChannel = integer();
        else if (key == Keys::kLfeCrossover)
            lfeCrossover = integer();
        else if (key == Keys::kAesChannel)
            aesChannels[0] = integer();
        else if (key == Keys::kMultiChannel)
            multiChannelAesEbu = ModelBlockFormat::ParseBool (value);
        else if (key == FilterBlockLines::kNotchKey)
        {
            bool blockEnded = false;
            if (! LoadNotchLines (stream, integer(), blockEnded))
            {
                complete = blockEnded;
                break;
            }
        }
    }

    // The loudspeaker plays what was read once it is sent.
    appliedCrossover = crossover;
    appliedPhase = phase;
    return complete;
}

bool SubwooferGen2::LoadNotchLines (juce::InputStream& stream, int number, bool& blockEnded)
{
    FilterBlockLines::Values values;
    if (! FilterBlockLines::ReadValues (stream, true, values, blockEnded))
        return false;

    const int index = number - 1;
    if (index < 0 || index >= kNotchCount)
    {
        Log (juce::String::formatted ("setup file names notch %d, which this loudspeaker does not have: skipped", number));
        return true;
    }

    auto& n = notches[(size_t) index];
    n.frequency = values.frequency;
    n.gain = values.gain;
    n.q = values.q;
    // Only a rate a filter can run at is kept; anything else counts as not written yet.
    const int rate = ModelBlockFormat::ParseInteger (values.word);
    n.sampleRateWord = rate > 0 ? rate : 0;
    return true;
}

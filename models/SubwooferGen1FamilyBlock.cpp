// The first-generation subwoofers' block in setup files.
#include "SubwooferGen1Family.h"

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
        constexpr const char* kTimeOfFlight = "Time-of-flight_Compensation";
        constexpr const char* kVideoDelay = "Video_Delay";
        constexpr const char* kGroupSensitivity = "Group_Sensitivity";
        constexpr const char* kInput = "Input";
        constexpr const char* kAesChannels[] = { "Input1_AES_EBUChannel", "Input2_AES_EBUChannel",
                                                 "Input3_AES_EBUChannel", "Input4_AES_EBUChannel" };
        constexpr const char* kPassThrough = "PassThrough";
        constexpr const char* kCrossover = "Crossover_Frequency";
        constexpr const char* kPhase = "Phase(degrees)";
        constexpr const char* kPhaseCalibratedWith = "PhaseCalibratedWith";
        constexpr const char* kLfePlus10dB = "LFE_+10dB";
        constexpr const char* kLfeRedirect = "LFE_Redirect";
        constexpr const char* kLfeChannel = "LFE_Channel";
        constexpr const char* kLfeRedirectChannel = "LFE_RedirectChannel";
        constexpr const char* kLfeCrossover = "LFE_CrossoverFrequency(Hz)";
        constexpr const char* kRollOff = "Roll-off";
    }

    // The shared keys this family keeps (GroupDelayCompensation is not one).
    constexpr const char* kSharedKeys[] = { Keys::kSerial, Keys::kGroupOn, Keys::kLevel, Keys::kCalibrationLevel,
                                            Keys::kTimeOfFlight, Keys::kVideoDelay, Keys::kGroupSensitivity, Keys::kInput };

    juce::String Line (const char* key)
    {
        return juce::String (key) + ":";
    }
}

bool SubwooferGen1Family::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteBlockStart (stream)
           && WriteInteger (stream, Line (Keys::kSerial), serial)
           && WriteBool (stream, Line (Keys::kGroupOn), groupOn)
           && WriteNumber (stream, Line (Keys::kLevel), level)
           && WriteNumber (stream, Line (Keys::kCalibrationLevel), calibrationLevel)
           && WriteNumber (stream, Line (Keys::kTimeOfFlight), timeOfFlightDelay)
           && WriteNumber (stream, Line (Keys::kVideoDelay), videoDelay)
           && WriteNumber (stream, Line (Keys::kGroupSensitivity), groupSensitivity)
           && WriteInteger (stream, Line (Keys::kInput), input);
    for (int i = 0; i < kAesInputCount && ok; ++i)
        ok = WriteInteger (stream, Line (Keys::kAesChannels[i]), aesChannels[(size_t) i]);

    ok = ok && WriteBool (stream, Line (Keys::kPassThrough), passThrough)
            && WriteInteger (stream, Line (Keys::kCrossover), crossover)
            && WriteInteger (stream, Line (Keys::kPhase), phase)
            && WriteKeyValue (stream, Line (Keys::kPhaseCalibratedWith), phaseCalibratedWith)
            && WriteInteger (stream, Line (Keys::kLfePlus10dB), lfePlus10dB)
            && WriteInteger (stream, Line (Keys::kLfeRedirect), lfeRedirect)
            && WriteInteger (stream, Line (Keys::kLfeChannel), lfeChannel)
            && WriteInteger (stream, Line (Keys::kLfeRedirectChannel), lfeRedirectChannel)
            && WriteInteger (stream, Line (Keys::kLfeCrossover), lfeCrossover)
            && WriteInteger (stream, Line (Keys::kRollOff), rollOff);

    return ok && FilterBlockLines::WriteNotches (stream, notches) && WriteBlockEnd (stream);
}

bool SubwooferGen1Family::LoadBlock (juce::InputStream& stream)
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
        const auto* aes = std::find_if (std::begin (Keys::kAesChannels), std::end (Keys::kAesChannels),
                                        [&key] (const char* k) { return key == k; });

        if (std::any_of (std::begin (kSharedKeys), std::end (kSharedKeys), [&key] (const char* k) { return key == k; }))
            LoadSharedKey (key, value);
        else if (aes != std::end (Keys::kAesChannels))
            aesChannels[(size_t) (aes - std::begin (Keys::kAesChannels))] = integer();
        else if (key == Keys::kPassThrough)
            passThrough = ModelBlockFormat::ParseBool (value);
        else if (key == Keys::kCrossover)
            crossover = integer();
        else if (key == Keys::kPhase)
            phase = integer();
        else if (key == Keys::kPhaseCalibratedWith)
            phaseCalibratedWith = value;
        else if (key == Keys::kLfePlus10dB)
            lfePlus10dB = integer();
        else if (key == Keys::kLfeRedirect)
            lfeRedirect = integer();
        else if (key == Keys::kLfeChannel)
            lfeChannel = integer();
        else if (key == Keys::kLfeRedirectChannel)
            lfeRedirectChannel = integer();
        else if (key == Keys::kLfeCrossover)
            lfeCrossover = integer();
        else if (key == Keys::kRollOff)
            rollOff = integer();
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

bool SubwooferGen1Family::LoadNotchLines (juce::InputStream& stream, int number, bool& blockEnded)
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
    // A word no loudspeaker reports is as good as none: it is asked for again.
    const int word = ModelBlockFormat::ParseInteger (values.word);
    n.sampleRateWord = word >= kMinSampleRateWord && word <= kMaxSampleRateWord ? word : 0;
    return true;
}

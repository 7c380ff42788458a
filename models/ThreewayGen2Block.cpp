// The family's block in setup files.
#include "ThreewayGen2.h"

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
        constexpr const char* kGroupDelayCompensation = "GroupDelayCompensation";
        constexpr const char* kInput = "Input";
        constexpr const char* kAesChannel = "Input1_AES_EBUChannel";
        constexpr const char* kCrossover = "CrossoverFrequency(Hz)";
        constexpr const char* kBassExtension = "BassExtensionXO(Hz)";
        constexpr const char* kRateFlatness = "RateFlatness";
        constexpr const char* kRateCorrelated = "RateCorrelated";
        constexpr const char* kPartner = "PhaseCalibratedWith";
    }

    constexpr const char* kSharedKeys[] = { Keys::kSerial, Keys::kGroupOn, Keys::kLevel, Keys::kCalibrationLevel,
                                            Keys::kTimeOfFlight, Keys::kVideoDelay, Keys::kGroupSensitivity,
                                            Keys::kGroupDelayCompensation, Keys::kInput };

    juce::String Line (const char* key)
    {
        return juce::String (key) + ":";
    }
}

bool ThreewayGen2::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteBlockStart (stream)
           && WriteInteger (stream, Line (Keys::kSerial), serial)
           && WriteBool (stream, Line (Keys::kGroupOn), groupOn)
           && WriteNumber (stream, Line (Keys::kLevel), level)
           && WriteNumber (stream, Line (Keys::kCalibrationLevel), calibrationLevel)
           && WriteInteger (stream, Line (Keys::kOptionalGain), optionalGain)
           && WriteNumber (stream, Line (Keys::kTimeOfFlight), timeOfFlightDelay)
           && WriteNumber (stream, Line (Keys::kVideoDelay), videoDelay)
           && WriteNumber (stream, Line (Keys::kGroupSensitivity), groupSensitivity)
           && WriteInteger (stream, Line (Keys::kGroupDelayCompensation), groupDelayCompensation)
           && WriteInteger (stream, Line (Keys::kInput), input)
           && WriteInteger (stream, Line (Keys::kAesChannel), aesChannels[0])
           && WriteInteger (stream, Line (Keys::kCrossover), crossoverFrequency)
           && WriteInteger (stream, Line (Keys::kBassExtension), BassExtensionXO)
           && WriteNumber (stream, Line (Keys::kRateFlatness), rateFlatness)
           && WriteNumber (stream, Line (Keys::kRateCorrelated), rateCorrelated)
           && WriteKeyValue (stream, Line (Keys::kPartner), phaseCalibratedWith);

    ok = ok && SaveFilterLines (stream);
    return ok && WriteBlockEnd (stream);
}

bool ThreewayGen2::LoadBlock (juce::InputStream& stream)
{
    juce::String key, value;
    while (ReadKeyValue (stream, key, value))
    {
        if (key == ModelBlockFormat::kDataEndKey)
            return true;

        if (std::any_of (std::begin (kSharedKeys), std::end (kSharedKeys), [&key] (const char* k) { return key == k; }))
            LoadSharedKey (key, value);
        else if (key == Keys::kOptionalGain)
            optionalGain = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kAesChannel)
            aesChannels[0] = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kCrossover)
            crossoverFrequency = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kBassExtension)
            BassExtensionXO = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kRateFlatness)
            rateFlatness = (float) ParseNumber (value);
        else if (key == Keys::kRateCorrelated)
            rateCorrelated = (float) ParseNumber (value);
        else if (key == Keys::kPartner)
            phaseCalibratedWith = value;
        else if (IsFilterKey (key))
        {
            bool blockEnded = false;
            if (! LoadFilterLines (stream, key, value, blockEnded))
                return blockEnded;
        }
    }
    return false;
}

// The family's block in setup files.
#include "ThreewayGen2.h"

#include "ModelBlockFormat.h"

namespace
{
    namespace Keys = ModelBlockFormat::BlockKeys;
    using ModelBlockFormat::KeyLine;

    constexpr int kSettingsLines = ModelBlockFormat::kWithOptionalGain | ModelBlockFormat::kWithGroupDelayCompensation;
}

bool ThreewayGen2::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteBlockHead (stream)
           && WriteSettingsLines (stream, kSettingsLines)
           && WriteInteger (stream, KeyLine (Keys::kAesChannel), aesChannels[0])
           && WriteInteger (stream, KeyLine (Keys::kCrossover), crossoverFrequency)
           && WriteInteger (stream, KeyLine (Keys::kBassExtension), BassExtensionXO)
           && WriteNumber (stream, KeyLine (Keys::kRateFlatness), rateFlatness)
           && WriteNumber (stream, KeyLine (Keys::kRateCorrelated), rateCorrelated)
           && WriteKeyValue (stream, KeyLine (Keys::kPhaseCalibratedWith), phaseCalibratedWith);

    ok = ok && SaveFilterLines (stream);
    return ok && WriteBlockEnd (stream);
}

bool ThreewayGen2::LoadBlock (juce::InputStream& stream)
{
    return LoadBlockLines (stream, kSettingsLines, [this, &stream] (const juce::String& key, const juce::String& value, bool& blockEnded)
    {
        if (key == Keys::kAesChannel)
            aesChannels[0] = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kCrossover)
            crossoverFrequency = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kBassExtension)
            BassExtensionXO = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kRateFlatness)
            rateFlatness = (float) ParseNumber (value);
        else if (key == Keys::kRateCorrelated)
            rateCorrelated = (float) ParseNumber (value);
        else if (key == Keys::kPhaseCalibratedWith)
            phaseCalibratedWith = value;
        else if (IsFilterKey (key))
            return LoadFilterLines (stream, key, value, blockEnded);
        return true;
    });
}

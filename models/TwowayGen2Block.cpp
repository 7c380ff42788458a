// The family's block in setup files.
#include "TwowayGen2.h"

#include "ModelBlockFormat.h"

namespace
{
    namespace Keys = ModelBlockFormat::BlockKeys;
    using ModelBlockFormat::KeyLine;

    // GroupDelayCompensation is not one of this family's lines.
    constexpr int kSettingsLines = ModelBlockFormat::kWithOptionalGain;
}

bool TwowayGen2::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteBlockHead (stream)
           && WriteSettingsLines (stream, kSettingsLines)
           && WriteInteger (stream, KeyLine (Keys::kAesChannel), aesChannels[0])
           && WriteInteger (stream, KeyLine (Keys::kCrossover), crossoverFrequency);

    ok = ok && SaveFilterLines (stream);
    return ok && WriteBlockEnd (stream);
}

bool TwowayGen2::LoadBlock (juce::InputStream& stream)
{
    return LoadBlockLines (stream, kSettingsLines, [this, &stream] (const juce::String& key, const juce::String& value, bool& blockEnded)
    {
        if (key == Keys::kAesChannel)
            aesChannels[0] = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kCrossover)
            crossoverFrequency = ModelBlockFormat::ParseInteger (value);
        else if (IsFilterKey (key))
            return LoadFilterLines (stream, key, value, blockEnded);
        return true;
    });
}

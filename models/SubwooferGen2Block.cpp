// The second-generation subwoofers' block in setup files.
#include "SubwooferGen2.h"

#include "FilterBlockLines.h"
#include "ModelBlockFormat.h"

namespace
{
    namespace Keys
    {
        using namespace ModelBlockFormat::BlockKeys;
        constexpr const char* kLfePlus10dB = "LFE_+10";
        constexpr const char* kMultiChannel = "MultiChannel_AES_EBU";
    }
    using ModelBlockFormat::KeyLine;

    // GroupDelayCompensation is not one of this family's lines.
    constexpr int kSettingsLines = ModelBlockFormat::kWithOptionalGain;

    // Only a rate a filter can run at is kept; anything else counts as not written yet.
    int SampleRateOf (std::string_view text)
    {
        const int rate = ModelBlockFormat::ParseInteger (text);
        return rate > 0 ? rate : 0;
    }
}

bool SubwooferGen2::SaveBlock (juce::OutputStream& stream)
{
    // Every key whatever the Serial: a subwoofer that could not report its
    // serial keeps its settings in the file too.
    bool ok = WriteBlockHead (stream)
           && WriteSettingsLines (stream, kSettingsLines)
           && WriteInteger (stream, KeyLine (Keys::kCrossover), crossover)
           && WriteInteger (stream, KeyLine (Keys::kPhase), phase)
           && WriteKeyValue (stream, KeyLine (Keys::kPhaseCalibratedWith), phaseCalibratedWith)
           && WriteInteger (stream, KeyLine (Keys::kLfePlus10dB), lfePlus10dB)
           && WriteInteger (stream, KeyLine (Keys::kLfeChannel), lfeChannel)
           && WriteInteger (stream, KeyLine (Keys::kLfeCrossover), lfeCrossover)
           && WriteInteger (stream, KeyLine (Keys::kAesChannel), aesChannels[0])
           && WriteBool (stream, KeyLine (Keys::kMultiChannel), multiChannelAesEbu)
           && FilterBlockLines::WriteNotches (stream, notches);
    return ok && WriteBlockEnd (stream);
}

bool SubwooferGen2::LoadBlock (juce::InputStream& stream)
{
    const bool complete = LoadBlockLines (stream, kSettingsLines, [this] (ModelBlockFormat::LineReader& line, bool& blockEnded)
    {
        const auto key = line.Key();
        const auto value = line.Value();
        const auto integer = [value] { return ModelBlockFormat::ParseInteger (value); };
        // The first generation's crossover key is read, never written.
        if (key == Keys::kCrossover || key == Keys::kOlderCrossover)
            crossover = integer();
        else if (key == Keys::kPhase)
            phase = integer();
        else if (key == Keys::kPhaseCalibratedWith)
            phaseCalibratedWith = line.ValueText();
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
            return LoadNotchLines (line, integer(), notches, SampleRateOf, blockEnded);
        return true;
    });

    // The loudspeaker plays what was read once it is sent.
    appliedCrossover = crossover;
    appliedPhase = phase;
    return complete;
}

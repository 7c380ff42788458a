// The first-generation subwoofers' block in setup files.
#include "SubwooferGen1Family.h"

#include "FilterBlockLines.h"
#include "ModelBlockFormat.h"

#include <algorithm>

namespace
{
    namespace Keys
    {
        using namespace ModelBlockFormat::BlockKeys;
        // The position in this array is the zero-based index into aesChannels for saving and for
        // loading: "Input3_AES_EBUChannel" is entry 2 and belongs to aesChannels[2]. Reordering
        // the entries would swap the channels of existing setup files.
        constexpr const char* kAesChannels[] = { "Input1_AES_EBUChannel", "Input2_AES_EBUChannel",
                                                 "Input3_AES_EBUChannel", "Input4_AES_EBUChannel" };
        constexpr const char* kPassThrough = "PassThrough";
        constexpr const char* kLfePlus10dB = "LFE_+10dB";
        constexpr const char* kLfeRedirect = "LFE_Redirect";
        constexpr const char* kLfeRedirectChannel = "LFE_RedirectChannel";
        constexpr const char* kRollOff = "Roll-off";
    }
    using ModelBlockFormat::KeyLine;

    // Neither Optional_Gain nor GroupDelayCompensation is one of this family's lines.
    constexpr int kSettingsLines = ModelBlockFormat::kPlainSettingsLines;

    // A word no loudspeaker reports is as good as none: it is asked for again.
    int SampleRateWordOf (std::string_view text)
    {
        const int word = ModelBlockFormat::ParseInteger (text);
        // Both bounds are inclusive. A word of 48000 is kept, while 1 or 0x1000000 becomes 0, the
        // value that stands for "not read yet".
        return word >= SubwooferGen1Family::kMinSampleRateWord && word <= SubwooferGen1Family::kMaxSampleRateWord ? word : 0;
    }
}

bool SubwooferGen1Family::SaveBlock (juce::OutputStream& stream)
{
    // From here on ok carries the first failure forward: the loop condition and the && chains
    // below stop at it, so nothing more is written. What is already in the stream stays there.
    bool ok = WriteBlockHead (stream) && WriteSettingsLines (stream, kSettingsLines);
    for (int i = 0; i < kAesInputCount && ok; ++i)
        ok = WriteInteger (stream, KeyLine (Keys::kAesChannels[i]), aesChannels[(size_t) i]);

    // These are the stored settings, not appliedCrossover and appliedPhase, so a value that was
    // only played never gets into a setup file.
    ok = ok && WriteBool (stream, KeyLine (Keys::kPassThrough), passThrough)
            && WriteInteger (stream, KeyLine (Keys::kOlderCrossover), crossover)
            && WriteInteger (stream, KeyLine (Keys::kPhase), phase)
            && WriteKeyValue (stream, KeyLine (Keys::kPhaseCalibratedWith), phaseCalibratedWith)
            && WriteInteger (stream, KeyLine (Keys::kLfePlus10dB), lfePlus10dB)
            && WriteInteger (stream, KeyLine (Keys::kLfeRedirect), lfeRedirect)
            && WriteInteger (stream, KeyLine (Keys::kLfeChannel), lfeChannel)
            && WriteInteger (stream, KeyLine (Keys::kLfeRedirectChannel), lfeRedirectChannel)
            && WriteInteger (stream, KeyLine (Keys::kLfeCrossover), lfeCrossover)
            && WriteInteger (stream, KeyLine (Keys::kRollOff), rollOff);

    // The end of the block is written only after every line before it succeeded, so a failed save
    // leaves a block without its end.
    return ok && FilterBlockLines::WriteNotches (stream, notches) && WriteBlockEnd (stream);
}

bool SubwooferGen1Family::LoadBlock (juce::InputStream& stream)
{
    const bool complete = LoadBlockLines (stream, kSettingsLines, [this] (ModelBlockFormat::LineReader& line, bool& blockEnded)
    {
        const auto key = line.Key();
        const auto value = line.Value();
        // Parsing is put off until a branch calls this, so text such as the value of
        // kPhaseCalibratedWith is never read as a number.
        const auto integer = [value] { return ModelBlockFormat::ParseInteger (value); };
        const auto* aes = std::find_if (std::begin (Keys::kAesChannels), std::end (Keys::kAesChannels),
                                        [key] (const char* k) { return key == k; });

        // The distance from the first key is the array index, 0 to 3, matching the order in which
        // SaveBlock writes the lines.
        if (aes != std::end (Keys::kAesChannels))
            aesChannels[(size_t) (aes - std::begin (Keys::kAesChannels))] = integer();
        else if (key == Keys::kPassThrough)
            passThrough = ModelBlockFormat::ParseBool (value);
        else if (key == Keys::kOlderCrossover)
            crossover = integer();
        else if (key == Keys::kPhase)
            phase = integer();
        else if (key == Keys::kPhaseCalibratedWith)
            phaseCalibratedWith = line.ValueText();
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
            return LoadNotchLines (line, integer(), notches, SampleRateWordOf, blockEnded);
        // A key that matches no branch also ends here: it changes nothing and does not count as a
        // failure.
        return true;
    });

    // The loudspeaker plays what was read once it is sent.
    appliedCrossover = crossover;
    // Both applied values are set even when the block was incomplete, so they agree with whatever
    // the members hold after the read.
    appliedPhase = phase;
    return complete;
}

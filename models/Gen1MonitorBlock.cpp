// The generation-1 monitors' block in setup files.
#include "Gen1Monitor.h"

#include "FilterBlockLines.h"
#include "Gen1Filters.h"
#include "ModelBlockFormat.h"

namespace
{
    namespace Keys = ModelBlockFormat::BlockKeys;
    using ModelBlockFormat::KeyLine;

    // A word the loudspeaker cannot have reported (a hand-edited or damaged
    // file) is not used: the loudspeaker is asked again.
    int RateWordOf (std::string_view text)
    {
        const int word = ModelBlockFormat::ParseInteger (text);
        return word > 0 && word <= Gen1Filters::kMaxWord ? word : 0;
    }
}

// GroupDelayCompensation is not one of these families' lines; Optional_Gain
// only of those that have the gain.
int Gen1Monitor::SettingsLines() const noexcept
{
    return variant.optionalGainAndQvz ? ModelBlockFormat::kWithOptionalGain : ModelBlockFormat::kPlainSettingsLines;
}

bool Gen1Monitor::SaveBlock (juce::OutputStream& stream)
{
    bool ok = WriteBlockHead (stream)
           && WriteSettingsLines (stream, SettingsLines())
           && WriteInteger (stream, KeyLine (Keys::kAesChannel), aesChannels[0])
           && WriteInteger (stream, KeyLine (Keys::kCrossover), crossoverFrequency)
           && FilterBlockLines::WriteShelves (stream, FilterBlockLines::kLowShelfKey, lowShelves)
           && FilterBlockLines::WriteShelves (stream, FilterBlockLines::kHighShelfKey, highShelves)
           && FilterBlockLines::WriteNotches (stream, notches, variant.notchCount);
    return ok && WriteBlockEnd (stream);
}

bool Gen1Monitor::LoadBlock (juce::InputStream& stream)
{
    return LoadBlockLines (stream, SettingsLines(), [this] (ModelBlockFormat::LineReader& line, bool& blockEnded)
    {
        const auto key = line.Key();
        const auto value = line.Value();
        if (key == Keys::kAesChannel)
            aesChannels[0] = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kCrossover)
            crossoverFrequency = ModelBlockFormat::ParseInteger (value);
        else if (key == FilterBlockLines::kLowShelfKey || key == FilterBlockLines::kHighShelfKey || key == FilterBlockLines::kNotchKey)
            return LoadFilterLines (line, ModelBlockFormat::ParseInteger (value), blockEnded);
        return true;
    });
}

bool Gen1Monitor::LoadFilterLines (ModelBlockFormat::LineReader& lines, int number, bool& blockEnded)
{
    // The number line's key, kept before the value lines are read.
    const juce::String key = lines.KeyText();
    const bool isNotch = key == FilterBlockLines::kNotchKey;
    FilterBlockLines::Values values;
    if (! FilterBlockLines::ReadValues (lines, isNotch, values, blockEnded))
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

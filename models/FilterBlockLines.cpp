#include "FilterBlockLines.h"

#include "ModelBlockFormat.h"

namespace
{
    constexpr const char* kFrequencyKey = "Frequency:";
    constexpr const char* kGainKey = "Gain:";
    constexpr const char* kQKey = "Q_Value:";
    constexpr const char* kSampleRateKey = "SR:";

    constexpr int kShelfValueLines = 3;   // frequency, gain, sample-rate word
    constexpr int kNotchValueLines = 4;   // frequency, gain, Q, sample-rate word

    bool WriteNumber (juce::OutputStream& stream, const char* key, double value)
    {
        return ModelBlockFormat::WriteKeyValue (stream, key, ModelBlockFormat::FormatNumber (value));
    }

    bool WriteInteger (juce::OutputStream& stream, const juce::String& key, int64_t value)
    {
        return ModelBlockFormat::WriteKeyValue (stream, key, ModelBlockFormat::FormatInteger (value));
    }
}

bool FilterBlockLines::WriteShelf (juce::OutputStream& stream, const char* key, int number, const ShelfSetting& shelf)
{
    return WriteInteger (stream, juce::String (key) + ":", number)
        && WriteNumber (stream, kFrequencyKey, shelf.frequency)
        && WriteNumber (stream, kGainKey, shelf.gain)
        && WriteInteger (stream, kSampleRateKey, shelf.sampleRateWord);
}

bool FilterBlockLines::WriteNotch (juce::OutputStream& stream, int number, float frequency, float gain, float q, int sampleRateWord)
{
    return WriteInteger (stream, juce::String (kNotchKey) + ":", number)
        && WriteNumber (stream, kFrequencyKey, frequency)
        && WriteNumber (stream, kGainKey, gain)
        && WriteNumber (stream, kQKey, q)
        && WriteInteger (stream, kSampleRateKey, sampleRateWord);
}

bool FilterBlockLines::ReadValues (juce::InputStream& stream, bool notch, Values& values, bool& blockEnded)
{
    juce::StringArray lines;
    if (! ModelBlockFormat::ReadFollowingValues (stream, notch ? kNotchValueLines : kShelfValueLines, lines, blockEnded))
        return false;

    values.frequency = (float) ModelBlockFormat::ParseNumber (lines[0]);
    values.gain = (float) ModelBlockFormat::ParseNumber (lines[1]);
    values.q = notch ? (float) ModelBlockFormat::ParseNumber (lines[2]) : 0.0f;
    values.word = lines[notch ? 3 : 2];
    return true;
}

/*
 * Writes and reads the text lines of one shelf or notch filter, leaving the line format itself to
 * ModelBlockFormat. A filter is a number line, then frequency, gain, Q for a notch only, and the
 * sample-rate word. ReadValues takes the values in that same order, so writers and reader must
 * change together.
 */
#include "FilterBlockLines.h"

#include "ModelBlockFormat.h"

#include <algorithm>
#include <cstring>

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
        return ModelBlockFormat::WriteNumberLine (stream, key, value);
    }

    bool WriteInteger (juce::OutputStream& stream, const char* key, int64_t value)
    {
        return ModelBlockFormat::WriteIntegerLine (stream, key, value);
    }

    // The filter's number line: "Notch:3".
    bool WriteNumberLine (juce::OutputStream& stream, const char* key, int number)
    {
        return ModelBlockFormat::WriteKeyIntegerLine (stream, key, number);
    }
}

bool FilterBlockLines::WriteShelf (juce::OutputStream& stream, const char* key, int number, const ShelfSetting& shelf)
{
    // The chain stops at the first failed write and does not take back the lines before it.
    return WriteNumberLine (stream, key, number)
        && WriteNumber (stream, kFrequencyKey, shelf.frequency)
        && WriteNumber (stream, kGainKey, shelf.gain)
        && WriteInteger (stream, kSampleRateKey, shelf.sampleRateWord);
}

bool FilterBlockLines::WriteNotch (juce::OutputStream& stream, int number, float frequency, float gain, float q, int sampleRateWord)
{
    return WriteNumberLine (stream, kNotchKey, number)
        && WriteNumber (stream, kFrequencyKey, frequency)
        && WriteNumber (stream, kGainKey, gain)
        && WriteNumber (stream, kQKey, q)
        && WriteInteger (stream, kSampleRateKey, sampleRateWord);
}

bool FilterBlockLines::ReadValues (ModelBlockFormat::LineReader& lines, bool notch, Values& values, bool& blockEnded)
{
    double numbers[kNotchValueLines - 1] {};
    // The sample-rate word is read apart from the numbers, hence the minus one: 3 numbers for a
    // notch, 2 for a shelf. The filter's number line is in neither count.
    const int numberCount = (notch ? kNotchValueLines : kShelfValueLines) - 1;
    if (! ModelBlockFormat::ReadFilterValues (lines, numberCount, numbers, values.word, blockEnded))
        return false;

    // Reached only after a successful read, so a failure leaves these three fields as they were. A
    // shelf gets q 0, having no Q line.
    values.frequency = (float) numbers[0];
    values.gain = (float) numbers[1];
    values.q = notch ? (float) numbers[2] : 0.0f;
    return true;
}

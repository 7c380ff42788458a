#pragma once

#include "FilterSettings.h"
#include "ModelBlockFormat.h"

#include <juce_core/juce_core.h>

#include <array>
#include <string>

// The filter lines of the models' blocks in setup files. A filter is a
// number line ("LP_Shelve:1", "HP_Shelve:2", "Notch:3") followed by its
// value lines: frequency, gain, (for notches) Q, and the sample-rate word.
// The value lines are taken by position whatever their keys.
namespace FilterBlockLines
{
    constexpr const char* kLowShelfKey = "LP_Shelve";
    constexpr const char* kHighShelfKey = "HP_Shelve";
    constexpr const char* kNotchKey = "Notch";

    bool WriteShelf (juce::OutputStream& stream, const char* key, int number, const ShelfSetting& shelf);
    bool WriteNotch (juce::OutputStream& stream, int number, float frequency, float gain, float q, int sampleRateWord);
    inline bool WriteNotch (juce::OutputStream& stream, int number, const NotchSetting& notch)
    {
        return WriteNotch (stream, number, notch.frequency, notch.gain, notch.q, notch.sampleRateWord);
    }

    // The first count filters numbered from 1; stops at the first line that
    // cannot be written.
    template <size_t N>
    bool WriteShelves (juce::OutputStream& stream, const char* key, const std::array<ShelfSetting, N>& shelves)
    {
        bool ok = true;
        for (size_t n = 0; n < N && ok; ++n)
            ok = WriteShelf (stream, key, (int) n + 1, shelves[n]);
        return ok;
    }

    template <size_t N>
    bool WriteNotches (juce::OutputStream& stream, const std::array<NotchSetting, N>& notches, int count = (int) N)
    {
        bool ok = true;
        for (int n = 0; n < count && ok; ++n)
            ok = WriteNotch (stream, n + 1, notches[(size_t) n]);
        return ok;
    }

    // The value lines after a number line; the word stays as its bytes, as
    // the families read it each their own way.
    struct Values
    {
        float frequency = 0.0f;
        float gain = 0.0f;
        float q = 0.0f;
        std::string word;

        std::string_view Word() const noexcept { return word; }
    };

    // Reads a shelf's three or a notch's four value lines from the block's
    // reader. False when the block (blockEnded set) or the stream ended first.
    bool ReadValues (ModelBlockFormat::LineReader& lines, bool notch, Values& values, bool& blockEnded);
}

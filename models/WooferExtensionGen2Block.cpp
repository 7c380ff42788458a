// The family's block in setup files: the settings, the notches, and the
// room filters and both banks as their terms ("COEFF" lines).
#include "WooferExtensionGen2.h"

#include "FilterBlockLines.h"
#include "ModelBlockFormat.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace
{
    namespace Keys
    {
        using namespace ModelBlockFormat::BlockKeys;
        constexpr const char* kBassExtensionMode = "BassExtensionMode";
        constexpr const char* kRoomFilter = "ROOM_FILT";
        constexpr const char* kBwFilter = "BW_FILT";
        constexpr const char* kFwFilter = "FW_FILT";
        constexpr const char* kCoefficients = "COEFF";
        // The four delay keys are taken in by LoadBlock, which puts them in delayA and delayB of
        // the two banks. SaveBlock has no step of its own for them.
        constexpr const char* kBwDelayA = "BW_FILT_DELAY_A";
        constexpr const char* kBwDelayB = "BW_FILT_DELAY_B";
        constexpr const char* kFwDelayA = "FW_FILT_DELAY_A";
        constexpr const char* kFwDelayB = "FW_FILT_DELAY_B";
    }
    using ModelBlockFormat::KeyLine;

    // GroupDelayCompensation is not one of this family's lines.
    constexpr int kSettingsLines = ModelBlockFormat::kWithOptionalGain;

    // Room filters are written as numbers 13 to 18 (slot-bank entries 12 to
    // 17); the reader takes 1 to 19, the banks' lines 1 to 21.
    constexpr int kLastReadRoomFilterNumber = 19;
    // Number 21 lands in entry 20, one past the kBankEntryCount entries that SaveBlock writes, so
    // it is read but not written back.
    constexpr int kLastReadBankFilterNumber = 21;

    constexpr int kCoefficientDecimals = 15;
    // LoadCoefficientLine splits at the semicolon alone, so the space stays at the front of the
    // next term.
    constexpr const char* kCoefficientSeparator = "; ";

    // Fixed notation with 15 decimals, with a '.' whatever the locale.
    juce::String FormatCoefficient (float value)
    {
        // For infinity or NaN, std::to_chars would write a word instead of digits. Such a term is
        // saved as zero in the usual shape, so the line keeps its number of terms.
        if (! std::isfinite (value))
            return "0.000000000000000";
        // The longest finite float needs 39 digits before the point, which with a sign, the point
        // and 15 decimals makes 56 characters.
        char buffer[80];
        // 0.1f comes out as 0.100000001490116. The count of decimals is fixed, so very small terms
        // keep fewer significant digits, and those below about 5e-16 become zero.
        const auto r = std::to_chars (buffer, buffer + sizeof (buffer), (double) value, std::chars_format::fixed, kCoefficientDecimals);
        if (r.ec != std::errc())
            return "0.000000000000000";
        // std::to_chars adds no terminating zero, so the length has to come from the end pointer
        // it returns.
        return juce::String (buffer, (size_t) (r.ptr - buffer));
    }

    juce::String FormatCoefficients (const FilterBankEntry& entry)
    {
        juce::StringArray parts;
        // Terms carry no names in the file. Their position is their meaning, and
        // LoadCoefficientLine puts them back in this same order.
        for (float c : entry.coefficients)
            parts.add (FormatCoefficient (c));
        return parts.joinIntoString (kCoefficientSeparator);
    }

    // A whole number read as a fraction and cut towards 0; 0 outside the int range.
    int TruncatedInteger (std::string_view text)
    {
        // 48000.7 gives 48000, -3.9 gives -3 and 3000000000 gives 0. The range is tested on the
        // double because casting a value outside the int range is undefined.
        const double whole = std::trunc (ModelBlockFormat::ParseNumber (text));
        if (whole < (double) std::numeric_limits<int>::min() || whole > (double) std::numeric_limits<int>::max())
            return 0;
        return (int) whole;
    }
}

// The writes are chained, so the first failure skips the rest, and ok carries that result through
// the later loops. Whatever was written before the failure stays in the stream.
bool WooferExtensionGen2::SaveBlock (juce::OutputStream& stream)
{
    // Every key whatever the Serial: a woofer system that could not report
    // its serial keeps its levels, filters, banks and partner in the file too.
    bool ok = WriteBlockHead (stream)
           && WriteSettingsLines (stream, kSettingsLines)
            && WriteInteger (stream, KeyLine (Keys::kCrossover), crossoverFrequency)
            && WriteInteger (stream, KeyLine (Keys::kBassExtension), BassExtensionXO)
            && WriteInteger (stream, KeyLine (Keys::kBassExtensionMode), BassExtensionMode)
            && WriteNumber (stream, KeyLine (Keys::kRateFlatness), rateFlatness)
            && WriteNumber (stream, KeyLine (Keys::kRateCorrelated), rateCorrelated)
            && WriteKeyValue (stream, KeyLine (Keys::kPhaseCalibratedWith), phaseCalibratedWith)
            && WriteInteger (stream, KeyLine (Keys::kAesChannel), aesChannels[0]);

    auto writeShelves = [&] (const char* key, const std::array<Shelf, kShelfCount>& shelves)
    {
        for (int n = 0; n < kShelfCount && ok; ++n)
        {
            const auto& s = shelves[(size_t) n];
            // Numbers in the file start at 1 while the arrays start at 0. LoadFilterLines takes
            // the 1 off again.
            ok = FilterBlockLines::WriteShelf (stream, key, n + 1, { s.frequency, s.gain, s.sampleRateWord });
        }
    };
    writeShelves (FilterBlockLines::kLowShelfKey, lowShelves);
    writeShelves (FilterBlockLines::kHighShelfKey, highShelves);

    for (int n = 0; n < kNotchCount && ok; ++n)
    {
        // The first twelve slot-bank entries are the notches. They are saved by frequency, gain, Q
        // and sample rate, so their coefficients do not reach the file.
        const auto& e = slotBank.entries[(size_t) n];
        ok = FilterBlockLines::WriteNotch (stream, n + 1, e.frequency, e.gain, e.q, e.sampleRate);
    }

    auto writeTerms = [&] (const char* key, int number, const FilterBankEntry& entry)
    {
        // The number line must come directly before its terms, because LoadCoefficientLine looks
        // for them on the very next line.
        ok = ok && WriteInteger (stream, KeyLine (key), number)
                && WriteKeyValue (stream, KeyLine (Keys::kCoefficients), FormatCoefficients (entry));
    };
    for (int i = kFirstRoomEntry; i < kFirstRoomEntry + kRoomEntryCount; ++i)
        writeTerms (Keys::kRoomFilter, i + 1, slotBank.entries[(size_t) i]);
    for (int i = 0; i < kBankEntryCount; ++i)
        writeTerms (Keys::kBwFilter, i + 1, bwBank.entries[(size_t) i]);
    for (int i = 0; i < kBankEntryCount; ++i)
        writeTerms (Keys::kFwFilter, i + 1, fwBank.entries[(size_t) i]);

    // The end line is written only after everything before it succeeded, so a failed save does not
    // get a regular block end from here.
    return ok && WriteBlockEnd (stream);
}

bool WooferExtensionGen2::LoadBlock (juce::InputStream& stream)
{
    // The handler assigns the fields directly instead of calling the setters, so their limits are
    // not applied and no filter is sent from here. A setting whose key does not turn up is left as
    // it was.
    return LoadBlockLines (stream, kSettingsLines, [this] (ModelBlockFormat::LineReader& line, bool& blockEnded)
    {
        const auto key = line.Key();
        const auto value = line.Value();
        if (key == Keys::kAesChannel)
            aesChannels[0] = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kCrossover || key == Keys::kOlderCrossover)
            crossoverFrequency = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kBassExtension)
            BassExtensionXO = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kBassExtensionMode)
            BassExtensionMode = ModelBlockFormat::ParseInteger (value);
        else if (key == Keys::kRateFlatness)
            rateFlatness = (float) ModelBlockFormat::ParseNumber (value);
        else if (key == Keys::kRateCorrelated)
            rateCorrelated = (float) ModelBlockFormat::ParseNumber (value);
        else if (key == Keys::kPhaseCalibratedWith)
            phaseCalibratedWith = line.ValueText();
        else if (key == Keys::kBwDelayA)
            bwBank.delayA = (float) ModelBlockFormat::ParseNumber (value);
        else if (key == Keys::kBwDelayB)
            bwBank.delayB = (float) ModelBlockFormat::ParseNumber (value);
        else if (key == Keys::kFwDelayA)
            fwBank.delayA = (float) ModelBlockFormat::ParseNumber (value);
        else if (key == Keys::kFwDelayB)
            fwBank.delayB = (float) ModelBlockFormat::ParseNumber (value);
        else if (key == FilterBlockLines::kLowShelfKey || key == FilterBlockLines::kHighShelfKey || key == FilterBlockLines::kNotchKey)
            return LoadFilterLines (line, ModelBlockFormat::ParseInteger (value), blockEnded);
        else if (key == Keys::kRoomFilter || key == Keys::kBwFilter || key == Keys::kFwFilter)
            return LoadCoefficientLine (line, ModelBlockFormat::ParseInteger (value), blockEnded);
        // Keys that match no branch also arrive here, so an unknown line is passed over and does
        // not stop the load.
        return true;
    });
}

bool WooferExtensionGen2::LoadFilterLines (ModelBlockFormat::LineReader& lines, int number, bool& blockEnded)
{
    // The number line's key, kept before the value lines are read.
    const juce::String key = lines.KeyText();
    const bool isNotch = key == FilterBlockLines::kNotchKey;
    FilterBlockLines::Values values;
    // The value lines are read before the number is checked, so a filter that gets skipped still
    // uses up its own lines. They go into a local first, so a failed read changes no stored
    // filter.
    if (! FilterBlockLines::ReadValues (lines, isNotch, values, blockEnded))
        return false;

    const int index = number - 1;
    const int count = isNotch ? kNotchCount : kShelfCount;
    // Notch 12 becomes index 11 and is taken, while notch 13, shelf 3 or a number of 0 (index -1)
    // is skipped.
    if (index < 0 || index >= count)
    {
        Log ("setup file names " + key + " " + juce::String (number) + ", which this loudspeaker does not have: skipped");
        return true;
    }

    if (isNotch)
    {
        // Only these four fields change. The entry's index and coefficients keep what they held
        // before the load.
        auto& e = slotBank.entries[(size_t) index];
        e.frequency = values.frequency;
        e.gain = values.gain;
        e.q = values.q;
        e.sampleRate = TruncatedInteger (values.word);
    }
    else
    {
        // Both arms name a member array, so s refers to the stored shelf itself and not to a copy.
        auto& s = (key == FilterBlockLines::kLowShelfKey ? lowShelves : highShelves)[(size_t) index];
        s.frequency = values.frequency;
        s.gain = values.gain;
        s.sampleRateWord = ModelBlockFormat::ParseInteger (values.Word());
    }
    return true;
}

bool WooferExtensionGen2::LoadCoefficientLine (ModelBlockFormat::LineReader& lines, int number, bool& blockEnded)
{
    // The number line's key, kept before the terms' line is read.
    const juce::String key = lines.KeyText();
    if (! lines.Next())
        return false;
    if (lines.KeyIs (ModelBlockFormat::kDataEndKey))
    {
        // The end line has been consumed here, so the caller must be told through the flag that
        // the block is over. Running out of lines, just above, returns false without setting it.
        blockEnded = true;
        return false;
    }
    const juce::String coefficients = lines.ValueText();
    if (! lines.KeyIs (Keys::kCoefficients))
    {
        Log (key + " " + juce::String (number) + " is not followed by its terms: skipped");
        return true;
    }

    const bool room = key == Keys::kRoomFilter;
    const int last = room ? kLastReadRoomFilterNumber : kLastReadBankFilterNumber;
    juce::StringArray parts;
    parts.addTokens (coefficients, ";", {});
    // This test must come before the bank is indexed. It also rejects a line with too few or too
    // many terms as a whole, so no entry is left half changed.
    if (number < 1 || number > last || parts.size() != FilterBankEntry::kTermCount)
    {
        Log (key + " " + juce::String (number) + " with " + juce::String (parts.size()) + " terms cannot be taken: skipped");
        return true;
    }

    // LoadBlock calls this for three keys only, so a key that is neither room nor BW must be FW.
    auto& bank = room ? slotBank : key == Keys::kBwFilter ? bwBank : fwBank;
    auto& entry = bank.entries[(size_t) (number - 1)];
    // The entry's own index follows its place in the bank: BW number 1 gives 0 and room number 13
    // gives 12. SetBwEntry and SetFwEntry look at this index too, not just at the position.
    entry.index = number - 1;
    for (int t = 0; t < FilterBankEntry::kTermCount; ++t)
        entry.coefficients[(size_t) t] = (float) ParseNumber (parts[t]);
    return true;
}

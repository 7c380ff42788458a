/*
 * Turns the bytes of a calibration result into a Result of plain values. The stream overload of
 * Read collects the bytes for the memory overload, which checks the size, parses, and gives a
 * non-void document to FromDocument; from there the work goes down through ReadGroup to
 * ReadFilter. A failed read shows as parsed being false plus an error text, while missing fields
 * inside a parsed document fall back to 0, empty or pass-through values. ToEntry is a later step,
 * left to the caller.
 */
#include "FilterBankImport.h"

#include "OptimiserResult.h"

#include <cmath>
#include <limits>

namespace
{
    using namespace FilterBankImport;

    constexpr const char* kTargetUidKey = "targetuid";
    constexpr const char* kCalModeKey = "cal_mode";
    constexpr const char* kCrossoverKey = "XO_to_main";
    constexpr const char* kFlatnessKey = "RateFlatness";
    constexpr const char* kCorrelatedKey = "RateCorrelated";
    constexpr const char* kGroupsKey = "filtergroups";
    constexpr const char* kNameKey = "name";
    constexpr const char* kFiltersKey = "filters";
    constexpr const char* kFrequencyKey = "fx";
    constexpr const char* kGainKey = "db";
    constexpr const char* kQKey = "q";
    constexpr const char* kIndexKey = "ndx";
    constexpr const char* kCoefficientsKey = "coeffs";

    // Gives a void variant for a missing name or a parent that is no object, so the readers can
    // chain lookups without checks of their own.
    juce::var MemberOf (const juce::var& object, const char* name)
    {
        auto* o = object.getDynamicObject();
        return o != nullptr ? o->getProperty (name) : juce::var();
    }

    bool IsNumberOrText (const juce::var& value)
    {
        return value.isInt() || value.isInt64() || value.isDouble() || value.isBool() || value.isString();
    }

    // The variant's own number conversion (texts read as the framework reads
    // them, true as 1); 0 for what makes no number at all.
    double RawNumberOf (const juce::var& value)
    {
        return IsNumberOrText (value) ? (double) value : 0.0;   // else missing, a list or an object
    }

    // Tested as a double before any narrowing: 1e39 is finite, yet past the largest float of about
    // 3.4e38, and converting it would be undefined.
    bool FitsFloat (double value)
    {
        return std::isfinite (value) && std::fabs (value) <= (double) std::numeric_limits<float>::max();
    }

    float FloatOf (const juce::var& value)
    {
        const double d = RawNumberOf (value);
        return FitsFloat (d) ? (float) d : 0.0f;
    }

    // A whole number as the variant takes it (cut towards 0); empty when the
    // value has no place in an int.
    std::optional<int> IntOf (const juce::var& value)
    {
        // Cutting comes before the range test, so 2147483647.9 still fits as 2147483647. NaN needs
        // the isfinite test because both comparisons are false for it. A missing value arrives as
        // 0 and gives 0, not an empty result.
        const double whole = std::trunc (RawNumberOf (value));
        if (! std::isfinite (whole) || whole < (double) std::numeric_limits<int>::min()
            || whole > (double) std::numeric_limits<int>::max())
            return std::nullopt;
        return (int) whole;
    }

    Filter ReadFilter (const juce::var& object)
    {
        Filter f;
        f.frequency = FloatOf (MemberOf (object, kFrequencyKey));
        f.gain = FloatOf (MemberOf (object, kGainKey));
        f.q = FloatOf (MemberOf (object, kQKey));
        f.index = IntOf (MemberOf (object, kIndexKey));

        const auto coefficients = MemberOf (object, kCoefficientsKey);
        if (auto* list = coefficients.getArray())
        {
            f.coefficientCount = list->size();
            // Any other count leaves the pass-through terms and coefficientsFinite false, so
            // HasUsableCoefficients refuses the filter.
            if (f.coefficientCount == FilterBankEntry::kTermCount)
            {
                f.coefficientsFinite = true;
                for (int i = 0; i < FilterBankEntry::kTermCount; ++i)
                {
                    const double d = RawNumberOf (list->getReference (i));
                    if (! FitsFloat (d))
                        f.coefficientsFinite = false;
                    else
                        f.coefficients[(size_t) i] = (float) d;
                }
                // One bad term discards the whole set: with 1e39 in third place, the two terms
                // already stored go too, so no half-filled filter remains.
                if (! f.coefficientsFinite)
                    f.coefficients = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
            }
        }
        return f;
    }

    Group ReadGroup (const juce::var& object)
    {
        Group g;
        g.name = MemberOf (object, kNameKey).toString();
        g.destination = DestinationOf (g.name);

        const auto filters = MemberOf (object, kFiltersKey);
        // A missing value takes the else branch too and yields one filter with a coefficientCount
        // of 0.
        if (auto* list = filters.getArray())
        {
            g.filters.reserve ((size_t) list->size());
            for (const auto& item : *list)
                g.filters.push_back (ReadFilter (item));
        }
        else
        {
            // One filter given on its own.
            g.filters.push_back (ReadFilter (filters));
        }
        return g;
    }

    // A top-level list also ends with parsed true; its lookups all come back void, leaving no
    // groups.
    Result FromDocument (const juce::var& document)
    {
        Result r;
        r.parsed = true;
        r.targetUid = MemberOf (document, kTargetUidKey).toString();
        r.calMode = MemberOf (document, kCalModeKey).toString();
        const auto crossover = MemberOf (document, kCrossoverKey);
        // 80.7 gives xoToMain 80 and xoToMainGiven 80.7; 1e12 gives 0 and 1e12, so a caller can
        // tell an unusable number from a real 0.
        r.xoToMain = IntOf (crossover).value_or (0);
        if (IsNumberOrText (crossover))
            r.xoToMainGiven = RawNumberOf (crossover);
        r.rateFlatness = FloatOf (MemberOf (document, kFlatnessKey));
        r.rateCorrelated = FloatOf (MemberOf (document, kCorrelatedKey));

        // The temporary variant is gone after this condition, but the list is reference counted
        // and the document still holds it, so the pointer stays valid.
        if (auto* groups = MemberOf (document, kGroupsKey).getArray())
        {
            r.groups.reserve ((size_t) groups->size());
            for (const auto& g : *groups)
                r.groups.push_back (ReadGroup (g));
        }
        return r;
    }
}

namespace FilterBankImport
{
    Destination DestinationOf (const juce::String& groupName)
    {
        if (groupName.equalsIgnoreCase ("bs_trim"))
            return Destination::bassTrim;
        if (groupName.equalsIgnoreCase ("md_trim"))
            return Destination::midTrim;
        if (groupName.equalsIgnoreCase ("room_trim"))
            return Destination::roomTrim;
        if (groupName.equalsIgnoreCase ("lowallpass_trim"))
            return Destination::lowAllPassTrim;
        return Destination::unknown;
    }

    // The file's own index is ignored and sampleRate stays 0. Nothing here tests the terms: unless
    // HasUsableCoefficients is asked first, a filter with bad terms becomes a pass-through entry
    // that keeps its frequency and gain.
    FilterBankEntry Filter::ToEntry (int entryIndex) const
    {
        FilterBankEntry e;
        e.index = entryIndex;
        e.frequency = frequency;
        e.gain = gain;
        e.q = q;
        e.coefficients = coefficients;
        return e;
    }

    Result Read (const void* data, size_t size)
    {
        // 4194304 bytes still pass; one more is refused before any parsing.
        if (size > (size_t) kMaxResultBytes)
        {
            Result r;
            r.error = "result of " + juce::String ((juce::int64) size) + " bytes is too large to be one";
            return r;
        }

        juce::var document;
        const auto parsed = OptimiserResult::ParseDocument (data, size, document);
        if (parsed.failed())
        {
            Result r;
            r.error = parsed.getErrorMessage();
            // Keeps the rule that a failed read carries a non-empty error.
            if (r.error.isEmpty())
                r.error = "not JSON";
            return r;
        }
        // The framework reads a text of nothing but blanks as no value at
        // all: an empty file is no result either.
        if (document.isVoid())
        {
            Result r;
            r.error = "empty";
            return r;
        }
        return FromDocument (document);
    }

    Result Read (juce::InputStream& stream)
    {
        juce::MemoryBlock block;
        // One byte more than allowed tells an oversized file from one just at the limit.
        stream.readIntoMemoryBlock (block, kMaxResultBytes + 1);
        return Read (block.getData(), block.getSize());
    }
}

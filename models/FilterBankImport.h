#pragma once

#include "FilterBank.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

// The woofer-system calibration's filter-group result: one JSON object per
// loudspeaker with the bass-extension crossover, two ratings and the
// filters grouped by where they go. This reader only collects what the file
// says; the model that takes it decides where each filter lands.
//
// Numbers may come as JSON numbers or as texts (converted as the framework's
// variant converts them). Whatever does not make a finite number of the
// field's kind reads as 0, except coefficients: a filter whose terms are not
// all finite single-precision numbers is marked, never passed on as terms.
namespace FilterBankImport
{
    // Results are a few kilobytes; anything far larger is not one.
    constexpr juce::int64 kMaxResultBytes = 4 * 1024 * 1024;

    // The group names the woofer systems know, compared ignoring case.
    enum class Destination
    {
        bassTrim,         // "bs_trim"
        midTrim,          // "md_trim"
        roomTrim,         // "room_trim"
        lowAllPassTrim,   // "lowallpass_trim"
        unknown
    };

    Destination DestinationOf (const juce::String& groupName);

    struct Filter
    {
        float frequency = 0.0f;                 // "fx", Hz
        float gain = 0.0f;                      // "db", dB
        float q = 0.0f;                         // "q"
        std::optional<int> index;               // "ndx"; empty when it is no whole number an int holds
        int coefficientCount = 0;               // items of "coeffs" (0 when it is no list)
        bool coefficientsFinite = false;        // all five items are finite single-precision numbers
        std::array<float, FilterBankEntry::kTermCount> coefficients { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

        // Five finite terms: a filter that may be stored.
        bool HasUsableCoefficients() const noexcept
        {
            return coefficientCount == FilterBankEntry::kTermCount && coefficientsFinite;
        }

        // The bank entry it describes, with the given index and an empty text.
        FilterBankEntry ToEntry (int entryIndex) const;
    };

    struct Group
    {
        juce::String name;
        Destination destination = Destination::unknown;
        std::vector<Filter> filters;
    };

    struct Result
    {
        bool parsed = false;          // the text was a JSON object or list
        juce::String error;           // why it was not, for the log

        juce::String targetUid;       // "targetuid", not used
        juce::String calMode;         // "cal_mode", not used
        int xoToMain = 0;             // "XO_to_main", Hz
        // "XO_to_main" as the file gave it, when it gave a number (or a text
        // the variant reads as one); empty when missing, a list or an object.
        std::optional<double> xoToMainGiven;
        float rateFlatness = 0.0f;    // "RateFlatness", percent
        float rateCorrelated = 0.0f;  // "RateCorrelated", percent
        std::vector<Group> groups;    // "filtergroups", in file order
    };

    // Reads the whole stream (at most kMaxResultBytes) and parses it.
    Result Read (juce::InputStream& stream);

    // The same for bytes already in memory.
    Result Read (const void* data, size_t size);
}

#pragma once

#include "controller/changes/FilterRowCalls.h"
#include "models/FilterRecord.h"

#include <juce_core/juce_core.h>

#include <vector>

// The rules of a filter row, by the family of its loudspeaker: what the row
// is called and what its boxes accept (which model call a change makes is
// the bus side's: FilterRowCalls). Class names are compared ignoring case.
namespace FilterRowRules
{
    struct Range
    {
        double minimum, maximum, step;
    };

    struct RowLook
    {
        juce::String word;     // "Notch", "Low Shelf", ... (translated by the row)
        int number = 1;
        bool plus = false;     // the row may lift: "Low Shelf 1+"
        Range frequency { 0, 24000, 1 };
        Range gain { -20, 0, 0.1 };
        Range q { 0.1, 20, 0.1 };
        bool showQ = true;

        juce::String Label (const juce::String& translatedWord) const
        {
            return translatedWord + " " + juce::String (number) + (plus ? "+" : "");
        }
    };

    // The families, as the model calls name them.
    using FilterRowCalls::IsGeneration1MultiWay;
    using FilterRowCalls::IsMultiWay;
    using FilterRowCalls::IsWooferExtension;

    RowLook ForLoudspeaker (const juce::String& className, const FilterRecord& record);
    RowLook ForGroup (const FilterRecord& record);

    // The list positions in the order the column shows them: a generation-1
    // multi-way loudspeaker shows its two HF notches (4 and 6) last.
    std::vector<int> ColumnOrder (const juce::String& className, int count);

    // The first shelf of a kind (low or high) in a loudspeaker's filter list
    // as it stores it. False (and the values untouched) for a list without
    // such a shelf.
    bool FirstShelf (const std::vector<FilterRecord>& filters, bool low, float& frequency, float& gain);
}

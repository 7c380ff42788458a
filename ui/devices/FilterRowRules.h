#pragma once

#include "models/FilterRecord.h"

#include <juce_core/juce_core.h>

#include <vector>

class DeviceModel;

// The rules of a filter row, by the family of its loudspeaker: what the row
// is called, what its boxes accept, and which model call a change makes on
// the loudspeaker and on a woofer system's partner. Class names are compared
// ignoring case.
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

    // The six classes whose lists start with two low and two high shelves.
    bool IsMultiWay (const juce::String& className);
    bool IsGeneration1MultiWay (const juce::String& className);
    bool IsWooferExtension (const juce::String& className);

    RowLook ForLoudspeaker (const juce::String& className, const FilterRecord& record);
    RowLook ForGroup (const FilterRecord& record);

    // The list positions in the order the column shows them: a generation-1
    // multi-way loudspeaker shows its two HF notches (4 and 6) last.
    std::vector<int> ColumnOrder (const juce::String& className, int count);

    enum class Call { none, lowShelf, highShelf, notch };
    struct ModelCall
    {
        Call call = Call::none;
        int index = 0;   // the shelf's or notch's number for the model
    };

    // The call that sends the record to its own loudspeaker.
    ModelCall OwnCall (const juce::String& className, const FilterRecord& record);
    // The call that mirrors a woofer system's record onto its partner: the
    // same shelves, and the woofer system's notch k as the partner's notch
    // k + 12.
    ModelCall PairedCall (const FilterRecord& record);
    // The position in the partner's list that a woofer system's record is
    // mirrored onto.
    int PairedListIndex (const FilterRecord& record);

    // Makes the call with the values; sendOnly false also stores them.
    void Apply (DeviceModel& model, ModelCall call, float frequency, float gain, float q, bool sendOnly);

    // The first shelf of a kind (low or high) as the model stores it, read
    // from its filter list: unlike the model's shelf getters this never asks
    // the loudspeaker, so a paint or a window's opening sends nothing. False
    // (and the values untouched) for a model without such a shelf.
    bool StoredFirstShelf (DeviceModel& model, bool low, float& frequency, float& gain);
}

#pragma once

#include "models/FilterRecord.h"

#include <juce_core/juce_core.h>

// Which model call a filter row's change makes, by the family of its
// loudspeaker: on the loudspeaker itself and, for a woofer system, on the
// monitor it is calibrated with. Class names are compared ignoring case.
namespace FilterRowCalls
{
    // The six classes whose lists start with two low and two high shelves.
    bool IsMultiWay (const juce::String& className);
    bool IsGeneration1MultiWay (const juce::String& className);
    bool IsGeneration2MultiWay (const juce::String& className);
    bool IsSubwoofer (const juce::String& className);
    bool IsWooferExtension (const juce::String& className);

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
}

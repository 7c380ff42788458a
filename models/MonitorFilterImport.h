#pragma once

#include "FilterSettings.h"
#include "OptimiserResult.h"

#include <juce_core/juce_core.h>

#include <array>

// How the monitors with two low shelves, two high shelves and a row of
// notches (the generation-1 monitors and the generation-2 two-way and
// three-way monitors) take the room optimiser's filters. Nothing is sent:
// the values reach the loudspeaker with the next SendAllSettings, whose
// setters apply the family's limits.
namespace MonitorFilterImport
{
    using Shelves = std::array<ShelfSetting, 2>;

    // A text result's shelves 1 and 2 are the high shelves, 3 and 4 the low
    // shelves; what the result does not name keeps its value.
    void TakeTextShelves (const OptimiserResult::TextResult& result, Shelves& lows, Shelves& highs);

    // The first count notches take the result's notches 1 to count; what the
    // result does not name keeps its value.
    void TakeTextNotches (const OptimiserResult::TextResult& result, NotchSetting* notches, int count);

    // Every shelf is switched off; then only the second shelf of each kind
    // takes an optimiser shelf, and only the first such item.
    void TakeJsonShelves (const OptimiserResult::Entry& entry, Shelves& lows, Shelves& highs);

    // The notch items, placed in the given order, into the first count
    // notches; with switchOffRest the notches no item reaches are switched
    // off (keeping where they sat), else they keep their values. Items
    // beyond count are logged for the model named by who.
    void TakeJsonNotches (const OptimiserResult::Entry& entry, NotchSetting* notches, int count,
                          OptimiserResult::NotchOrder order, bool switchOffRest, const juce::String& who,
                          const juce::String& serial);
}

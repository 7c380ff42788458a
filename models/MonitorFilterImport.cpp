/*
 * Copies filter values from optimiser results into the shelf and notch settings the caller passes
 * in. Text results may be sparse, so a value is copied only if it is present. JSON entries replace
 * whole filters instead: shelf gains are zeroed before the items found are written, and notches
 * are first laid out by PlaceNotches. Values arrive as double and are narrowed to float here.
 */
#include "MonitorFilterImport.h"

#include <algorithm>

namespace
{
    // Index from 0 into the result's shelves: [2] and [3] are the text's shelves 3 and 4.
    constexpr int kFirstTextLowShelf = 2;

    template <typename Filter>
    void TakeFrequencyAndGain (Filter& filter, const OptimiserResult::TextFilter& from)
    {
        if (from.frequency)
            filter.frequency = (float) *from.frequency;
        if (from.gain)
            filter.gain = (float) *from.gain;
    }

    void TakeItem (ShelfSetting& shelf, const OptimiserResult::Item* item)
    {
        // Without an item the shelf keeps its frequency and the gain of 0 that TakeJsonShelves has
        // just given it.
        if (item == nullptr)
            return;
        shelf.frequency = (float) item->frequency;
        shelf.gain = (float) item->gain;
    }
}

void MonitorFilterImport::TakeTextShelves (const OptimiserResult::TextResult& result, Shelves& lows, Shelves& highs)
{
    for (size_t i = 0; i < lows.size(); ++i)
    {
        TakeFrequencyAndGain (highs[i], result.shelves[i]);
        TakeFrequencyAndGain (lows[i], result.shelves[kFirstTextLowShelf + i]);
    }
}

void MonitorFilterImport::TakeTextNotches (const OptimiserResult::TextResult& result, NotchSetting* notches, int count)
{
    // count must not exceed kTextNotchCount (12), the size of result.notches, nor the length of
    // the caller's array.
    for (int i = 0; i < count; ++i)
    {
        const auto& from = result.notches[(size_t) i];
        auto& notch = notches[i];
        TakeFrequencyAndGain (notch, from);
        if (from.q)
            notch.q = (float) *from.q;
    }
}

void MonitorFilterImport::TakeJsonShelves (const OptimiserResult::Entry& entry, Shelves& lows, Shelves& highs)
{
    using OptimiserResult::ItemType;
    for (auto& s : lows)
        s.gain = 0.0f;
    for (auto& s : highs)
        s.gain = 0.0f;
    TakeItem (lows[1], OptimiserResult::FirstOf (entry.items, ItemType::lowShelf));
    TakeItem (highs[1], OptimiserResult::FirstOf (entry.items, ItemType::highShelf));
}

void MonitorFilterImport::TakeJsonNotches (const OptimiserResult::Entry& entry, NotchSetting* notches, int count,
                                           OptimiserResult::NotchOrder order, bool switchOffRest, const juce::String& who,
                                           const juce::String& serial)
{
    const auto placed = OptimiserResult::PlaceNotches (entry.items, count, order);
    for (int i = 0; i < count; ++i)
    {
        auto& notch = notches[i];
        // With 3 placed items and a count of 5, notches 0 to 2 take the items, and 3 and 4 go to
        // the branch below.
        if (i < (int) placed.size())
        {
            notch.frequency = (float) placed[(size_t) i].frequency;
            notch.gain = (float) placed[(size_t) i].gain;
            notch.q = (float) placed[(size_t) i].q;
        }
        else if (switchOffRest)
        {
            notch.gain = 0.0f;
        }
    }

    // Counted over the whole entry, because placed already stops at count: 14 notch items for 12
    // notches are logged as 2 left out.
    const auto notchItems = std::count_if (entry.items.begin(), entry.items.end(),
                                           [] (const auto& item) { return item.type == OptimiserResult::ItemType::notch; });
    if (notchItems > count)
        juce::Logger::writeToLog ("\t" + who + ": "
                                  + juce::String::formatted ("optimiser result of %s has %d notches; the %d beyond the %dth are left out",
                                                             serial.toRawUTF8(), (int) notchItems, (int) notchItems - count, count));
}

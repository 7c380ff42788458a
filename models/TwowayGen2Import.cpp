// The room optimiser's results become the family's settings. Nothing is
// sent: the values reach the loudspeaker with the next SendAllSettings, whose
// setters apply the family's limits.
#include "TwowayGen2.h"

#include "OptimiserResult.h"

#include <algorithm>

namespace
{
    // The text result's notches 1 to 6 are this family's; its shelves 1 and
    // 2 are the high shelves, 3 and 4 the low shelves.
    constexpr int kTextNotchesTaken = 6;
    constexpr int kFirstTextLowShelf = 2;

    template <typename Filter>
    void TakeFrequencyAndGain (Filter& filter, const OptimiserResult::TextFilter& from)
    {
        if (from.frequency)
            filter.frequency = (float) *from.frequency;
        if (from.gain)
            filter.gain = (float) *from.gain;
    }
}

bool TwowayGen2::ImportOptimizerText (juce::InputStream& stream)
{
    const auto result = OptimiserResult::ReadText (stream);
    if (result.keysRecognised == 0)
        Log ("optimiser result of " + GetSerialString() + " holds no known key");

    if (const auto ms = result.TimeOfFlightMs())
        timeOfFlightDelay = *ms;
    if (result.levelDb)
        level = *result.levelDb;

    for (int i = 0; i < kTextNotchesTaken; ++i)
    {
        const auto& from = result.notches[(size_t) i];
        auto& notch = notches[(size_t) i];
        TakeFrequencyAndGain (notch, from);
        if (from.q)
            notch.q = (float) *from.q;
    }
    for (int i = 0; i < kShelfCount; ++i)
    {
        TakeFrequencyAndGain (highShelves[(size_t) i], result.shelves[(size_t) i]);
        TakeFrequencyAndGain (lowShelves[(size_t) i], result.shelves[(size_t) (kFirstTextLowShelf + i)]);
    }

    // The notches the result does not cover are switched off, keeping where they sat.
    for (int i = kTextNotchesTaken; i < kNotchCount; ++i)
        notches[(size_t) i].gain = 0.0f;
    return false;
}

bool TwowayGen2::ImportOptimizerJson (juce::var entry)
{
    using OptimiserResult::ItemType;
    const auto e = OptimiserResult::ReadEntry (entry);

    timeOfFlightDelay = e.DelayMs();
    level = e.levelDb;

    for (auto& s : lowShelves)
        s.gain = 0.0f;
    for (auto& s : highShelves)
        s.gain = 0.0f;

    const auto placed = OptimiserResult::PlaceNotches (e.items, kNotchCount, OptimiserResult::NotchOrder::boostFirst);
    for (size_t i = 0; i < notches.size(); ++i)
    {
        auto& notch = notches[i];
        if (i < placed.size())
        {
            notch.frequency = (float) placed[i].frequency;
            notch.gain = (float) placed[i].gain;
            notch.q = (float) placed[i].q;
        }
        else
        {
            notch.gain = 0.0f;
        }
    }

    const auto notchItems = std::count_if (e.items.begin(), e.items.end(), [] (const auto& item) { return item.type == ItemType::notch; });
    if (notchItems > kNotchCount)
        Log (juce::String::formatted ("optimiser result of %s has %d notches; the %d beyond the %dth are left out",
                                      GetSerialString().toRawUTF8(), (int) notchItems, (int) notchItems - kNotchCount, kNotchCount));

    // Only the second shelf of each kind takes an optimiser shelf, and only the first such item.
    if (const auto* lps = OptimiserResult::FirstOf (e.items, ItemType::lowShelf))
    {
        lowShelves[1].frequency = (float) lps->frequency;
        lowShelves[1].gain = (float) lps->gain;
    }
    if (const auto* hps = OptimiserResult::FirstOf (e.items, ItemType::highShelf))
    {
        highShelves[1].frequency = (float) hps->frequency;
        highShelves[1].gain = (float) hps->gain;
    }
    return false;
}

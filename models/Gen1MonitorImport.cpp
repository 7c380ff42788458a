// The room optimiser's results become the generation-1 monitors' settings.
// Nothing is sent: the values reach the loudspeaker with the next
// SendAllSettings, whose setters apply the limits.
#include "Gen1Monitor.h"

#include "OptimiserResult.h"

#include <algorithm>

namespace
{
    // The text result's shelves 1 and 2 are the high shelves, 3 and 4 the low shelves.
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

bool Gen1Monitor::ImportOptimizerText (juce::InputStream& stream)
{
    const auto result = OptimiserResult::ReadText (stream);
    if (result.keysRecognised == 0)
        Log ("optimiser result of " + GetSerialString() + " holds no known key");

    if (const auto ms = result.TimeOfFlightMs())
        timeOfFlightDelay = *ms;
    if (result.levelDb)
        level = *result.levelDb;

    // Notches the result does not name keep what they had.
    for (int i = 0; i < variant.notchCount; ++i)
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
    return false;
}

bool Gen1Monitor::ImportOptimizerJson (juce::var entry)
{
    using OptimiserResult::ItemType;
    const auto e = OptimiserResult::ReadEntry (entry);

    timeOfFlightDelay = e.DelayMs();
    level = e.levelDb;

    for (auto& s : lowShelves)
        s.gain = 0.0f;
    for (auto& s : highShelves)
        s.gain = 0.0f;

    // In the optimiser's order; notches no item reaches keep their values.
    const auto placed = OptimiserResult::PlaceNotches (e.items, variant.notchCount, OptimiserResult::NotchOrder::asGiven);
    for (size_t i = 0; i < placed.size(); ++i)
    {
        auto& notch = notches[i];
        notch.frequency = (float) placed[i].frequency;
        notch.gain = (float) placed[i].gain;
        notch.q = (float) placed[i].q;
    }

    const auto notchItems = std::count_if (e.items.begin(), e.items.end(), [] (const auto& item) { return item.type == ItemType::notch; });
    if (notchItems > variant.notchCount)
        Log (juce::String::formatted ("optimiser result of %s has %d notches; the %d beyond the %dth are left out",
                                      GetSerialString().toRawUTF8(), (int) notchItems, (int) notchItems - variant.notchCount,
                                      variant.notchCount));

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

// The room optimiser's results become the second-generation subwoofers'
// settings. Nothing is sent: the values reach the loudspeaker with the next
// SendAllSettings, whose SetNotch applies the family's limits.
#include "SubwooferGen2.h"

#include "OptimiserResult.h"

#include <algorithm>

namespace
{
    // The text result's notches 1 to 12 are this family's first twelve.
    constexpr int kTextNotchesTaken = OptimiserResult::kTextNotchCount;
    // The cloud's relative level is 3 dB below a subwoofer's.
    constexpr double kJsonLevelOffsetDb = 3.0;
}

bool SubwooferGen2::ImportOptimizerText (juce::InputStream& stream)
{
    const auto result = OptimiserResult::ReadText (stream);
    if (result.keysRecognised == 0)
        Log ("optimiser result of " + GetSerialString() + " holds no known key");

    // The subwoofer's time of flight is aligned by its phase, not by a delay.
    if (result.timeOfFlightSeconds)
        timeOfFlightDelay = 0.0;
    if (result.levelDb)
        level = *result.levelDb;
    if (result.shelfOffsetDb)
        level -= *result.shelfOffsetDb;

    for (int i = 0; i < kTextNotchesTaken; ++i)
    {
        const auto& from = result.notches[(size_t) i];
        auto& notch = notches[(size_t) i];
        if (from.frequency)
            notch.frequency = (float) *from.frequency;
        if (from.gain)
            notch.gain = (float) *from.gain;
        if (from.q)
            notch.q = (float) *from.q;
    }

    // The notches the result does not cover are switched off, keeping where they sat.
    for (int i = kTextNotchesTaken; i < kNotchCount; ++i)
        notches[(size_t) i].gain = 0.0f;
    return false;
}

bool SubwooferGen2::ImportOptimizerJson (juce::var entry)
{
    const auto e = OptimiserResult::ReadEntry (entry);
    timeOfFlightDelay = e.DelayMs();
    level = e.levelDb + kJsonLevelOffsetDb;

    // The k-th filter item belongs to notch k + 1, whatever its type; an
    // item that is no notch leaves its notch as it is but uses up its place.
    const size_t taken = std::min (e.items.size(), notches.size());
    for (size_t k = 0; k < taken; ++k)
    {
        const auto& item = e.items[k];
        if (item.type != OptimiserResult::ItemType::notch)
            continue;
        auto& notch = notches[k];
        notch.frequency = (float) item.frequency;
        notch.gain = (float) item.gain;
        notch.q = (float) item.q;
    }
    for (size_t k = taken; k < notches.size(); ++k)
        notches[k].gain = 0.0f;

    if (e.items.size() > notches.size())
        Log (juce::String::formatted ("optimiser result of %s has %d filters; only the first %d are taken",
                                      GetSerialString().toRawUTF8(), (int) e.items.size(), kNotchCount));
    return false;
}

// The room optimiser's results become the first-generation subwoofers'
// settings. Nothing is sent: the values reach the loudspeaker with the next
// SendAllSettings.
#include "SubwooferGen1Family.h"

#include "OptimiserResult.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // The QJ subwoofer's level in the text result is 3 dB above what it plays.
    constexpr double kQJTextLevelOffsetDb = -3.0;
    // The cloud's relative level is 3 dB below a subwoofer's.
    constexpr double kJsonLevelOffsetDb = 3.0;

    int WholeNumber (double value)
    {
        const double whole = std::trunc (value);
        return (int) std::clamp (whole, (double) std::numeric_limits<int>::min(), (double) std::numeric_limits<int>::max());
    }
}

bool SubwooferGen1Family::ImportOptimizerText (juce::InputStream& stream)
{
    const auto result = OptimiserResult::ReadText (stream);
    if (result.keysRecognised == 0)
        Log ("optimiser result of " + GetSerialString() + " holds no known key");

    // The subwoofer's time of flight is aligned by its phase, not by a delay.
    if (result.timeOfFlightSeconds)
        timeOfFlightDelay = 0.0;
    if (result.levelDb)
        level = *result.levelDb + (IsQJ() ? kQJTextLevelOffsetDb : 0.0);
    if (result.shelfOffsetDb)
        level -= *result.shelfOffsetDb;
    if (result.bassRollOff)
        rollOff = WholeNumber (*result.bassRollOff);

    for (int i = 0; i < kNotchCount; ++i)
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
    return false;
}

bool SubwooferGen1Family::ImportOptimizerJson (juce::var entry)
{
    const auto e = OptimiserResult::ReadEntry (entry);
    timeOfFlightDelay = e.DelayMs();
    level = e.levelDb + kJsonLevelOffsetDb;

    // The k-th filter item belongs to notch k, whatever its type; an item
    // that is no notch leaves its notch as it is.
    for (size_t k = 0; k < e.items.size() && k < notches.size(); ++k)
    {
        const auto& item = e.items[k];
        if (item.type != OptimiserResult::ItemType::notch)
            continue;
        auto& notch = notches[k];
        notch.frequency = (float) item.frequency;
        notch.gain = (float) item.gain;
        notch.q = (float) item.q;
    }
    if (e.items.size() > notches.size())
        Log (juce::String::formatted ("optimiser result of %s has %d filters; only the first %d are taken",
                                      GetSerialString().toRawUTF8(), (int) e.items.size(), kNotchCount));
    return false;
}

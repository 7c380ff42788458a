// The room optimiser's results become the QJ monitors' settings. Nothing is
// sent: the values reach the subwoofer's output with the next SendAllSettings.
#include "QJMonitorGen1.h"

#include "OptimiserResult.h"

namespace
{
    // The monitor's two notches take the optimiser's notches 1 and 3.
    constexpr int kTextNotchForNotch[QJMonitorGen1::kNotchCount] = { 0, 2 };
}

bool QJMonitorGen1::ImportOptimizerText (juce::InputStream& stream)
{
    const auto result = OptimiserResult::ReadText (stream);
    if (result.keysRecognised == 0)
        Log ("optimiser result of " + GetSerialString() + " holds no known key");

    if (const auto ms = result.TimeOfFlightMs())
        timeOfFlightDelay = *ms;
    if (result.levelDb)
        level = *result.levelDb;

    for (int i = 0; i < kNotchCount; ++i)
    {
        const auto& from = result.notches[(size_t) kTextNotchForNotch[i]];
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

bool QJMonitorGen1::ImportOptimizerJson (juce::var entry)
{
    const auto e = OptimiserResult::ReadEntry (entry);
    timeOfFlightDelay = e.DelayMs();
    level = e.levelDb;

    // The k-th filter item belongs to notch k + 1, whatever its type; an
    // item that is no notch leaves its notch as it is.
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
        Log (juce::String::formatted ("optimiser result has %d filters; only the first %d are taken",
                                      (int) e.items.size(), kNotchCount));
    return false;
}

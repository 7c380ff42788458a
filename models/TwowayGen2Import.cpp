// The room optimiser's results become the family's settings. Nothing is
// sent: the values reach the loudspeaker with the next SendAllSettings, whose
// setters apply the family's limits.
#include "TwowayGen2.h"

#include "MonitorFilterImport.h"
#include "OptimiserResult.h"

#include <algorithm>

namespace
{
    // The text result's notches 1 to 6 are this family's.
    constexpr int kTextNotchesTaken = 6;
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

    auto& all = notches.All();
    MonitorFilterImport::TakeTextNotches (result, all.data(), kTextNotchesTaken);
    MonitorFilterImport::TakeTextShelves (result, shelves.Of (Gen2Shelves::Kind::low), shelves.Of (Gen2Shelves::Kind::high));

    // The notches the result does not cover are switched off, keeping where they sat.
    for (int i = kTextNotchesTaken; i < kNotchCount; ++i)
        all[(size_t) i].gain = 0.0f;
    return false;
}

bool TwowayGen2::ImportOptimizerJson (juce::var entry)
{
    const auto e = OptimiserResult::ReadEntry (entry);

    timeOfFlightDelay = e.DelayMs();
    level = e.levelDb;

    MonitorFilterImport::TakeJsonShelves (e, shelves.Of (Gen2Shelves::Kind::low), shelves.Of (Gen2Shelves::Kind::high));
    MonitorFilterImport::TakeJsonNotches (e, notches.All().data(), kNotchCount, OptimiserResult::NotchOrder::boostFirst, true,
                                          className, GetSerialString());
    return false;
}

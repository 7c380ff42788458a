// The room optimiser's results become the monitor's settings.
#include "Gen2Monitor.h"

#include "MonitorFilterImport.h"
#include "OptimiserResult.h"

namespace
{
    // The text result's notches 1 to 6 are the monitor's.
    constexpr int kTextNotchesTaken = 6;
}

bool Gen2Monitor::ImportOptimizerText (juce::InputStream& stream)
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

bool Gen2Monitor::ImportOptimizerJson (juce::var entry)
{
    const auto e = OptimiserResult::ReadEntry (entry);

    timeOfFlightDelay = e.DelayMs();
    level = e.levelDb;

    MonitorFilterImport::TakeJsonShelves (e, shelves.Of (Gen2Shelves::Kind::low), shelves.Of (Gen2Shelves::Kind::high));
    MonitorFilterImport::TakeJsonNotches (e, notches.All().data(), kNotchCount, OptimiserResult::NotchOrder::boostFirst, true,
                                          className, GetSerialString());
    return false;
}

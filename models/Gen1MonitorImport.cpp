// The room optimiser's results become the generation-1 monitors' settings.
// Nothing is sent: the values reach the loudspeaker with the next
// SendAllSettings, whose setters apply the limits.
#include "Gen1Monitor.h"

#include "MonitorFilterImport.h"
#include "OptimiserResult.h"

#include <algorithm>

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
    MonitorFilterImport::TakeTextNotches (result, notches.data(), variant.notchCount);
    MonitorFilterImport::TakeTextShelves (result, lowShelves, highShelves);
    return false;
}

bool Gen1Monitor::ImportOptimizerJson (juce::var entry)
{
    const auto e = OptimiserResult::ReadEntry (entry);

    timeOfFlightDelay = e.DelayMs();
    level = e.levelDb;

    // In the optimiser's order; notches no item reaches keep their values.
    MonitorFilterImport::TakeJsonShelves (e, lowShelves, highShelves);
    MonitorFilterImport::TakeJsonNotches (e, notches.data(), variant.notchCount, OptimiserResult::NotchOrder::asGiven, false,
                                          className, GetSerialString());
    return false;
}

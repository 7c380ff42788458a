/*
 * Finds the longest delay for a loudspeaker class by its name and caps it by what the delay box
 * offers. FamilyDelayLimitMs looks the name up in a table, and LongestDelayMs takes the smaller of
 * that answer and the box.
 */
#include "UserSettingRanges.h"

#include "Gen1Monitor.h"
#include "QJMonitorGen1.h"
#include "QJSubwooferGen1.h"
#include "SubwooferGen1.h"
#include "SubwooferGen1Family.h"
#include "SubwooferGen2.h"
#include "ThreewayGen1.h"
#include "ThreewayGen1_1.h"
#include "ThreewayGen2.h"
#include "TwowayGen1.h"
#include "TwowayGen2.h"
#include "WooferExtensionGen2.h"

#include <algorithm>
#include <utility>

namespace UserSettingRanges
{
double FamilyDelayLimitMs (const juce::String& className)
{
    const std::pair<const char*, double> limits[] = {
        { TwowayGen1::kClassName, Gen1Monitor::kMaxDelayMs },
        { ThreewayGen1::kClassName, Gen1Monitor::kMaxDelayMs },
        { ThreewayGen1_1::kClassName, Gen1Monitor::kMaxDelayMs },
        { QJMonitorGen1::kClassName, QJMonitorGen1::kMaxDelayMs },
        { TwowayGen2::kClassName, TwowayGen2::kMaxDelayMs },
        { ThreewayGen2::kClassName, ThreewayGen2::kMaxDelayMs },
        { WooferExtensionGen2::kClassName, WooferExtensionGen2::kMaxDelayMs },
        { SubwooferGen1::kClassName, SubwooferGen1Family::kMaxDelayMs },
        { QJSubwooferGen1::kClassName, SubwooferGen1Family::kMaxDelayMs },
        { SubwooferGen2::kClassName, SubwooferGen2::kMaxDelayMs },
    };
    // The match is exact, so a new family needs a row of its own; without one it falls through to
    // the 80 ms of the box.
    for (const auto& [name, limit] : limits)
        if (className == name)
            return limit;
    return kLongestDelayBoxMs;
}

double LongestDelayMs (const juce::String& className)
{
    // A family that holds more than the box offers yields 80.
    return std::min (kLongestDelayBoxMs, FamilyDelayLimitMs (className));
}
}

/*
 * Stateless conversions between the setup's codes and list positions, plus rounding of the
 * start-up level; input outside the known values falls back to a default instead of failing.
 */
#include "StoreSettingsRules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace StoreSettingsRules
{
namespace
{
// The delays of the list after "Never Sleep", in minutes.
constexpr int kDelays[] = { 2, 10, 30, 60, 120, 180, 240 };
}

int DelayIndexForMinutes (int minutes)
{
    const auto* found = std::find (std::begin (kDelays), std::end (kDelays), minutes);
    // Position 0 is the entry ahead of the table, hence the added 1: 60 minutes is at table index
    // 3 and gives position 4.
    return found == std::end (kDelays) ? 0 : 1 + (int) std::distance (std::begin (kDelays), found);
}

int MinutesForDelayIndex (int index)
{
    return index >= 1 && index <= (int) std::size (kDelays) ? kDelays[index - 1] : -1;
}

int SensitivityIndexForCode (int code) { return code == 1 || code == 2 ? code : 0; }
int SensitivityCodeForIndex (int index) { return index == 1 || index == 2 ? index : 0; }

int LedIndexForValue (int ledDisable) { return ledDisable == 1 ? 1 : 0; }
int LedValueForIndex (int index) { return index == 1 ? 1 : 0; }

int InputIndexForCode (int code) { return code == 1 || code == 2 ? code : 0; }
int InputCodeForIndex (int index) { return index == 1 || index == 2 ? index : 3; }

double SnapStartupLevel (double dB)
{
    if (! std::isfinite (dB))
        return kStartupMaxDb;
    // Steps are counted from the minimum: -12.3 is 95.4 steps up, rounded to 95, which gives
    // -12.5.
    const double clamped = std::clamp (dB, kStartupMinDb, kStartupMaxDb);
    return kStartupMinDb + std::round ((clamped - kStartupMinDb) / kStartupStepDb) * kStartupStepDb;
}

bool IsLowStartupLevel (float dB) { return dB < kLowStartupLevelDb; }
}

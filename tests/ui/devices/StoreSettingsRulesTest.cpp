// The store dialog's mappings between the setup's stand-alone settings and
// the positions of its lists, both ways, as tables.

#include "ui/devices/StoreSettingsRules.h"

#include <gtest/gtest.h>

using namespace StoreSettingsRules;

namespace
{
// A row for the way from the setup to the list: the stored value and the position it must select.
struct Load
{
    int value, index;
};

// A row for the way back: the position and the value to store. Position -1 stands for a list with
// nothing selected.
struct Store
{
    int index, value;
};
}

TEST (StoreSettingsRules, SleepDelayInMinutesToTheListAndBack)
{
    // Only exact values have a position. 45 lies between two entries and 241 just past the last,
    // and both fall to position 0 instead of the nearest entry.
    const Load load[] = { { 2, 1 }, { 10, 2 }, { 30, 3 }, { 60, 4 }, { 120, 5 }, { 180, 6 }, { 240, 7 },
                          { -1, 0 }, { 0, 0 }, { 45, 0 }, { 241, 0 } };
    for (const auto& c : load)
        EXPECT_EQ (DelayIndexForMinutes (c.value), c.index) << c.value << " minutes";

    // The way back is not a mirror for all values: 0 minutes loads as position 0, which stores -1.
    // Positions outside the list store -1 too.
    const Store store[] = { { 0, -1 }, { 1, 2 }, { 2, 10 }, { 3, 30 }, { 4, 60 }, { 5, 120 }, { 6, 180 }, { 7, 240 },
                            { -1, -1 }, { 8, -1 } };
    for (const auto& c : store)
        EXPECT_EQ (MinutesForDelayIndex (c.index), c.value) << "position " << c.index;
}

TEST (StoreSettingsRules, SensitivityLedAndInputToTheListsAndBack)
{
    // The three codes equal their positions, and unknown ones fall back to 0.
    const Load sensitivity[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 0 }, { -1, 0 } };
    for (const auto& c : sensitivity)
        EXPECT_EQ (SensitivityIndexForCode (c.value), c.index) << c.value;
    const Store sensitivityBack[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { -1, 0 } };
    for (const auto& c : sensitivityBack)
        EXPECT_EQ (SensitivityCodeForIndex (c.index), c.value) << c.index;

    // Only 1 selects the second entry; 100 and 2 do not count as on.
    const Load led[] = { { 1, 1 }, { 0, 0 }, { 100, 0 }, { 2, 0 } };
    for (const auto& c : led)
        EXPECT_EQ (LedIndexForValue (c.value), c.index) << c.value;
    const Store ledBack[] = { { 0, 0 }, { 1, 1 }, { -1, 0 } };
    for (const auto& c : ledBack)
        EXPECT_EQ (LedValueForIndex (c.index), c.value) << c.index;

    // The stand-alone input codes: 1 Analog, 2 Digital, 3 Automatic.
    const Load input[] = { { 1, 1 }, { 2, 2 }, { 3, 0 }, { 4, 0 }, { 0, 0 } };
    for (const auto& c : input)
        EXPECT_EQ (InputIndexForCode (c.value), c.index) << c.value;
    // Automatic is first in the list but has the highest code, so position 0, or none, stores 3.
    const Store inputBack[] = { { 0, 3 }, { 1, 1 }, { 2, 2 }, { -1, 3 } };
    for (const auto& c : inputBack)
        EXPECT_EQ (InputCodeForIndex (c.index), c.value) << c.index;
}

TEST (StoreSettingsRules, StartupLevelSnapsToTheBoxAndBelowMinus40IsLow)
{
    // Steps are half a decibel: -12.3 is 0.2 from -12.5 but 0.3 from -12.0. Results are held
    // between -60 and 0.
    EXPECT_DOUBLE_EQ (SnapStartupLevel (-12.3), -12.5);
    EXPECT_DOUBLE_EQ (SnapStartupLevel (-45.0), -45.0);
    EXPECT_DOUBLE_EQ (SnapStartupLevel (-80.0), -60.0);
    EXPECT_DOUBLE_EQ (SnapStartupLevel (3.0), 0.0);

    // The limit itself is not low; -40.5 is the first step that is.
    EXPECT_FALSE (IsLowStartupLevel (-40.0f));
    EXPECT_TRUE (IsLowStartupLevel (-40.5f));
    EXPECT_FALSE (IsLowStartupLevel (0.0f));
}

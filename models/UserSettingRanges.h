#pragma once

#include <juce_core/juce_core.h>

// What a user can set by hand for a loudspeaker: the level and delay boxes
// of the acoustic editor and the woofer-system crossover window. A value
// that reaches a loudspeaker from anywhere else (an optimiser's result) is
// held to the same ranges, so nothing plays what nobody could have chosen.
namespace UserSettingRanges
{
    // The level box, dB.
    constexpr double kLowestLevelDb = -60.0;
    constexpr double kHighestLevelDb = 0.0;

    // The delay box offers 0 to 80 ms, and never more than the loudspeaker
    // of the class plays: a QJ monitor stops at 41 ms.
    constexpr double kLongestDelayBoxMs = 80.0;
    double LongestDelayMs (const juce::String& className);

    // The longest delay the family itself holds (its setters stop there);
    // kLongestDelayBoxMs for a class of no known family.
    double FamilyDelayLimitMs (const juce::String& className);

    // The woofer-system crossover to the main monitor: the page's sliders
    // run from 150 to 300 Hz.
    constexpr int kLowestWooferCrossoverHz = 150;
    constexpr int kHighestWooferCrossoverHz = 300;
}

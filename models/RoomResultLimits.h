#pragma once

#include "FilterBankImport.h"
#include "OptimiserResult.h"

#include <juce_core/juce_core.h>

// What an optimiser's result may give a loudspeaker: values a room can
// produce and a user could set by hand. A result beyond them is refused
// before anything of it reaches a model: one absurd number must not make a
// loudspeaker loud, silence the others through the alignment, or end up in
// a setup file.
namespace RoomResultLimits
{
    // A time of flight (or relative delay) no loudspeaker can compensate.
    constexpr double kMaxTimeOfFlightMs = 200.0;
    // Levels beyond what the adapter's microphone input can measure.
    constexpr double kMaxLevelDb = 140.0;
    // The user's own filters: boosts stop at +6 dB; a cut below -60 dB is no value of a room; the
    // frequencies and Qs the editor offers.
    constexpr double kMaxFilterGainDb = 6.0;
    constexpr double kMinFilterGainDb = -60.0;
    constexpr double kMinFrequencyHz = 10.0;
    constexpr double kMaxFrequencyHz = 24000.0;
    constexpr double kMinQ = 0.1;
    constexpr double kMaxQ = 30.0;
    // A woofer-system section may cut as deep as it likes (a notch goes to
    // nothing) but never boost more than the user's filters.
    constexpr double kMaxSectionGainDb = kMaxFilterGainDb;

    // A number for a message: six significant digits, an exponent for the
    // very large and very small ("3.4e+38", not forty digits), as the setup
    // file writes numbers (ModelBlockFormat::FormatNumber); a value that is
    // not finite reads as what it is ("inf", "nan").
    juce::String ReadableNumber (double value);

    // A finite value from low to high. Results come in single precision: a
    // limit given in a file may read a hair beyond itself.
    bool Within (double value, double low, double high);

    // Why the result cannot be taken, or empty when it can. It carries the
    // loudspeaker's delay and level ("[Time_of_Flight_s]" and "[Level_dB]",
    // an entry's "delayrel" and "levelrelativedb"), and every filter it
    // names is whole: a notch with its frequency, gain and Q, a shelf with
    // its frequency and gain (a text result may switch one off by its gain
    // of 0 dB alone).
    juce::String Check (const OptimiserResult::TextResult& result);
    juce::String Check (const OptimiserResult::Entry& entry);
    // A woofer-system result also hands over to its main monitor at a
    // crossover the user's window can hold (UserSettingRanges).
    juce::String Check (const FilterBankImport::Result& result, double sampleRate);

    // A biquad's largest gain, dB, over 10 Hz to just below half the sample
    // rate (terms b0, b1, b2, -a1, -a2 as the banks keep them); +inf when
    // it is not stable.
    double PeakGainDb (const std::array<float, FilterBankEntry::kTermCount>& terms, double sampleRate);
}

#include "RoomResultLimits.h"

#include "ModelBlockFormat.h"
#include "UserSettingRanges.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace
{
    using namespace RoomResultLimits;

    juce::String OutOfRange (const juce::String& what, double value, double low, double high, const juce::String& unit)
    {
        if (Within (value, low, high))
            return {};
        return what + " " + ReadableNumber (value) + unit + " lies outside " + ReadableNumber (low) + " to " + ReadableNumber (high) + unit;
    }

    // Every value the result gives is checked, whatever else it gives: a
    // frequency or a Q taken without a gain (or with 0 dB) stays in the model
    // and plays as soon as anyone gives the filter a gain.
    juce::String CheckFilter (const juce::String& name, std::optional<double> frequency, std::optional<double> gain,
                              std::optional<double> q)
    {
        if (gain)
            if (auto e = OutOfRange (name + " gain", *gain, kMinFilterGainDb, kMaxFilterGainDb, " dB"); e.isNotEmpty())
                return e;
        if (frequency)
            if (auto e = OutOfRange (name + " frequency", *frequency, kMinFrequencyHz, kMaxFrequencyHz, " Hz"); e.isNotEmpty())
                return e;
        if (q)
            if (auto e = OutOfRange (name + " Q", *q, kMinQ, kMaxQ, {}); e.isNotEmpty())
                return e;
        return {};
    }

    // Why a filter the result names is not whole (every value its kind
    // takes), or empty when it is.
    juce::String NotWhole (const juce::String& name, bool hasFrequency, bool hasGain, bool hasQ, bool takesQ)
    {
        if (hasFrequency && hasGain && (hasQ || ! takesQ))
            return {};
        juce::StringArray given, missing;
        (hasFrequency ? given : missing).add ("frequency");
        (hasGain ? given : missing).add ("gain");
        if (takesQ)
            (hasQ ? given : missing).add ("Q");
        return name + " is not whole: " + (given.isEmpty() ? juce::String ("nothing") : given.joinIntoString (" and "))
             + " without " + missing.joinIntoString (" and ");
    }

    // A filter of a text result is taken whole or not at all: half of one
    // would meet the model's own other half (a cut at the model's
    // frequency, a user's gain at the optimiser's frequency). A gain of 0 dB
    // alone is whole: the filter is off, wherever it sits. A filter the
    // result does not name keeps what it has.
    juce::String CheckTextFilterWhole (const juce::String& name, const OptimiserResult::TextFilter& f, bool takesQ)
    {
        const bool named = f.frequency || f.gain || (takesQ && f.q);
        const bool switchedOff = f.gain && *f.gain == 0.0 && ! f.frequency && ! f.q;
        if (! named || switchedOff)
            return {};
        return NotWhole (name, f.frequency.has_value(), f.gain.has_value(), f.q.has_value(), takesQ);
    }

    // A result carries each loudspeaker's delay and level: one without either
    // would leave the loudspeaker what it played while measured (its level
    // then moves all the others through the alignment), never what the room
    // asked of it.
    juce::String Lacking (bool hasDelay, const char* delayKey, bool hasLevel, const char* levelKey)
    {
        juce::StringArray missing;
        if (! hasDelay)
            missing.add (juce::String ("no ") + delayKey + " (time of flight)");
        if (! hasLevel)
            missing.add (juce::String ("no ") + levelKey + " (level)");
        return missing.joinIntoString (" and ");
    }

    juce::String CheckDelayAndLevel (std::optional<double> delayMs, std::optional<double> levelDb, bool delayMayBeNegative)
    {
        if (delayMs)
            if (auto e = OutOfRange ("time of flight", *delayMs, delayMayBeNegative ? -kMaxTimeOfFlightMs : 0.0, kMaxTimeOfFlightMs, " ms");
                e.isNotEmpty())
                return e;
        if (levelDb)
            if (auto e = OutOfRange ("level", *levelDb, -kMaxLevelDb, kMaxLevelDb, " dB"); e.isNotEmpty())
                return e;
        return {};
    }
}

namespace RoomResultLimits
{
juce::String ReadableNumber (double value)
{
    // Six significant digits as printf's "%g" gives them, whatever the
    // program's locale: 0.002, -99.57, 3.4e+38. The file's format writes 0
    // for what is not finite; a message names it.
    if (std::isnan (value))
        return std::signbit (value) ? "-nan" : "nan";
    if (std::isinf (value))
        return value < 0.0 ? "-inf" : "inf";
    return ModelBlockFormat::FormatNumber (value);
}

bool Within (double value, double low, double high)
{
    const double slack = 1e-6 * std::max ({ 1.0, std::fabs (low), std::fabs (high) });
    return std::isfinite (value) && value >= low - slack && value <= high + slack;
}

juce::String Check (const OptimiserResult::TextResult& result)
{
    if (! result.unusableKeys.isEmpty())
        return "no number for " + result.unusableKeys.joinIntoString (", ");

    std::optional<double> delayMs;
    if (result.timeOfFlightSeconds)
        delayMs = *result.timeOfFlightSeconds * 1000.0;
    if (auto e = CheckDelayAndLevel (delayMs, result.levelDb, false); e.isNotEmpty())
        return e;
    // A subwoofer's level moves by its shelf offset; its roll-off is a cut.
    if (result.shelfOffsetDb)
        if (auto e = OutOfRange ("shelf offset", *result.shelfOffsetDb, -kMaxLevelDb, kMaxLevelDb, " dB"); e.isNotEmpty())
            return e;
    if (result.bassRollOff)
        if (auto e = OutOfRange ("bass roll-off", *result.bassRollOff, kMinFilterGainDb, 0.0, " dB"); e.isNotEmpty())
            return e;

    for (size_t i = 0; i < result.notches.size(); ++i)
    {
        const auto& n = result.notches[i];
        const auto name = "notch " + juce::String ((int) i + 1);
        if (auto e = CheckFilter (name, n.frequency, n.gain, n.q); e.isNotEmpty())
            return e;
        if (auto e = CheckTextFilterWhole (name, n, true); e.isNotEmpty())
            return e;
    }
    for (size_t i = 0; i < result.shelves.size(); ++i)
    {
        const auto& s = result.shelves[i];
        const auto name = "shelf " + juce::String ((int) i + 1);
        if (auto e = CheckFilter (name, s.frequency, s.gain, std::nullopt); e.isNotEmpty())
            return e;
        if (auto e = CheckTextFilterWhole (name, s, false); e.isNotEmpty())
            return e;
    }
    return Lacking (result.timeOfFlightSeconds.has_value(), "[Time_of_Flight_s]", result.levelDb.has_value(), "[Level_dB]");
}

juce::String Check (const OptimiserResult::Entry& entry)
{
    if (! entry.unusableMembers.isEmpty())
        return "no number for " + entry.unusableMembers.joinIntoString (", ");
    if (auto e = CheckDelayAndLevel (entry.delaySeconds * 1000.0, entry.levelDb, true); e.isNotEmpty())
        return e;

    int k = 0;
    for (const auto& item : entry.items)
    {
        ++k;
        if (item.type == OptimiserResult::ItemType::other)
            continue;
        const auto name = juce::String (item.type == OptimiserResult::ItemType::notch ? "notch" : "shelf") + " (item " + juce::String (k) + ")";
        // A notch item gives a Q; a shelf's is never read.
        const bool notch = item.type == OptimiserResult::ItemType::notch;
        const auto e = notch ? CheckFilter (name, item.frequency, item.gain, item.q)
                             : CheckFilter (name, item.frequency, item.gain, std::nullopt);
        if (e.isNotEmpty())
            return e;
        // An item is one of the optimiser's filters: it gives every value.
        if (auto w = NotWhole (name, item.hasFrequency, item.hasGain, item.hasQ, notch); w.isNotEmpty())
            return w;
    }
    return Lacking (entry.hasDelay, "delayrel", entry.hasLevel, "levelrelativedb");
}

double PeakGainDb (const std::array<float, FilterBankEntry::kTermCount>& terms, double sampleRate)
{
    const double b0 = terms[0], b1 = terms[1], b2 = terms[2];
    const double a1 = -(double) terms[3], a2 = -(double) terms[4];
    for (double t : { b0, b1, b2, a1, a2 })
        if (! std::isfinite (t))
            return std::numeric_limits<double>::infinity();
    // Poles inside the unit circle (the stability triangle).
    if (! (std::fabs (a2) < 1.0 && std::fabs (a1) < 1.0 + a2))
        return std::numeric_limits<double>::infinity();

    // Log-spaced over the audio band: fine enough for any peak a Q the
    // user can set gives, and a dense grid catches sharper ones too.
    constexpr int kPoints = 4096;
    const double low = kMinFrequencyHz, high = 0.499 * sampleRate;
    double peak = 0.0;
    for (int i = 0; i < kPoints; ++i)
    {
        const double f = low * std::pow (high / low, (double) i / (kPoints - 1));
        const auto z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f / sampleRate);
        const auto z2 = z1 * z1;
        const auto h = (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
        peak = std::max (peak, std::abs (h));
    }
    return peak > 0.0 ? 20.0 * std::log10 (peak) : -std::numeric_limits<double>::infinity();
}

juce::String Check (const FilterBankImport::Result& result, double sampleRate)
{
    // The hand-over to the main monitor: one of the frequencies the user's
    // crossover window can hold, never a number the file made up.
    const auto lowest = (double) UserSettingRanges::kLowestWooferCrossoverHz;
    const auto highest = (double) UserSettingRanges::kHighestWooferCrossoverHz;
    if (! result.xoToMainGiven)
        return "no crossover to the main monitor (XO_to_main)";
    if (! std::isfinite (*result.xoToMainGiven) || result.xoToMain < lowest || result.xoToMain > highest)
        return "crossover to the main monitor " + ReadableNumber (*result.xoToMainGiven) + " Hz lies outside "
             + ReadableNumber (lowest) + " to " + ReadableNumber (highest) + " Hz";

    for (const auto& group : result.groups)
    {
        for (const auto& filter : group.filters)
        {
            const auto name = group.name + " filter " + (filter.index ? juce::String (*filter.index) : juce::String ("?"));
            if (filter.gain > kMaxFilterGainDb)
                return name + " gain " + ReadableNumber (filter.gain) + " dB is above " + ReadableNumber (kMaxFilterGainDb) + " dB";
            if (! filter.HasUsableCoefficients())
                continue;   // never stored
            const double peak = PeakGainDb (filter.coefficients, sampleRate);
            if (peak == std::numeric_limits<double>::infinity())
                return name + " is not stable";
            if (peak > kMaxSectionGainDb + 0.05)
                return name + " boosts " + juce::String (peak, 1) + " dB, more than " + ReadableNumber (kMaxSectionGainDb) + " dB";
        }
    }
    return {};
}
}

/*
 * Computes delays, level offsets, texts and the command line for a local optimiser run from the
 * values passed in, without state of its own. AlignedDelays builds on FirstPassDelay, and
 * LevelRecord on FormatGeneral; ClassifyRun alone looks at the disk.
 */
#include "LocalOptimiserRules.h"

#include <algorithm>
#include <cstdio>

namespace LocalOptimiserRules
{
juce::String CalibratedText (const juce::Time& localTime)
{
    static const char* const months[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    const int month = juce::jlimit (0, 11, localTime.getMonth());
    return "Calibrated " + juce::String (localTime.getDayOfMonth()) + " " + juce::translate (months[month])
         + " " + juce::String (localTime.getYear()).paddedLeft ('0', 4);
}

juce::String CalibrationStatus (const juce::String& logonName)
{
    const auto name = logonName.substring (0, 255);
    return name + " : " + name;
}

// The latency is turned into milliseconds first: 10 ms less 0.002 s gives 8, while 1.5 ms less
// 0.002 s would be -0.5 and gives 0.
double FirstPassDelay (double timeOfFlightMs, double latencySeconds)
{
    const auto d = (float) (timeOfFlightMs - latencySeconds * 1000.0);
    return d >= 0.0f ? (double) d : 0.0;
}

std::vector<double> AlignedDelays (const std::vector<TimeOfFlight>& members)
{
    std::vector<double> delays (members.size(), 0.0);
    double maxDelay = 0.0;
    for (size_t i = 0; i < members.size(); ++i)
    {
        if (members[i].subwoofer)
            continue;
        delays[i] = FirstPassDelay (members[i].measuredMs, members[i].latencySeconds);
        maxDelay = std::max (maxDelay, delays[i]);
    }
    // The second pass needs the maximum over all members: first-pass values of 8 and 5 become
    // delays of 0 and 3.
    for (size_t i = 0; i < members.size(); ++i)
        delays[i] = members[i].subwoofer ? 0.0 : maxDelay - delays[i];
    return delays;
}

// Changes the members in place, so a later pair sees a delay an earlier pair has lowered. On ring
// 2 the indices of a pair add up to 12, such as 5 and 7.
std::vector<size_t> AlignSymmetricPairs (std::vector<PairMember>& members, float toleranceMs)
{
    std::vector<size_t> changed;
    const auto note = [&changed] (size_t k)
    {
        if (std::find (changed.begin(), changed.end(), k) == changed.end())
            changed.push_back (k);
    };
    for (size_t i = 0; i < members.size(); ++i)
    {
        auto& a = members[i];
        if (! a.groupOn || a.ring <= 0 || a.index < 0 || a.type == "1")
            continue;
        for (size_t j = 0; j < members.size(); ++j)
        {
            auto& b = members[j];
            if (j == i || ! b.groupOn || b.ring != a.ring || a.index + b.index != 6 * a.ring || b.model != a.model)
                continue;
            // With 3.1 and 3.0 ms and a tolerance of 0.27, the first member drops to 3.0 and is
            // noted. If the pair comes up again the other way round, the difference is 0 and
            // nothing changes.
            const double diff = a.delayMs - b.delayMs;
            if (diff > 0.0 && diff <= (double) toleranceMs)
            {
                a.delayMs = b.delayMs;
                note (i);
            }
            else if (diff < 0.0 && diff > -(double) toleranceMs)
            {
                b.delayMs = a.delayMs;
                note (j);
            }
        }
    }
    return changed;
}

std::vector<double> LevelOffsets (const std::vector<double>& levels)
{
    double minimum = kLevelMinimumStart;
    for (auto level : levels)
        minimum = std::min (minimum, level);
    std::vector<double> offsets;
    offsets.reserve (levels.size());
    // Levels of 50 and 47 have the minimum 47 and give offsets of -3 and 0; no offset is ever
    // positive, so nothing is raised.
    for (auto level : levels)
        offsets.push_back (level == minimum ? 0.0 : std::min (0.0, minimum - level));
    return offsets;
}

juce::String FormatGeneral (double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%g", value);
    return juce::String (text);
}

juce::String LevelRecord (const juce::String& uniqueName, double offsetDb)
{
    return uniqueName + "\t" + FormatGeneral (offsetDb) + "\t0\n\r\n";
}

juce::StringArray OptimiserCommand (const juce::File& program, int loudspeakers, int positions)
{
    return { program.getFullPathName(), juce::String (loudspeakers), juce::String (positions) };
}

Outcome ClassifyRun (const juce::File& dspFolder, const juce::StringArray& uniqueNames)
{
    // This is tested first, so an error file outweighs any result files beside it.
    if (dspFolder.getChildFile ("error.txt").existsAsFile())
        return Outcome::failed;
    for (auto& name : uniqueNames)
        if (dspFolder.getChildFile (name + ".txt").existsAsFile())
            return Outcome::results;
    return Outcome::noResults;
}
}

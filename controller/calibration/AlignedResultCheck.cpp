/*
 * Works out which values a set of calibration results would leave the loudspeakers with and
 * answers one line of text for each value out of range; an empty list refuses nothing. CheckLocal
 * first runs the members through the alignment of LocalOptimiserRules and tests what comes out,
 * while CheckCloud tests the values as they stand. Neither changes a member, so the caller can ask
 * before applying anything.
 */
#include "AlignedResultCheck.h"

#include "LocalOptimiserRules.h"

#include "models/RoomResultLimits.h"
#include "models/UserSettingRanges.h"
#include "network/SpeakerNode.h"

#include <algorithm>
#include <cmath>

namespace
{
    using AlignedResultCheck::Member;
    using RoomResultLimits::ReadableNumber;
    using RoomResultLimits::Within;

    juce::String Range (double low, double high, const char* unit)
    {
        return ReadableNumber (low) + " to " + ReadableNumber (high) + " " + unit;
    }

    // "<name>: <file>: <reason>", as the other refusals read.
    juce::String Line (const Member& m, const juce::String& reason)
    {
        return m.name + ": " + (m.file.isNotEmpty() ? m.file + ": " : juce::String()) + reason;
    }

    // Names the member that set the reference of an alignment, since the loudspeaker refused is
    // often not the one whose measurement caused it.
    juce::String Source (const Member& m)
    {
        return m.name + (m.file.isNotEmpty() ? " (" + m.file + ")" : juce::String());
    }

    // The text in why stands between the value and the range; the cloud road passes it empty, as
    // nothing was aligned there.
    juce::String LevelOutside (const Member& m, double level, const juce::String& why)
    {
        return Line (m, "level " + ReadableNumber (level) + " dB" + why + " lies outside "
                        + Range (UserSettingRanges::kLowestLevelDb, UserSettingRanges::kHighestLevelDb, "dB"));
    }

    juce::String DelayOutside (const Member& m, double delay, const juce::String& why)
    {
        return Line (m, "delay " + ReadableNumber (delay) + " ms" + why + " lies outside "
                        + Range (0.0, UserSettingRanges::LongestDelayMs (m.className), "ms"));
    }
}

namespace AlignedResultCheck
{
juce::StringArray CheckLocal (const std::vector<Member>& members)
{
    juce::StringArray refused;

    std::vector<LocalOptimiserRules::TimeOfFlight> times;
    // members.size() stands for "no farthest yet", and the start of -1 lets a delay of 0 ms count
    // as the farthest.
    size_t farthest = members.size();
    double farthestDelay = -1.0;
    for (size_t i = 0; i < members.size(); ++i)
    {
        const auto& m = members[i];
        // Added for subwoofers too, before the loop can skip them, so that an index means the same
        // loudspeaker in times, delays and members.
        times.push_back ({ m.delayMs, m.latencySeconds, m.subwoofer });
        if (m.subwoofer)
        {
            // It plays without delay, but a time of flight no box of its
            // delay holds is no measurement of a room, as a monitor's would
            // be refused by the alignment.
            const double box = UserSettingRanges::LongestDelayMs (m.className);
            if (m.resultTimeOfFlightMs && ! Within (*m.resultTimeOfFlightMs, 0.0, box))
                refused.add (Line (m, "time of flight " + ReadableNumber (*m.resultTimeOfFlightMs) + " ms lies outside "
                                      + Range (0.0, box, "ms")));
            // Leaves subwoofers out of the search for the farthest.
            continue;
        }
        const double first = LocalOptimiserRules::FirstPassDelay (m.delayMs, m.latencySeconds);
        const double held = UserSettingRanges::FamilyDelayLimitMs (m.className);
        if (! Within (first, 0.0, held))
            refused.add (Line (m, "time of flight " + ReadableNumber (first) + " ms is more than the "
                                  + ReadableNumber (held) + " ms this loudspeaker can delay"));
        // The first of equals stays: with 4, 9 and 9 ms the second member is named as the
        // farthest.
        if (first > farthestDelay)
        {
            farthestDelay = first;
            farthest = i;
        }
    }
    const auto delays = LocalOptimiserRules::AlignedDelays (times);
    // A group of subwoofers alone has no farthest member to name, and the second condition then
    // keeps members[farthest] from being read. A member refused above for its time of flight can
    // get a second line here.
    for (size_t i = 0; i < members.size(); ++i)
        if (! Within (delays[i], 0.0, UserSettingRanges::LongestDelayMs (members[i].className)) && farthest < members.size())
            refused.add (DelayOutside (members[i], delays[i], " after the alignment to the farthest, "
                                       + Source (members[farthest]) + " at " + ReadableNumber (farthestDelay) + " ms,"));

    std::vector<double> levels;
    for (const auto& m : members)
        levels.push_back (m.levelDb);
    const auto offsets = LocalOptimiserRules::LevelOffsets (levels);
    // For an empty group this is the end iterator; it is dereferenced only inside the loop, which
    // then does not run.
    const auto quietest = std::min_element (levels.begin(), levels.end());
    for (size_t i = 0; i < members.size(); ++i)
        if (! Within (offsets[i], UserSettingRanges::kLowestLevelDb, UserSettingRanges::kHighestLevelDb))
            refused.add (LevelOutside (members[i], offsets[i], " after the alignment to the quietest, "
                                       + Source (members[(size_t) (quietest - levels.begin())]) + " at "
                                       + ReadableNumber (*quietest) + " dB,"));
    return refused;
}

juce::StringArray CheckCloud (const std::vector<Member>& members)
{
    juce::StringArray refused;
    for (const auto& m : members)
    {
        if (! m.hasResult)
            continue;
        if (! Within (m.levelDb, UserSettingRanges::kLowestLevelDb, UserSettingRanges::kHighestLevelDb))
            refused.add (LevelOutside (m, m.levelDb, {}));
        // Tested apart from the level, so one member can give two lines. A negative relative
        // delay, such as -0.5 ms, is refused as well.
        if (! Within (m.delayMs, 0.0, UserSettingRanges::LongestDelayMs (m.className)))
            refused.add (DelayOutside (m, m.delayMs, {}));
    }
    return refused;
}

juce::String NameForUser (const SpeakerNode& node)
{
    // Trimmed first, so a name made only of blanks counts as none.
    const auto name = node.GetName().trim();
    return name.isNotEmpty() ? name : node.GetUniqueName();
}
}

#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

class SpeakerNode;

// What a room optimisation leaves each loudspeaker with once its results are
// aligned, held to what the user could set by hand (UserSettingRanges). One
// quiet measurement must not silence every other loudspeaker through the
// level alignment, nor one far loudspeaker give the others delays no box
// offers: such a result is refused before anything of it is applied.
namespace AlignedResultCheck
{
    // One member of the calibrated group as its result leaves it, before
    // the alignment: its model's level and delay once the result is taken
    // in (the time of flight on the local road, the relative delay on the
    // cloud road), or what it holds when it has no result.
    struct Member
    {
        juce::String name;              // for the user (NameForUser)
        juce::String file;              // its result file; empty when it has none
        juce::String className;
        bool subwoofer = false;
        bool hasResult = false;
        double levelDb = 0.0;
        double delayMs = 0.0;
        double latencySeconds = 0.0;    // local road: its processing latency
        // Local road: the time of flight its result gives, ms (a subwoofer's
        // model takes none, but a time no loudspeaker can delay is no
        // result of a room).
        std::optional<double> resultTimeOfFlightMs;
    };

    // The local road: delays aligned to the farthest loudspeaker less each
    // one's latency (subwoofers at 0), levels brought down to the quietest
    // one's. Every member's aligned values are checked, with a result or not:
    // each takes part. The time of flight less the latency must also fit what
    // the family holds, or the alignment would start from a cut value; a
    // subwoofer's, which is not aligned, must fit its delay's box.
    juce::StringArray CheckLocal (const std::vector<Member>& members);

    // The cloud road: the result's relative values as the models keep them,
    // for the members that have one.
    juce::StringArray CheckCloud (const std::vector<Member>& members);

    // How results and questions name a loudspeaker: its name, or its unique
    // name when it has none.
    juce::String NameForUser (const SpeakerNode& node);
}

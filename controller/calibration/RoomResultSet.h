#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class SpeakerNode;
class SpeakerGroup;

// A room optimisation's results as read and checked, before anything of
// them reaches a model: per loudspeaker the result that may be applied, the
// loudspeakers whose result was refused (with the file and the reason) and
// the members of the group that have none.
struct RoomResultSet
{
    enum class Road { local, cloud };

    struct Result
    {
        SpeakerNode* node = nullptr;
        juce::String file;        // the file it came from, by name
        juce::MemoryBlock text;   // local: the loudspeaker's "<uid>.txt"
        juce::var entry;          // cloud: its entry of the result document
    };

    Road road = Road::local;
    SpeakerGroup* group = nullptr;     // the group the results are for
    std::vector<Result> results;
    juce::StringArray refused;         // "<loudspeaker>: <file>: <reason>", by the user's names
    juce::StringArray missing;         // by the user's names: loudspeakers without a result
    juce::String documentError;        // cloud: why the document was refused
    std::vector<juce::var> entries;    // cloud: the document's entries, in its order

    // Nothing refused and something to apply.
    bool Usable() const { return refused.isEmpty() && documentError.isEmpty() && ! results.empty(); }

    // The files applying it takes from the DSP folder, and on the local road
    // the levels file it writes there.
    juce::StringArray AppliedFiles() const;
};

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A room optimisation's results as read and checked, before anything of
// them reaches a model: per loudspeaker the result that may be applied, the
// loudspeakers whose result was refused (with the file and the reason) and
// the members of the group that have none. It names the loudspeakers and the
// group, never points at them: a set may wait for the user's answer while
// the setup changes, and whoever applies it finds them again by name and id.
struct RoomResultSet
{
    enum class Road { local, cloud };

    struct Result
    {
        juce::String uniqueName;  // the loudspeaker it is for
        juce::String file;        // the file it came from, by name
        juce::MemoryBlock text;   // local: the loudspeaker's "<uid>.txt"
        juce::var entry;          // cloud: its entry of the result document
    };

    Road road = Road::local;
    int setupId = 0;                   // the setup they were read in (SetupView::setupId)
    int groupId = 0;                   // the group the results are for (SpeakerGroup::GetId)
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

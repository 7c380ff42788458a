/*
 * Works out, from a setup view alone, the profiler's preset list, the shelves to draw and the
 * shelf pairs to save. For drawing, the group's records give frequency and gain and the members'
 * filters the Q, and a response is computed again whenever its Q is replaced. Nothing here changes
 * the setup: the filter and shelf lists are copies.
 */
#include "ProfilerRules.h"

#include "FilterRowRules.h"

#include <algorithm>

namespace ProfilerRules
{
const juce::StringArray& PresetNames()
{
    // The position is the preset number, so "Manual" has to stay at index 5, kManualPreset.
    // NEEDS_TRANS only marks the texts; the profiler translates them as it fills its list.
    static const juce::StringArray names { NEEDS_TRANS ("None"), NEEDS_TRANS ("HF Tilt: 6kHz, -2dB"), NEEDS_TRANS ("HF Tilt: 6kHz, -4dB"),
                                           NEEDS_TRANS ("Video Screen: 6kHz, +3.0dB"), NEEDS_TRANS ("Modified X-Curve"),
                                           NEEDS_TRANS ("Manual") };
    return names;
}

int ListIndexForProfile (int roomProfile)
{
    return roomProfile >= 0 && roomProfile < PresetNames().size() ? roomProfile : -1;
}

std::vector<FilterRecord> ProfileFilters (const GroupView& group)
{
    std::vector<FilterRecord> filters { group.lowShelf, group.highShelf };
    for (auto& f : filters)
        f.ComputeCoefficients();
    return filters;
}

std::vector<FilterRecord> PlayedProfileFilters (const GroupView& group, const std::vector<NodeView>& nodes)
{
    auto filters = ProfileFilters (group);
    for (auto& f : filters)
    {
        // When no member has a shelf of this type, the group's own Q stays.
        for (const auto& member : nodes)
        {
            if (! member.IsInGroup())
                continue;
            const auto& played = member.settings->filters;
            const auto shelf = std::find_if (played.begin(), played.end(), [&f] (const FilterRecord& r) { return r.type == f.type; });
            if (shelf == played.end())
                continue;
            f.q = shelf->q;
            f.ComputeCoefficients();
            break;
        }
    }
    return filters;
}

std::vector<MemberShelves> TakeMemberShelves (const std::vector<NodeView>& nodes)
{
    std::vector<MemberShelves> list;
    for (const auto& member : nodes)
    {
        if (! member.IsInGroup())
            continue;
        MemberShelves s;
        s.uniqueName = member.uniqueName;
        FilterRowRules::FirstShelf (member.settings->filters, true, s.lowHz, s.lowGain);
        FilterRowRules::FirstShelf (member.settings->filters, false, s.highHz, s.highGain);
        list.push_back (s);
    }
    return list;
}
}

#include "ProfilerRules.h"

#include "FilterRowRules.h"
#include "controller/core/SpeakerGroup.h"
#include "models/DeviceModel.h"

#include <algorithm>

namespace ProfilerRules
{
const juce::StringArray& PresetNames()
{
    static const juce::StringArray names { NEEDS_TRANS ("None"), NEEDS_TRANS ("HF Tilt: 6kHz, -2dB"), NEEDS_TRANS ("HF Tilt: 6kHz, -4dB"),
                                           NEEDS_TRANS ("Video Screen: 6kHz, +3.0dB"), NEEDS_TRANS ("Modified X-Curve"),
                                           NEEDS_TRANS ("Manual") };
    return names;
}

int ListIndexForProfile (int roomProfile)
{
    return roomProfile >= 0 && roomProfile < PresetNames().size() ? roomProfile : -1;
}

std::vector<FilterRecord> PlayedProfileFilters (const SpeakerGroup& group)
{
    auto filters = group.GetProfileFilters();
    for (auto& f : filters)
    {
        if (f.type != FilterRecord::kTypeLowShelf && f.type != FilterRecord::kTypeHighShelf)
            continue;
        for (auto& member : group.Members())
        {
            if (member == nullptr || ! member->GetGroupOn())
                continue;
            const auto played = member->GetFilters();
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

std::vector<MemberShelves> TakeMemberShelves (const SpeakerGroup& group)
{
    std::vector<MemberShelves> list;
    for (auto& member : group.Members())
    {
        if (member == nullptr || ! member->GetGroupOn())
            continue;
        MemberShelves s;
        s.model = member;
        // As stored: opening the profiler asks the loudspeakers nothing.
        FilterRowRules::StoredFirstShelf (*member, true, s.lowHz, s.lowGain);
        FilterRowRules::StoredFirstShelf (*member, false, s.highHz, s.highGain);
        list.push_back (s);
    }
    return list;
}

void RestoreMemberShelves (const SpeakerGroup& group, const std::vector<MemberShelves>& shelves)
{
    const auto members = group.Members();
    for (auto s : shelves)
    {
        const bool stillMember = std::find (members.begin(), members.end(), s.model) != members.end();
        if (! stillMember)
            continue;
        s.model->SetLowShelf (0, s.lowHz, s.lowGain, false);
        s.model->SetHighShelf (0, s.highHz, s.highGain, false);
    }
}
}

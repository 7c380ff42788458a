/*
 * Turns names and ids into pointers, answering null wherever a link is missing; ModelInGroup
 * chains the two other lookups.
 */
#include "DeviceChangeTargets.h"

#include "controller/core/SystemSetup.h"

namespace DeviceChangeTargets
{
SpeakerNode* NodeNamed (const SystemSetup& setup, const juce::String& uniqueName)
{
    // An empty name finds nothing, even if some node's unique name is empty.
    if (uniqueName.isEmpty())
        return nullptr;
    return setup.FindNode ([&uniqueName] (const SpeakerNode& n) { return n.GetUniqueName() == uniqueName; });
}

SpeakerGroup* ActiveGroupWithId (const SystemSetup& setup, int groupId)
{
    auto* group = setup.GetActiveGroup();
    return group != nullptr && group->GetId() == groupId ? group : nullptr;
}

DeviceModel* ModelInGroup (const SystemSetup& setup, int groupId, const juce::String& uniqueName)
{
    auto* group = ActiveGroupWithId (setup, groupId);
    auto* node = group != nullptr ? NodeNamed (setup, uniqueName) : nullptr;
    auto* model = node != nullptr ? node->GetDeviceModel() : nullptr;
    // Without the group, node and model are null too, so HasMember is not reached through a null
    // group.
    return model != nullptr && group->HasMember (model) ? model : nullptr;
}
}

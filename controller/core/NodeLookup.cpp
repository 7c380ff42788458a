#include "NodeLookup.h"

NodeLookup::NodeLookup (const std::vector<std::unique_ptr<SpeakerNode>>& nodeList, const SpeakerGroup* memberGroup)
    : nodes (nodeList), group (memberGroup)
{
    Update();
}

void NodeLookup::Update()
{
    for (; nodesTaken < nodes.size(); ++nodesTaken)
    {
        const auto& node = *nodes[nodesTaken];
        nodesBySerial[node.GetSerial()].push_back (nodesTaken);
        nodesByName[node.GetUniqueName()].push_back (nodesTaken);
    }

    if (group == nullptr)
        return;
    const auto& members = group->GetMembers();
    for (; membersTaken < members.size(); ++membersTaken)
        membersByName[members[membersTaken]->GetSerialString()].push_back (membersTaken);
}

std::vector<SpeakerNode*> NodeLookup::NodesWithSerial (int64_t serial) const
{
    std::vector<SpeakerNode*> found;
    const auto entry = nodesBySerial.find (serial);
    if (entry == nodesBySerial.end())
        return found;
    for (auto i : entry->second)
        if (i < nodes.size() && nodes[i]->GetSerial() == serial)
            found.push_back (nodes[i].get());
    return found;
}

SpeakerNode* NodeLookup::FirstNodeNamed (const juce::String& name) const
{
    const auto entry = nodesByName.find (name);
    if (entry == nodesByName.end())
        return nullptr;
    for (auto i : entry->second)
        if (i < nodes.size() && nodes[i]->GetUniqueName() == name)
            return nodes[i].get();
    return nullptr;
}

std::vector<DeviceModel*> NodeLookup::MembersNamed (const juce::String& name) const
{
    std::vector<DeviceModel*> found;
    if (group == nullptr)
        return found;
    const auto entry = membersByName.find (name);
    if (entry == membersByName.end())
        return found;
    const auto& members = group->GetMembers();
    for (auto i : entry->second)
        if (i < members.size() && members[i]->GetSerialString() == name)
            found.push_back (members[i].get());
    return found;
}

DeviceModel* NodeLookup::FirstMemberNamed (const juce::String& name) const
{
    if (group == nullptr)
        return nullptr;
    const auto entry = membersByName.find (name);
    if (entry == membersByName.end())
        return nullptr;
    const auto& members = group->GetMembers();
    for (auto i : entry->second)
        if (i < members.size() && members[i]->GetSerialString() == name)
            return members[i].get();
    return nullptr;
}

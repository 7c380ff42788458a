/*
 * Indexes nodes and group members by hash, storing positions in the lists rather than pointers. A
 * lookup goes from the map to its positions, then checks the serial or name of what stands there
 * now. The constructor fills the indexes once through Update; anything appended later is found
 * only after Update has run again.
 */
#include "NodeLookup.h"

NodeLookup::NodeLookup (const NodeList& nodeList, const SpeakerGroup* memberGroup)
    : list (nodeList), group (memberGroup)
{
    Update();
}

void NodeLookup::Update()
{
    // The size of nodes doubles as the resume point: with 10 taken in, only list positions 10 and
    // up are copied. The copy is made once, before the loop, so nodes can grow inside it.
    for (auto* node : list.CopyFrom (nodes.size()))
    {
        const size_t i = nodes.size();
        nodes.push_back (node);
        nodesBySerial[node->GetSerial()].push_back (i);
        nodesByName[node->GetUniqueName()].push_back (i);
    }

    if (group == nullptr)
        return;
    const auto members = group->Members();
    // Without a group membersTaken stays 0; with one it carries on where the last call stopped, so
    // no member is indexed twice.
    for (; membersTaken < members.size(); ++membersTaken)
        membersByName[members[membersTaken]->GetSerialString()].push_back (membersTaken);
}

std::vector<SpeakerNode*> NodeLookup::NodesWithSerial (int64_t serial) const
{
    std::vector<SpeakerNode*> found;
    const auto entry = nodesBySerial.find (serial);
    if (entry == nodesBySerial.end())
        return found;
    // Several nodes may share a serial. Positions were added in rising order, which gives the list
    // order.
    for (auto i : entry->second)
        if (i < nodes.size() && nodes[i]->GetSerial() == serial)
            found.push_back (nodes[i]);
    return found;
}

SpeakerNode* NodeLookup::FirstNodeNamed (const juce::String& name) const
{
    const auto entry = nodesByName.find (name);
    if (entry == nodesByName.end())
        return nullptr;
    for (auto i : entry->second)
        if (i < nodes.size() && nodes[i]->GetUniqueName() == name)
            return nodes[i];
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
    const auto members = group->Members();
    for (auto i : entry->second)
        if (i < members.size() && members[i]->GetSerialString() == name)
            found.push_back (members[i]);
    return found;
}

DeviceModel* NodeLookup::FirstMemberNamed (const juce::String& name) const
{
    if (group == nullptr)
        return nullptr;
    const auto entry = membersByName.find (name);
    if (entry == membersByName.end())
        return nullptr;
    const auto members = group->Members();
    for (auto i : entry->second)
        if (i < members.size() && members[i]->GetSerialString() == name)
            return members[i];
    return nullptr;
}

#pragma once

#include "NodeList.h"
#include "SpeakerGroup.h"

#include "network/SpeakerNode.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// Finds a setup's nodes by serial and by unique name, and a group's members
// by the unique name they stand for, in constant time. A pass that binds the
// bus's address table to the setup would otherwise compare every address
// with every node and every node with every member, which grows with the
// square of the loudspeakers.
//
// Made for one pass: nodes and members appended during it are taken in by
// Update, which copies the nodes appended since (under the controller lock). Every answer keeps the order of the lists and is checked against
// the node or member itself: the binding passes change no serial or name,
// and should one change, it is not found under the old one.
class NodeLookup
{
public:
    NodeLookup (const NodeList& nodes, const SpeakerGroup* group);

    // Takes in the nodes and members appended since the last call.
    void Update();

    // The nodes with this serial, in list order.
    std::vector<SpeakerNode*> NodesWithSerial (int64_t serial) const;

    // The first node whose unique name is name, or nullptr.
    SpeakerNode* FirstNodeNamed (const juce::String& name) const;

    // The group's members whose serial text is name, in list order, and the
    // first of them (nullptr when there is none).
    std::vector<DeviceModel*> MembersNamed (const juce::String& name) const;
    DeviceModel* FirstMemberNamed (const juce::String& name) const;

private:
    struct StringHash
    {
        size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hash(); }
    };

    const NodeList& list;
    std::vector<SpeakerNode*> nodes;   // the list's nodes as far as taken in
    const SpeakerGroup* group;
    size_t membersTaken = 0;

    std::unordered_map<int64_t, std::vector<size_t>> nodesBySerial;
    std::unordered_map<juce::String, std::vector<size_t>, StringHash> nodesByName;
    std::unordered_map<juce::String, std::vector<size_t>, StringHash> membersByName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NodeLookup)
};

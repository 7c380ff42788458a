/*
 * Checks how NodeLookup finds nodes and group members by serial or unique name. A lookup is built
 * over a node list and an optional group, and takes in later additions only when Update is called.
 * Answers come in list order as pointers to the objects in the list, so the tests compare them
 * with At and GetMember.
 */
#include "controller/core/NodeLookup.h"
#include "models/TwowayGen2.h"

#include <gtest/gtest.h>

namespace
{
    std::unique_ptr<SpeakerNode> Node (int64_t serial)
    {
        auto node = std::make_unique<SpeakerNode>();
        node->SetSerial (serial);
        return node;
    }

    // InitAsQJMonitor sets the serial, and the output then decides the suffix of the unique name:
    // output 2 of 350001 is 350001_QJ_1B.
    std::unique_ptr<SpeakerNode> QJMonitor (int64_t serial, int output)
    {
        auto node = std::make_unique<SpeakerNode>();
        node->InitAsQJMonitor (serial);
        node->SetQJOutput (output);
        return node;
    }

    std::unique_ptr<DeviceModel> Member (const juce::String& serialText)
    {
        auto model = std::make_unique<TwowayGen2>();
        model->SetSerial (serialText.getLargeIntValue());
        return model;
    }
}

// A QJ subwoofer and its monitors share one serial; a setup may even hold
// the same loudspeaker twice. Answers keep the order of the lists.
TEST (NodeLookup, FindsEveryNodeOfASerialInListOrder)
{
    // The three nodes of 350001 lie at 1, 2 and 4 with another serial between them, so the search
    // must go on past a node that does not match.
    NodeList nodes;
    nodes.Append (Node (2000101));
    nodes.Append (Node (350001));
    nodes.Append (QJMonitor (350001, 1));
    nodes.Append (Node (2000102));
    nodes.Append (QJMonitor (350001, 2));

    NodeLookup lookup (nodes, nullptr);
    const auto found = lookup.NodesWithSerial (350001);
    ASSERT_EQ (found.size(), 3u);
    EXPECT_EQ (found[0], nodes.At (1));
    EXPECT_EQ (found[1], nodes.At (2));
    EXPECT_EQ (found[2], nodes.At (4));
    EXPECT_TRUE (lookup.NodesWithSerial (999).empty());

    // The name singles out one of three nodes sharing the serial. Output 2 gives 1B, found at 4,
    // while 2A would need a monitor at output 3.
    EXPECT_EQ (lookup.FirstNodeNamed ("350001_QJ_1B"), nodes.At (4));
    EXPECT_EQ (lookup.FirstNodeNamed ("2000102"), nodes.At (3));
    EXPECT_EQ (lookup.FirstNodeNamed ("350001_QJ_2A"), nullptr);
}

TEST (NodeLookup, TakesInWhatIsAppendedOnlyWhenUpdated)
{
    NodeList nodes;
    nodes.Append (Node (2000101));
    SpeakerGroup group;
    group.AddMember (Member ("2000101"));

    NodeLookup lookup (nodes, &group);
    // A second node and member with a serial already known, so a stale answer shows as 1 and a
    // fresh one as 2.
    nodes.Append (Node (2000101));
    group.AddMember (Member ("2000101"));
    EXPECT_EQ (lookup.NodesWithSerial (2000101).size(), 1u);
    EXPECT_EQ (lookup.MembersNamed ("2000101").size(), 1u);

    lookup.Update();
    EXPECT_EQ (lookup.NodesWithSerial (2000101).size(), 2u);
    const auto members = lookup.MembersNamed ("2000101");
    ASSERT_EQ (members.size(), 2u);
    EXPECT_EQ (members[0], group.GetMember (0));
    EXPECT_EQ (members[1], group.GetMember (1));
    EXPECT_EQ (lookup.FirstMemberNamed ("2000101"), group.GetMember (0));
}

TEST (NodeLookup, NodeWhoseSerialChangedIsNotFoundUnderTheOldOne)
{
    NodeList nodes;
    nodes.Append (Node (2000101));
    nodes.Append (Node (2000101));
    SpeakerGroup group;
    group.AddMember (Member ("2000101"));
    group.AddMember (Member ("2000101"));
    NodeLookup lookup (nodes, &group);

    // No Update follows, so the lookup still holds both under the old serial. It must compare with
    // the present serial when asked, drop the first and go on to the second, which still matches.
    nodes.At (0)->SetSerial (2000555);
    group.GetMember (0)->SetSerial (2000555);
    const auto found = lookup.NodesWithSerial (2000101);
    ASSERT_EQ (found.size(), 1u);
    EXPECT_EQ (found[0], nodes.At (1));
    EXPECT_EQ (lookup.FirstNodeNamed ("2000101"), nodes.At (1));
    EXPECT_EQ (lookup.FirstMemberNamed ("2000101"), group.GetMember (1));
}

TEST (NodeLookup, WithoutAGroupThereAreNoMembers)
{
    NodeList nodes;
    nodes.Append (Node (2000101));
    NodeLookup lookup (nodes, nullptr);
    // A null group is allowed and gives an empty list or a null pointer.
    EXPECT_TRUE (lookup.MembersNamed ("2000101").empty());
    EXPECT_EQ (lookup.FirstMemberNamed ("2000101"), nullptr);
}

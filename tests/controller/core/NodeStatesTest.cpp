/*
 * Checks how mute, solo and reset change the image states of a whole group and which indicator
 * bytes reach each loudspeaker. The fixture builds three simulated loudspeakers with matching
 * nodes and members, and its SetStates gives a known start with empty indicator records. A test
 * then makes its calls on the setup and compares states and complete byte lists. The lists show
 * two passes: one as states are set, and one that sends them again, which is left out while the
 * system is muted.
 */
#include "controller/ControllerTestModels.h"
#include "controller/ControllerTestSupport.h"

#include "models/ModelFactory.h"

namespace
{

// Three placed K203A loudspeakers on the bus; the first two play in the
// group, the third is switched off in it.
struct ThreeInAGroup : public ::testing::Test
{
    SimController sim;
    // Not owned. Filled in serial order like the nodes, so speakers[i] is the device behind Node
    // (i), which the byte checks rely on.
    std::vector<VirtualLoudspeaker*> speakers;

    void SetUp() override
    {
        for (uint32_t serial : { 1001u, 1002u, 1003u })
            speakers.push_back (&sim.AddLoudspeaker (serial));
        sim.Tick();

        auto setup = sim->CreateSetup();
        auto group = std::make_unique<SpeakerGroup>();
        for (int i = 0; i < 3; ++i)
        {
            setup->AddNode (MakeNode ("K203A", 1001 + i, 1, i));
            auto member = ModelFactory::CreateByClassName ("TwowayGen2");
            member->SetSerial (1001 + i);
            // Serials 1001 and 1002 play; 1003 is a member too, but switched off.
            member->SetGroupOn (i < 2);
            group->AddMember (std::move (member));
        }
        setup->AddReadGroup (std::move (group));
        setup->SetActiveGroupIndex (1);
        // Ownership moves to the controller here, so the local pointer is empty afterwards and
        // later access goes through sim.Setup().
        sim->ReplaceSetup (std::move (setup));
        sim->ActivateGroup (1, false);
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        // A failed assert in SetUp keeps the test body from running on nodes that were not found.
        ASSERT_TRUE (Node (0).IsOnline() && Node (2).IsOnline());
    }

    SpeakerNode& Node (int i) { return *sim.Setup().GetNode (i); }

    // Assigns the states to nodes 0, 1, 2 in order, then clears the records of all loudspeakers,
    // so that the bytes compared later come from the tested call. The list may hold at most three
    // states.
    void SetStates (std::initializer_list<const char*> states)
    {
        int i = 0;
        for (auto* state : states)
            Node (i++).SetImageState (state);
        for (auto* s : speakers)
            s->ClearIndicatorRequests();
    }
};

TEST_F (ThreeInAGroup, ResetBringsTheGroupBackToNormalAndResendsEveryState)
{
    SetStates ({ SpeakerNode::kImageMuted, SpeakerNode::kImageSoloed, SpeakerNode::kImageGroupOff });

    sim.Setup().ResetNodeStates();

    EXPECT_EQ (Node (0).GetImageState(), SpeakerNode::kImageNormal);
    EXPECT_EQ (Node (1).GetImageState(), SpeakerNode::kImageNormal);
    EXPECT_EQ (Node (2).GetImageState(), SpeakerNode::kImageGroupOff) << "a node outside the group keeps its state";

    // Audible in the group (0x04): once when set, once in the second pass;
    // the node outside the group only in the second pass.
    EXPECT_EQ (speakers[0]->GetIndicatorRequests(), (std::vector<uint8_t> { 0x04, 0x04 }));
    EXPECT_EQ (speakers[1]->GetIndicatorRequests(), (std::vector<uint8_t> { 0x04, 0x04 }));
    EXPECT_EQ (speakers[2]->GetIndicatorRequests(), (std::vector<uint8_t> { 0x05, 0x07 }));
}

TEST_F (ThreeInAGroup, WhileTheSystemIsMutedOnlyTheChangedStatesAreSent)
{
    // Muting comes before SetStates, so whatever it sends is cleared as well. With the second pass
    // left out, nodes 0 and 1 get 0x04 once instead of twice, and node 2 gets nothing.
    sim->SetMute (true, false);
    SetStates ({ SpeakerNode::kImageSoloed, SpeakerNode::kImageMuted, SpeakerNode::kImageGroupOff });

    sim.Setup().ResetNodeStates();

    EXPECT_EQ (Node (0).GetImageState(), SpeakerNode::kImageNormal);
    EXPECT_EQ (Node (1).GetImageState(), SpeakerNode::kImageNormal);
    EXPECT_EQ (speakers[0]->GetIndicatorRequests(), (std::vector<uint8_t> { 0x04 }));
    EXPECT_EQ (speakers[1]->GetIndicatorRequests(), (std::vector<uint8_t> { 0x04 }));
    EXPECT_TRUE (speakers[2]->GetIndicatorRequests().empty());
}

TEST_F (ThreeInAGroup, NodesWithoutAModelAreLeftAlone)
{
    Node (1).SetImageState (SpeakerNode::kImageSoloed);
    // Removed after the state is set: a reset that still reached this node would turn soloed into
    // normal.
    Node (1).SetDeviceModel (nullptr);

    sim.Setup().ResetNodeStates();

    EXPECT_EQ (Node (1).GetImageState(), SpeakerNode::kImageSoloed);
}


//==============================================================================
// Clicks on one loudspeaker (node 0) with node 1 in the group and node 2
// outside it, and what each loudspeaker is sent: its own state when it
// changes, then every state once more. Indicator bytes: 04 playing
// (normal or soloed), 03 muted, 05 07 out of the group.
enum class Click { mute, unmute, solo, soloExclusive, unsolo };

struct StateCase
{
    const char* name;
    Click click;
    const char* before0;
    const char* before1;
    const char* after0;
    const char* after1;
    // The complete record in order, not just its end: { 0x03, 0x03 } means sent in both passes, {
    // 0x03 } in the second alone.
    std::vector<uint8_t> sent0, sent1;
};

// Takes the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class SoloAndMute : public ThreeInAGroup, public ::testing::WithParamInterface<StateCase> {};

void ClickOn (SystemSetup& setup, SpeakerNode& node, Click click)
{
    switch (click)
    {
        case Click::mute:          setup.SetNodeMute (node, true); break;
        case Click::unmute:        setup.SetNodeMute (node, false); break;
        case Click::solo:          setup.SetNodeSolo (node, true, false); break;
        case Click::soloExclusive: setup.SetNodeSolo (node, true, true); break;
        case Click::unsolo:        setup.SetNodeSolo (node, false, false); break;
    }
}

TEST_P (SoloAndMute, StatesAndIndicatorsFollowTheTable)
{
    const auto& c = GetParam();
    SetStates ({ c.before0, c.before1, SpeakerNode::kImageGroupOff });

    ClickOn (sim.Setup(), Node (0), c.click);

    EXPECT_EQ (Node (0).GetImageState(), c.after0);
    EXPECT_EQ (Node (1).GetImageState(), c.after1);
    EXPECT_EQ (Node (2).GetImageState(), SpeakerNode::kImageGroupOff);
    EXPECT_EQ (speakers[0]->GetIndicatorRequests(), c.sent0);
    EXPECT_EQ (speakers[1]->GetIndicatorRequests(), c.sent1);
    // Node 2 was already out of the group, yet a click sends its two bytes in both passes. A reset
    // sends them once.
    EXPECT_EQ (speakers[2]->GetIndicatorRequests(), (std::vector<uint8_t> { 0x05, 0x07, 0x05, 0x07 }));
}

using S = SpeakerNode;
// From normal and soloed, a plain solo of node 0 keeps node 1 soloed and sends it 0x04 once, as
// its state did not change; an exclusive solo mutes it and sends 0x03 twice. Muting node 0 turns a
// normal node 1 into soloed, but a muted one stays muted.
INSTANTIATE_TEST_SUITE_P (Clicks, SoloAndMute, ::testing::Values (
    StateCase { "MuteOneTheOtherPlaysOn", Click::mute, S::kImageNormal, S::kImageNormal, S::kImageMuted, S::kImageSoloed, { 0x03, 0x03 }, { 0x04, 0x04 } },
    StateCase { "MuteKeepsAnotherMute", Click::mute, S::kImageNormal, S::kImageMuted, S::kImageMuted, S::kImageMuted, { 0x03, 0x03 }, { 0x03 } },
    StateCase { "UnmuteLeavesTheOthers", Click::unmute, S::kImageMuted, S::kImageSoloed, S::kImageNormal, S::kImageSoloed, { 0x04, 0x04 }, { 0x04 } },
    StateCase { "ExclusiveSoloMutesEveryOther", Click::soloExclusive, S::kImageNormal, S::kImageSoloed, S::kImageSoloed, S::kImageMuted, { 0x04, 0x04 }, { 0x03, 0x03 } },
    StateCase { "SoloKeepsAnotherSolo", Click::solo, S::kImageNormal, S::kImageSoloed, S::kImageSoloed, S::kImageSoloed, { 0x04, 0x04 }, { 0x04 } },
    StateCase { "SoloMutesTheNormalOnes", Click::solo, S::kImageNormal, S::kImageNormal, S::kImageSoloed, S::kImageMuted, { 0x04, 0x04 }, { 0x03, 0x03 } },
    StateCase { "UnsoloLeavesTheMuted", Click::unsolo, S::kImageSoloed, S::kImageMuted, S::kImageNormal, S::kImageMuted, { 0x04, 0x04 }, { 0x03 } }),
    [] (const ::testing::TestParamInfo<StateCase>& info) { return std::string (info.param.name); });

TEST_F (ThreeInAGroup, WhileTheSystemIsMutedAClickSendsOnlyTheChangedStates)
{
    sim->SetMute (true, false);
    SetStates ({ SpeakerNode::kImageNormal, SpeakerNode::kImageNormal, SpeakerNode::kImageGroupOff });

    sim.Setup().SetNodeMute (Node (0), true);

    EXPECT_EQ (Node (0).GetImageState(), SpeakerNode::kImageMuted);
    EXPECT_EQ (Node (1).GetImageState(), SpeakerNode::kImageSoloed);
    EXPECT_EQ (speakers[0]->GetIndicatorRequests(), (std::vector<uint8_t> { 0x03 }));
    EXPECT_EQ (speakers[1]->GetIndicatorRequests(), (std::vector<uint8_t> { 0x04 }));
    // A click sets this node's state again even while the system is muted, so its bytes arrive
    // once, where a reset sends it nothing.
    EXPECT_EQ (speakers[2]->GetIndicatorRequests(), (std::vector<uint8_t> { 0x05, 0x07 }));
}

TEST_F (ThreeInAGroup, ClicksPassOverANodeWithoutAModel)
{
    SetStates ({ SpeakerNode::kImageNormal, SpeakerNode::kImageNormal, SpeakerNode::kImageGroupOff });
    Node (1).SetDeviceModel (nullptr);

    sim.Setup().SetNodeMute (Node (0), true);
    sim.Setup().SetNodeSolo (Node (0), true, true);
    // The clicks build on each other: node 0 is muted, then soloed, then muted again by this
    // exclusive solo. Node 1 is the target, but without a model it stays normal and is sent
    // nothing.
    sim.Setup().SetNodeSolo (Node (1), true, true);

    EXPECT_EQ (Node (1).GetImageState(), SpeakerNode::kImageNormal);
    EXPECT_EQ (Node (0).GetImageState(), SpeakerNode::kImageMuted) << "the last solo was of the node without a model";
    EXPECT_TRUE (speakers[1]->GetIndicatorRequests().empty());
}

TEST_F (ThreeInAGroup, MutingOneOfThreeLeavesTheOtherTwoPlaying)
{
    // Node 2 joins the group before the click, so it becomes soloed like node 0 instead of staying
    // kImageGroupOff.
    Node (2).GetDeviceModel()->SetGroupOn (true);
    SetStates ({ SpeakerNode::kImageNormal, SpeakerNode::kImageNormal, SpeakerNode::kImageNormal });

    sim.Setup().SetNodeMute (Node (1), true);

    EXPECT_EQ (Node (0).GetImageState(), SpeakerNode::kImageSoloed);
    EXPECT_EQ (Node (1).GetImageState(), SpeakerNode::kImageMuted);
    EXPECT_EQ (Node (2).GetImageState(), SpeakerNode::kImageSoloed);
    EXPECT_EQ (speakers[1]->GetIndicatorRequests(), (std::vector<uint8_t> { 0x03, 0x03 }));
    EXPECT_EQ (speakers[2]->GetIndicatorRequests(), (std::vector<uint8_t> { 0x04, 0x04 }));
}

}

/*
 * Checks what resetting the node states does to loudspeakers that play in the active group, to one
 * switched off in it and to one without a device model. The fixture brings three simulated
 * loudspeakers online through a setup with one group. The tests then put image states on the
 * nodes, call the reset on the setup directly and compare the resulting states and, in two of
 * them, the indicator requests recorded on the bus.
 */
#include "ControllerTestModels.h"
#include "ControllerTestSupport.h"

#include "models/ModelFactory.h"

namespace
{

// Three placed K203A loudspeakers on the bus; the first two play in the
// group, the third is switched off in it.
struct ThreeInAGroup : public ::testing::Test
{
    SimController sim;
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
            // Node, member and virtual loudspeaker share an index through the serial: index 1 is
            // 1002 in all three, which the tests rely on.
            setup->AddNode (MakeNode ("K203A", 1001 + i, 1, i));
            auto member = ModelFactory::CreateByClassName ("TwowayGen2");
            member->SetSerial (1001 + i);
            member->SetGroupOn (i < 2);
            group->AddMember (std::move (member));
        }
        setup->AddReadGroup (std::move (group));
        setup->SetActiveGroupIndex (1);
        // The setup is moved away here, so later access goes through sim.Setup().
        sim->ReplaceSetup (std::move (setup));
        sim->ActivateGroup (1, false);
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        // A fatal failure in SetUp keeps the test body from running on nodes that are offline.
        ASSERT_TRUE (Node (0).IsOnline() && Node (2).IsOnline());
    }

    SpeakerNode& Node (int i) { return *sim.Setup().GetNode (i); }

    // States go to the nodes by position, so pass at most three.
    void SetStates (std::initializer_list<const char*> states)
    {
        int i = 0;
        for (auto* state : states)
            Node (i++).SetImageState (state);
        // Cleared last, so that the recorded requests are those of the reset alone.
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
    // Muting comes before SetStates, whose clearing drops any request the mute itself caused.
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
    // Soloed differs from the normal state, so a reset that touched this node would show.
    Node (1).SetImageState (SpeakerNode::kImageSoloed);
    Node (1).SetDeviceModel (nullptr);

    sim.Setup().ResetNodeStates();

    EXPECT_EQ (Node (1).GetImageState(), SpeakerNode::kImageSoloed);
}

}

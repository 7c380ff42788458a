/*
 * Runs a setup against a simulated loudspeaker network and checks how its nodes are bound to bus
 * addresses and to the device models of the active group. Each test has its own SimController and
 * moves it on by ticks, so a device is known only after the discovery ticks have run. Some tests
 * let a virtual device be discovered; others put a ready setup in place with ReplaceSetup and then
 * change the address table, the active group or the mute state directly. The last test uses a
 * device that falls silent while being identified.
 */
#include "controller/ControllerTestModels.h"
#include "controller/ControllerTestSupport.h"

namespace
{

// The returned reference lets a test silence the device or clear its address after discovery has
// run.
VirtualLoudspeaker& AddQJSubwoofer (SimController& sim, uint32_t serial)
{
    VirtualLoudspeaker::Identity identity;
    identity.serial = serial;
    identity.model = "QJK235A";
    identity.type = "1";
    identity.generation2 = false;
    return sim.network.Add<VirtualLoudspeaker> (identity);
}

//==============================================================================
TEST (QJSubwoofer, FirstDiscoveryBringsItsEightMonitors)
{
    SimController sim;
    AddQJSubwoofer (sim, 350001);
    sim.TicksThroughDiscovery();

    auto& setup = sim.Setup();
    // One device on the bus gives nine nodes: the subwoofer at 0 and its monitors at 1 to 8. This
    // has to be an ASSERT, as the loop below reads all of those positions.
    ASSERT_EQ (setup.GetNodeCount(), 9);
    auto& subwoofer = *setup.GetNode (0);
    EXPECT_EQ (subwoofer.GetModel(), "QJK235A");
    const int address = subwoofer.GetAddress();
    EXPECT_NE (address, 0);

    // Indexed by output minus one, two names per pair: output 3 is suffixes[2], so its unique name
    // is 350001_QJ_2A.
    const char* suffixes[] = { "1A", "1B", "2A", "2B", "3A", "3B", "4A", "4B" };
    for (int i = 1; i <= 8; ++i)
    {
        auto& monitor = *setup.GetNode (i);
        SCOPED_TRACE ("output " + std::to_string (i));
        EXPECT_EQ (monitor.GetModel(), "QJ Monitor");
        EXPECT_EQ (monitor.GetSerial(), 350001);
        EXPECT_EQ (monitor.GetBarcode(), "QJ_Cha" + juce::String (i));
        // The monitors have no bus address of their own; they share the subwoofer's, so address
        // and serial alone cannot tell the nine nodes apart.
        EXPECT_EQ (monitor.GetAddress(), address);
        // Odd outputs (the A names) belong to input 1 and even ones (the B names) to input 2.
        EXPECT_EQ (monitor.GetQJInput(), i % 2 != 0 ? 1 : 2);
        EXPECT_EQ (monitor.GetQJOutput(), i);
        EXPECT_EQ (monitor.GetUniqueName(), juce::String ("350001_QJ_") + suffixes[i - 1]);
        EXPECT_EQ (monitor.GetRing(), -1);
        EXPECT_EQ (monitor.GetIndex(), -1);
        EXPECT_TRUE (monitor.IsOnline());
        EXPECT_NE (monitor.GetDeviceModel(), nullptr);
        EXPECT_EQ (monitor.GetDeviceModel(), setup.GetActiveGroup()->GetMember (i)) << "bound to the member at its position";
    }
    EXPECT_EQ (setup.GetActiveGroup()->GetMemberCount(), 9);
}

TEST (QJSubwoofer, MonitorsFollowTheSubwooferOffAndOnline)
{
    SimController sim;
    auto& device = AddQJSubwoofer (sim, 350001);
    sim.TicksThroughDiscovery();
    auto& setup = sim.Setup();
    ASSERT_EQ (setup.GetNodeCount(), 9);

    // Only the one device stops answering, yet all nine nodes must go offline, since the monitors
    // are reached through it.
    device.silent = true;
    sim.TicksThroughDiscovery();
    for (auto node : setup.Nodes())
        EXPECT_FALSE (node->IsOnline()) << node->GetUniqueName();

    device.silent = false;
    // With its address cleared the device must be found anew, and its serial has to lead back to
    // the nine nodes already there instead of adding nine more.
    device.SetBusAddress (0);   // it was switched off and on
    sim.TicksThroughDiscovery();
    EXPECT_EQ (setup.GetNodeCount(), 9) << "known again, not new";
    for (auto node : setup.Nodes())
        EXPECT_TRUE (node->IsOnline()) << node->GetUniqueName();
}

//==============================================================================
// A setup read from a file: nodes placed, groups as the file gave them.
struct FileSetup : public ::testing::Test
{
    SimController sim;

    // Group 1 has members for 11, 12 and 13 while group 2 has one for 12 only, so switching from 1
    // to 2 leaves two nodes without a member. Node positions are 0, 1 and 2 in the same order.
    void SetUp() override
    {
        sim.Tick();
        auto replacement = sim->CreateSetup();
        replacement->AddNode (MakeNode ("K203A", 11, 1, 0));
        replacement->AddNode (MakeNode ("K203A", 12, 1, 1));
        replacement->AddNode (MakeNode ("K203A", 13, 1, 2));

        auto full = std::make_unique<SpeakerGroup>();
        for (int64_t s : { 11, 12, 13 })
            full->AddMember (std::make_unique<RecordingModel> ("TwowayGen2", s));
        auto partial = std::make_unique<SpeakerGroup>();
        partial->AddMember (std::make_unique<RecordingModel> ("TwowayGen2", 12));
        replacement->AddReadGroup (std::move (full));
        replacement->AddReadGroup (std::move (partial));
        replacement->SetActiveGroupIndex (1);
        sim->ReplaceSetup (std::move (replacement));
        // Called after ReplaceSetup, on the setup the controller now holds; the index set above
        // only says which group is active.
        sim.Setup().ActivateGroup (1);
    }
};

TEST_F (FileSetup, ActivatingAGroupThatLacksNodesAddsThemSilent)
{
    auto& setup = sim.Setup();
    setup.ActivateGroup (2);

    auto& group = *setup.GetActiveGroup();
    ASSERT_EQ (group.GetMemberCount(), 3);
    // The member that was read keeps position 0 and the added ones follow it, so member order here
    // differs from node order: node 1 is bound to member 0.
    EXPECT_EQ (group.GetMember (0)->GetSerialString(), "12");
    EXPECT_TRUE (group.GetMember (0)->GetGroupOn());
    // Nodes 0 and 2 are serials 11 and 13, the two that group 2 lacked. Their new members start
    // with the group switched off, and the image state shows that.
    for (int i : { 0, 2 })
    {
        auto& node = *setup.GetNode (i);
        auto* member = group.FindMemberFor (node);
        ASSERT_NE (member, nullptr);
        EXPECT_EQ (node.GetDeviceModel(), member);
        EXPECT_FALSE (member->GetGroupOn());
        EXPECT_EQ (node.GetImageState(), "groupoff");
    }
    EXPECT_EQ (setup.GetNode (1)->GetDeviceModel(), group.GetMember (0));

    // A repeated activation finds the members added by the first one, so the count stays at 3 and
    // does not grow to 5.
    setup.ActivateGroup (2);
    EXPECT_EQ (group.GetMemberCount(), 3) << "added once";
}

TEST_F (FileSetup, ActivationWithoutABusMasterDoesNothing)
{
    auto& setup = sim.Setup();
    setup.SetEngine (nullptr);
    setup.ActivateGroup (2);
    // Both halves count: the index stays at 1, and group 2 is not filled up with the missing
    // members either.
    EXPECT_EQ (setup.GetActiveGroupIndex(), 1);
    EXPECT_EQ (setup.GetGroup (2)->GetMemberCount(), 1);
}

TEST_F (FileSetup, OnlineNodeIsLeftAloneWhenItsTableEntryMoves)
{
    auto& setup = sim.Setup();
    auto& engine = *sim->GetEngine();
    auto& node = *setup.GetNode (0);
    // Serial 11 is entered at address 5, and the update brings node 0 online there by matching the
    // serial.
    engine.SetAddressTableEntry (5, 11);
    setup.UpdateNodesFromBus();
    ASSERT_TRUE (node.IsOnline());
    ASSERT_EQ (node.GetAddress(), 5);

    // The entry moves from 5 to 9 while the node is online. The node keeps address 5, and since
    // its serial is known, the entry at 9 must not create a fourth node.
    engine.SetAddressTableEntry (5, 0);
    engine.SetAddressTableEntry (9, 11);
    setup.UpdateNodesFromBus();
    EXPECT_EQ (node.GetAddress(), 5);
    EXPECT_EQ (setup.GetNodeCount(), 3);
}

TEST_F (FileSetup, UnknownSerialInTheTableThatCannotBeIdentifiedIsDropped)
{
    auto& setup = sim.Setup();
    sim->GetEngine()->SetAddressTableEntry (20, 999);   // nobody answers at 20
    EXPECT_FALSE (setup.AddNewNode (20));
    // The update meets the same entry by itself and must come to the same result as the direct
    // AddNewNode call: still three nodes.
    setup.UpdateNodesFromBus();
    EXPECT_EQ (setup.GetNodeCount(), 3);
}

TEST_F (FileSetup, UnmuteShowsEveryNodeNormal)
{
    auto& setup = sim.Setup();
    // Serial 13 is switched off in the group first, so that unmuting has a node which could have
    // gone back to "groupoff".
    setup.GetActiveGroup()->GetMember (2)->SetGroupOn (false);

    setup.SetMute (true);
    for (auto node : setup.Nodes())
        EXPECT_EQ (node->GetImageState(), "muted");
    setup.SetMute (false);
    for (auto node : setup.Nodes())
        EXPECT_EQ (node->GetImageState(), "normal") << "also the node out of the group";
}

TEST_F (FileSetup, MuteWithTheAdapterGoneStillMarksTheNodes)
{
    sim.network.faults.unplugged = true;
    sim.Ticks (2);
    ASSERT_FALSE (sim->GetAdapter()->IsOnline());
    // Empties the log after the adapter has gone offline, so a request found below could only come
    // from SetMute.
    sim.network.ClearLogs();

    sim.Setup().SetMute (true);
    EXPECT_TRUE (sim.Requests().empty());
    for (auto node : sim.Nodes())
        EXPECT_EQ (node->GetImageState(), "muted");
}

TEST (SystemMute, SetupWithoutGroupsChangesNothing)
{
    SimController sim;
    sim.Tick();
    auto replacement = sim->CreateSetup();
    replacement->AddNode (MakeNode ("K203A", 11, 1, 0));
    sim->ReplaceSetup (std::move (replacement));
    sim.network.ClearLogs();

    // A node is present but no group is, so the mute is not taken on at all: no flag, no request
    // and no changed image.
    sim.Setup().SetMute (true);
    EXPECT_FALSE (sim.Setup().IsMuted());
    EXPECT_TRUE (sim.Requests().empty());
    EXPECT_NE (sim.Setup().GetNode (0)->GetImageState(), "muted");
}

}

//==============================================================================
namespace
{
// A loudspeaker pulled out the moment the program asks who it is: it took
// its address, the identity request goes unanswered, and so does everything
// after it until it is plugged in again (without its address, as after any
// power cycle).
class PulledOutWhileIdentified final : public VirtualLoudspeaker
{
public:
    using VirtualLoudspeaker::VirtualLoudspeaker;

    void PlugIn()
    {
        silent = false;
        SetBusAddress (0);
    }

    int identityRequests = 0;

protected:
    // The counter moves on identity requests only. The first one sets silent and returns no reply;
    // a later one, after PlugIn, is counted as 2 and goes to the base class, which answers as
    // usual.
    std::optional<KNetReplyFrame> HandleAddressedRequest (const KNetRequestFrame& request, SimulatedKNetNetwork& network) override
    {
        if (request.command == kIdentityCommand || request.command == kIdentityGen2Command)
            if (++identityRequests == 1)
            {
                silent = true;
                return std::nullopt;
            }
        return VirtualLoudspeaker::HandleAddressedRequest (request, network);
    }
};
}

TEST (IdentityInterrupted, ALoudspeakerPulledOutWhileIdentifiedJoinsTheSetupOnlyOnceIdentified)
{
    SimController sim;
    VirtualLoudspeaker::Identity identity;
    identity.serial = 2000301;
    identity.model = "K203A";
    identity.type = "2";
    auto& device = sim.network.Add<PulledOutWhileIdentified> (identity);
    // Two full rounds, so the device would have had a second chance to be asked; the count of 1
    // shows that it stayed silent.
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();
    ASSERT_EQ (device.identityRequests, 1);

    // Half known, it is neither in the setup nor in its file.
    auto& setup = sim.Setup();
    EXPECT_EQ (setup.GetNodeCount(), 0);
    const auto file = sim.home.folder.getChildFile ("interrupted.kjv");
    ASSERT_TRUE (sim->WriteSetup (file.getFullPathName(), false));
    // The same search must succeed after the device is plugged in, which shows that the serial is
    // written as plain text and that its absence here means something.
    EXPECT_FALSE (file.loadFileAsString().contains ("2000301"));

    // Plugged in again, it is found, asked again and known in full.
    device.PlugIn();
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();
    ASSERT_EQ (setup.GetNodeCount(), 1);
    auto& node = *setup.GetNode (0);
    EXPECT_EQ (node.GetModel(), "K203A");
    EXPECT_EQ (node.GetType(), "2");
    EXPECT_TRUE (node.IsOnline());
    // The class name shows that the node got a device model fitting its identity, beyond the model
    // and type texts.
    EXPECT_EQ (node.GetModelClassName(), "TwowayGen2");
    ASSERT_TRUE (sim->WriteSetup (file.getFullPathName(), false));
    EXPECT_TRUE (file.loadFileAsString().contains ("2000301"));
}

/*
 * Steps the controller's service pass by hand against a simulated bus and clock, and checks the
 * requests sent, the state of the nodes and how often a change is announced. A test usually brings
 * the bus to a known state with Tick or TicksThroughDiscovery, then empties the request log and
 * the broadcast counter, so that its expectations cover only what follows. Both the adapter and
 * the loudspeakers can be made to vanish or stay silent between passes. Discovery belongs to every
 * fifth pass, so the number of passes run before a check matters. The last test runs the passes on
 * a second thread instead.
 */
#include "controller/ControllerTestModels.h"
#include "controller/ControllerTestSupport.h"

#include <thread>

namespace
{

//==============================================================================
// The adapter goes and comes back; the controller follows pass by pass.
TEST (AdapterConnection, MissingFoundUnpluggedAndBack)
{
    SimController sim;
    BroadcastCounter state (sim->stateBroadcaster);
    sim.network.faults.adaptersEnumerated = 0;
    auto& speaker = sim.AddLoudspeaker (1001);
    // Drops whatever was announced while the test was set up, so the counts below belong to the
    // passes alone.
    state.Take();

    // Missing: every pass tries again and announces the state, sending nothing.
    for (int pass = 0; pass < 3; ++pass)
    {
        sim.network.ClearLogs();
        // The clock is simulated, so equal readings before and after the pass prove that it did
        // not pause at all.
        const double before = sim.clock.NowMs();
        sim->timerCallback();
        EXPECT_FALSE (sim->IsAdapterPresent());
        EXPECT_EQ (state.Take(), 1) << "pass " << pass;
        EXPECT_TRUE (sim.Requests().empty());
        EXPECT_EQ (sim.clock.NowMs(), before) << "no pause while it was never there";
    }

    // Found: identified, the bus addressing reset, the loudspeakers woken.
    sim.network.faults.adaptersEnumerated = 1;
    sim.network.ClearLogs();
    sim.Tick();
    EXPECT_TRUE (sim->IsAdapterPresent());
    EXPECT_TRUE (sim->GetAdapter()->IsOnline());
    // The whole log is compared, so the order and the repeated broadcasts count as well. No FF FE
    // appears, because discovery waits for a later pass.
    EXPECT_EQ (sim.Requests(), (std::vector<std::string> {
        "01 39", "01 19 01", "FF 03", "FF 03",
        "FF 3A 03 7F", "FF 3A 03 7F", "FF 3A 03 01", "FF 3A 03 01",
        "01 51 82", "01 08" }));

    sim.TicksThroughDiscovery();
    ASSERT_EQ (sim.Setup().GetNodeCount(), 1);
    // This reference is kept through the unplugging below; the checks after the return use it to
    // show that the same node comes back.
    auto& node = *sim.Setup().GetNode (0);
    EXPECT_TRUE (node.IsOnline());
    EXPECT_EQ (node.GetAddress(), 2);
    state.Take();

    // Unplugged: the ping fails; the next pass finds the adapter gone,
    // takes every node offline, announces it and pauses 500 ms.
    sim.network.faults.unplugged = true;
    // Losing the adapter takes two passes: this one only marks it offline after the failed ping,
    // and the next one gives it up.
    sim.Tick();
    EXPECT_FALSE (sim->GetAdapter()->IsOnline());
    EXPECT_TRUE (sim->IsAdapterPresent()) << "one missed ping does not lose the adapter yet";

    double before = sim.clock.NowMs();
    sim->timerCallback();
    EXPECT_FALSE (sim->IsAdapterPresent());
    EXPECT_FALSE (node.IsOnline());
    EXPECT_EQ (node.GetAddress(), 0);
    // The address is given up on both sides, in the node and in the engine's table.
    EXPECT_EQ (sim->GetEngine()->GetAddressTableEntry (2), 0u);
    EXPECT_GE (sim.clock.NowMs() - before, 500.0);
    EXPECT_EQ (state.Take(), 1);

    before = sim.clock.NowMs();
    sim->timerCallback();
    EXPECT_LT (sim.clock.NowMs() - before, 500.0) << "the pause comes once";
    EXPECT_EQ (state.Take(), 1);

    // Back: the loudspeaker kept its address meanwhile; it drops it and is
    // found again by the next discovery.
    sim.network.faults.unplugged = false;
    sim.Tick();
    EXPECT_TRUE (sim->IsAdapterPresent());
    EXPECT_EQ (speaker.GetBusAddress(), 0);
    sim.TicksThroughDiscovery();
    EXPECT_TRUE (node.IsOnline());
    EXPECT_NE (node.GetAddress(), 0);
    // The node need not get address 2 again; what counts is that node and loudspeaker agree on the
    // new one.
    EXPECT_EQ (node.GetAddress(), speaker.GetBusAddress());
    EXPECT_EQ (sim.Setup().GetNodeCount(), 1) << "the same node, not a new one";
}

TEST (AdapterConnection, LoudspeakersAddressedBeforeTheStartAreFound)
{
    SimController sim;
    auto& speaker = sim.AddLoudspeaker (1001);
    speaker.SetBusAddress (7);   // from an earlier run of the program

    // The pass that finds the adapter broadcasts the address reset, so the loudspeaker drops its 7
    // and discovery can find it like a new one.
    sim.TicksThroughDiscovery();

    ASSERT_EQ (sim.Setup().GetNodeCount(), 1);
    EXPECT_TRUE (sim.Setup().GetNode (0)->IsOnline());
    EXPECT_EQ (speaker.GetBusAddress(), sim.Setup().GetNode (0)->GetAddress());
}

TEST (AdapterConnection, AMissedPingKeepsTheBus)
{
    SimController sim;
    sim.AddLoudspeaker (1001);
    sim.TicksThroughDiscovery();
    ASSERT_TRUE (sim.Setup().GetNode (0)->IsOnline());

    // Unlike an unplugged adapter, this one answers again by the next pass, so the nodes must keep
    // their addresses.
    sim.adapter.pingsIgnored = 2;   // one ping and its retry
    sim.Tick();
    EXPECT_FALSE (sim->GetAdapter()->IsOnline());
    sim.network.ClearLogs();
    sim.Tick();

    EXPECT_TRUE (sim->GetAdapter()->IsOnline());
    EXPECT_EQ (sim.CountRequests ("FF 03"), 0) << "no address reset";
    EXPECT_TRUE (sim.Setup().GetNode (0)->IsOnline());
}

TEST (AdapterConnection, AdapterThatDoesNotIdentifyItselfIsTriedAgain)
{
    SimController sim;
    BroadcastCounter state (sim->stateBroadcaster);
    // 0x39 is the first request sent to a found adapter, seen as 01 39 in the log of the first
    // test.
    sim.adapter.refusedCommands = { 0x39 };
    state.Take();

    sim.Tick();
    EXPECT_FALSE (sim->IsAdapterPresent());
    EXPECT_EQ (state.Take(), 1);
    // Refused passes therefore do not bring the next discovery any closer.
    EXPECT_EQ (sim->GetServiceTick(), 0) << "the pass ended before counting";

    sim.adapter.refusedCommands.clear();
    sim.Tick();
    EXPECT_TRUE (sim->IsAdapterPresent());
}

//==============================================================================
TEST (ServicePass, DiscoveryOnlyOnEveryFifthPass)
{
    SimController sim;
    sim.AddLoudspeaker (1001);
    std::vector<int> discoveries;
    for (int pass = 1; pass <= 15; ++pass)
    {
        sim.network.ClearLogs();
        sim.Tick();
        discoveries.push_back (sim.CountRequests ("FF FE"));
        EXPECT_EQ (sim.CountRequests ("01 08"), 1) << "the adapter is asked on every pass, pass " << pass;
    }
    // Entries 4, 9 and 14 are passes 5, 10 and 15. The pass that finds the loudspeaker sends two
    // discovery requests, those that find nothing new send one.
    EXPECT_EQ (discoveries, (std::vector<int> { 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }));
}

TEST (ServicePass, FifthPassPingsTheNodesAndResendsTheMasterLevel)
{
    SimController sim;
    sim.AddLoudspeaker (1001);
    sim.AddLoudspeaker (1002);
    sim.TicksThroughDiscovery();
    sim->SetLevelOnThisThread (-20.0f);

    // Clearing the log after the level was set leaves only the resent level to be counted.
    sim.network.ClearLogs();
    sim.TicksThroughDiscovery();
    // -20 dB is a factor of 0.1; a tenth of full scale, 0x7FFFFF, is 838860 once the fraction is
    // cut off, which is 0CCCCC in hex.
    EXPECT_EQ (sim.RequestsStartingWith ("FF 1F"), (std::vector<std::string> { "FF 1F 0C CC CC" }));
    // The two loudspeakers hold addresses 2 and 3, and each is pinged once in the five passes.
    EXPECT_EQ (sim.CountRequests ("02 08"), 1);
    EXPECT_EQ (sim.CountRequests ("03 08"), 1);
}

// The pages hear of a pass only when what they show changed: a loudspeaker
// found, or one reporting another state.
TEST (ServicePass, StateIsAnnouncedWhenWhatThePagesShowChangedOnly)
{
    SimController sim;
    BroadcastCounter state (sim->stateBroadcaster);
    sim.AddLoudspeaker (1001);
    sim.TicksThroughDiscovery();
    // Its first ping after it was bound reports its state.
    sim.TicksThroughDiscovery();
    state.Take();

    sim.TicksThroughDiscovery();   // nothing changed
    EXPECT_EQ (state.Take(), 0);

    sim.AddLoudspeaker (1002);
    sim.TicksThroughDiscovery();
    EXPECT_EQ (state.Take(), 1);
    EXPECT_EQ (sim.Setup().GetNodeCount(), 2);
}

// A page asks for a re-synchronisation right before a discovery pass that
// finds nothing new: the request is kept, not overwritten by the scan.
TEST (ServicePass, PageRequestSurvivesAnUneventfulDiscovery)
{
    SimController sim;
    BroadcastCounter state (sim->stateBroadcaster);
    sim.AddLoudspeaker (1001);
    sim.TicksThroughDiscovery();
    // Stops one pass short of the next discovery, so that the request below falls right before it.
    sim.Ticks (4);
    state.Take();
    sim.network.ClearLogs();

    sim->SetStateDirty();
    sim.Tick();   // the fifth pass

    // The count is back at 0 after a fifth pass, which shows that the discovery pass did run.
    EXPECT_EQ (sim->GetServiceTick(), 0);
    EXPECT_FALSE (sim->IsStateDirty());
    EXPECT_EQ (state.Take(), 1);
    EXPECT_EQ (sim.CountRequests ("FF 2D 00"), 1) << "the bypass state goes out with the re-synchronisation";
    EXPECT_EQ (sim.CountRequests ("FF 3D 00 00"), 1);
}

TEST (ServicePass, PageRequestIsServedOnTheNextPass)
{
    SimController sim;
    BroadcastCounter state (sim->stateBroadcaster);
    // This pass finds the adapter; its announcement is taken away so that only the page's request
    // is counted.
    sim.Tick();
    state.Take();
    sim->SetStateDirty();
    sim.Tick();
    EXPECT_FALSE (sim->IsStateDirty());
    EXPECT_EQ (state.Take(), 1);
}

// A measurement owns the bus while polling is off; a firmware update while
// the adapter is busy.
TEST (ServicePass, SuspendedWhilePollingIsOffOrTheAdapterBusy)
{
    for (bool pollingOff : { true, false })
    {
        SimController sim;
        // One pass finds the adapter first, so that GetAdapter has one to mark as busy.
        sim.Tick();
        if (pollingOff)
            sim->SetPollingEnabled (false);
        else
            sim->GetAdapter()->SetBusy (true);
        sim.network.ClearLogs();

        // Five passes would include a discovery, so the empty log covers that as well as the
        // adapter's ping.
        sim.Ticks (5);
        EXPECT_TRUE (sim.Requests().empty()) << (pollingOff ? "polling off" : "adapter busy");

        // Both conditions are lifted in either case; the one that was not set simply keeps its
        // value.
        sim->SetPollingEnabled (true);
        sim->GetAdapter()->SetBusy (false);
        sim.Tick();
        EXPECT_FALSE (sim.Requests().empty());
    }
}

//==============================================================================
// Loudspeakers that join while the program runs.
TEST (LateLoudspeaker, GetsANodeAndTheMasterLevel)
{
    SimController sim;
    sim.AddLoudspeaker (1001);
    sim.TicksThroughDiscovery();
    sim->SetLevelOnThisThread (-6.0f);

    auto& late = sim.AddLoudspeaker (2002);
    // 0x7FFFFF is full scale, so a loudspeaker that missed the level would play at 0 dB instead of
    // -6 dB.
    EXPECT_EQ (late.GetMasterGainWord(), 0x7FFFFFu) << "it has not heard the level yet";
    sim.TicksThroughDiscovery();

    ASSERT_EQ (sim.Setup().GetNodeCount(), 2);
    auto& node = *sim.Setup().GetNode (1);
    EXPECT_EQ (node.GetSerial(), 2002);
    EXPECT_TRUE (node.IsOnline());
    EXPECT_EQ (node.GetRing(), -1) << "a new loudspeaker is not placed";
    EXPECT_EQ (late.GetMasterGainWord(), kesKNetEngine::MasterGainWord (-6.0f));

    auto* member = sim.Setup().GetActiveGroup()->FindMemberFor (node);
    ASSERT_NE (member, nullptr);
    // The node must point at the member of the active group, since that is where its settings come
    // from.
    EXPECT_EQ (node.GetDeviceModel(), member);
    EXPECT_FALSE (member->GetGroupOn()) << "silent until the user places it";
}

TEST (LateLoudspeaker, OtherGroupsGetAMemberWhenActivated)
{
    SimController sim;
    sim.Setup().AddGroup();   // two groups, the second active
    sim.AddLoudspeaker (1001);
    sim.TicksThroughDiscovery();

    // Groups are counted from 1, while nodes and members are counted from 0. Finding a loudspeaker
    // adds a member to the active group only.
    EXPECT_EQ (sim.Setup().GetGroup (2)->GetMemberCount(), 1);
    EXPECT_EQ (sim.Setup().GetGroup (1)->GetMemberCount(), 0);
    sim->ActivateGroup (1, false);
    EXPECT_EQ (sim.Setup().GetGroup (1)->GetMemberCount(), 1);
    // Activating the group also moves the node from the second group's member to the new one.
    EXPECT_EQ (sim.Setup().GetNode (0)->GetDeviceModel(), sim.Setup().GetGroup (1)->GetMember (0));
}

TEST (LateLoudspeaker, TwoNodesOfOneSerialBothTakeTheAddress)
{
    SimController sim;
    // Both nodes carry serial 1001 and differ only in their place, while a single loudspeaker with
    // that serial is on the bus.
    sim.Setup().AddNode (MakeNode ("K203A", 1001, 0, 0));
    sim.Setup().AddNode (MakeNode ("K203A", 1001, 0, 1));
    sim.Setup().ActivateGroup (1);
    sim.AddLoudspeaker (1001);

    sim.TicksThroughDiscovery();

    EXPECT_EQ (sim.Setup().GetNodeCount(), 2) << "no third node";
    // There is one device and so one address, 2, which both nodes have to share.
    EXPECT_EQ (sim.Setup().GetNode (0)->GetAddress(), 2);
    EXPECT_EQ (sim.Setup().GetNode (1)->GetAddress(), 2);
    EXPECT_TRUE (sim.Setup().GetNode (0)->IsOnline());
    EXPECT_TRUE (sim.Setup().GetNode (1)->IsOnline());
}

TEST (LateLoudspeaker, ALoudspeakerThatStopsAnsweringGoesOffline)
{
    SimController sim;
    BroadcastCounter state (sim->stateBroadcaster);
    auto& speaker = sim.AddLoudspeaker (1001);
    sim.TicksThroughDiscovery();
    auto& node = *sim.Setup().GetNode (0);
    ASSERT_TRUE (node.IsOnline());
    state.Take();

    speaker.silent = true;
    sim.TicksThroughDiscovery();
    EXPECT_FALSE (node.IsOnline());
    // Address 0 means that the node has none, so it no longer claims the one it had.
    EXPECT_EQ (node.GetAddress(), 0);
    EXPECT_EQ (state.Take(), 1);

    // Switched off and on again: it is found and bound to the same node.
    speaker.silent = false;
    // While silent, the loudspeaker still held its old address; clearing it imitates the restart,
    // after which it waits for discovery like a new one.
    speaker.SetBusAddress (0);
    sim.TicksThroughDiscovery();
    EXPECT_TRUE (node.IsOnline());
    EXPECT_EQ (sim.Setup().GetNodeCount(), 1);
}

TEST (LateLoudspeaker, SetupWithoutNodesStillRunsDiscovery)
{
    SimController sim;
    sim.network.ClearLogs();
    sim.TicksThroughDiscovery();
    // Nobody answers, so the pass ends its search after a single request.
    EXPECT_EQ (sim.CountRequests ("FF FE"), 1);
    EXPECT_EQ (sim.Setup().GetNodeCount(), 0);
}

// The reference-level calibration services the bus from its worker thread
// while the user keeps changing the level: the locks keep both going.
TEST (ServicePass, RunsOnAWorkerBesideLevelChanges)
{
    SimController sim;
    sim.AddLoudspeaker (1001);
    sim.TicksThroughDiscovery();

    // The worker calls the service directly, without the timer, so its hundred passes run
    // alongside the changes below and include discoveries and resent levels.
    std::thread worker ([&sim] {
        for (int i = 0; i < 100; ++i)
            sim->ServiceNetwork();
    });
    for (int i = 0; i < 100; ++i)
    {
        sim->SetLevelOnThisThread (-(float) (i % 60));
        sim->SetMute (i % 2 == 0, false);
        sim->SetDim (i % 3 == 0);
        std::vector<SpeakerNode*> nodes;
        // The list is copied while passes may be running; it must hold the one known loudspeaker
        // each time.
        nodes = sim->Nodes().Keep();
        EXPECT_EQ (nodes.size(), 1u);
    }
    // The final state is read only after the worker has ended, so no pass can still be under way.
    worker.join();

    EXPECT_TRUE (sim.Setup().GetNode (0)->IsOnline());
    // The last round has i = 99: 99 % 60 gives -39 dB, 99 is odd, so mute is off, and it divides
    // by 3, so dim is on. Dimming takes 20 dB off the level sent, hence -59, while the volume
    // itself stays at -39.
    EXPECT_EQ (sim->GetVolume(), -39.0f);
    EXPECT_FALSE (sim->IsMuted());
    EXPECT_TRUE (sim->IsDimmed());
    EXPECT_EQ (sim->GetEngine()->GetMasterLevel(), -59.0f);
}

}

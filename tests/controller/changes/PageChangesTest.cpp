// The changes the layout page, the group page and the settings panels ask
// for, made on the bus side as their requests come: on the demo network
// (sim/scenarios/demo.json: three two-way monitors and a subwoofer), each
// test asks through the controller as a page does and looks at the setup,
// the copy the pages read and what the virtual loudspeakers received.

#include "support/ViewNow.h"
#include "controller/ControllerTestSupport.h"
#include "controller/SimLoudspeakers.h"

#include "controller/changes/GroupChanges.h"
#include "controller/changes/LayoutChanges.h"
#include "controller/changes/PanelChanges.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "controller/core/SystemSetup.h"

namespace
{

// Serials of the demo scenario's loudspeakers. Tests hold on to serials and turn them into the
// unique name, the node or the virtual loudspeaker through Name, NodeOf and SpeakerOf when they
// need one.
constexpr uint32_t kLeft = 2000101, kRight = 2000102, kSubwoofer = 2500201;
constexpr uint8_t kSignalModeCommand = 0x05;
constexpr uint8_t kPickedUpFlags = 0x80;   // signal-mode flags of a loudspeaker picked up
constexpr uint8_t kPutDownFlags = 0x1C;    // and of one put down

// Each test gets its own controller and network, so a test may leave groups, names and positions
// changed. Ask blocks until the change is answered, so the lines after it can read the setup, the
// view and the virtual loudspeakers directly.
struct DemoNetwork : public ::testing::Test
{
    SimController sim;

    void SetUp() override
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        // The nodes are laid out on ring 1 in the order the controller lists them, at indices 0,
        // 1, 2 and so on. The layout test relies on kLeft coming first, at index 0.
        int index = 0;
        for (auto node : sim.Nodes())
            node->SetLayoutPosition (sim.Setup().GetGridSize(), 1, index++, 0, false);
        // The positions were set straight on the nodes and not through a request, so the view is
        // published here for the tests that read it.
        sim->PublishView();
    }

    // What a page does: asks for the setup of the copy it read, and hears
    // whether the change was made.
    bool Ask (SetupChange change, std::optional<int> setupId = {})
    {
        // The callback sets made before told, so once the wait sees told, made already holds the
        // answer.
        bool told = false, made = false;
        // Without an id the request carries the one of the view current at this moment, as a
        // page's would.
        sim->RequestSetupChange (setupId.value_or (sim->View().SetupId()), std::move (change),
                                 [&] (bool applied) { made = applied; told = true; });
        EXPECT_TRUE (PumpUntilTrue ([&told] { return told; }, "the change answered"));
        return made;
    }

    // The same for a step, which goes through RequestSetupStep. The type a factory returns picks
    // the overload, so tests ask for both kinds alike. An explicit id lets a test ask for a setup
    // already left, or pass 0 for any setup.
    bool Ask (SetupStep step, std::optional<int> setupId = {})
    {
        bool told = false, made = false;
        sim->RequestSetupStep (setupId.value_or (sim->View().SetupId()), std::move (step),
                               [&] (bool done) { made = done; told = true; });
        EXPECT_TRUE (PumpUntilTrue ([&told] { return told; }, "the step answered"));
        return made;
    }

    juce::String Name (uint32_t serial) { return NodeOf (sim, serial).GetUniqueName(); }

    // Requests since the log was last cleared to the loudspeaker's address.
    std::vector<std::string> SentTo (uint32_t serial)
    {
        // Logged requests begin with the address as two hex digits: address 10 gives "0A ". The
        // zero padding and the trailing space make the match cover the whole address and nothing
        // after it.
        char prefix[8];
        std::snprintf (prefix, sizeof prefix, "%02X ", NodeOf (sim, serial).GetAddress());
        return sim.RequestsStartingWith (prefix);
    }
};

// ---- the layout page ---------------------------------------------------------------------------

TEST_F (DemoNetwork, APlaceNamedByTheUniqueNameMovesThatLoudspeakerOnlyAndTheCopyShowsIt)
{
    // Clearing the log first makes the SentTo check below speak of this move alone, without the
    // discovery traffic from SetUp.
    sim.network.ClearLogs();
    ASSERT_TRUE (Ask (LayoutChanges::Place (Name (kRight), 2, 7, 0, false)));
    EXPECT_EQ (NodeOf (sim, kRight).GetRing(), 2);
    EXPECT_EQ (NodeOf (sim, kRight).GetIndex(), 7);
    // The view is kept in a local because shown points into it.
    const auto view = sim->View();
    const auto* shown = view->FindNode (Name (kRight));
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->ring, 2) << "the copy the caller reads next shows it";
    EXPECT_EQ (shown->index, 7);
    EXPECT_EQ (NodeOf (sim, kLeft).GetIndex(), 0) << "no other loudspeaker moved";
    EXPECT_TRUE (SentTo (kLeft).empty()) << ::testing::PrintToString (sim.Requests());

    // A loudspeaker the setup does not have: nothing is made, the caller hears so.
    sim.network.ClearLogs();
    EXPECT_FALSE (Ask (LayoutChanges::Place ("4711", 1, 3, 0, false)));
    EXPECT_TRUE (sim.Requests().empty()) << ::testing::PrintToString (sim.Requests());
}

TEST_F (DemoNetwork, APickedUpLoudspeakerPlaysAloneAndFlashesUntilItIsPutDown)
{
    ASSERT_TRUE (Ask (LayoutChanges::PickUp (Name (kLeft))));
    auto& speaker = SpeakerOf (sim, kLeft);
    // The flags are byte 1 of the last signal mode received, so at least two bytes must be there
    // before they are read.
    ASSERT_GE (speaker.GetLastSignalMode().size(), 2u);
    EXPECT_EQ (speaker.GetLastSignalMode()[1], kPickedUpFlags);
    EXPECT_EQ (ViewNow (*sim)->FindNode (Name (kLeft))->imageState, "layout_flashing");

    // Putting down is three separate changes: the image state, the output mode, then the state
    // update. The flags and the image state are checked only after all three have been answered.
    ASSERT_TRUE (Ask (LayoutChanges::ImageState (Name (kLeft), "layout")));
    ASSERT_TRUE (Ask (LayoutChanges::RestoreOutputMode (Name (kLeft))));
    ASSERT_TRUE (Ask (LayoutChanges::UpdateState (Name (kLeft))));
    EXPECT_EQ (speaker.GetLastSignalMode()[1], kPutDownFlags);
    EXPECT_EQ (ViewNow (*sim)->FindNode (Name (kLeft))->imageState, "layout");
}

TEST_F (DemoNetwork, AGivenNameStaysWhereverTheLoudspeakerGoesAndACellsNameIsReplaced)
{
    // The last argument decides whether the name counts as given. With false, kRight is still
    // without a given name; with true, the subwoofer keeps "Sub" when it moves to ring 2, index 3
    // below.
    ASSERT_TRUE (Ask (LayoutChanges::Name (Name (kRight), "Right", false)));
    EXPECT_FALSE (NodeOf (sim, kRight).HasGivenName());
    ASSERT_TRUE (Ask (LayoutChanges::Name (Name (kSubwoofer), "Sub", true)));
    ASSERT_TRUE (Ask (LayoutChanges::Place (Name (kSubwoofer), 2, 3, 0, false)));
    EXPECT_EQ (NodeOf (sim, kSubwoofer).GetName(), "Sub");
    EXPECT_TRUE (ViewNow (*sim)->FindNode (Name (kSubwoofer))->givenName);
}

TEST_F (DemoNetwork, ATemplateSetsTheGridTheSetupKeeps)
{
    ASSERT_TRUE (Ask (LayoutChanges::Template ("Huge", 6)));
    EXPECT_EQ (sim.Setup().GetGridSize(), 6);
    EXPECT_EQ (sim.Setup().GetLayoutTemplate(), "Huge");
    EXPECT_EQ (ViewNow (*sim)->gridSize, 6);
    EXPECT_EQ (ViewNow (*sim)->layoutTemplate, "Huge");
}

TEST_F (DemoNetwork, ASettlePauseIsAStepOfTheBusSideThatHoldsNoLock)
{
    const auto before = sim.clock.NowMs();
    // The pause is measured on the simulated clock, not the computer's: with before at 1000 ms, it
    // counts as made from 1200 ms on.
    const auto paused = [&] { return sim.clock.NowMs() - before >= 200.0; };
    auto& lock = sim->GetControllerLock();
    bool told = false, made = false;
    {
        // The controller lock is held here all through the pause: a pause
        // that took it would wait for it, the bus's time standing still.
        std::unique_lock<ControllerLock> held (lock);
        sim->RequestSetupStep (sim->View().SetupId(), LayoutChanges::Settle (200), [&] (bool done) { made = done; told = true; });
        // The wait ends on either outcome. A pause that queued for the lock could never finish
        // while this thread holds it, so watching the waiting count turns that deadlock into a
        // failure on the next line.
        EXPECT_TRUE (WaitUntilTrue ([&] { return paused() || lock.GetWaitingCount() > 0; }, "the pause made, or a wait for the lock"));
        EXPECT_TRUE (paused()) << "the pause waits for the controller lock";
    }
    // The answer is awaited only after the block has released the lock, so this check does not
    // depend on whether answering needs it.
    ASSERT_TRUE (PumpUntilTrue ([&] { return told; }, "the pause answered"));
    EXPECT_TRUE (made);
    EXPECT_GE (sim.clock.NowMs() - before, 200.0) << "the bus's time";
    // The state must still be clean after the pause, or the dirty flag seen below would not prove
    // that MarkStateDirty set it.
    ASSERT_FALSE (sim->IsStateDirty());
    ASSERT_TRUE (Ask (LayoutChanges::MarkStateDirty()));
    EXPECT_TRUE (sim->IsStateDirty());
}

TEST_F (DemoNetwork, EveryLoudspeakersRoutingAndPlayAreRequestsForTheSetupSeen)
{
    // With the subwoofer out of the group, the monitors play full band again.
    ASSERT_TRUE (Ask (PanelChanges::GroupStatus (Name (kSubwoofer), false, false)));
    bool told = false, made = false;
    // Bass management has a controller request of its own and is not a SetupChange, so the wait
    // that Ask does is written out here. The monitors are then expected to read 1 for full band,
    // where a crossover in use reads its frequency, such as 70 in the group page's test.
    sim->RequestBassManagement (sim->View().SetupId(), [&] (bool applied) { made = applied; told = true; });
    ASSERT_TRUE (PumpUntilTrue ([&told] { return told; }, "the routing sent"));
    EXPECT_TRUE (made);
    for (auto serial : { kLeft, kRight })
        EXPECT_EQ (SpeakerOf<VirtualTwowayGen2> (sim, serial).Live().crossoverHz, 1) << serial;

    // The solo is set directly on the setup, only to give the reset something to undo; the muted
    // kRight confirms it took effect.
    sim.Setup().SetNodeSolo (NodeOf (sim, kLeft), true, true);
    ASSERT_EQ (NodeOf (sim, kRight).GetImageState(), "muted");
    // Without this reset the next wait would end at once on the answer to the routing request.
    told = false;
    sim->RequestResetNodeStates (sim->View().SetupId(), [&] (bool applied) { made = applied; told = true; });
    ASSERT_TRUE (PumpUntilTrue ([&told] { return told; }, "every loudspeaker back to normal"));
    EXPECT_TRUE (made);
    EXPECT_EQ (NodeOf (sim, kLeft).GetImageState(), "normal");
    EXPECT_EQ (NodeOf (sim, kRight).GetImageState(), "normal");
}

TEST_F (DemoNetwork, AStepForASetupNoLongerOpenIsDroppedAndOneForAnySetupRuns)
{
    // The id is taken before NewSetup replaces the setup, so it names one that is no longer open.
    const int left = sim->View().SetupId();
    sim->NewSetup();
    ASSERT_NE (sim->View().SetupId(), left);
    bool ran = false;
    // A dropped step is still answered, with false, and its body never runs. The same body asked
    // with id 0 runs whichever setup is open.
    EXPECT_FALSE (Ask (SetupStep { "for the setup left", [&ran] (WindowDoor&) { ran = true; return true; } }, left));
    EXPECT_FALSE (ran);
    EXPECT_TRUE (Ask (SetupStep { "for any setup", [&ran] (WindowDoor&) { ran = true; return true; } }, 0));
    EXPECT_TRUE (ran);
}

// ---- the group page ----------------------------------------------------------------------------

// Two groups: the first as found, the second (a copy of it) active.
struct TwoGroupsOnTheDemo : public DemoNetwork
{
    // These are group ids, which the GroupChanges calls take. Group (n), GetGroupName (n) and
    // RequestGroup take the position counted from 1 instead, so the two must not be mixed.
    int first = 0, second = 0;

    void SetUp() override
    {
        DemoNetwork::SetUp();
        // AddGroup also makes the new group the active one, which the last assertion here checks
        // because the tests below build on it.
        ASSERT_TRUE (Ask (SetupChange { "a second group", [] (SystemSetup& s) { s.AddGroup(); return true; } }));
        first = ViewNow (*sim)->Group (1)->id;
        second = ViewNow (*sim)->Group (2)->id;
        ASSERT_EQ (ViewNow (*sim)->ActiveGroup()->id, second);
    }

    // Finds the group by id among positions 1 to the group count and reads the setup itself, not
    // the view. An unknown id fails the test and gives -1, which no caller expects as a delay.
    int DelayOf (int groupId)
    {
        for (int n = 1; n <= sim.Setup().GetGroupCount(); ++n)
            if (sim.Setup().GetGroup (n)->GetId() == groupId)
                return sim.Setup().GetGroup (n)->GetVideoDelay();
        ADD_FAILURE() << "no group " << groupId;
        return -1;
    }
};

TEST_F (TwoGroupsOnTheDemo, AChangeForAGroupThatIsNotActiveIsRefusedAndReachesNoOther)
{
    // The loudspeaker may already hold a delay of its own, so the checks are relative to it:
    // refused, it stays at heldBefore; with a system delay of 5 it becomes heldBefore + 5.0.
    const double heldBefore = SpeakerOf<VirtualTwowayGen2> (sim, kLeft).DelayMs();
    EXPECT_FALSE (Ask (GroupChanges::SystemDelay (first, 5)));
    EXPECT_EQ (DelayOf (first), 0);
    EXPECT_EQ (DelayOf (second), 0);
    EXPECT_NEAR (SpeakerOf<VirtualTwowayGen2> (sim, kLeft).DelayMs(), heldBefore, 0.01);

    EXPECT_TRUE (Ask (GroupChanges::SystemDelay (second, 5)));
    EXPECT_EQ (DelayOf (second), 5);
    EXPECT_EQ (DelayOf (first), 0);
    for (auto serial : { kLeft, kRight })
        EXPECT_NEAR (SpeakerOf<VirtualTwowayGen2> (sim, serial).DelayMs(), heldBefore + 5.0, 0.05) << serial;
    EXPECT_EQ (ViewNow (*sim)->ActiveGroup()->videoDelay, 5);
}

TEST_F (TwoGroupsOnTheDemo, TheGroupsCrossoverModeAndInputAreSentToItsLoudspeakers)
{
    // One global value goes to the monitors and to the subwoofer alike, so all of them must end at
    // 70.
    ASSERT_TRUE (Ask (GroupChanges::GlobalCrossover (second, 70)));
    for (auto serial : { kLeft, kRight })
        EXPECT_EQ (SpeakerOf<VirtualTwowayGen2> (sim, serial).Live().crossoverHz, 70) << serial;
    EXPECT_EQ (SpeakerOf<VirtualSubwooferGen2> (sim, kSubwoofer).Live().crossoverHz, 70);
    EXPECT_TRUE (ViewNow (*sim)->ActiveGroup()->crossoverGlobalMode);

    ASSERT_TRUE (Ask (GroupChanges::IndividualCrossovers (second)));
    EXPECT_FALSE (ViewNow (*sim)->ActiveGroup()->crossoverGlobalMode);

    ASSERT_TRUE (Ask (GroupChanges::InputMode (second, SetupViewDefaults::kDigitalInput)));
    // The input mode is read from the view itself, whereas the crossover mode above is read from
    // its active group.
    EXPECT_EQ (ViewNow (*sim)->groupAudioInputMode, SetupViewDefaults::kDigitalInput);
}

TEST_F (TwoGroupsOnTheDemo, ABlockKeptBeforeTheEditsPutsTheGroupBackOnceItIsLeft)
{
    // The block is shared because the change fills it on the bus side, after KeepBlock has
    // returned its SetupChange to the test.
    auto block = std::make_shared<juce::MemoryBlock>();
    ASSERT_TRUE (Ask (GroupChanges::KeepBlock (second, block)));
    ASSERT_FALSE (block->isEmpty());
    // This is the edit to be undone: the delay goes from 0 to 7 after the block was kept, so a
    // return to 0 can only come from the block.
    ASSERT_TRUE (Ask (GroupChanges::SystemDelay (second, 7)));

    // The active group is never replaced under its loudspeakers.
    EXPECT_FALSE (Ask (GroupChanges::PutBack (second, block)));
    EXPECT_EQ (DelayOf (second), 7);

    // PutBack is accepted only once another group plays, so the first group is activated and the
    // wait makes sure the switch is complete before asking again.
    bool switched = false;
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 1, MainController::GroupLevels::all, [&switched] (bool applied) { switched = applied; }));
    ASSERT_TRUE (PumpUntilTrue ([&switched] { return switched; }, "the first group active"));
    EXPECT_TRUE (Ask (GroupChanges::PutBack (second, block)));
    EXPECT_EQ (DelayOf (second), 0) << "as the page found it";
    ASSERT_NE (ViewNow (*sim)->GroupWithId (second), nullptr) << "the group put back keeps its id";
    EXPECT_EQ (ViewNow (*sim)->GroupWithId (second)->videoDelay, 0);
}

TEST_F (TwoGroupsOnTheDemo, ANameIsCheckedWhereTheGroupsAreAndTakenWhenItPasses)
{
    const auto own = sim.Setup().GetGroupName (2);
    const auto other = sim.Setup().GetGroupName (1);
    // The two names must differ, or asking for the other group's name would not test a clash.
    ASSERT_NE (own, other);

    auto result = std::make_shared<GroupChanges::RenameResult>();
    // The answer is true even though the name is refused: it says that the change ran for the
    // active group. Whether the name was taken over is in result, with the code and the name the
    // group still has.
    ASSERT_TRUE (Ask (GroupChanges::Rename (second, other, result)));
    EXPECT_EQ (result->code, MainController::kRenameNameTaken);
    EXPECT_EQ (result->nameKept, own);
    EXPECT_EQ (sim.Setup().GetGroupName (2), own);

    // The same result object is used again, so a code of 0 also shows that a passing rename
    // overwrites the earlier refusal.
    ASSERT_TRUE (Ask (GroupChanges::Rename (second, "Booth", result)));
    EXPECT_EQ (result->code, 0);
    EXPECT_EQ (ViewNow (*sim)->GroupWithId (second)->name, "Booth");

    // For a group that is not the active one, nothing is checked or named.
    EXPECT_FALSE (Ask (GroupChanges::Rename (first, "Other", result)));
    EXPECT_EQ (sim.Setup().GetGroupName (1), other);

    // Typed and saved on the way out: only a name no other group has.
    EXPECT_TRUE (Ask (GroupChanges::NameIfFree (second, other)));
    EXPECT_EQ (sim.Setup().GetGroupName (2), "Booth");
    EXPECT_TRUE (Ask (GroupChanges::NameIfFree (second, "Mix")));
    EXPECT_EQ (sim.Setup().GetGroupName (2), "Mix");

    EXPECT_TRUE (Ask (GroupChanges::MarkDefined (second)));
    EXPECT_TRUE (sim.Setup().GetActiveGroup()->IsDefined());
}

// ---- the settings panels -----------------------------------------------------------------------

TEST_F (DemoNetwork, AGroupStatusIsDecidedWhenItsTurnComes)
{
    ASSERT_TRUE (NodeOf (sim, kRight).IsInGroup());
    // Two "Off" asked one after the other: the second finds it off and leaves it so.
    bool toldA = false, toldB = false;
    // Both changes are queued before either is answered, so both are built while the loudspeaker
    // is still in the group. Each asks for a fixed state; if it flipped the current one instead,
    // the second would bring the loudspeaker back in.
    sim->RequestSetupChange (sim->View().SetupId(), PanelChanges::GroupStatus (Name (kRight), false, false), [&] (bool) { toldA = true; });
    sim->RequestSetupChange (sim->View().SetupId(), PanelChanges::GroupStatus (Name (kRight), false, false), [&] (bool) { toldB = true; });
    ASSERT_TRUE (PumpUntilTrue ([&] { return toldA && toldB; }, "both answered"));
    EXPECT_FALSE (NodeOf (sim, kRight).IsInGroup());
    EXPECT_FALSE (ViewNow (*sim)->FindNode (Name (kRight))->IsInGroup());

    ASSERT_TRUE (Ask (PanelChanges::GroupStatus (Name (kRight), true, false)));
    EXPECT_TRUE (NodeOf (sim, kRight).IsInGroup());
}

TEST_F (DemoNetwork, APanelsSettingsReachTheModelAndWhatIsSentReachesTheLoudspeaker)
{
    // The group leaves the global crossover mode before one monitor is given a crossover of its
    // own.
    ASSERT_TRUE (Ask (GroupChanges::IndividualCrossovers (ViewNow (*sim)->ActiveGroup()->id)));
    ASSERT_TRUE (Ask (PanelChanges::Crossover (Name (kLeft), 60)));
    EXPECT_EQ (SpeakerOf<VirtualTwowayGen2> (sim, kLeft).Live().crossoverHz, 60);
    EXPECT_EQ (ViewNow (*sim)->FindNode (Name (kLeft))->settings->crossover, 60);

    // Stored only: nothing reaches the loudspeaker until its next full send.
    sim.network.ClearLogs();
    ASSERT_TRUE (Ask (PanelChanges::Input (Name (kLeft), 3, true)));
    // The view is kept in a local because left refers into it. Input 3 is expected in two places,
    // as the input and as the first AES channel.
    const auto view = sim->View();
    const auto& left = *view->FindNode (Name (kLeft))->settings;
    EXPECT_EQ (left.input, 3);
    EXPECT_EQ (left.aesChannels[0], 3);
    EXPECT_TRUE (SentTo (kLeft).empty()) << ::testing::PrintToString (sim.Requests());

    // The generation-2 subwoofer's K240 link and LFE, sent.
    ASSERT_TRUE (Ask (PanelChanges::AesLink (Name (kSubwoofer), true)));
    EXPECT_EQ (SpeakerOf<VirtualSubwooferGen2> (sim, kSubwoofer).Live().multiChannel, 0x12);
    ASSERT_TRUE (Ask (PanelChanges::Lfe (Name (kSubwoofer), 2, true)));
    // A new view is read after the LFE change, and it is kept because sub refers into it.
    const auto withLfe = sim->View();
    const auto& sub = *withLfe->FindNode (Name (kSubwoofer))->settings;
    EXPECT_EQ (sub.lfeChannel, 2);
    EXPECT_TRUE (sub.lfePlus10dB);
    // Without a channel chosen the subwoofer keeps the one it has.
    ASSERT_TRUE (Ask (PanelChanges::Lfe (Name (kSubwoofer), std::nullopt, false)));
    EXPECT_EQ (ViewNow (*sim)->FindNode (Name (kSubwoofer))->settings->lfeChannel, 2);
    // The channel and the +10 dB switch are handled separately: leaving out the channel keeps 2,
    // while false still turns the +10 dB off.
    EXPECT_FALSE (ViewNow (*sim)->FindNode (Name (kSubwoofer))->settings->lfePlus10dB);

    // The name needs no model; an empty one is refused.
    ASSERT_TRUE (Ask (PanelChanges::Name (Name (kLeft), "Front Left")));
    EXPECT_EQ (NodeOf (sim, kLeft).GetName(), "Front Left");
    EXPECT_FALSE (Ask (PanelChanges::Name (Name (kLeft), {})));
    EXPECT_EQ (NodeOf (sim, kLeft).GetName(), "Front Left");
}

}

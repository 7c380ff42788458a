/*
 * Checks SystemSetup in two stages: ranges, defaults and fallbacks on a bare object, then its
 * handling of groups, nodes and bass management through the SetupWithNodes fixture. Fixture tests
 * that need members add nodes first, since members are tied to nodes by position and serial. They
 * then change a member of the active group and ask the setup what follows from it. Group indices
 * count from one, with 0 when there is no group, while node and member indices count from zero.
 */
#include "controller/ControllerTestModels.h"

#include "controller/core/SystemSetup.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

namespace
{

//==============================================================================
struct LimitCase
{
    float given, stored;
};

class VolumeMaxLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P (VolumeMaxLimit, StaysBetweenMinusSixtyAndZero)
{
    SystemSetup setup;
    setup.SetVolumeMaxLimit (GetParam().given);
    EXPECT_EQ (setup.GetVolumeMaxLimit(), GetParam().stored);
}

// 5 is lowered to 0 and -75 raised to -60, both ends are themselves allowed, and -12.5 comes back
// as it is, so values inside the range are not rounded.
INSTANTIATE_TEST_SUITE_P (Limits, VolumeMaxLimit, ::testing::Values (
    LimitCase { 5.0f, 0.0f }, LimitCase { -75.0f, -60.0f }, LimitCase { -60.0f, -60.0f },
    LimitCase { 0.0f, 0.0f }, LimitCase { -12.5f, -12.5f }));

TEST (SystemSetupDefaults, AreThoseOfANewSetup)
{
    SystemSetup setup;
    EXPECT_EQ (setup.GetTheme(), "DARK");
    EXPECT_EQ (setup.GetAdapterVersion(), "-");
    EXPECT_EQ (setup.GetMicReferenceLevel(), 70);
    EXPECT_EQ (setup.GetVolume(), -90.0f);
    EXPECT_EQ (setup.GetVolumeMaxLimit(), 0.0f);
    EXPECT_TRUE (setup.GetAutomaticPowerUp());
    EXPECT_FALSE (setup.GetAutomaticShutDown());
    EXPECT_EQ (setup.GetLedDisable(), 100);
    EXPECT_EQ (setup.GetInputMode(), 3);
    EXPECT_EQ (setup.GetGridSize(), 7);
    EXPECT_EQ (setup.GetGroupCount(), 0);
    EXPECT_EQ (setup.GetActiveGroupIndex(), 0);
    // With no group the index is 0 and the pointer is null, so a caller has to test one of them
    // before using the group.
    EXPECT_EQ (setup.GetActiveGroup(), nullptr);
    EXPECT_EQ (setup.GetKnob(), nullptr);
}

TEST (SystemSetupRules, InputModeAndPowerSavingValues)
{
    SystemSetup setup;
    // Moves away from the default of 3 first, so the loop can tell that a refused value leaves the
    // last accepted mode in place instead of restoring the default.
    setup.SetInputMode (1);
    EXPECT_EQ (setup.GetInputMode(), 1);
    for (int refused : { 4, 7, -1 })
    {
        setup.SetInputMode (refused);
        EXPECT_EQ (setup.GetInputMode(), 1) << refused;
    }

    // The fraction is cut off toward zero, not rounded: 12.9 becomes 12 where rounding would give
    // 13, and -2.7 becomes -2 where rounding down would give -3.
    setup.SetQVZDelay (12.9f);
    setup.SetQVZSensitivity (-2.7f);
    EXPECT_EQ (setup.GetQVZDelay(), 12.0f);
    EXPECT_EQ (setup.GetQVZSensitivity(), -2.0f);
}

TEST (SystemSetupRules, ActiveGroupValuesWithoutAGroup)
{
    SystemSetup setup;
    // Without an active group the getters answer with fixed fallbacks, so they can be called
    // before a group exists.
    EXPECT_EQ (setup.GetVolumePreset (1), -50.0f);
    EXPECT_EQ (setup.GetMaxSystemDelay(), 10);
    EXPECT_EQ (setup.GetGroupName (0), "");
    setup.SetVolumeMute (true);   // nothing to change, nothing to crash
    EXPECT_FALSE (setup.GetVolumeMute());
}

//==============================================================================
// A setup with nodes (placed or not), as a file would give it, and a bus
// master that has no adapter: group operations run, nothing is sent.
struct SetupWithNodes : public ::testing::Test
{
    // Declared before the setup so that it is destroyed after it: the setup is handed a plain
    // pointer to the engine that the bus owns.
    SimBus bus;
    SystemSetup setup;

    void SetUp() override { setup.SetEngine (bus.engine.get()); }

    // Returns the node just added, which is the last one. A ring and index of -1 make a node that
    // is not placed.
    SpeakerNode& Add (const juce::String& model, int64_t serial, int ring = 0, int index = 0)
    {
        setup.AddNode (MakeNode (model, serial, ring, index));
        return *setup.GetNode (setup.GetNodeCount() - 1);
    }

    // A group whose members are test models with the given classes, one per
    // node in order.
    SpeakerGroup& AddGroupOf (const std::vector<const char*>& classes)
    {
        // Member i takes the serial of node i, so at least as many nodes as classes must have been
        // added before this is called.
        auto group = std::make_unique<SpeakerGroup>();
        for (size_t i = 0; i < classes.size(); ++i)
            group->AddMember (std::make_unique<RecordingModel> (classes[i], setup.GetNode ((int) i)->GetSerial()));
        setup.AddReadGroup (std::move (group));
        // The new group is the last one, and because groups count from one its index equals the
        // group count.
        setup.SetActiveGroupIndex (setup.GetGroupCount());
        setup.ActivateGroup (setup.GetGroupCount());
        return *setup.GetActiveGroup();
    }

    // The cast is unchecked, so use this only after AddGroupOf, which fills the active group with
    // RecordingModel members.
    RecordingModel& Member (int i) { return static_cast<RecordingModel&> (*setup.GetActiveGroup()->GetMember (i)); }
};

TEST_F (SetupWithNodes, FirstGroupHoldsEveryNodeAndIsActive)
{
    Add ("K203A", 11);
    // This node is not placed, yet it must get a member like the others.
    Add ("K207A", 12, -1, -1);
    Add ("Unheard", 13);

    setup.AddGroup();

    ASSERT_EQ (setup.GetGroupCount(), 1);
    EXPECT_EQ (setup.GetActiveGroupIndex(), 1);
    auto& group = *setup.GetActiveGroup();
    ASSERT_EQ (group.GetMemberCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (setup.GetNode (i)->GetDeviceModel(), group.GetMember (i)) << "node " << i << " bound to its member";
        EXPECT_EQ (group.GetMember (i)->GetSerialString(), setup.GetNode (i)->GetUniqueName());
    }
}

TEST_F (SetupWithNodes, GroupsAreCountedFromOne)
{
    Add ("K203A", 11);
    setup.AddGroup();
    setup.AddGroup();
    EXPECT_EQ (setup.GetGroupCount(), 2);
    EXPECT_EQ (setup.GetActiveGroupIndex(), 2);
    EXPECT_EQ (setup.GetActiveGroup(), setup.GetGroup (2));
    EXPECT_EQ (setup.GetGroup (0), nullptr);
    EXPECT_EQ (setup.GetGroup (3), nullptr);
    EXPECT_EQ (setup.GetGroupName (1), "Group");
    EXPECT_EQ (setup.GetGroupName (2), "Group_2");
    // For a name, index 0 stands for the active group, here group 2, although GetGroup (0) gives
    // null. With no groups at all the same call gives an empty name.
    EXPECT_EQ (setup.GetGroupName (0), "Group_2");
    EXPECT_EQ (setup.GetNode (0)->GetDeviceModel(), setup.GetGroup (2)->GetMember (0)) << "the new group is bound";
}

TEST_F (SetupWithNodes, NewGroupNameSkipsEveryTakenName)
{
    setup.AddGroup();
    setup.AddGroup();
    // The names are set in reverse order on purpose. Group_3 clashes with group 2, and the next
    // candidate, Group_4, clashes with group 1, which a single pass over the groups would already
    // have left behind. The search must compare each new candidate with all groups again.
    setup.GetGroup (1)->SetName ("Group_4");
    setup.GetGroup (2)->SetName ("Group_3");

    setup.AddGroup();   // candidates Group_3 and Group_4 clash, one after the other

    EXPECT_EQ (setup.GetGroupName (3), "Group_5");
}

TEST_F (SetupWithNodes, NewGroupIsCopiedWithoutCalibrationAndDuplicateWithIt)
{
    Add ("K203A", 11);
    setup.AddGroup();
    setup.GetActiveGroup()->SetCalibrationTexts ("by Ann", "Calibrated 2024-01-01");

    setup.AddGroup();
    EXPECT_FALSE (setup.GetActiveGroup()->IsCalibrated());

    // AddGroup made the uncalibrated group 2 active, and DuplicateGroup copies the active group,
    // so group 1 has to be selected again first. The copy still goes to the end, as group 3.
    setup.SetActiveGroupIndex (1);
    setup.DuplicateGroup();
    EXPECT_EQ (setup.GetGroupCount(), 3);
    EXPECT_EQ (setup.GetActiveGroupIndex(), 3);
    EXPECT_TRUE (setup.GetActiveGroup()->IsCalibrated());
    EXPECT_EQ (setup.GetActiveGroup()->GetName(), "Group_3");
    EXPECT_EQ (setup.GetNode (0)->GetDeviceModel(), setup.GetGroup (3)->GetMember (0));
}

struct RemoveCase
{
    int active, expectedActive;
};

class RemoveActiveGroup : public SetupWithNodes, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P (RemoveActiveGroup, TakesItOutAndKeepsTheIndexInRange)
{
    Add ("K203A", 11);
    for (int i = 0; i < 3; ++i)
        setup.AddGroup();
    setup.ActivateGroup (GetParam().active);
    // Kept to show that the caller is handed the very group that was active, not a copy.
    auto* removedGroup = setup.GetActiveGroup();

    auto removed = setup.RemoveActiveGroup();

    EXPECT_EQ (removed.get(), removedGroup);
    EXPECT_EQ (setup.GetGroupCount(), 2);
    EXPECT_EQ (setup.GetActiveGroupIndex(), GetParam().expectedActive);
    // Removal unbinds the nodes and does not bind them to the group that becomes active.
    EXPECT_EQ (setup.GetNode (0)->GetDeviceModel(), nullptr) << "no node points into the removed group";
}

// Removing the last of three moves the index from 3 to 2. Removing group 1 or 2 leaves the index
// alone, and it then names the group that followed the removed one.
INSTANTIATE_TEST_SUITE_P (Indices, RemoveActiveGroup, ::testing::Values (
    RemoveCase { 3, 2 }, RemoveCase { 1, 1 }, RemoveCase { 2, 2 }));

TEST_F (SetupWithNodes, RemovingWithoutGroupsGivesNothing)
{
    EXPECT_EQ (setup.RemoveActiveGroup(), nullptr);
    EXPECT_EQ (setup.GetActiveGroupIndex(), 0);
}

TEST_F (SetupWithNodes, GroupNameTakenByAnotherGroupIsHandedBack)
{
    setup.AddGroup();
    setup.AddGroup();
    setup.GetGroup (1)->SetName ("Film");

    juce::String name = "Film";
    // The argument works both ways: on a clash it is overwritten with the active group's own name,
    // here Group_2, and otherwise it is left as given. The active group is not compared with
    // itself.
    EXPECT_TRUE (setup.IsGroupNameTaken (name));
    EXPECT_EQ (name, "Group_2");

    name = "Group_2";   // its own name
    EXPECT_FALSE (setup.IsGroupNameTaken (name));
    name = "Music";
    EXPECT_FALSE (setup.IsGroupNameTaken (name));
    EXPECT_EQ (name, "Music");
}

//==============================================================================
TEST_F (SetupWithNodes, MaxSystemDelayFollowsTheNodeDelays)
{
    Add ("K203A", 11);
    Add ("K240A", 12);
    AddGroupOf ({ "TwowayGen2", "AesEbuDev" });
    Member (0).headroom = 30;
    Member (1).headroom = 2;   // the interface does not count

    // The limit is one less than the headroom: 30 gives 29. Had the interface counted, its
    // headroom of 2 would have given 1.
    EXPECT_EQ (setup.GetMaxSystemDelay(), 29);
    setup.SetSystemDelay (25);
    EXPECT_EQ (Member (0).GetVideoDelay(), 25);

    // A node delay of 10 ms leaves 20 ms: the system delay shrinks to 19.
    setup.SetNodeDelay (0, 10.0);
    EXPECT_EQ (Member (0).GetDelay(), 10.0);
    EXPECT_EQ (setup.GetMaxSystemDelay(), 19);
    // The delay of 25 set earlier no longer fits, so it is lowered both in the setup and in the
    // member.
    EXPECT_EQ (setup.GetVideoDelay(), 19);
    EXPECT_EQ (Member (0).GetVideoDelay(), 19);

    EXPECT_FALSE (setup.SetNodeDelay (7, 1.0)) << "no such node";
}

//==============================================================================
struct SubwooferCase
{
    const char* className;
    bool placed, inGroup;
    int crossover;
    bool active;
};

class ActiveSubwoofer : public SetupWithNodes, public ::testing::WithParamInterface<SubwooferCase> {};

TEST_P (ActiveSubwoofer, NeedsAPlacedSubwooferInTheGroupWithACrossover)
{
    const auto& c = GetParam();
    Add ("K203A", 11);
    // The node stays a K230A in all cases while the member's class varies, so the last case shows
    // that the class decides, not the node's model name.
    Add ("K230A", 12, c.placed ? 0 : -1, c.placed ? 1 : -1);
    AddGroupOf ({ "TwowayGen2", c.className });
    Member (1).SetGroupOn (c.inGroup);
    Member (1).crossover = c.crossover;

    EXPECT_EQ (setup.HasActiveSubwoofer(), c.active);
}

// Each case that expects false differs from the first in one field only, so a failure points to
// the one condition that was missed.
INSTANTIATE_TEST_SUITE_P (Subwoofers, ActiveSubwoofer, ::testing::Values (
    SubwooferCase { "SubwooferGen2", true, true, 85, true },
    SubwooferCase { "SubwooferGen1", true, true, 60, true },
    SubwooferCase { "QJSubwooferGen1", true, true, 120, true },
    SubwooferCase { "SubwooferGen2", true, true, 1, false },      // full band
    SubwooferCase { "SubwooferGen2", false, true, 85, false },    // not placed
    SubwooferCase { "SubwooferGen2", true, false, 85, false },    // not in the group
    SubwooferCase { "TwowayGen2", true, true, 85, false }));

TEST_F (SetupWithNodes, BassManagementFollowsTheSubwoofer)
{
    Add ("K203A", 11);
    Add ("K230A", 12, 0, 1);
    auto& group = AddGroupOf ({ "TwowayGen2", "SubwooferGen2" });
    // Set beforehand so the check below proves that ApplyBassManagement clears the bypass, and did
    // not just find it off.
    group.SetSubwooferBypass (true);

    // No subwoofer plays: full band everywhere.
    Member (1).SetGroupOn (false);
    setup.ApplyBassManagement();
    EXPECT_EQ (Member (0).crossover, 1);
    EXPECT_EQ (group.GetCrossover(), 1);
    EXPECT_FALSE (group.GetSubwooferBypass());

    // The subwoofer plays again with a crossover: members on full band get
    // the group's crossover.
    Member (1).SetGroupOn (true);
    Member (1).crossover = 85;
    // The first pass left the group's own crossover at 1, so it needs a real value again. Choosing
    // 80 against the subwoofer's 85 shows which of the two member 0 receives.
    group.SetCrossover (80);
    group.SetSubwooferBypass (true);
    setup.ApplyBassManagement();
    EXPECT_EQ (Member (0).crossover, 80);
    EXPECT_FALSE (group.GetSubwooferBypass());
}

TEST_F (SetupWithNodes, QueriesOverTheNodes)
{
    Add ("K210A", 11);
    Add ("K236A", 12, 1, 0);
    Add ("K230A", 13, 1, 1);
    AddGroupOf ({ "TwowayGen2", "WooferExtensionGen2", "SubwooferGen2" });

    EXPECT_TRUE (setup.HasK210());
    EXPECT_TRUE (setup.HasActiveWooferExtension());
    EXPECT_FALSE (SystemSetup::IsSubwooferGen1 (*setup.GetNode (2)));
    EXPECT_EQ (setup.CountActiveSubwoofers(), 0) << "no node is online";

    EXPECT_FALSE (setup.HasAesInputChannel()) << "the K210A does not count";
    // One channel that is not 0 is enough for the subwoofer to count.
    Member (2).SetAesChannels (1, 0, 0, 0, false, false);
    EXPECT_TRUE (setup.HasAesInputChannel());
}

TEST_F (SetupWithNodes, AesInterfaceInTheGroupLinksTheMultichannelSubwoofers)
{
    Add ("K240A", 11, 0, 0);
    Add ("K230A", 12, 0, 1);
    AddGroupOf ({ "AesEbuDev", "SubwooferGen2" });

    setup.UpdateSubwooferAesLink();
    EXPECT_TRUE (Member (1).multiChannelAes);

    // The flag is already true here, so the second update must actively clear it, not merely set
    // it when an interface is present.
    Member (0).SetGroupOn (false);
    setup.UpdateSubwooferAesLink();
    EXPECT_FALSE (Member (1).multiChannelAes);
}

TEST_F (SetupWithNodes, LedOffReachesEveryNode)
{
    Add ("K203A", 11);
    Add ("K203A", 12);
    // No group exists in this test: the setting reaches the nodes directly, not through group
    // members.
    setup.SetLedOff (1);
    EXPECT_EQ (setup.GetLedOff(), 1);
    for (auto node : setup.Nodes())
        EXPECT_EQ (node->GetLedOff(), 1);
}

TEST_F (SetupWithNodes, DigitalInputModeLinksTheSubwoofersToTheInterface)
{
    Add ("K240A", 11, 0, 0);
    Add ("K230A", 12, 0, 1);
    AddGroupOf ({ "AesEbuDev", "SubwooferGen2" });
    EXPECT_EQ (setup.GetAudioInputMode(), 4);

    // One call stores the mode in the active group and also updates the subwoofer link, with no
    // separate UpdateSubwooferAesLink.
    setup.SetGroupInputMode (1);
    EXPECT_EQ (setup.GetActiveGroup()->GetAudioInput(), 1);
    EXPECT_EQ (setup.GetAudioInputMode(), 1);
    EXPECT_TRUE (Member (1).multiChannelAes);
}

TEST_F (SetupWithNodes, StoredSwitchesAreAskedOfEveryLoudspeakerThatHasOne)
{
    Add ("K203A", 11, 0, 0);
    Add ("K203A", 12, 0, 1);
    Add ("K201A", 13, 0, 2);   // no stored-settings switch
    AddGroupOf ({ "TwowayGen2", "TwowayGen2", "TwowayGen2" });
    // Time is read from the simulated bus clock, which is why the difference can be compared
    // exactly: two loudspeakers at 100 ms make 200. The K201A is not asked and adds no wait, or it
    // would be 300.
    const double start = bus.clock.NowMs();

    EXPECT_EQ (setup.CountStoredSwitchOff(), 2);
    EXPECT_EQ (bus.clock.NowMs() - start, 200.0) << "each loudspeaker is given 100 ms";

    // A loudspeaker taken out of the group is no longer counted, so 2 drops to 1.
    Member (1).SetGroupOn (false);
    EXPECT_EQ (setup.CountStoredSwitchOff(), 1);
}

}

/*
 * Feeds simulated input from the adapter's knob, remote and potentiometer, or from a fake USB
 * knob, into a controller and checks the volume, mute, bypass and group that result. A test sets
 * the input and then ticks, since the controller takes up knob, remote and USB events during a
 * tick. Potentiometer readings need DeliverPotentiometer after the tick as well, because they
 * arrive as a posted change and their level is sent behind the window.
 */
#include "controller/ControllerTestSupport.h"
#include "controller/core/SystemSetup.h"

namespace
{

struct KnobFixture : public ::testing::Test
{
    // Borrowed: the factory below hands ownership to its caller. It is declared before sim so that
    // its null initialiser cannot run after the factory has stored the pointer.
    FakeKnob* knob = nullptr;
    SimController sim { true, [this] {
        auto created = std::make_unique<FakeKnob>();
        knob = created.get();
        return std::unique_ptr<UsbVolumeKnob> (std::move (created));
    } };
    // Declared after sim and so destroyed first, which is why TearDown must detach it from the
    // controller.
    CountingFeedback feedback;

    void SetUp() override
    {
        sim->SetRemoteFeedback (&feedback);
        sim.Tick();
        ASSERT_TRUE (sim->IsAdapterPresent());
    }

    void TearDown() override { sim->SetRemoteFeedback (nullptr); }

    // The adapter's reading reaches the controller, and the level it asks goes out behind the window.
    void DeliverPotentiometer()
    {
        // Runs the waiting change callback here instead of leaving it to the message loop; the
        // wait that follows covers the request this callback may start.
        sim->GetAdapter()->GetPotentiometerLevelBroadcaster().dispatchPendingMessages();
        EXPECT_TRUE (WaitUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the potentiometer's level sent"));
    }
};

//==============================================================================
// The adapter's knob turns the volume by whole decibels within 0 .. -130 dB
// and the setup's maximum.
struct TurnCase
{
    // A maxLimit of 0 leaves only the 0 dB top. The announced flag stands for one knob broadcast,
    // one level request and one feedback call together.
    float volume, maxLimit;
    int detents;
    float expected;
    bool announced;
};

class AdapterKnobTurn : public KnobFixture, public ::testing::WithParamInterface<TurnCase> {};

TEST_P (AdapterKnobTurn, FollowsTheVolumeRule)
{
    const auto& c = GetParam();
    BroadcastCounter knobChanges (sim->knobBroadcaster);
    sim.Setup().SetVolumeMaxLimit (c.maxLimit);
    // The window reads the maximum from the copy the bus side publishes.
    sim->PublishView();
    sim->SetLevelOnThisThread (c.volume);
    // Forgets whatever setting the starting level sent, so that the count of "FF 1F" requests
    // covers the turn alone.
    sim.network.ClearLogs();

    sim.adapter.TurnKnob (c.detents);
    sim.Tick();

    EXPECT_EQ (sim->GetVolume(), c.expected);
    EXPECT_EQ (knobChanges.Take(), c.announced ? 1 : 0);
    EXPECT_EQ (sim.CountRequests ("FF 1F"), c.announced ? 1 : 0);
    // Compared as a total since SetUp, so setting the starting level must not have reached the
    // feedback either.
    EXPECT_EQ (feedback.volume, c.announced ? 1 : 0);
    if (c.announced)
    {
        EXPECT_EQ (sim.Setup().GetVolume(), c.expected);
    }
}

// A step is cut at the limit: -30 + 1 = -29 becomes -29.5 under that maximum, and -129.5 - 1 =
// -130.5 becomes -130. A level already outside the range is not pulled back: from 3 dB, one step
// down still leaves 3.
INSTANTIATE_TEST_SUITE_P (Turns, AdapterKnobTurn, ::testing::Values (
    TurnCase { -30.0f, 0.0f, 1, -29.0f, true },
    TurnCase { -30.0f, 0.0f, -1, -31.0f, true },
    TurnCase { -30.0f, -29.5f, 1, -29.5f, true },
    TurnCase { -129.5f, 0.0f, -1, -130.0f, true },
    TurnCase { 0.0f, 0.0f, 1, 0.0f, false },          // already at the top
    TurnCase { 3.0f, 0.0f, -1, 3.0f, false },         // a page put it above 0 dB
    TurnCase { -140.0f, 0.0f, 1, -140.0f, false }));  // or below -130 dB

TEST_F (KnobFixture, AdapterKnobPressTogglesMute)
{
    BroadcastCounter knobChanges (sim->knobBroadcaster);
    BroadcastCounter volumeChanges (sim->volumeBroadcaster);

    sim.adapter.PressKnob();
    sim.Tick();
    EXPECT_TRUE (sim->IsMuted());
    EXPECT_EQ (knobChanges.Take(), 1);
    // Mute is announced as a knob change and leaves the volume listeners alone.
    EXPECT_EQ (volumeChanges.Take(), 0);

    sim.adapter.PressKnob();
    sim.Tick();
    EXPECT_FALSE (sim->IsMuted());
}

TEST_F (KnobFixture, WiredPotentiometerTakesOverTheVolumeButNotMuteAndGroups)
{
    sim.Setup().AddGroup();
    sim->ActivateGroup (1, false);
    sim.adapter.potentiometer.present = true;
    sim.adapter.potentiometer.levelDb = -40.0;
    sim.Ticks (2);
    DeliverPotentiometer();
    ASSERT_EQ (sim->GetVolume(), -40.0f);

    // Without the potentiometer this step would give -39 dB.
    sim.adapter.TurnKnob (1);
    sim.Tick();
    EXPECT_EQ (sim->GetVolume(), -40.0f) << "knob steps are dropped";

    sim.adapter.PressKnob();
    sim.Tick();
    EXPECT_TRUE (sim->IsMuted());

    sim.adapter.SendRemote (VirtualTqxAdapter::Remote::groupUp);
    sim.Tick();
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
}

//==============================================================================
struct GroupStepCase
{
    // Group indices count from 1.
    int activeBefore;
    VirtualTqxAdapter::Remote command;
    int activeAfter;
};

class RemoteGroupStep : public KnobFixture, public ::testing::WithParamInterface<GroupStepCase> {};

TEST_P (RemoteGroupStep, MovesWithinTheGroups)
{
    // Two groups added to the first make 3 the last index, where groupUp has to stop.
    sim.Setup().AddGroup();
    sim.Setup().AddGroup();
    sim->ActivateGroup (GetParam().activeBefore, false);
    BroadcastCounter groups (sim->groupBroadcaster);
    // Discards any change still pending from ActivateGroup, so that the later count belongs to the
    // remote's step.
    groups.Take();

    sim.adapter.SendRemote (GetParam().command);
    sim.Tick();
    // The pages hear of the group once it is sent.
    ASSERT_TRUE (RunPostedMessages());

    const bool moved = GetParam().activeAfter != GetParam().activeBefore;
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), GetParam().activeAfter);
    EXPECT_EQ (groups.Take(), moved ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (Steps, RemoteGroupStep, ::testing::Values (
    GroupStepCase { 1, VirtualTqxAdapter::Remote::groupUp, 2 },
    GroupStepCase { 3, VirtualTqxAdapter::Remote::groupUp, 3 },
    GroupStepCase { 2, VirtualTqxAdapter::Remote::groupDown, 1 },
    GroupStepCase { 1, VirtualTqxAdapter::Remote::groupDown, 1 }));

//==============================================================================
// One poll of the USB knob acts on one thing: rotation before a press,
// a press before a long press.
struct UsbKnobCase
{
    int rotation;
    bool pressed, longPressed;
    bool volumeChanged, muteToggled, bypassToggled;
};

class UsbKnob : public KnobFixture, public ::testing::WithParamInterface<UsbKnobCase> {};

TEST_P (UsbKnob, ActsOnTheFirstEventThatCounts)
{
    const auto& c = GetParam();
    ASSERT_TRUE (sim.Setup().EnablePowerMate());
    ASSERT_NE (knob, nullptr);
    BroadcastCounter knobChanges (sim->knobBroadcaster);
    sim->SetLevelOnThisThread (-30.0f);

    // All three inputs are set before the single tick, so one poll sees them together and has to
    // choose.
    knob->rotation = c.rotation;
    knob->pressed = c.pressed;
    knob->longPressed = c.longPressed;
    sim.Tick();

    EXPECT_EQ (sim->GetVolume() != -30.0f, c.volumeChanged);
    EXPECT_EQ (sim->IsMuted(), c.muteToggled);
    EXPECT_EQ (sim->IsSubwooferBypassed(), c.bypassToggled);
    // The conditional applies to the whole "or" expression, so one poll gives at most one
    // announcement.
    EXPECT_EQ (knobChanges.Take(), c.volumeChanged || c.muteToggled || c.bypassToggled ? 1 : 0);
}

// Two detents with a press change the volume and leave mute alone; a press with a long press mutes
// without touching the bypass.
INSTANTIATE_TEST_SUITE_P (Events, UsbKnob, ::testing::Values (
    UsbKnobCase { 2, true, false, true, false, false },
    UsbKnobCase { 0, true, true, false, true, false },
    UsbKnobCase { 0, false, true, false, false, true },
    UsbKnobCase { 0, false, false, false, false, false }));

// After disabling, the fixture's own knob pointer may dangle, so only the setup is asked.
TEST_F (KnobFixture, DisabledKnobIsGone)
{
    sim.Setup().SetPowerMateEnabled (true);
    ASSERT_NE (sim.Setup().GetKnob(), nullptr);
    sim.Setup().SetPowerMateEnabled (false);
    EXPECT_EQ (sim.Setup().GetKnob(), nullptr);
    EXPECT_FALSE (sim.Setup().GetPowerMateEnabled());
}

//==============================================================================
TEST_F (KnobFixture, PotentiometerSetsTheVolumeWithinTheMaximum)
{
    BroadcastCounter volumeChanges (sim->volumeBroadcaster);
    sim.Setup().SetVolumeMaxLimit (-30.0f);
    // The window reads the maximum from the copy the bus side publishes.
    sim->PublishView();
    sim.adapter.potentiometer.present = true;

    sim.adapter.potentiometer.levelDb = -45.0;
    sim.Tick();
    DeliverPotentiometer();
    EXPECT_EQ (sim->GetVolume(), -45.0f);
    EXPECT_EQ (sim.Setup().GetVolume(), -45.0f);
    EXPECT_EQ (sim->GetEngine()->GetMasterLevel(), -45.0f);
    EXPECT_EQ (volumeChanges.Take(), 1);
    EXPECT_EQ (feedback.volume, 1);

    // Above the maximum: -10 dB is cut to -30 dB, not ignored, so the volume still moves from -45.
    sim.adapter.potentiometer.levelDb = -10.0;
    sim.Tick();
    DeliverPotentiometer();
    EXPECT_EQ (sim->GetVolume(), -30.0f);
}

// When the adapter goes away its potentiometer reading goes with it; that is
// no new level for the system.
TEST_F (KnobFixture, LostAdapterLeavesTheVolume)
{
    sim.adapter.potentiometer.present = true;
    sim.adapter.potentiometer.levelDb = -45.0;
    sim.Tick();
    DeliverPotentiometer();
    ASSERT_EQ (sim->GetVolume(), -45.0f);

    sim.network.faults.unplugged = true;
    sim.Ticks (2);
    // Delivers any change the loss may have posted; without this the check could pass while a new
    // level was still waiting.
    DeliverPotentiometer();
    EXPECT_EQ (sim->GetVolume(), -45.0f);
}

}

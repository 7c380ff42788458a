// The PowerMate on the simulated USB bus beside the adapter: its turns, press
// and long press reach the system level as the controller's timer takes
// them, and switching it off leaves the adapter's link working.

#include "controller/ControllerTestSupport.h"

#include "controller/remote/kesPowerMateUSB.h"
#include "controller/core/SystemSetup.h"

namespace
{

// The knob pointer stands before sim, so its nullptr initialiser has run before the factory can
// write to it; declared after sim, it would wipe a pointer stored while sim is constructed.
struct KnobOnTheBus : public ::testing::Test
{
    kesPowerMateUSB* knob = nullptr;
    SimController sim { false, [this] {
        // Ownership goes to whoever receives the returned unique_ptr. The raw pointer is kept
        // beside it so that the tests can call Drain and IsConnected, and it must never be deleted
        // here.
        auto created = std::make_unique<kesPowerMateUSB> (sim.network.CreateHidApi(), false);
        knob = created.get();
        return std::unique_ptr<UsbVolumeKnob> (std::move (created));
    } };
    VirtualPowerMate& powerMate = sim.network.AddPowerMate();

    void SetUp() override
    {
        sim->Initialise ("4.1.0");
        sim.Tick();
        ASSERT_TRUE (sim->IsAdapterPresent());
        sim.Setup().SetPowerMateEnabled (true);
        ASSERT_NE (knob, nullptr);
        ASSERT_TRUE (knob->IsConnected());
    }

    // One 200 ms drain period with its two service ticks.
    void Period()
    {
        // Draining comes first: it turns the queued reports into events, which the ticks then let
        // the controller take.
        knob->Drain();
        sim.Tick();
        sim.Tick();
    }
};

TEST_F (KnobOnTheBus, TurnPressAndLongPress)
{
    sim->SetLevelOnThisThread (-30.0f);
    BroadcastCounter knobChanges (sim->knobBroadcaster);
    // Drops the request for the -30 dB start level, so that the last master level in the log can
    // only come from a turn.
    sim.network.ClearLogs();

    // Three reports with the value 5 move the level by 3 dB, from -30 to -27, and not by 15.
    powerMate.Turn (3, 5);
    Period();
    EXPECT_EQ (sim->GetVolume(), -27.0f) << "one step per report whatever the value";
    EXPECT_EQ (sim.RequestsStartingWith ("FF 1F").back(), MasterLevelRequest (-27.0f));
    powerMate.Turn (-1, 5);   // 0xFB
    Period();
    EXPECT_EQ (sim->GetVolume(), -28.0f);
    EXPECT_EQ (knobChanges.Take(), 1);

    powerMate.Press();
    Period();
    EXPECT_TRUE (sim->IsMuted());
    EXPECT_FALSE (sim->IsSubwooferBypassed());

    // The mute from the short press is still on here, so a long press that also toggled it would
    // show as unmuted.
    powerMate.Hold();
    Period();
    EXPECT_TRUE (sim->IsSubwooferBypassed()) << "the long press acts";
    EXPECT_TRUE (sim->IsMuted()) << "and is no mute toggle";
}

TEST_F (KnobOnTheBus, SwitchingTheKnobOffLeavesTheAdapterLinkWorking)
{
    sim.Setup().SetPowerMateEnabled (false);
    EXPECT_FALSE (powerMate.IsOpen());
    EXPECT_EQ (sim.network.GetLibraryTeardownCount(), 0) << "the adapter's link still uses the library";

    sim.network.ClearLogs();
    sim->SetLevelOnThisThread (-12.0f);
    EXPECT_EQ (sim.RequestsStartingWith ("FF 1F").size(), 1u);
    sim.Tick();
    EXPECT_TRUE (sim->IsAdapterPresent());

    sim.Setup().SetPowerMateEnabled (true);
    EXPECT_TRUE (knob->IsConnected()) << "opened anew";
    // The first opening was the one in SetUp.
    EXPECT_EQ (powerMate.GetOpenCount(), 2);
}

TEST_F (KnobOnTheBus, UnpluggedKnobIsDroppedUntilEnabledAgain)
{
    powerMate.SetAttached (false);
    // This turn comes after the unplugging, so it must not reach the level; the drain finds the
    // device gone and drops the connection.
    powerMate.Turn (1);
    knob->Drain();
    EXPECT_FALSE (knob->IsConnected());
    const float before = sim->GetVolume();
    sim.Tick();
    EXPECT_EQ (sim->GetVolume(), before);
}

}

#include "support/ViewNow.h"
#include "controller/DiscoveredNetwork.h"

#include <atomic>
#include <thread>
#include "controller/core/SystemSetup.h"

// Pages read the published copy of the setup while groups of 36
// loudspeakers switch back and forth, with the service passing beside them:
// every copy a page reads is one group's settled state, or says that a
// switch is under way and holds the settled state from before it; never half
// of one group and half of the other.
namespace
{
constexpr int kLoudspeakers = 36;
constexpr int kSwitches = 12;

// What each group gives every one of its loudspeakers: the truth a read is
// checked against.
struct GroupTruth
{
    double levelDb;
    double delayMs;
};
const GroupTruth kGroup1 { -10.0, 1.0 };
const GroupTruth kGroup2 { -20.0, 2.5 };

enum class Read { settled1, settled2, changing, torn };

// The group whose settled state the copy holds whole (every loudspeaker
// with that group's level and delay), 0 for none.
int HeldGroup (const SetupView& view)
{
    if (view.activeGroup != 1 && view.activeGroup != 2)
        return 0;
    const auto& truth = view.activeGroup == 1 ? kGroup1 : kGroup2;
    if ((int) view.nodes.size() != kLoudspeakers)
        return 0;
    for (const auto& node : view.nodes)
        if (! node.settings.has_value() || node.settings->level != truth.levelDb || node.settings->delay != truth.delayMs)
            return 0;
    return view.activeGroup;
}

Read Classify (const SetupView& view)
{
    const int held = HeldGroup (view);
    if (held == 0)
        return Read::torn;
    if (! view.changing)
        return held == 1 ? Read::settled1 : Read::settled2;
    // While a switch is under way the copy holds the settled state from
    // before it: the group it leaves, never the one it goes to (the switches
    // go back and forth).
    return view.changingTo != held ? Read::changing : Read::torn;
}

TEST (SetupViewStress, EveryReadIsASettledGroupOrSaysASwitchIsUnderWay)
{
    DiscoveredNetwork net;
    for (uint32_t serial = 5001; serial < 5001 + kLoudspeakers; ++serial)
        net.Add<VirtualTwowayGen2> ("K203A", serial);
    net.Discover();
    auto& sim = net.sim;
    ASSERT_EQ (sim.Setup().GetNodeCount(), kLoudspeakers);

    // Two groups: the one found, and a copy of it; each gives all its
    // members its own level and delay.
    sim.Setup().DuplicateGroup();
    for (int g = 1; g <= 2; ++g)
    {
        const auto& truth = g == 1 ? kGroup1 : kGroup2;
        for (auto* member : sim.Setup().GetGroup (g)->Members())
        {
            // One loudspeaker a step, as the bus side changes them.
            std::lock_guard<ControllerLock> hold (sim->GetControllerLock());
            member->SetLevel (truth.levelDb, false);
            member->SetDelay (truth.delayMs, false);
        }
    }
    sim->ActivateGroup (1, false);
    sim->PublishView();
    ASSERT_EQ (Classify (*ViewNow (*sim)), Read::settled1);

    sim->StartNetworkService();
    std::atomic<bool> switching { true };
    std::atomic<int> reads[4] {};
    std::thread page ([&]
    {
        // Back to back, as fast as a page could ever look.
        while (switching.load())
            ++reads[(int) Classify (*ViewNow (*sim))];
    });

    for (int i = 0; i < kSwitches; ++i)
    {
        const int group = i % 2 == 0 ? 2 : 1;
        ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), group, MainController::GroupLevels::all));
        ASSERT_TRUE (WaitUntilTrue ([&sim, group] { return ! sim->IsApplyingGroup() && ViewNow (*sim)->activeGroup == group && ! ViewNow (*sim)->changing; },
                                    "the switch published"));
    }
    switching = false;
    page.join();
    sim->StopNetworkService();

    EXPECT_EQ (reads[(int) Read::torn].load(), 0) << "reads that matched neither group's settled state, or a switch's "
                                                     "without the state from before it";
    EXPECT_GT (reads[(int) Read::changing].load(), 0) << "no read fell inside a switch: the test saw nothing";
    EXPECT_GT (reads[(int) Read::settled1].load(), 0);
    EXPECT_GT (reads[(int) Read::settled2].load(), 0);

    // The loudspeakers play the group the last switch went to.
    int checked = 0;
    for (auto* device : sim.network.GetDevices())
        if (auto* loudspeaker = dynamic_cast<VirtualTwowayGen2*> (device))
        {
            EXPECT_NEAR (loudspeaker->LevelDb(), kGroup1.levelDb, 0.01) << loudspeaker->GetSerial();
            EXPECT_NEAR (loudspeaker->DelayMs(), kGroup1.delayMs, 0.03) << loudspeaker->GetSerial();
            ++checked;
        }
    EXPECT_EQ (checked, kLoudspeakers);
}
}

/*
 * Runs the checks that precede a phase sweep against a simulated network and compares the title
 * and text of the first failure. Faults are added while earlier ones stay, so a changed title
 * shows the order: incomplete pairs come before offline loudspeakers, and these before the
 * microphone. An offline adapter also comes before the loudspeakers. Background noise is no
 * failure and only sets a flag.
 */
#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/SybrelAlignment.h"

#include "controller/calibration/SybrelStartCheck.h"
#include "sim/VirtualSubwooferGen2.h"

// The phase page's checks before the sweep, on the simulated bus: the first
// that fails names the box.
namespace
{
class SybrelStartChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net.Add<VirtualTwowayGen2> ("K203A", 1001);
        // This second monitor stays unpaired, so it can go offline without breaking the pair.
        net.Add<VirtualTwowayGen2> ("K203A", 1002);
        net.Add<VirtualSubwooferGen2> ("K226A", 3001, "1");
        net.Discover();
    }

    void Pair()
    {
        ASSERT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&net.NodeOf (3001)));
        ASSERT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&net.NodeOf (1001)));
    }

    // Runs the checks anew on each call, so it reflects faults set just before.
    juce::String Title() { return SybrelStartCheck::Run (*net.sim).title; }

    DiscoveredNetwork net;
};

constexpr const char* kPairs = "Select the subwoofer and monitor pair(s)";

TEST_F (SybrelStartChecks, TheFirstProblemNamesTheBoxInThePagesOrder)
{
    EXPECT_EQ (Title(), kPairs);
    EXPECT_EQ (SybrelStartCheck::Run (*net.sim).message,
               "Please select the subwoofer and monitor pair(s) by first clicking the subwoofer icon, then clicking the monitor icon that is used to calibrate the subwoofer phase.Then click the Calibrate button again.");
    Pair();
    const auto good = SybrelStartCheck::Run (*net.sim);
    EXPECT_FALSE (good.Failed());
    EXPECT_FALSE (good.noisy);

    // Microphone problems come after the pairs and the loudspeakers.
    net.sim.adapter.microphone.present = false;
    // Simulated time moves on here so that the controller can take in the changed microphone
    // before the next check.
    net.sim.Ticks (6);
    EXPECT_EQ (Title(), "Microphone not connected");

    // The microphone is still missing, so the new title proves that the loudspeakers are checked
    // first.
    net.NodeOf (1002).SetOnline (false);
    EXPECT_EQ (Title(), "Loudspeakers offline") << "an unpaired member of the group is offline";

    net.NodeOf (1001).SetOnline (false);
    EXPECT_EQ (Title(), kPairs) << "a pair whose monitor went offline is no complete pair";
}

TEST_F (SybrelStartChecks, TheMicrophoneLevelStopsOrOnlyAsks)
{
    Pair();
    net.sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (-100.0);
    net.sim.Ticks (6);
    EXPECT_EQ (Title(), "Microphone level problem");
    EXPECT_EQ (SybrelStartCheck::Run (*net.sim).message,
               "The microphone level is too low! There may be a connection issue, or the microphone may be faulty.");

    net.sim.adapter.microphone.rmsRaw = VirtualTqxAdapter::RawForDbFs (-30.0);
    net.sim.Ticks (6);
    const auto noisy = SybrelStartCheck::Run (*net.sim);
    EXPECT_FALSE (noisy.Failed());
    EXPECT_TRUE (noisy.noisy);
}

TEST_F (SybrelStartChecks, AnOfflineAdapterStopsBeforeTheLoudspeakersAreAsked)
{
    Pair();
    // Two faults at once: the adapter's title has to win over the offline loudspeaker's.
    net.NodeOf (1002).SetOnline (false);
    net.sim->GetAdapter()->Connect (false);
    EXPECT_EQ (Title(), "KNet adapter offline");
}

TEST (SybrelStartCheck, AGroupWithoutASubwooferPassesThePairsButAnEmptySetupDoesNot)
{
    // Nothing is added or discovered here, which is the empty setup.
    DiscoveredNetwork none;
    EXPECT_EQ (SybrelStartCheck::Run (*none.sim).title, kPairs);
    DiscoveredNetwork monitorsOnly;
    monitorsOnly.Add<VirtualTwowayGen2> ("K203A", 1001);
    monitorsOnly.Discover();
    EXPECT_FALSE (SybrelStartCheck::Run (*monitorsOnly.sim).Failed());
}
}

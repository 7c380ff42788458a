/*
 * Checks the seconds counted down before a phase sweep, first alone and then inside a sweep. The
 * parameterised test hands RunCountdown two recording callbacks, one that shows a number and one
 * that waits and can report a cancel. The fixture pairs a simulated subwoofer and monitor, then
 * runs RunSybrelSweep with cancel, step and countdown callbacks. Request counts, simulated clock
 * times and device state show whether the pair stayed silent.
 */
#include "controller/DiscoveredNetwork.h"
#include "controller/calibration/SybrelAlignment.h"

#include "controller/calibration/CalibrationRules.h"
#include "sim/VirtualSubwooferGen2.h"
#include "controller/core/SystemSetup.h"

// The seconds the user is given before the first pair plays.
namespace
{
struct CountdownCase
{
    // Counted from 1, so 3 cancels in the wait that follows the shown 3.
    int cancelInWait;               // 0: never
    std::vector<int> shown;
    bool finished;
};

class Countdown : public ::testing::TestWithParam<CountdownCase> {};

TEST_P (Countdown, ShowsEachSecondBeforeWaitingItAndStopsAtACancel)
{
    std::vector<int> shown, waits;
    const bool finished = SybrelRules::RunCountdown ([&] (int n) { shown.push_back (n); }, [&] (int ms)
    {
        waits.push_back (ms);
        // The wait is recorded before the comparison, so the size is at least 1 here and a case
        // with 0 runs to the end.
        return (int) waits.size() == GetParam().cancelInWait;
    });
    EXPECT_EQ (finished, GetParam().finished);
    EXPECT_EQ (shown, GetParam().shown);
    // The wait in which the cancel comes is recorded too, so there is one wait of 1000 ms per
    // number shown.
    EXPECT_EQ (waits, std::vector<int> (GetParam().shown.size(), 1000));
}

INSTANTIATE_TEST_SUITE_P (Seconds, Countdown, ::testing::Values (
    CountdownCase { 0, { 5, 4, 3, 2, 1 }, true },
    CountdownCase { 1, { 5 }, false },
    CountdownCase { 3, { 5, 4, 3 }, false },
    CountdownCase { 5, { 5, 4, 3, 2, 1 }, false }));

class SybrelCountdown : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        net.Add<VirtualTwowayGen2> ("K203A", 1001);
        net.Add<VirtualSubwooferGen2> ("K226A", 3001, "1");
        net.Discover();
        ASSERT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&net.NodeOf (3001)));
        ASSERT_TRUE (SybrelAlignment (*net.sim).SelectSybrelPair (&net.NodeOf (1001)));
        // Drops what discovery and pairing sent, so TonesStarted counts from the sweep on.
        net.sim.network.ClearLogs();
    }

    // The phase requests the subwoofer was sent (its phase steps).
    int TonesStarted() { return DiscoveredNetwork::CountStartingWith (net.RequestsTo (1), "15 05 0B 00 00 0F A0"); }

    DiscoveredNetwork net;
};

TEST_F (SybrelCountdown, FiveSecondsAreCountedBeforeTheFirstPairPlays)
{
    std::vector<std::string> events;
    double countdownEndedAt = -1.0, firstStepAt = -1.0;
    const double startedAt = net.sim.clock.NowMs();
    // Stays -1 if the countdown never reaches 1, which fails the check for 0 below.
    int tonesWhenCounting = -1;
    const auto report = SybrelAlignment (*net.sim).RunSybrelSweep ([] { return false; }, [&] (int, int, double)
    {
        if (firstStepAt < 0.0)
            firstStepAt = net.sim.clock.NowMs();
        events.push_back ("step");
    }, [&] (int n)
    {
        events.push_back (std::to_string (n));
        if (n == 1)
        {
            // The 1 is shown before its own second is waited, so the countdown ends 1000 ms from
            // now.
            countdownEndedAt = net.sim.clock.NowMs() + 1000.0;
            tonesWhenCounting = TonesStarted();
        }
    });
    EXPECT_FALSE (report.cancelled);
    ASSERT_GE (events.size(), 6u);
    EXPECT_EQ (std::vector<std::string> (events.begin(), events.begin() + 6),
               (std::vector<std::string> { "5", "4", "3", "2", "1", "step" }));
    EXPECT_EQ (tonesWhenCounting, 0) << "the pair stays silent while the seconds are counted";
    EXPECT_GE (countdownEndedAt - startedAt, 5000.0);
    EXPECT_GE (firstStepAt, countdownEndedAt - 1.0);
}

TEST_F (SybrelCountdown, ACancelDuringTheCountdownMeasuresNothingAndEndsSilent)
{
    // A stored phase of 30 that must survive the cancelled sweep.
    net.MemberOf (3001).SetPhase (30, false);
    std::vector<int> shown;
    bool cancel = false;
    const auto report = SybrelAlignment (*net.sim).RunSybrelSweep ([&] { return cancel; }, [] (int, int, double) {},
                                                 [&] (int n) { shown.push_back (n); cancel = n == 3; });
    EXPECT_TRUE (report.cancelled);
    EXPECT_EQ (shown, (std::vector<int> { 5, 4, 3 }));
    EXPECT_EQ (TonesStarted(), 0);
    int stored = 0;
    net.MemberOf (3001).GetPhase (stored);
    EXPECT_EQ (stored, 30);
    EXPECT_FLOAT_EQ (net.sim->GetVolume(), -130.0f);
    EXPECT_EQ (net.NodeOf (3001).GetImageState(), SpeakerNode::kImageNormal);
}
}

// What the user asks shows as asked at once, and an earlier request that
// goes out later never writes its older value back: a bypass or standby
// switched on and off again behind another action reads "off" from the
// moment it was switched off, while the "on" still goes out to the bus.
// Checked at every pause the urgent lane makes on simulated time.
#include "controller/DiscoveredNetwork.h"
#include "support/WaitFor.h"

#include "sim/VirtualTwowayGen2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Holds the first pause of another thread than the test's until opened;
// afterwards reads, at every pause of that thread, whether the state looked
// at shows "on".
class WatchThePauses final : public VirtualClock::SleepHook
{
public:
    WatchThePauses (SimController& s, std::function<bool()> shownOn) : sim (s), isShownOn (std::move (shownOn))
    {
        sim.clock.SetSleepHook (this);
    }
    ~WatchThePauses() override
    {
        open = true;
        sim.clock.SetSleepHook (nullptr);
    }

    void BeforeSleep (int) override
    {
        if (std::this_thread::get_id() == testThread)
            return;
        std::thread::id none {};
        if (lane.compare_exchange_strong (none, std::this_thread::get_id()))
        {
            holding = true;
            while (! open.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            return;
        }
        if (lane.load() != std::this_thread::get_id() || ! open.load())
            return;
        ++pausesAfter;
        if (isShownOn())
            shownOnAfter = true;
    }

    std::atomic<bool> holding { false };
    std::atomic<bool> open { false };
    std::atomic<int> pausesAfter { 0 };
    std::atomic<bool> shownOnAfter { false };

private:
    SimController& sim;
    const std::function<bool()> isShownOn;
    const std::thread::id testThread = std::this_thread::get_id();
    std::atomic<std::thread::id> lane {};
};

struct AskedCase
{
    const char* name;
    // The action held in front, then the one switched on and off.
    std::function<void (MainController&)> holder;
    std::function<void (MainController&, bool)> ask;
    std::function<bool (MainController&)> isOn;
};

void PrintTo (const AskedCase& c, std::ostream* os) { *os << c.name; }

class AskedStateShown : public ::testing::TestWithParam<AskedCase>
{
protected:
    void SetUp() override
    {
        net.Add<VirtualTwowayGen2> ("K203A", 1001);
        net.Discover();
    }

    DiscoveredNetwork net;
};

TEST_P (AskedStateShown, AnEarlierRequestGoingOutNeverWritesItsValueBack)
{
    const auto& c = GetParam();
    auto& m = *net.sim;
    WatchThePauses pauses (net.sim, [&m, &c] { return c.isOn (m); });

    c.holder (m);
    ASSERT_TRUE (WaitUntilTrue ([&pauses] { return pauses.holding.load(); }, "the action in front held"));
    c.ask (m, true);
    c.ask (m, false);
    EXPECT_FALSE (c.isOn (m)) << "shown as asked at once";

    pauses.open = true;
    ASSERT_TRUE (WaitUntilTrue ([&m] { return ! m.IsSendingUserActions(); }, "everything asked sent"));
    EXPECT_GT (pauses.pausesAfter.load(), 0) << "the switch on went out, pausing the bus";
    EXPECT_FALSE (pauses.shownOnAfter.load()) << "the switch on wrote its value back while it went out";
    EXPECT_FALSE (c.isOn (m));
}

INSTANTIATE_TEST_SUITE_P (Requests, AskedStateShown, ::testing::Values (
    AskedCase { "CalibrationBypass",
                [] (MainController& m) { m.RequestStandby (m.CurrentSetupId(), true); },
                [] (MainController& m, bool on) { m.RequestCalibrationBypass (m.CurrentSetupId(), on); },
                [] (MainController& m) { return m.IsCalibrationBypassed(); } },
    AskedCase { "Standby",
                [] (MainController& m) { m.RequestCalibrationBypass (m.CurrentSetupId(), true); },
                [] (MainController& m, bool on) { m.RequestStandby (m.CurrentSetupId(), on); },
                [] (MainController& m) { return m.IsStandby(); } },
    AskedCase { "SubwooferBypass",
                [] (MainController& m) { m.RequestStandby (m.CurrentSetupId(), true); },
                [] (MainController& m, bool on) { m.RequestSubwooferBypass (m.CurrentSetupId(), on); },
                [] (MainController& m) { return m.IsSubwooferBypassed(); } }),
    [] (const ::testing::TestParamInfo<AskedCase>& info) { return std::string (info.param.name); });
}

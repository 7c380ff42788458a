// What the user must hear at once overtakes a long walk: a mute asked while
// a group switch of 36 loudspeakers is under way reaches the bus before the
// switch's next request and every loudspeaker before the switch's next
// loudspeaker; the switch then ends with the mute. And the end never waits
// for a walk: a quit in the middle of one stops it at its next request,
// with the group asked for in the file and the loudspeakers given their
// level back. Checked against what the virtual loudspeakers received, on a
// 50 ms link on simulated time.
#include "controller/DiscoveredNetwork.h"
#include "support/WaitFor.h"

#include "network/KNetFrame.h"
#include "sim/VirtualTwowayGen2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <set>
#include "controller/core/SystemSetup.h"

namespace
{
constexpr int kLoudspeakers = 36;
// The loudspeaker in the middle of the switch at which the user acts (its
// place in the walk).
constexpr size_t kActedAt = 10;
constexpr double kLinkMs = 50.0;
constexpr double kGroup2LevelDb = -6.0;

struct RoomOf36 : public ::testing::Test
{
    DiscoveredNetwork net;
    std::vector<VirtualLoudspeaker*> loudspeakers;
    std::vector<uint8_t> walkOrder;   // each loudspeaker's bus address, in the order the walks go

    void SetUp() override
    {
        for (uint32_t serial = 7001; serial < 7001 + kLoudspeakers; ++serial)
            loudspeakers.push_back (&net.Add<VirtualTwowayGen2> ("K203A", serial));
        net.Discover();
        auto& sim = net.sim;
        ASSERT_EQ (sim.Setup().GetNodeCount(), kLoudspeakers);
        // Group 2: a copy of group 1 with its own level, so a switch sends.
        sim.Setup().DuplicateGroup();
        for (auto* member : sim.Setup().GetGroup (2)->Members())
        {
            std::lock_guard<ControllerLock> hold (sim->GetControllerLock());
            member->SetLevel (kGroup2LevelDb, false);
        }
        sim->ActivateGroup (1, false);
        sim->SetLevelOnThisThread (-20.0f);
        sim->PublishView();
        for (auto node : sim.Nodes())
            walkOrder.push_back ((uint8_t) node->GetAddress());
        ASSERT_EQ (walkOrder.size(), (size_t) kLoudspeakers);
        sim.network.linkLatencyMs = kLinkMs;
        sim.network.ClearLogs();
    }

    void TearDown() override { net.sim.network.WhileOnTheWire ({}); }

    // Runs act once, on the switch's thread, when the switch first sends to
    // the loudspeaker at kActedAt, then lets the switch go on only once
    // whatever act started waits for the bus behind it.
    void ActInTheMiddleOfTheWalk (std::function<void()> act, bool waitForTheBus)
    {
        auto once = std::make_shared<std::atomic<bool>> (false);
        const uint8_t address = walkOrder[kActedAt];
        net.sim.network.WhileOnTheWire ([this, address, once, act, waitForTheBus] (const KNetRequestFrame& r)
        {
            if (r.address != address || once->exchange (true))
                return;
            act();
            if (waitForTheBus)
                EXPECT_TRUE (WaitUntilTrue ([this] { return net.sim->GetEngine()->GetBusWaiterCount() > 0; },
                                            "the urgent request waiting for the bus"));
        });
    }

    // Index in the log of the first request to address at or after from.
    static size_t FirstTo (const std::vector<SimulatedKNetNetwork::LoggedRequest>& log, uint8_t address, size_t from)
    {
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].request.address == address)
                return i;
        return log.size();
    }

    static bool IsMasterLevel (const KNetRequestFrame& r, float dB)
    {
        const auto word = kesKNetEngine::MasterGainWord (dB);
        return r.address == KNetFrame::kBroadcastAddress && r.command == kesKNetEngine::kMasterVolumeCommand
               && r.payload.size() >= 3 && r.payload[0] == (uint8_t) (word >> 16) && r.payload[1] == (uint8_t) (word >> 8)
               && r.payload[2] == (uint8_t) word;
    }
};

TEST_F (RoomOf36, AMuteDuringAGroupSwitchGoesOutBetweenTwoOfItsSteps)
{
    auto& sim = net.sim;
    ActInTheMiddleOfTheWalk ([&sim] { sim->RequestMute (true, false); }, true);
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 2, MainController::GroupLevels::bypassWhenChanged));
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the switch and the mute sent"));

    const auto log = sim.network.GetRequestLog();
    const size_t actedAt = FirstTo (log, walkOrder[kActedAt], 0);
    ASSERT_LT (actedAt, log.size());
    // The switch had reached the loudspeakers before, not those after.
    for (size_t i = 0; i < kActedAt; ++i)
        EXPECT_LT (FirstTo (log, walkOrder[i], 0), actedAt) << "loudspeaker " << i;

    // The mute's level is the very next request on the bus.
    ASSERT_LT (actedAt + 1, log.size());
    EXPECT_TRUE (IsMasterLevel (log[actedAt + 1].request, MainController::kMuteDb)) << "the mute waited behind the switch";

    // Every loudspeaker's indicator says so before the switch goes on to
    // its next loudspeaker (with anything but the mute's indicator).
    size_t switchGoesOn = actedAt;
    do
        switchGoesOn = FirstTo (log, walkOrder[kActedAt + 1], switchGoesOn + 1);
    while (switchGoesOn < log.size() && log[switchGoesOn].request.command == VirtualLoudspeaker::kIndicatorCommand);
    ASSERT_LT (switchGoesOn, log.size()) << "the switch went on after the mute";
    std::set<uint8_t> toldMuted;
    for (size_t i = actedAt; i < switchGoesOn; ++i)
        if (log[i].request.command == VirtualLoudspeaker::kIndicatorCommand)
            toldMuted.insert (log[i].request.address);
    for (size_t i = 0; i < walkOrder.size(); ++i)
        EXPECT_EQ (toldMuted.count (walkOrder[i]), 1u) << "loudspeaker " << i << " not told before the switch went on";

    // The switch went on to the end, with the mute: the group asked is in
    // force, keeps the mute, and the loudspeakers play muted.
    for (size_t i = kActedAt + 1; i < walkOrder.size(); ++i)
        EXPECT_LT (FirstTo (log, walkOrder[i], switchGoesOn), log.size()) << "loudspeaker " << i << " never got group 2";
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
    EXPECT_TRUE (sim.Setup().GetGroup (2)->GetVolumeMute());
    EXPECT_FALSE (sim.Setup().GetGroup (1)->GetVolumeMute()) << "the group left keeps its own";
    for (auto* s : loudspeakers)
        EXPECT_EQ (s->GetMasterGainWord(), kesKNetEngine::MasterGainWord (MainController::kMuteDb)) << s->GetSerial();
}

TEST_F (RoomOf36, AQuitInTheMiddleOfAGroupSwitchStopsItAtItsNextRequest)
{
    auto& sim = net.sim;
    const auto path = sim.home.folder.getChildFile ("Room.kjv").getFullPathName();
    ASSERT_TRUE (sim->WriteSetup (path, false));
    ActInTheMiddleOfTheWalk ([&sim] { sim->BeginEnd(); }, false);
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 2, MainController::GroupLevels::bypassWhenChanged));
    ASSERT_TRUE (WaitUntilTrue ([&] { return sim->IsEnding(); }, "the quit in the middle of the switch"));
    sim->StopNetworkService();
    sim.network.linkLatencyMs = 0;
    ASSERT_TRUE (sim->EndWithConfirmedSetup (0.0, false));

    const auto log = sim.network.GetRequestLog();
    const size_t actedAt = FirstTo (log, walkOrder[kActedAt], 0);
    ASSERT_LT (actedAt, log.size());
    for (size_t i = actedAt + 1; i < log.size(); ++i)
        EXPECT_EQ (log[i].request.address, KNetFrame::kBroadcastAddress)
            << "the switch went on after the quit: request " << i << " to address " << (int) log[i].request.address;

    juce::StringArray lines;
    juce::File (path).readLines (lines);
    EXPECT_TRUE (lines.contains ("Active_Group: 2")) << "the group asked for";
    // The switch silenced the loudspeakers; the end gives them their level.
    for (auto* s : loudspeakers)
        EXPECT_EQ (s->GetMasterGainWord(), kesKNetEngine::MasterGainWord (-20.0f)) << s->GetSerial();
}

// File > Exit in the middle of a switch, with a File > New asked before it
// still queued: the write does not wait for the switch (it stops at its next
// request), the new setup is not made, and the file left holds the group
// asked; the write is told as done, never as failed.
TEST_F (RoomOf36, FileExitDuringASwitchWritesAtOnceAndTheNewSetupAskedBeforeIsNotMade)
{
    auto& sim = net.sim;
    const auto path = sim.home.folder.getChildFile ("Room.kjv").getFullPathName();
    ASSERT_TRUE (sim->WriteSetup (path, false));
    ASSERT_EQ (sim->GetCurrentSetupPath(), path);
    const int setupId = sim->CurrentSetupId();

    std::optional<bool> made;
    std::optional<std::pair<bool, juce::String>> written;
    ActInTheMiddleOfTheWalk ([&]
    {
        sim->RequestNewSetup (setupId, [&made] (bool m) { made = m; });
        sim->RequestWriteSetupBeforeQuit (setupId, path, [&written] (bool w, const juce::String& why) { written = { w, why }; });
    }, false);
    ASSERT_TRUE (sim->RequestGroup (setupId, 2, MainController::GroupLevels::bypassWhenChanged));
    ASSERT_TRUE (PumpUntilTrue ([&] { return written.has_value() && made.has_value(); }, "the write and the new setup answered"));

    EXPECT_TRUE (written->first) << written->second;
    EXPECT_FALSE (*made) << "a new setup made while the program quits";
    EXPECT_EQ (sim->CurrentSetupId(), setupId);
    EXPECT_EQ (sim->GetCurrentSetupPath(), path);
    juce::StringArray lines;
    juce::File (path).readLines (lines);
    EXPECT_TRUE (lines.contains ("Active_Group: 2")) << "the group asked for";

    // The switch stopped at its next request: no loudspeaker after the one
    // it was sending to got anything of it.
    const auto log = sim.network.GetRequestLog();
    const size_t actedAt = FirstTo (log, walkOrder[kActedAt], 0);
    ASSERT_LT (actedAt, log.size());
    for (size_t later = kActedAt + 1; later < walkOrder.size(); ++later)
        EXPECT_EQ (FirstTo (log, walkOrder[later], actedAt), log.size()) << "loudspeaker " << later << " was still sent the switch";
}
}

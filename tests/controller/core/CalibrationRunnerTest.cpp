// A calibration run a page asks for is made on the bus side's run thread,
// behind what was asked before it, for the setup and group the page saw:
// the page reads its progress and end from the state it was handed; a mute
// goes out, and the user's next request is made, while it runs; and it is
// refused, with a word and without running, when that group is no longer in
// force, another run is under way, or it was stopped or the program ends
// before its turn.
#include "controller/DiscoveredNetwork.h"
#include "support/WaitFor.h"

#include "controller/core/CalibrationRunWork.h"
#include "controller/core/CalibrationRunner.h"
#include "network/KNetFrame.h"
#include "sim/VirtualTwowayGen2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include "controller/core/SystemSetup.h"

namespace
{
using Stage = CalibrationRunShown::Stage;

// Something a test opens once (a run that holds, a step that holds the
// user-action thread); everything waiting on it ends when the test does.
struct Latch
{
    std::atomic<bool> open { false };
    ~Latch() { open = true; }
    // True once opened; false when the waiter was asked to stop first.
    bool WaitOpen (const std::function<bool()>& stop = {}) const
    {
        while (! open.load())
        {
            if (stop != nullptr && stop())
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    }
};

struct RunsOnTheBusSide : public ::testing::Test
{
    // What holds the user-action thread outlives the controller, whose end
    // waits for that thread.
    Latch userActionsHold;
    std::atomic<bool> holding { false };
    DiscoveredNetwork net;

    void SetUp() override
    {
        net.Add<VirtualTwowayGen2> ("K203A", 1001);
        net.Add<VirtualTwowayGen2> ("K203A", 1002);
        net.Discover();
        net.sim.Setup().DuplicateGroup();
        net.sim->PublishView();
    }

    GroupInForce Seen()
    {
        const auto view = net.sim->View();
        return GroupInForce::SeenBy (*view);
    }

    // A run that reports, then holds until the latch opens or it is asked
    // to stop; ran counts its starts, stopped says how it ended.
    struct Holding
    {
        Latch latch;
        std::atomic<int> ran { 0 };
        std::atomic<bool> stopped { false };
        std::atomic<std::thread::id> thread {};

        CalibrationRun Run()
        {
            return { "A held run", [this] (WindowDoor&, ControllerUi::Progress& p)
            {
                ++ran;
                thread = std::this_thread::get_id();
                p.SetStatus ("halfway");
                p.SetProgress (0.5);
                stopped = ! latch.WaitOpen ([&p] { return p.ShouldExit(); });
            } };
        }
    };

    // A step on the user-action thread that holds it until userActionsHold
    // opens: whatever is asked after it waits its turn.
    void HoldTheUserActions()
    {
        net.sim->RequestSetupStep (net.sim->CurrentSetupId(), { "a held step", [this] (WindowDoor&)
        {
            holding = true;
            return userActionsHold.WaitOpen();
        } });
        ASSERT_TRUE (WaitUntilTrue ([this] { return holding.load(); }, "the user-action thread held"));
    }

    void TearDown() override { userActionsHold.open = true; }

    bool MuteWentOut()
    {
        const auto word = kesKNetEngine::MasterGainWord (MainController::kMuteDb);
        for (const auto& logged : net.sim.network.GetRequestLog())
        {
            const auto& r = logged.request;
            if (r.address == KNetFrame::kBroadcastAddress && r.command == kesKNetEngine::kMasterVolumeCommand && r.payload.size() >= 3
                && r.payload[0] == (uint8_t) (word >> 16) && r.payload[1] == (uint8_t) (word >> 8) && r.payload[2] == (uint8_t) word)
                return true;
        }
        return false;
    }
};

TEST_F (RunsOnTheBusSide, ARunReportsThroughItsStateWhileAMuteGoesOutAndEndsWithItsOutcome)
{
    Holding held;
    const auto state = net.sim->RequestCalibrationRun (Seen(), held.Run());
    ASSERT_TRUE (WaitUntilTrue ([&state] { return state->Shown()->status == "halfway"; }, "the run's status published"));
    EXPECT_EQ (state->Shown()->stage, Stage::running);
    EXPECT_DOUBLE_EQ (state->Shown()->fraction, 0.5);
    EXPECT_NE (held.thread.load(), std::this_thread::get_id());

    // The user mutes while the run holds: the mute reaches the bus now.
    net.sim.network.ClearLogs();
    net.sim->RequestMute (net.sim->CurrentSetupId(), true, false);
    ASSERT_TRUE (WaitUntilTrue ([this] { return MuteWentOut(); }, "the mute on the bus"));
    EXPECT_FALSE (state->IsOver()) << "the mute waited for the run";
    // And the user-action thread, on which the run took its turn, goes on.
    std::atomic<bool> stepMade { false };
    net.sim->RequestSetupStep (net.sim->CurrentSetupId(), { "a step after the run", [&stepMade] (WindowDoor&)
    {
        stepMade = true;
        return true;
    } });
    ASSERT_TRUE (WaitUntilTrue ([&stepMade] { return stepMade.load(); }, "a step asked after the run made"));
    EXPECT_FALSE (state->IsOver()) << "the step waited for the run";

    held.latch.open = true;
    ASSERT_TRUE (WaitUntilTrue ([&state] { return state->IsOver(); }, "the run's end published"));
    EXPECT_EQ (state->Shown()->stage, Stage::ended);
    EXPECT_FALSE (held.stopped.load());
    EXPECT_EQ (held.ran.load(), 1);
}

TEST_F (RunsOnTheBusSide, AStopAskedByThePageEndsTheRunAtItsNextLook)
{
    Holding held;
    const auto state = net.sim->RequestCalibrationRun (Seen(), held.Run());
    ASSERT_TRUE (WaitUntilTrue ([&held] { return held.ran.load() == 1; }, "the run started"));
    state->RequestStop();
    ASSERT_TRUE (WaitUntilTrue ([&state] { return state->IsOver(); }, "the run's end published"));
    EXPECT_EQ (state->Shown()->stage, Stage::ended);
    EXPECT_TRUE (held.stopped.load());
}

// Each refused run never ran, and says why in the words the page shows.
TEST_F (RunsOnTheBusSide, ARunIsRefusedWithAWordWhenItCannotBeMadeForWhatThePageSaw)
{
    const auto inForce = Seen();
    ASSERT_TRUE (inForce);

    {
        SCOPED_TRACE ("the page saw another group than the one in force");
        auto seen = inForce;
        for (int n = 1; n <= 2; ++n)
            if (net.sim.Setup().GetGroup (n)->GetId() != inForce.groupId)
                seen.groupId = net.sim.Setup().GetGroup (n)->GetId();
        ASSERT_NE (seen.groupId, inForce.groupId);
        Holding held;
        const auto state = net.sim->RequestCalibrationRun (seen, held.Run());
        ASSERT_TRUE (WaitUntilTrue ([&state] { return state->IsOver(); }, "the refusal published"));
        EXPECT_TRUE (state->WasRefused());
        EXPECT_EQ (state->Shown()->refusal, juce::String (CalibrationRunner::kGroupLeftText));
        EXPECT_EQ (held.ran.load(), 0);
    }
    {
        SCOPED_TRACE ("the page saw no group");
        Holding held;
        const auto state = net.sim->RequestCalibrationRun ({}, held.Run());
        EXPECT_TRUE (state->WasRefused());
        EXPECT_EQ (state->Shown()->refusal, juce::String (CalibrationRunner::kGroupLeftText));
        EXPECT_EQ (held.ran.load(), 0);
    }
    {
        SCOPED_TRACE ("another run is under way");
        Holding first, second;
        const auto running = net.sim->RequestCalibrationRun (inForce, first.Run());
        ASSERT_TRUE (WaitUntilTrue ([&first] { return first.ran.load() == 1; }, "the first run started"));
        const auto state = net.sim->RequestCalibrationRun (inForce, second.Run());
        ASSERT_TRUE (WaitUntilTrue ([&state] { return state->IsOver(); }, "the refusal published"));
        EXPECT_EQ (state->Shown()->refusal, juce::String (CalibrationRunner::kAnotherRunText));
        EXPECT_EQ (second.ran.load(), 0);
        first.latch.open = true;
        ASSERT_TRUE (WaitUntilTrue ([&running] { return running->IsOver(); }, "the first run ended"));
        EXPECT_EQ (running->Shown()->stage, Stage::ended);
    }
    {
        SCOPED_TRACE ("the page stopped it before its turn");
        HoldTheUserActions();
        Holding held;
        const auto state = net.sim->RequestCalibrationRun (inForce, held.Run());
        EXPECT_EQ (state->Shown()->stage, Stage::asked);
        state->RequestStop();
        userActionsHold.open = true;
        ASSERT_TRUE (WaitUntilTrue ([&state] { return state->IsOver(); }, "the refusal published"));
        EXPECT_EQ (state->Shown()->refusal, juce::String (CalibrationRunner::kStoppedText));
        EXPECT_EQ (held.ran.load(), 0);
    }
}

// The program's end stops the run under way and refuses the ones waiting
// for their turn: nothing is left for a page to follow.
TEST_F (RunsOnTheBusSide, TheProgramsEndStopsTheRunAndRefusesTheOnesAsked)
{
    Holding running;
    const auto first = net.sim->RequestCalibrationRun (Seen(), running.Run());
    ASSERT_TRUE (WaitUntilTrue ([&running] { return running.ran.load() == 1; }, "the run started"));
    HoldTheUserActions();
    Holding waiting;
    const auto second = net.sim->RequestCalibrationRun (Seen(), waiting.Run());

    net.sim->BeginEnd();
    ASSERT_TRUE (WaitUntilTrue ([&first] { return first->IsOver(); }, "the run's end published"));
    EXPECT_TRUE (running.stopped.load());
    EXPECT_TRUE (second->WasRefused());
    EXPECT_EQ (second->Shown()->refusal, juce::String (CalibrationRunner::kEndingText));
    userActionsHold.open = true;
    ASSERT_TRUE (WaitUntilTrue ([this] { return ! net.sim->IsSendingUserActions(); }, "the refused run's turn"));
    EXPECT_EQ (waiting.ran.load(), 0);
}

// A follower shows what the run publishes and passes on the user's stop.
TEST_F (RunsOnTheBusSide, AFollowerShowsTheRunsProgressAndPassesOnTheStop)
{
    struct Shown final : ControllerUi::Progress
    {
        std::atomic<double> fraction { 0.0 };
        juce::String status;
        std::atomic<bool> cancel { false };
        std::atomic<bool> sawHalfway { false };
        void SetProgress (double f) override { fraction = f; }
        void SetStatus (const juce::String& text) override
        {
            status = text;
            if (text == "halfway")
                sawHalfway = true;
        }
        bool ShouldExit() const override { return cancel.load(); }
    } window;

    Holding held;
    const auto state = net.sim->RequestCalibrationRun (Seen(), held.Run());
    std::atomic<bool> followed { false }, ran { false };
    std::thread follower ([&] { ran = state->Follow (window); followed = true; });
    ASSERT_TRUE (WaitUntilTrue ([&window] { return window.sawHalfway.load(); }, "the run's status shown"));
    EXPECT_DOUBLE_EQ (window.fraction.load(), 0.5);
    EXPECT_FALSE (followed.load());
    window.cancel = true;
    ASSERT_TRUE (WaitUntilTrue ([&followed] { return followed.load(); }, "the follower back"));
    follower.join();
    EXPECT_TRUE (ran.load());
    EXPECT_TRUE (state->IsStopAsked());
    EXPECT_TRUE (held.stopped.load());
}
}

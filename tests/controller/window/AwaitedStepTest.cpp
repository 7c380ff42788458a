// A step a page waits for behind a progress window (a store at the user's
// word): asked through the controller on the demo network as a page asks
// it, with the queue held by a step of the test's own so that Cancel can
// come before, during and after the step's turn.

#include "controller/ControllerTestSupport.h"
#include "support/WaitFor.h"

#include "controller/window/AwaitedStep.h"
#include "controller/window/WindowDoor.h"
#include "sim/SimulatedScenario.h"

#include <thread>

namespace
{

struct StopAsked final : ControllerUi::Progress
{
    void SetProgress (double) override {}
    void SetStatus (const juce::String&) override {}
    bool ShouldExit() const override { return true; }
};

struct AwaitedSteps : public ::testing::Test
{
    SimController sim;

    void SetUp() override
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.TicksThroughDiscovery();
        sim->PublishView();
    }

    // A step that waits until the test lets it go: the queue's turn held.
    static SetupStep HeldUntil (juce::WaitableEvent& release, std::atomic<bool>& started, bool answer = true)
    {
        return { "held by the test", [&release, &started, answer] (WindowDoor&)
        {
            started = true;
            release.wait (10000);
            return answer;
        } };
    }

    // Asks the guarded step as a page does; told is set once the queue has
    // answered the caller.
    std::shared_ptr<AwaitedStep> Ask (SetupStep step, std::atomic<bool>& told, int setupId = 0)
    {
        auto awaited = std::make_shared<AwaitedStep>();
        sim->Door().RequestSetupStep (setupId != 0 ? setupId : sim->View().SetupId(), AwaitedStep::Guard (awaited, std::move (step)),
                                      [awaited, &told] (bool done) { awaited->Tell (done); told = true; });
        return awaited;
    }
};

TEST_F (AwaitedSteps, AStepThatRanIsAnsweredWithItsOwnOutcome)
{
    for (const bool outcome : { true, false })
    {
        std::atomic<bool> ran { false }, told { false };
        auto awaited = Ask ({ "the test's step", [&ran, outcome] (WindowDoor&) { ran = true; return outcome; } }, told);
        ASSERT_TRUE (PumpUntilTrue ([&told] { return told.load(); }, "the step answered"));
        EXPECT_TRUE (ran);
        EXPECT_TRUE (awaited->IsAnswered());
        EXPECT_EQ (awaited->WasDone(), outcome);
        EXPECT_FALSE (awaited->Withdraw()) << "a step that ran cannot be withdrawn";
    }
}

TEST_F (AwaitedSteps, CancelBeforeItsTurnWithdrawsItAndItNeverRuns)
{
    juce::WaitableEvent release;
    std::atomic<bool> holding { false }, ran { false }, told { false }, heldTold { false };
    Ask (HeldUntil (release, holding), heldTold);
    ASSERT_TRUE (WaitUntilTrue ([&holding] { return holding.load(); }, "the queue held"));

    auto awaited = Ask ({ "the store", [&ran] (WindowDoor&) { ran = true; return true; } }, told);
    EXPECT_TRUE (awaited->Withdraw());
    // The page's wait ends at the Cancel, while the queue is still held.
    StopAsked cancelled;
    awaited->Wait (cancelled);
    EXPECT_TRUE (awaited->IsAnswered());

    release.signal();
    ASSERT_TRUE (PumpUntilTrue ([&told] { return told.load(); }, "the withdrawn step answered"));
    EXPECT_FALSE (ran);
    EXPECT_FALSE (awaited->WasDone());
}

TEST_F (AwaitedSteps, CancelWhileItRunsWaitsForItsEndAndItsAnswerStands)
{
    juce::WaitableEvent release;
    std::atomic<bool> running { false }, told { false };
    auto awaited = Ask (HeldUntil (release, running), told);
    ASSERT_TRUE (WaitUntilTrue ([&running] { return running.load(); }, "the step running"));

    EXPECT_FALSE (awaited->Withdraw());
    std::atomic<bool> waited { false };
    std::thread worker ([&awaited, &waited]
    {
        StopAsked cancelled;
        awaited->Wait (cancelled);
        waited = true;
    });
    EXPECT_FALSE (awaited->IsAnswered());
    EXPECT_FALSE (waited);
    release.signal();
    worker.join();
    EXPECT_TRUE (waited);
    EXPECT_TRUE (awaited->WasDone()) << "the step ran to its end: done, though Cancel was pressed";
}

TEST_F (AwaitedSteps, AStepForASetupClosedFirstIsAnsweredNotDone)
{
    const int oldSetup = sim->View().SetupId();
    sim->NewSetup();
    ASSERT_NE (sim->View().SetupId(), oldSetup);

    std::atomic<bool> ran { false }, told { false };
    auto awaited = Ask ({ "the store", [&ran] (WindowDoor&) { ran = true; return true; } }, told, oldSetup);
    ASSERT_TRUE (PumpUntilTrue ([&told] { return told.load(); }, "the dropped step answered"));
    EXPECT_FALSE (ran);
    EXPECT_TRUE (awaited->IsAnswered());
    EXPECT_FALSE (awaited->WasDone());
}

}

// Cancelling the subwoofer phase sweep in its real progress window (under
// Xvfb when there is no display) on the simulated bus: the sweep, on the bus
// side's run thread, is held at a moment the window shows, the user presses
// the window's Cancel, and the page
// reports the abort with every phase as it was and the system volume down.

#include "ui/AlertBoxes.h"
#include "ui/calibration/SybrelRoomWindow.h"

#include <gtest/gtest.h>

#include <cmath>

#include <pthread.h>

namespace
{
// Holds the sweep once, on the bus side's run thread, at its first pause
// after it has published the given status, until the user's cancel reaches
// it: the window then shows that status for as long as the user needs.
class HoldTheSweep final : public VirtualClock::SleepHook
{
public:
    HoldTheSweep (SimController& s, juce::String status) : sim (s), holdAt (std::move (status)) { sim.clock.SetSleepHook (this); }
    ~HoldTheSweep() override { sim.clock.SetSleepHook (nullptr); }

    void BeforeSleep (int) override
    {
        char name[32] = {};
        pthread_getname_np (pthread_self(), name, sizeof (name));
        if (juce::String (name) != "Calibration run")
            return;
        const auto run = sim->LastCalibrationRun();
        if (run == nullptr || run->Shown()->status != holdAt || held.exchange (true))
            return;
        // Never longer than the deadline, whatever the test does.
        heldUntilCancelled = (bool) WaitUntilTrue ([&run] { return run->IsStopAsked(); }, "the cancel");
    }

    SimController& Sim() const { return sim; }

    std::atomic<bool> held { false };
    std::atomic<bool> heldUntilCancelled { false };

private:
    SimController& sim;
    const juce::String holdAt;
};

// Presses the progress window's Cancel once the window shows the held status;
// keeps what the window said and a picture of it.
class CancelWhenShown final : private juce::Timer
{
public:
    CancelWhenShown (HoldTheSweep& h, juce::String status, juce::String screenshotName)
        : hold (h), holdAt (std::move (status)), name (std::move (screenshotName))
    {
        startTimer (10);
    }

    bool pressed = false;
    bool stopAtTheClick = false;
    juce::String shown;

private:
    void timerCallback() override
    {
        auto* alert = FindAlertWindow ("Measuring");
        if (alert == nullptr || ! hold.held.load() || alert->getDescription().isEmpty())
            return;
        // The window copies the status from the worker on its own timer.
        if (! MessageOf (*alert).startsWith (holdAt))
            return;
        stopTimer();
        shown = MessageOf (*alert);
        SaveScreenshot (alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f), name);
        if (auto* cancel = FindButton (*alert, "Cancel"))
        {
            pressed = true;
            ClickThroughPeer (*alert, *cancel);
            // Before the window's worker looks again: the click itself
            // passed the stop on.
            const auto run = hold.Sim()->LastCalibrationRun();
            stopAtTheClick = run != nullptr && run->IsStopAsked();
        }
    }

    HoldTheSweep& hold;
    const juce::String holdAt;
    juce::String name;
};

struct CancelCase
{
    const char* name;
    const char* holdAt;
    bool tonePlayedBeforeTheCancel;
};

void PrintTo (const CancelCase& c, std::ostream* os) { *os << c.name; }

class SybrelCancelWindow : public SybrelRoomWindow, public ::testing::WithParamInterface<CancelCase>
{
protected:
    void SetUp() override
    {
        SimulatedCalibrationRoom::Scenario scenario;
        scenario.nullPhase = 45;
        Open (scenario, gui);
    }
};

TEST_P (SybrelCancelWindow, CancelInTheProgressWindowAbortsAndKeepsEveryPhase)
{
    const auto& c = GetParam();
    net.MemberOf (3001).SetPhase (30, false);
    net.sim.network.ClearLogs();

    HoldTheSweep hold (net.sim, c.holdAt);
    CancelWhenShown user (hold, c.holdAt, juce::String ("sybrel-cancel-") + c.name);
    BoxAnswerer start ("Start Sybrel", "Start");
    Click (Page()->GetStartButton());
    EXPECT_TRUE (start.pressed.load());

    EXPECT_TRUE (user.pressed);
    EXPECT_EQ (user.shown, juce::String (c.holdAt));
    EXPECT_TRUE (hold.heldUntilCancelled.load()) << "the cancel reached the sweep while it was held";
    EXPECT_TRUE (user.stopAtTheClick) << "the cancel reached the sweep at the click";
    const auto box = WaitForBoxAndClose ("Sybrel");
    EXPECT_TRUE (box.shown);
    EXPECT_EQ (box.message, "Sybrel aborted!");
    EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
    RunPostedMessages();

    ASSERT_NE (Page(), nullptr);
    EXPECT_EQ (Page()->GetSkipButton().getButtonText(), "Skip Calibration");
    int phase = 0;
    net.MemberOf (3001).GetPhase (phase);
    EXPECT_EQ (phase, 30) << "a cancelled sweep stores no phase";
    EXPECT_FLOAT_EQ (net.sim->GetVolume(), -130.0f);
    EXPECT_EQ (net.NodeOf (3001).GetImageState(), SpeakerNode::kImageNormal);
    const int tones = DiscoveredNetwork::CountStartingWith (net.RequestsTo (VirtualTqxAdapter::kAddress), "15 05 0B 00 00 0F A0");
    if (c.tonePlayedBeforeTheCancel)
    {
        EXPECT_GT (tones, 0);
        const auto last = ToHex (subwoofer->GetLastSignalMode());
        EXPECT_NE (last.rfind ("08 8C", 0), 0u) << "the subwoofer still plays its tone: " << last;
    }
    else
    {
        EXPECT_EQ (tones, 0) << "the pair stays silent when the countdown is cancelled";
    }
}

INSTANTIATE_TEST_SUITE_P (Moments, SybrelCancelWindow, ::testing::Values (
    CancelCase { "countdown", "Measurement starts in 3 Seconds", false },
    CancelCase { "firstPhase", "Calibrating subwoofer 1 / 1, please wait...", true }),
    [] (const ::testing::TestParamInfo<CancelCase>& info) { return std::string (info.param.name); });
}

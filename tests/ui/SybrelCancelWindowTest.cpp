// Cancelling the subwoofer phase sweep in its real progress window (under
// Xvfb when there is no display) on the simulated bus: the sweep is held at a
// moment the user sees, the user presses the window's Cancel, and the page
// reports the abort with every phase as it was and the system volume down.

#include "AlertBoxes.h"
#include "GuiTestSupport.h"

#include "controller/DiscoveredNetwork.h"
#include "sim/SimulatedCalibrationRoom.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "ui/calibration/CalibrateComponent.h"
#include "ui/calibration/SybrelComponent.h"
#include "ui/layout/CustomHexLayoutComponent.h"
#include "ui/layout/HexTestComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The program's own windows, with the sweep's worker held once when it shows
// the given status, until the user's cancel reaches it.
class HoldingUi final : public ControllerUi
{
public:
    explicit HoldingUi (GuiControllerUi& windows) : gui (windows) {}

    void ShowMessage (const juce::String& title, const juce::String& text, Icon icon) override { gui.ShowMessage (title, text, icon); }
    bool AskYesNo (const juce::String& title, const juce::String& text) override { return gui.AskYesNo (title, text); }
    bool AskOkCancel (const juce::String& title, const juce::String& text, const juce::String& ok, const juce::String& cancel) override
    {
        return gui.AskOkCancel (title, text, ok, cancel);
    }
    void CloseAllWindows() override { gui.CloseAllWindows(); }
    juce::File ChooseFile (const FileRequest& request) override { return gui.ChooseFile (request); }

    // The real window and worker run the task; only the Progress it receives is swapped for a
    // Holding. The Holding lives on the stack of that one call and forwards everything, so
    // cancelling still goes through the window's own flag.
    bool RunWithProgress (const juce::String& title, Task task) override
    {
        return gui.RunWithProgress (title, [this, task] (Progress& p)
        {
            Holding holding (*this, p);
            task (holding);
        });
    }

    // Set this before the sweep starts: it is a plain string read by the worker in SetStatus and
    // by the timer in CancelWhenShown.
    juce::String holdAt;
    // Goes true once and stays so, which limits a HoldingUi to one hold; CancelWhenShown presses
    // nothing before it is set.
    std::atomic<bool> held { false };
    // Stays false when the wait ran into its deadline instead of seeing the cancel.
    std::atomic<bool> heldUntilCancelled { false };

private:
    class Holding final : public Progress
    {
    public:
        Holding (HoldingUi& u, Progress& p) : ui (u), inner (p) {}
        void SetProgress (double fraction) override { inner.SetProgress (fraction); }
        bool ShouldExit() const override { return inner.ShouldExit(); }
        void SetStatus (const juce::String& text) override
        {
            // Forwarded before the wait, because the window can only show the held status if it
            // has it; held back, the user's press would never come and the wait would time out.
            inner.SetStatus (text);
            // The text is compared first, so other statuses leave the flag alone. exchange returns
            // the old value, so a repeat of the same status passes straight through.
            if (text != ui.holdAt || ui.held.exchange (true))
                return;
            // Never longer than the deadline, whatever the test does.
            ui.heldUntilCancelled = (bool) WaitUntilTrue ([this] { return inner.ShouldExit(); }, "the cancel");
        }

    private:
        HoldingUi& ui;
        Progress& inner;
    };

    GuiControllerUi& gui;
};

// Presses the progress window's Cancel once the window shows the held status;
// keeps what the window said and a picture of it.
class CancelWhenShown final : private juce::Timer
{
public:
    // The timer ticks on the message thread, which stays free while the worker is held. Create
    // this before the click that starts the sweep.
    CancelWhenShown (HoldingUi& u, juce::String screenshotName) : ui (u), name (std::move (screenshotName)) { startTimer (10); }

    bool pressed = false;
    juce::String shown;

private:
    void timerCallback() override
    {
        auto* alert = FindAlertWindow ("Measuring");
        if (alert == nullptr || ! ui.held.load() || alert->getDescription().isEmpty())
            return;
        // The window copies the status from the worker on its own timer.
        if (! MessageOf (*alert).startsWith (ui.holdAt))
            return;
        // Stopped before the press, so a later tick can neither press again nor overwrite what was
        // seen.
        stopTimer();
        shown = MessageOf (*alert);
        SaveScreenshot (alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f), name);
        if (auto* cancel = FindButton (*alert, "Cancel"))
        {
            pressed = true;
            // triggerClick only posts the click; the button acts after this callback has returned.
            cancel->triggerClick();
        }
    }

    HoldingUi& ui;
    juce::String name;
};

struct CancelCase
{
    const char* name;
    const char* holdAt;
    bool tonePlayedBeforeTheCancel;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of CancelCase; without
// it a failure prints the raw bytes of the case.
void PrintTo (const CancelCase& c, std::ostream* os) { *os << c.name; }

class SybrelCancelWindow : public ::testing::TestWithParam<CancelCase>
{
protected:
    void SetUp() override
    {
        // Without translations the English titles and messages compared below match literally.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        net.Add<VirtualTwowayGen2> ("K203A", 1001);
        subwoofer = &net.Add<VirtualSubwooferGen2> ("K226A", 3001, "1");
        net.Discover();
        SimulatedCalibrationRoom::Scenario scenario;
        scenario.nullPhase = 45;
        room = std::make_unique<SimulatedCalibrationRoom> (scenario);
        net.sim.adapter.microphone.room = true;
        // Stands in for the microphone: each reading is worked out from the delay and crossover
        // the simulated subwoofer has at that moment, so a phase set by the sweep changes the
        // level it measures.
        net.sim.adapter.microphone.calibrationSound = [this] (double nowMs) -> std::optional<double>
        {
            const auto f = subwoofer->Live().crossoverHz;
            // Delay to degrees: 360 * f * ms / 1000. At 80 Hz, 3.125 ms gives 90 degrees; 9.375 ms
            // gives 270, which the next step turns into -90.
            auto p = std::fmod (subwoofer->DelayMs() * f * 0.36, 360.0);
            // The margin keeps a half turn that rounding pushed just above 180 at +180 instead of
            // flipping it to -180.
            if (p > 180.0 + 1e-6)
                p -= 360.0;
            return room->PairLevelDb ((int) std::lround (p), nowMs) - 0.5;
        };
        setupFile = net.sim.home.folder.getChildFile ("studio.kjv");
        ASSERT_TRUE (net.sim->WriteSetup (setupFile.getFullPathName(), true));
        net.sim->SetUi (&ui);

        main = std::make_unique<MainComponent> (*net.sim, net.sim.settings, MainComponent::ProgramPages (*net.sim), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setSize (1000, 700);
        window.setVisible (true);
        RunPostedMessages();
        main->ShowCalibration();
        RunPostedMessages();
        main->ShowPhaseAlignment();
        RunPostedMessages();
        ASSERT_NE (Page(), nullptr);
        // The subwoofer is clicked first, then its partner; the assertion below confirms that the
        // pair was made.
        ClickCellOf (net.NodeOf (3001));
        ClickCellOf (net.NodeOf (1001));
        ASSERT_EQ (net.MemberOf (3001).GetPhaseCalibratedWith(), net.MemberOf (1001).GetSerialString());
    }

    void TearDown() override
    {
        // The window does not own the component, so it lets go of it before main destroys it.
        window.clearContentComponent();
        main.reset();
    }

    // Looked up afresh on each call, and null when the main component shows something other than
    // the Sybrel page.
    SybrelComponent* Page() { return dynamic_cast<SybrelComponent*> (main->GetContent()); }

    void ClickCellOf (SpeakerNode& node)
    {
        // A failed assertion here leaves only this helper, not SetUp; the pairing check at the end
        // of SetUp catches a click that never happened.
        auto* cell = Page()->GetGrid().GetCell (node.GetRing(), node.GetIndex());
        ASSERT_NE (cell, nullptr);
        Click (*cell);
    }

    void Click (juce::Component& c)
    {
        ClickThroughPeer (window, c);
        RunPostedMessages();
    }

    DiscoveredNetwork net;
    VirtualSubwooferGen2* subwoofer = nullptr;
    std::unique_ptr<SimulatedCalibrationRoom> room;
    juce::File setupFile;
    GuiControllerUi gui;
    // Declared after gui, which it refers to, and before main, so both outlive the pages that use
    // them.
    HoldingUi ui { gui };
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

TEST_P (SybrelCancelWindow, CancelInTheProgressWindowAbortsAndKeepsEveryPhase)
{
    const auto& c = GetParam();
    // A value other than zero, so that the final check can tell a kept phase from the 0 its
    // variable starts with.
    net.MemberOf (3001).SetPhase (30, false);
    ui.holdAt = c.holdAt;
    // Drops the traffic of SetUp, so the tone count below covers this sweep alone.
    net.sim.network.ClearLogs();

    // Both helpers must be waiting before the click, since the checks right after it expect the
    // start box answered and Cancel pressed.
    CancelWhenShown user (ui, juce::String ("sybrel-cancel-") + c.name);
    BoxAnswerer start ("Start Sybrel", "Start");
    Click (Page()->GetStartButton());
    EXPECT_TRUE (start.pressed.load());

    EXPECT_TRUE (user.pressed);
    EXPECT_EQ (user.shown, juce::String (c.holdAt));
    EXPECT_TRUE (ui.heldUntilCancelled.load()) << "the cancel reached the sweep while it was held";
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
        // rfind from position 0 matches only at the start of the text, so this rejects a last
        // signal command beginning with these two bytes.
        const auto last = ToHex (subwoofer->GetLastSignalMode());
        EXPECT_NE (last.rfind ("08 8C", 0), 0u) << "the subwoofer still plays its tone: " << last;
    }
    else
    {
        EXPECT_EQ (tones, 0) << "the pair stays silent when the countdown is cancelled";
    }
}

// The status texts must equal the sweep's own to the letter, as the hold compares whole strings.
// The names become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Moments, SybrelCancelWindow, ::testing::Values (
    CancelCase { "countdown", "Measurement starts in 3 Seconds", false },
    CancelCase { "firstPhase", "Calibrating subwoofer 1 / 1, please wait...", true }),
    [] (const ::testing::TestParamInfo<CancelCase>& info) { return std::string (info.param.name); });
}

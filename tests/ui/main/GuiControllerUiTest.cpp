// The controller's messages, questions and long tasks in real windows,
// answered the way a user would: by pressing the box's buttons.

#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/cloud/CloudAddresses.h"
#include "controller/cloud/CloudConnection.h"
#include "sim/cloud/CloudStandIn.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/WorkerProgressWindow.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

// Notes whether a box with the title was ever on the screen.
class Watcher : private juce::Timer
{
public:
    explicit Watcher (juce::String titleToWatch) : title (std::move (titleToWatch)) { startTimer (10); }
    std::atomic<bool> seen { false };

private:
    void timerCallback() override { seen = seen.load() || FindAlertWindow (title) != nullptr; }
    juce::String title;
};

class GuiControllerUiTest : public ::testing::Test
{
protected:
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    static void InstallGerman()
    {
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
            "language: German\ncountries: de\n\"Yes\" = \"Ja\"\n\"No\" = \"Nein\"\n\"Error\" = \"Fehler\"\n"
            "\"Store to Loudspeakers\" = \"In Lautsprecher speichern\"\n\"Cancel\" = \"Abbrechen\"\n",
            false));
    }

    GuiControllerUi ui;
};

TEST_F (GuiControllerUiTest, QuestionIsAnsweredByTheButtonThePersonPresses)
{
    InstallGerman();
    struct Case
    {
        const char* button;
        bool answer;
    };
    for (const auto& c : { Case { "Ja", true }, Case { "Nein", false } })
    {
        BoxAnswerer user ("Fehler", c.button);
        EXPECT_EQ (ui.AskYesNo ("Error", "Save the setup?"), c.answer) << c.button;
        EXPECT_TRUE (user.pressed) << c.button;
        EXPECT_EQ (user.message, "Save the setup?");
    }
}

TEST_F (GuiControllerUiTest, AQuestionWithItsOwnButtonsIsAnsweredByTheButtonPressed)
{
    InstallGerman();
    struct Case
    {
        const char* button;
        bool answer;
    };
    for (const auto& c : { Case { "Start", true }, Case { "Abbrechen", false } })
    {
        BoxAnswerer user ("Fehler", c.button);
        EXPECT_EQ (ui.AskOkCancel ("Error", "Start the measurement?", "Start", "Cancel"), c.answer) << c.button;
        EXPECT_TRUE (user.pressed) << c.button << ": the buttons say what they do, translated";
        EXPECT_EQ (user.message, "Start the measurement?");
    }
}

TEST (HeadlessQuestion, AQuestionWithItsOwnButtonsIsAnsweredLikeAYesNoQuestion)
{
    HeadlessControllerUi headless;
    EXPECT_FALSE (headless.AskOkCancel ("Start Trimora", "Start?", "Start", "Cancel")) << "no window: nothing starts";
}

TEST_F (GuiControllerUiTest, QuestionFromAWorkerThreadIsAskedOnTheMessageThread)
{
    BoxAnswerer user ("Calibration", "Yes");
    std::atomic<int> answer { -1 };
    std::thread worker ([&] { answer = ui.AskYesNo ("Calibration", "Save the results?") ? 1 : 0; });

    EXPECT_TRUE (PumpUntilTrue ([&] { return answer >= 0; }, "the worker's answer"));
    worker.join();
    EXPECT_EQ (answer, 1);
}

TEST_F (GuiControllerUiTest, MessageGoesUpWithoutWaitingForThePerson)
{
    InstallGerman();
    ui.ShowMessage ("Error", "The file could not be written.", ControllerUi::Icon::warning);

    auto* alert = FindAlertWindow ("Fehler");
    ASSERT_NE (alert, nullptr) << "the title is translated";
    EXPECT_EQ (MessageOf (*alert), "The file could not be written.");
    SaveScreenshot (Render (*alert), "controller-message-box");
    alert->exitModalState (0);
    EXPECT_TRUE (PumpUntilTrue ([] { return FindAlertWindow ("Fehler") == nullptr; }, "the box closed"));
}

// The program's window at the left of a 1280-wide screen, as small as it
// may be: every box, a message or a question, stands centred on it and
// within it, not in the middle of the screen and past the window's edge.
TEST_F (GuiControllerUiTest, EveryBoxIsCentredOnTheProgramsWindowAndStaysWithinIt)
{
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: German\ncountries: de\n\"Login failed\" = \"Anmeldung fehlgeschlagen\"\n"
        "\"Please check your email address and password and try again.\" = "
        "\"Bitte pr\xc3\xbc" "fen Sie Ihre E-Mail-Adresse und Ihr Passwort und versuchen Sie es erneut.\"\n"
        "\"Notification\" = \"Hinweis\"\n\"Yes\" = \"Ja\"\n\"No\" = \"Nein\"\n", false));
    juce::DocumentWindow window ("TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    window.setUsingNativeTitleBar (false);
    window.setBounds (0, 0, 760, 640);
    window.setVisible (true);
    ASSERT_TRUE (RunPostedMessages());

    auto expectOnWindow = [&window] (juce::AlertWindow& box)
    {
        const auto boxArea = box.getScreenBounds(), windowArea = window.getScreenBounds();
        EXPECT_TRUE (windowArea.contains (boxArea)) << boxArea.toString() << " in " << windowArea.toString();
        EXPECT_LE (std::abs (boxArea.getCentreX() - windowArea.getCentreX()), 1) << boxArea.toString();
        EXPECT_LE (std::abs (boxArea.getCentreY() - windowArea.getCentreY()), 1) << boxArea.toString();
    };

    ui.ShowMessage ("Login failed", "Please check your email address and password and try again.", ControllerUi::Icon::warning);
    auto* message = FindAlertWindow ("Anmeldung fehlgeschlagen");
    ASSERT_NE (message, nullptr);
    expectOnWindow (*message);
    message->exitModalState (0);
    ASSERT_TRUE (PumpUntilTrue ([] { return FindAlertWindow ("Anmeldung fehlgeschlagen") == nullptr; }, "the box closed"));

    // A question waits for its answer: look at it before answering.
    struct Looker : juce::Timer
    {
        std::function<void (juce::AlertWindow&)> look;
        bool done = false;
        void timerCallback() override
        {
            if (auto* box = FindAlertWindow ("Hinweis"); box != nullptr && ! done)
            {
                done = true;
                look (*box);
                if (auto* no = FindButton (*box, "Nein"))
                    no->triggerClick();
            }
        }
    } looker;
    looker.look = expectOnWindow;
    looker.startTimer (10);
    EXPECT_FALSE (ui.AskYesNo ("Notification", "There are unplaced devices, are you sure you want to proceed?"));
    EXPECT_TRUE (looker.done);
}

TEST_F (GuiControllerUiTest, TaskRunsOnAWorkerBehindAProgressWindow)
{
    InstallGerman();
    std::atomic<bool> ranOnMessageThread { true };
    Watcher watcher ("In Lautsprecher speichern");

    const bool completed = ui.RunWithProgress ("Store to Loudspeakers", [&] (ControllerUi::Progress& progress)
    {
        ranOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        for (int i = 0; i <= 10; ++i)
        {
            progress.SetProgress (i / 10.0);
            progress.SetStatus ("Loudspeaker " + juce::String (i));
        }
        // The task lasts until its window has been on the screen.
        EXPECT_TRUE (WaitUntilTrue ([&] { return watcher.seen.load(); }, "the progress window shown"));
    });

    EXPECT_TRUE (completed);
    EXPECT_FALSE (ranOnMessageThread);
    EXPECT_TRUE (watcher.seen) << "a progress window with the translated title";
    EXPECT_EQ (FindAlertWindow ("In Lautsprecher speichern"), nullptr) << "the window goes with the task";
}

TEST_F (GuiControllerUiTest, CancelledTaskSeesTheRequestAndReportsCancelled)
{
    BoxAnswerer user ("Measurement", "Cancel");
    std::atomic<bool> sawExit { false };

    const bool completed = ui.RunWithProgress ("Measurement", [&] (ControllerUi::Progress& progress)
    {
        while (! progress.ShouldExit())
            juce::Thread::sleep (5);
        sawExit = true;
    });

    EXPECT_TRUE (user.pressed);
    EXPECT_FALSE (completed);
    EXPECT_TRUE (sawExit) << "the worker ends by itself, not by being killed";
}

// Counts the message thread's turns through its timers: a worker that
// waits for more of them shows that the message thread ran meanwhile and
// did not wait for the worker.
class MessageThreadTurns : private juce::Timer
{
public:
    MessageThreadTurns() { startTimer (5); }
    int Now() const { return turns.load(); }

    // From a worker: waits until the message thread has come round twice more.
    ::testing::AssertionResult RunsOnWhileWaitingFor() const
    {
        const int from = Now();
        return WaitUntilTrue ([&] { return Now() >= from + 2; }, "the message thread to run on");
    }

private:
    void timerCallback() override { ++turns; }
    std::atomic<int> turns { 0 };
};

// Presses the progress window's Cancel once the condition holds, then notes
// what the window shows while its worker stops.
class CancelWhen : private juce::Timer
{
public:
    CancelWhen (juce::String titleToWatch, std::function<bool()> conditionToWait)
        : title (std::move (titleToWatch)), condition (std::move (conditionToWait))
    {
        startTimer (5);
    }

    std::atomic<bool> pressed { false };
    juce::String shownWhileStopping;
    bool cancelShownWhileStopping = true;

private:
    void timerCallback() override
    {
        auto* alert = FindAlertWindow (title);
        if (alert == nullptr)
            return;
        if (! pressed)
        {
            if (condition != nullptr && ! condition())
                return;
            if (auto* cancel = FindButton (*alert, "Cancel"))
            {
                pressed = true;
                cancel->triggerClick();
            }
            return;
        }
        if (shownWhileStopping.isEmpty() && MessageOf (*alert).isNotEmpty())
        {
            shownWhileStopping = MessageOf (*alert);
            auto* cancel = FindButton (*alert, "Cancel");
            cancelShownWhileStopping = cancel != nullptr && cancel->isShowing();
            SaveScreenshot (Render (*alert), "progress-window-stopping");
        }
    }

    juce::String title;
    std::function<bool()> condition;
};

struct ServerFault
{
    const char* name;
    CloudStandIn::Behaviour behaviour;
    int delayMs;
};

// Longer than any wait of the test: a request still in flight after the
// cancel could only end by being broken off, never by its deadline or by
// the server's reply.
constexpr int kRequestTimeoutMs = 2 * kStateDeadlineMs;
constexpr int kServerHoldMs = 4 * kStateDeadlineMs;

class ProgressWindowCancel : public GuiControllerUiTest, public ::testing::WithParamInterface<ServerFault> {};

TEST_P (ProgressWindowCancel, BreaksOffTheRequestInFlightWithoutTheMessageThreadWaiting)
{
    CloudStandIn standIn;
    ASSERT_TRUE (standIn.Start());
    standIn.SetBehaviour (GetParam().behaviour, GetParam().delayMs);
    const bool refused = GetParam().behaviour == CloudStandIn::Behaviour::refusing;

    std::atomic<bool> pressedBeforeTheReply { false }, messageThreadRanOn { false };
    std::atomic<int> ending { -1 };
    MessageThreadTurns turns;
    // A refused request fails at once: the user presses Cancel once it has
    // (a press before the request would stop it first), and the worker waits
    // for the press as a later step would.
    CancelWhen user ("Kestrov Cloud", [&] { return refused ? ending.load() != -1 : ! standIn.GetRequests ("ping.php").empty(); });

    const bool completed = ui.RunWithProgress ("Kestrov Cloud", [&] (ControllerUi::Progress& progress)
    {
        progress.SetStatus ("Checking the Cloud...");
        CloudRequest request;
        request.address = CloudAddresses::FromBaseUrl (standIn.GetBaseUrl()).cloudTrimoraUrl + "ping.php";
        request.timeoutMs = kRequestTimeoutMs;
        const auto reply = CloudConnection().Send (request);
        pressedBeforeTheReply = user.pressed.load();
        ending = (int) reply.ending;
        while (! progress.ShouldExit())
            juce::Thread::sleep (5);
        messageThreadRanOn = (bool) turns.RunsOnWhileWaitingFor();
    });

    EXPECT_TRUE (user.pressed);
    EXPECT_FALSE (completed) << "cancelled";
    if (refused)
    {
        EXPECT_EQ (ending, (int) CloudReply::Ending::unreachable);
    }
    else
    {
        EXPECT_TRUE (pressedBeforeTheReply) << "the request was in flight when Cancel was pressed";
        EXPECT_EQ (ending, (int) CloudReply::Ending::stopped) << "broken off, not answered or timed out";
    }
    EXPECT_TRUE (messageThreadRanOn) << "the message thread never waited for the worker";
    EXPECT_EQ (FindAlertWindow ("Kestrov Cloud"), nullptr);
}

INSTANTIATE_TEST_SUITE_P (Faults, ProgressWindowCancel, ::testing::Values (
    ServerFault { "silent", CloudStandIn::Behaviour::silent, 0 },
    // One byte of "success" a second: whole after seven seconds, unless broken off.
    ServerFault { "trickling", CloudStandIn::Behaviour::trickling, 1000 },
    ServerFault { "held", CloudStandIn::Behaviour::slow, kServerHoldMs },
    ServerFault { "refused", CloudStandIn::Behaviour::refusing, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (GuiControllerUiTest, AWorkerThatTakesTimeToStopIsWaitedForWhileTheWindowSaysItIsStopping)
{
    LogCapture log;
    const juce::String slowStop = "A cancelled worker is still stopping after";
    std::atomic<bool> endedByItself { false }, messageThreadRanOn { false };
    MessageThreadTurns turns;
    CancelWhen user ("Measurement", {});

    const bool completed = ui.RunWithProgress ("Measurement", [&] (ControllerUi::Progress& progress)
    {
        progress.SetStatus ("Measuring...");
        while (! progress.ShouldExit())
            juce::Thread::sleep (5);
        // This worker finishes its step: it ends only after the window has
        // waited long enough to log a slow stop, so a window that killed a
        // worker after a grace time would have done so by then.
        EXPECT_TRUE (WaitUntilTrue ([&] { return log.Contains (slowStop); }, "the window to log a slow stop"));
        messageThreadRanOn = (bool) turns.RunsOnWhileWaitingFor();
        endedByItself = true;
    });

    EXPECT_FALSE (completed);
    EXPECT_TRUE (endedByItself) << "never killed";
    EXPECT_TRUE (messageThreadRanOn) << "the message thread never waited for the worker";
    EXPECT_EQ (user.shownWhileStopping, WorkerProgressWindow::kStoppingText);
    EXPECT_FALSE (user.cancelShownWhileStopping) << "Cancel has done its work";
}

TEST_F (GuiControllerUiTest, NoTaskIsNoSuccess)
{
    EXPECT_FALSE (ui.RunWithProgress ("x", nullptr));
}

}

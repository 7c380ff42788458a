// The controller's messages, questions and long tasks in real windows,
// answered the way a user would: by pressing the box's buttons.

#include "AlertBoxes.h"
#include "GuiTestSupport.h"

#include "controller/cloud/CloudAddresses.h"
#include "controller/cloud/CloudConnection.h"
#include "sim/cloud/CloudStandIn.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/WorkerProgressWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

// Notes whether a box with the title was ever on the screen.
class Watcher : private juce::Timer
{
public:
    // Polls every 10 ms from the message loop, so it sees a box only while that loop runs, as it
    // does inside a modal call.
    explicit Watcher (juce::String titleToWatch) : title (std::move (titleToWatch)) { startTimer (10); }
    bool seen = false;

private:
    // Once true, seen stays true: a box that has closed again still counts, and later ticks skip
    // the search.
    void timerCallback() override { seen = seen || FindAlertWindow (title) != nullptr; }
    juce::String title;
};

// Each test gets its own GuiControllerUi and starts with no translations. Tests that check
// translated texts install a mapping themselves before they open a box.
class GuiControllerUiTest : public ::testing::Test
{
protected:
    // The mapping is global to the process; without this reset a test's German texts would leak
    // into the next test, which looks for boxes by their English titles.
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    static void InstallGerman()
    {
        // setCurrentMappings takes ownership of the object, so nothing here deletes it. The false
        // makes the lookup of the English keys case-sensitive. Texts without an entry, such as the
        // questions asked below, come out unchanged.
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
        // Must exist before the question is asked: AskYesNo returns only after an answer, and the
        // answerer's timer fires in the loop that runs meanwhile. It looks for "Fehler" although
        // "Error" is passed, so a title left untranslated would never be answered.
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
    // "Start" has no entry in the German mapping and keeps its text, while "Cancel" appears as
    // "Abbrechen". Both a translated and an untranslated button are pressed this way.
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
    // -1 means no answer yet, which keeps a question still open apart from a No (0).
    std::atomic<int> answer { -1 };
    std::thread worker ([&] { answer = ui.AskYesNo ("Calibration", "Save the results?") ? 1 : 0; });

    // This thread has to keep dispatching messages, since the box and the answerer's timer both
    // live on it. The loop ends as soon as the worker stores an answer, or after 500 rounds of 10
    // ms, about 5 s. Joining before the loop would block the very thread the worker waits for.
    for (int i = 0; i < 500 && answer < 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    worker.join();
    EXPECT_EQ (answer, 1);
}

TEST_F (GuiControllerUiTest, MessageGoesUpWithoutWaitingForThePerson)
{
    InstallGerman();
    ui.ShowMessage ("Error", "The file could not be written.", ControllerUi::Icon::warning);

    // No message loop runs between the call and this search, so the box must already be on the
    // desktop when ShowMessage returns.
    auto* alert = FindAlertWindow ("Fehler");
    ASSERT_NE (alert, nullptr) << "the title is translated";
    EXPECT_EQ (MessageOf (*alert), "The file could not be written.");
    SaveScreenshot (Render (*alert), "controller-message-box");
    alert->exitModalState (0);
    // exitModalState only asks for the end; the loop has to run for the box to go before the next
    // check.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (FindAlertWindow ("Fehler"), nullptr);
}

// The program's window at the left of a 1280-wide screen, as small as it
// may be: every box, a message or a question, stands centred on it and
// within it, not in the middle of the screen and past the window's edge.
TEST_F (GuiControllerUiTest, EveryBoxIsCentredOnTheProgramsWindowAndStaysWithinIt)
{
    // The literal is split after \xbc because the letters f and e that follow are hex digits and
    // would be read as part of the escape.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        "language: German\ncountries: de\n\"Login failed\" = \"Anmeldung fehlgeschlagen\"\n"
        "\"Please check your email address and password and try again.\" = "
        "\"Bitte pr\xc3\xbc" "fen Sie Ihre E-Mail-Adresse und Ihr Passwort und versuchen Sie es erneut.\"\n"
        "\"Notification\" = \"Hinweis\"\n\"Yes\" = \"Ja\"\n\"No\" = \"Nein\"\n", false));
    juce::DocumentWindow window ("TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true);
    window.setUsingNativeTitleBar (false);
    window.setBounds (0, 0, 760, 640);
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // One pixel of slack allows for integer halves: a box 401 wide in the 760-wide window starts
    // at (760 - 401) / 2 = 179, so its centre is 179 + 200 = 379 against the window's 380.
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
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // A question waits for its answer: look at it before answering.
    struct Looker : juce::Timer
    {
        std::function<void (juce::AlertWindow&)> look;
        bool done = false;
        void timerCallback() override
        {
            if (auto* box = FindAlertWindow ("Hinweis"); box != nullptr && ! done)
            {
                // Set before the click so that a later tick, with the box still closing, neither
                // checks nor presses again.
                done = true;
                look (*box);
                if (auto* no = FindButton (*box, "Nein"))
                    no->triggerClick();
            }
        }
    } looker;
    // Assigned before the timer starts, because calling an empty std::function throws.
    looker.look = expectOnWindow;
    looker.startTimer (10);
    EXPECT_FALSE (ui.AskYesNo ("Notification", "There are unplaced devices, are you sure you want to proceed?"));
    EXPECT_TRUE (looker.done);
}

TEST_F (GuiControllerUiTest, TaskRunsOnAWorkerBehindAProgressWindow)
{
    InstallGerman();
    // Starts as true, so the check below passes only if the task really ran and wrote false.
    std::atomic<bool> ranOnMessageThread { true };
    Watcher watcher ("In Lautsprecher speichern");

    const bool completed = ui.RunWithProgress ("Store to Loudspeakers", [&] (ControllerUi::Progress& progress)
    {
        ranOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        // Eleven steps of 30 ms keep the window up for at least 330 ms, time enough for many of
        // the watcher's 10 ms ticks.
        for (int i = 0; i <= 10; ++i)
        {
            progress.SetProgress (i / 10.0);
            progress.SetStatus ("Loudspeaker " + juce::String (i));
            juce::Thread::sleep (30);
        }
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
        // The worker has to ask for the cancel itself. sawExit is set after this loop, so it
        // proves that the worker got past it and was not cut off inside it.
        while (! progress.ShouldExit())
            juce::Thread::sleep (5);
        sawExit = true;
    });

    EXPECT_TRUE (user.pressed);
    EXPECT_FALSE (completed);
    EXPECT_TRUE (sawExit) << "the worker ends by itself, not by being killed";
}

// The longest time the message thread went without running its timers.
class MessageThreadGaps : private juce::Timer
{
public:
    MessageThreadGaps() { startTimer (2); }
    double LongestMs() const { return longest; }

private:
    void timerCallback() override
    {
        // Ticks at 100, 102 and 352 ms give a longest gap of 250. The first tick has no
        // predecessor (last is still 0) and only sets the start; time after the last tick is not
        // counted.
        const auto now = juce::Time::getMillisecondCounterHiRes();
        if (last > 0)
            longest = juce::jmax (longest, now - last);
        last = now;
    }
    double last = 0, longest = 0;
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

    bool pressed = false;
    juce::String shownWhileStopping;
    // Starts as true, so a test expecting false passes only if the window was actually looked at
    // after the press.
    bool cancelShownWhileStopping = true;
    double pressedAtMs = 0;

private:
    // Works in two phases: until the press it waits for the condition and the button, and on later
    // ticks it records the first non-empty message, once.
    void timerCallback() override
    {
        auto* alert = FindAlertWindow (title);
        if (alert == nullptr)
            return;
        if (! pressed)
        {
            // An empty condition means press as soon as the window shows its Cancel button.
            if (condition != nullptr && ! condition())
                return;
            if (auto* cancel = FindButton (*alert, "Cancel"))
            {
                pressed = true;
                pressedAtMs = juce::Time::getMillisecondCounterHiRes();
                // triggerClick posts the click instead of running it here, so the window cannot
                // have reacted yet; its text is read on a later tick at the earliest.
                cancel->triggerClick();
            }
            return;
        }
        if (shownWhileStopping.isEmpty() && MessageOf (*alert).isNotEmpty())
        {
            shownWhileStopping = MessageOf (*alert);
            auto* cancel = FindButton (*alert, "Cancel");
            // A button that was removed and one that is merely hidden both count as not shown.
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

class ProgressWindowCancel : public GuiControllerUiTest, public ::testing::WithParamInterface<ServerFault> {};

TEST_P (ProgressWindowCancel, BreaksOffTheRequestInFlightWithoutTheMessageThreadWaiting)
{
    CloudStandIn standIn;
    ASSERT_TRUE (standIn.Start());
    standIn.SetBehaviour (GetParam().behaviour, GetParam().delayMs);
    const bool refused = GetParam().behaviour == CloudStandIn::Behaviour::refusing;

    std::atomic<bool> replied { false };
    // Written by the worker and read by the test thread, hence atomic. It uses the same clock as
    // pressedAtMs, so the two can be subtracted.
    std::atomic<double> endedAtMs { 0.0 };
    MessageThreadGaps gaps;
    // A refused request fails before anyone could press Cancel: there the
    // worker waits for the press as a later step would.
    CancelWhen user ("Kestrov Cloud", [&] { return refused || ! standIn.GetRequests ("ping.php").empty(); });

    const auto started = std::chrono::steady_clock::now();
    const bool completed = ui.RunWithProgress ("Kestrov Cloud", [&] (ControllerUi::Progress& progress)
    {
        progress.SetStatus ("Checking the Cloud...");
        CloudRequest request;
        request.address = CloudAddresses::FromBaseUrl (standIn.GetBaseUrl()).cloudTrimoraUrl + "ping.php";
        request.timeoutMs = 30000;
        replied = CloudConnection().Send (request).received;
        // Keeps the worker alive until the cancel arrives even when Send has already failed, as in
        // the refused case, so that there is still a window with a button to press.
        while (! progress.ShouldExit())
            juce::Thread::sleep (5);
        endedAtMs = juce::Time::getMillisecondCounterHiRes();
    });
    const auto tookMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count();

    EXPECT_TRUE (user.pressed);
    EXPECT_FALSE (completed) << "cancelled";
    EXPECT_FALSE (replied);
    EXPECT_LT (tookMs, 10000.0) << "far below the request's 30 s deadline: it was broken off";
    EXPECT_LT (endedAtMs - user.pressedAtMs, 2000.0);
    EXPECT_LT (gaps.LongestMs(), 250.0) << "the message thread never waited for the worker";
    // Puts the measured gap into the test report, so that it can be read even when the test
    // passes.
    RecordProperty ("longestMessageThreadGapMs", juce::String (gaps.LongestMs(), 1).toStdString());
    EXPECT_EQ (FindAlertWindow ("Kestrov Cloud"), nullptr);
}

// The held case's delay of 60000 ms is twice the request's own timeout of 30000 ms. The lambda
// makes each fault's name the suffix of its test, so names must be unique and hold only characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P (Faults, ProgressWindowCancel, ::testing::Values (
    ServerFault { "silent", CloudStandIn::Behaviour::silent, 0 },
    ServerFault { "trickling", CloudStandIn::Behaviour::trickling, 1000 },
    ServerFault { "held", CloudStandIn::Behaviour::slow, 60000 },
    ServerFault { "refused", CloudStandIn::Behaviour::refusing, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (GuiControllerUiTest, AWorkerThatTakesTimeToStopIsWaitedForWhileTheWindowSaysItIsStopping)
{
    std::atomic<bool> endedByItself { false };
    MessageThreadGaps gaps;
    CancelWhen user ("Measurement", {});

    const bool completed = ui.RunWithProgress ("Measurement", [&] (ControllerUi::Progress& progress)
    {
        progress.SetStatus ("Measuring...");
        while (! progress.ShouldExit())
            juce::Thread::sleep (5);
        // Longer than the framework's own grace time of old would allow a
        // worker that is killed: this one finishes its step.
        juce::Thread::sleep (1500);
        endedByItself = true;
    });

    EXPECT_FALSE (completed);
    EXPECT_TRUE (endedByItself) << "never killed";
    EXPECT_EQ (user.shownWhileStopping, WorkerProgressWindow::kStoppingText);
    EXPECT_FALSE (user.cancelShownWhileStopping) << "Cancel has done its work";
    // The worker sleeps 1500 ms after the cancel; a message thread blocked on it would show a gap
    // of about that length, well over this limit.
    EXPECT_LT (gaps.LongestMs(), 250.0);
}

TEST_F (GuiControllerUiTest, NoTaskIsNoSuccess)
{
    // A null task must be reported as not completed, so a caller cannot take it for work done.
    EXPECT_FALSE (ui.RunWithProgress ("x", nullptr));
}

}

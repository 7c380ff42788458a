// The controller's messages, questions and long tasks in real windows,
// answered the way a user would: by pressing the box's buttons.

#include "AlertBoxes.h"
#include "GuiTestSupport.h"

#include "ui/main/GuiControllerUi.h"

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
    bool seen = false;

private:
    void timerCallback() override { seen = seen || FindAlertWindow (title) != nullptr; }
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

    for (int i = 0; i < 500 && answer < 0; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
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
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (FindAlertWindow ("Fehler"), nullptr);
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
        while (! progress.ShouldExit())
            juce::Thread::sleep (5);
        sawExit = true;
    });

    EXPECT_TRUE (user.pressed);
    EXPECT_FALSE (completed);
    EXPECT_TRUE (sawExit) << "the worker ends by itself, not by being killed";
}

TEST_F (GuiControllerUiTest, NoTaskIsNoSuccess)
{
    EXPECT_FALSE (ui.RunWithProgress ("x", nullptr));
}

}

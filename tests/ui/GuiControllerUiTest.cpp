// The controller's messages, questions and long tasks in real windows,
// answered the way a user would: by pressing the box's buttons.

#include "GuiTestSupport.h"

#include "ui/main/GuiControllerUi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

juce::AlertWindow* FindAlertWindow (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (alert->getName() == title && alert->isVisible())
                return alert;
    return nullptr;
}

// What the box says: the framework keeps it for screen readers as "title. message".
juce::String MessageOf (const juce::AlertWindow& alert)
{
    return alert.getDescription().fromFirstOccurrenceOf (alert.getName() + ". ", false, false);
}

juce::Button* FindButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* inner = FindButton (*child, text))
            return inner;
    }
    return nullptr;
}

// Presses a button of the box with the given title as soon as it shows, as
// the user would; records what the box said.
class User : private juce::Timer
{
public:
    User (juce::String titleToWaitFor, juce::String buttonToPress)
        : title (std::move (titleToWaitFor)), button (std::move (buttonToPress))
    {
        startTimer (10);
    }

    std::atomic<bool> pressed { false };
    juce::String message;

private:
    void timerCallback() override
    {
        auto* alert = FindAlertWindow (title);
        if (alert == nullptr)
            return;
        if (auto* b = FindButton (*alert, button))
        {
            stopTimer();
            message = MessageOf (*alert);
            pressed = true;
            b->triggerClick();
        }
    }

    juce::String title, button;
};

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
        User user ("Fehler", c.button);
        EXPECT_EQ (ui.AskYesNo ("Error", "Save the setup?"), c.answer) << c.button;
        EXPECT_TRUE (user.pressed) << c.button;
        EXPECT_EQ (user.message, "Save the setup?");
    }
}

TEST_F (GuiControllerUiTest, QuestionFromAWorkerThreadIsAskedOnTheMessageThread)
{
    User user ("Calibration", "Yes");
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
    User user ("Measurement", "Cancel");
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

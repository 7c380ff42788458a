#pragma once

// A ControllerUi for tests without windows: questions and file choosers are
// answered from a script, long tasks run on a worker as in the program
// (TaskOnAWorker), and it keeps what it was asked and told.

#include "controller/core/ControllerUi.h"
#include "ui/support/TaskOnAWorker.h"

#include <gtest/gtest.h>

#include <deque>

// Answers every question and file chooser from a script, and keeps what it was asked.
struct ScriptedUi final : public ControllerUi
{
    std::deque<bool> answers;
    std::deque<juce::File> files;
    juce::StringArray questions, messages;
    int choosers = 0;

    void ShowMessage (const juce::String&, const juce::String& text, Icon) override { messages.add (text); }
    bool AskYesNo (const juce::String&, const juce::String& text) override
    {
        questions.add (text);
        if (answers.empty())
        {
            ADD_FAILURE() << "an unexpected question: " << text;
            return false;
        }
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    bool RunWithProgress (const juce::String&, Task task) override { return TaskOnAWorker::Run (task); }
    void CloseAllWindows() override {}
    juce::File ChooseFile (const FileRequest&) override
    {
        ++choosers;
        if (files.empty())
            return {};
        auto f = files.front();
        files.pop_front();
        return f;
    }
};

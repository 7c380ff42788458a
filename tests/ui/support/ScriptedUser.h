#pragma once

// The user as a window test plays them: Save / Don't Save / Cancel answered
// in turn (Cancel once the script is spent), Yes/No answered yes, files
// chosen by the test. What each box said is kept in order, with the kind of
// box. Long tasks run as the program runs them (TaskOnAWorker).

#include "TaskOnAWorker.h"

#include "controller/core/ControllerUi.h"
#include "ui/main/PopUpWindows.h"

#include <vector>

struct ScriptedUser final : public ControllerUi
{
    std::vector<SaveChoice> choices;
    std::vector<juce::File> files;
    juce::StringArray said;

    void ShowMessage (const juce::String& title, const juce::String& text, Icon) override { said.add ("message " + title + ": " + text); }
    void ShowMessageAndWait (const juce::String& title, const juce::String& text, Icon) override
    {
        said.add ("read " + title + ": " + text);
    }
    bool AskYesNo (const juce::String& title, const juce::String& text) override
    {
        said.add ("yes/no " + title + ": " + text);
        return true;
    }
    SaveChoice AskSaveDontSaveCancel (const juce::String& title, const juce::String& text) override
    {
        said.add ("save? " + title + ": " + text);
        if (choices.empty())
            return SaveChoice::cancel;
        const auto choice = choices.front();
        choices.erase (choices.begin());
        return choice;
    }
    bool RunWithProgress (const juce::String&, Task task) override { return TaskOnAWorker::Run (task); }
    void CloseAllWindows() override { Utils::CloseAllWindows(); }
    juce::File ChooseFile (const FileRequest& request) override
    {
        said.add ("choose " + request.title);
        if (files.empty())
            return {};
        const auto file = files.front();
        files.erase (files.begin());
        return file;
    }

    // How many of the boxes said began with start ("save? ", "message Error").
    int Count (const juce::String& start) const
    {
        int n = 0;
        for (auto& s : said)
            n += s.startsWith (start) ? 1 : 0;
        return n;
    }
};

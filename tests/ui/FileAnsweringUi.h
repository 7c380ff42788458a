#pragma once

#include "controller/core/ControllerUi.h"

// The program's own windows and boxes, with the file chooser answered by the
// test: what it was asked and the file it names.
class FileAnsweringUi final : public ControllerUi
{
public:
    explicit FileAnsweringUi (ControllerUi& windows) : windows (windows) {}

    void ShowMessage (const juce::String& title, const juce::String& text, Icon icon) override { windows.ShowMessage (title, text, icon); }
    bool AskYesNo (const juce::String& title, const juce::String& text) override { return windows.AskYesNo (title, text); }
    bool RunWithProgress (const juce::String& title, Task task) override { return windows.RunWithProgress (title, std::move (task)); }
    bool FollowWithProgress (const juce::String& title, Task task, std::function<void()> onStop) override
    {
        return windows.FollowWithProgress (title, std::move (task), std::move (onStop));
    }
    void CloseAllWindows() override { windows.CloseAllWindows(); }

    juce::File ChooseFile (const FileRequest& request) override
    {
        requests.push_back (request);
        return answer;
    }

    juce::File answer;
    std::vector<FileRequest> requests;

private:
    ControllerUi& windows;
};

#pragma once

#include "controller/core/ControllerUi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The controller's messages, questions and long tasks in windows: messages
// as asynchronous message boxes, questions as modal boxes with "Yes" and "No",
// tasks on the worker thread of a modal progress window (Cancel asks the task
// to stop and the window waits, answering, until it has). Texts pass through
// the translation lookup, a message's reasons too (Utils::TranslateMessage).
// Every box is made by the look and feel, which fits it to the program's
// window. A call from another thread is carried out on the message thread.
class GuiControllerUi final : public ControllerUi
{
public:
    GuiControllerUi() = default;

    void ShowMessage (const juce::String& title, const juce::String& text, Icon icon) override;
    // A modal message box: the call returns when it was closed.
    void ShowMessageAndWait (const juce::String& title, const juce::String& text, Icon icon) override;
    bool AskYesNo (const juce::String& title, const juce::String& text) override;
    // A modal box with the buttons "Save", "Don't Save" and "Cancel";
    // Return saves, Escape cancels.
    SaveChoice AskSaveDontSaveCancel (const juce::String& title, const juce::String& text) override;
    bool AskOkCancel (const juce::String& title, const juce::String& text,
                      const juce::String& okText, const juce::String& cancelText) override;
    bool RunWithProgress (const juce::String& title, Task task) override;
    bool FollowWithProgress (const juce::String& title, Task task, std::function<void()> onStop) override;
    void CloseAllWindows() override;
    // The framework's own chooser (no dialog program of the desktop needed),
    // modal; it does not ask before overwriting, the caller does.
    juce::File ChooseFile (const FileRequest& request) override;

    // During start-up a message box opened before the main window would
    // stay hidden behind it: messages wait from HoldMessages until
    // ShowHeldMessages, which shows them in order over the given window.
    void HoldMessages();
    void ShowHeldMessages (juce::Component* over);
    int GetHeldMessageCount() const;

private:
    struct Message
    {
        juce::String title, text;
        Icon icon;
    };
    static void Show (const Message& message, juce::Component* over);

    juce::CriticalSection heldLock;
    bool holding = false;
    std::vector<Message> held;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GuiControllerUi)
};

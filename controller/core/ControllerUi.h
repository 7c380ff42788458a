#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Everything the controller shows the user or asks them goes through this one
// interface, so that the controller runs without a window: the application
// hands in its implementation (message boxes, progress windows), tests hand
// in their own, and without either the headless one below is used.
class ControllerUi
{
public:
    enum class Icon { info, warning };

    // Reports a long operation's state from its worker thread.
    class Progress
    {
    public:
        virtual ~Progress() = default;
        virtual void SetProgress (double fraction) = 0;   // 0..1, or -1 for "busy"
        virtual void SetStatus (const juce::String& text) = 0;
        virtual bool ShouldExit() const = 0;              // the user asked to stop
    };

    using Task = std::function<void (Progress& progress)>;

    virtual ~ControllerUi() = default;

    // Tells the user something; does not wait for them.
    virtual void ShowMessage (const juce::String& title, const juce::String& text, Icon icon) = 0;

    // Tells the user something and returns once they closed the message:
    // for an explanation that has to be read before what follows opens
    // (a file chooser). Without such boxes it is shown as ShowMessage.
    virtual void ShowMessageAndWait (const juce::String& title, const juce::String& text, Icon icon);

    // A question with "Yes" and "No"; true for yes.
    virtual bool AskYesNo (const juce::String& title, const juce::String& text) = 0;

    // Before work the user may want is lost: "Save", "Don't Save" or
    // "Cancel" (the way that was to lose it is not taken). A user interface
    // without such boxes asks its Yes/No question instead: yes saves, no
    // does not.
    enum class SaveChoice { save, dontSave, cancel };
    virtual SaveChoice AskSaveDontSaveCancel (const juce::String& title, const juce::String& text);

    // A question whose two buttons say what they do ("Start", "Cancel");
    // true for the first. A user interface without such boxes asks its
    // Yes/No question instead.
    virtual bool AskOkCancel (const juce::String& title, const juce::String& text,
                              const juce::String& okText, const juce::String& cancelText);

    // Runs the task on a worker thread behind a modal progress window and
    // returns when it has ended; false when the user cancelled it.
    virtual bool RunWithProgress (const juce::String& title, Task task) = 0;
    // The same for a task that follows work made elsewhere: onStop is told
    // on the window's thread at the user's Cancel, before the worker looks,
    // so that the stop reaches that work at the click. Without such a
    // window, the task runs as RunWithProgress runs it and onStop is never
    // told.
    virtual bool FollowWithProgress (const juce::String& title, Task task, std::function<void()> onStop);

    // Closes every pop-up window (editors, information panels) that could
    // still show the state of a group that is about to change.
    virtual void CloseAllWindows() = 0;

    // A file the user picks: an existing one to open, or a name to save
    // under (the caller asks before overwriting). folder is where the
    // chooser starts; pattern like "*.kjv"; suggestedName, when given, is
    // the name a save chooser offers.
    struct FileRequest
    {
        juce::String title;
        juce::File folder;
        juce::String pattern;
        bool save = false;
        juce::String suggestedName {};
    };

    // The chosen file, or a default File when the user cancelled. Without
    // a window there is nobody to choose: cancelled.
    virtual juce::File ChooseFile (const FileRequest& request);
};

// The user interface of a program without windows: messages go to the log,
// every question is answered "No" (the answer that changes nothing; before
// work would be lost, "Cancel"), tasks run on the calling thread and there
// are no windows to close.
class HeadlessControllerUi final : public ControllerUi
{
public:
    void ShowMessage (const juce::String& title, const juce::String& text, Icon icon) override;
    bool AskYesNo (const juce::String& title, const juce::String& text) override;
    SaveChoice AskSaveDontSaveCancel (const juce::String& title, const juce::String& text) override;
    bool RunWithProgress (const juce::String& title, Task task) override;
    void CloseAllWindows() override {}
};

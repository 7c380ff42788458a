/*
 * Puts the controller's messages, questions, file choices and long tasks on the screen, whichever
 * thread asks. Calls that need an answer go through OnMessageThread, which runs them at once on
 * the message thread or posts them there and blocks the caller until they are done. Plain messages
 * take another path: they are shown without waiting, or queued while holding is set. The queue and
 * its flag are shared between threads under heldLock, which is released before a box is opened.
 */
#include "GuiControllerUi.h"

#include "AlertBoxFit.h"
#include "FileChooserDialog.h"
#include "NestedLoops.h"
#include "PopUpWindows.h"
#include "WorkerProgressWindow.h"

#include "shell/MessageTranslation.h"
#include "shell/SetupFileChoice.h"

namespace
{
// The task sees this window only as its Progress: it reports through it and polls ShouldExit to
// learn that it is to stop. Nothing here ends a task that does not look.
class ProgressWindow final : public WorkerProgressWindow,
                             public ControllerUi::Progress
{
public:
    ProgressWindow (const juce::String& title, ControllerUi::Task taskToRun, std::function<void()> onStopAsked = {})
        : WorkerProgressWindow (juce::translate (title), true, true, juce::translate ("Cancel"), Utils::ProgramWindow()),
          task (std::move (taskToRun)), onStop (std::move (onStopAsked))
    {
    }

    void run() override { task (*this); }

    void SetProgress (double fraction) override { setProgress (fraction); }
    void SetStatus (const juce::String& text) override { setStatusMessage (juce::translate (text)); }
    bool ShouldExit() const override { return threadShouldExit(); }

private:
    // onStop serves work that does not poll ShouldExit itself, such as work followed from
    // elsewhere; RunWithProgress leaves it empty.
    void WorkerStopRequested() override
    {
        if (onStop != nullptr)
            onStop();
    }

    ControllerUi::Task task;
    std::function<void()> onStop;
};

// Runs function on the message thread and hands back its result. A caller on another thread is
// blocked meanwhile, so it must not hold a lock the message thread may need. Result must be
// default-constructible, hence the functions with nothing to tell return a bool.
template <typename Result, typename Function>
Result OnMessageThread (Function&& function)
{
    // Each of these may run the loop of a box or a progress window.
    auto* mm = juce::MessageManager::getInstance();
    if (mm->isThisTheMessageThread())
    {
        const NestedLoops::Scope loop;
        return function();
    }

    Result result {};
    juce::WaitableEvent done;
    // Capturing by reference is sound because the caller stays in wait below, keeping function,
    // result and done alive until the signal.
    juce::MessageManager::callAsync ([&]
    {
        {
            // The inner block ends this scope before the signal, so the loop is no longer counted
            // when the caller goes on.
            const NestedLoops::Scope loop;
            result = function();
        }
        done.signal();
    });
    done.wait();
    return result;
}
}

void GuiControllerUi::Show (const Message& message, juce::Component* over)
{
    const auto iconType = message.icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon
                                                        : juce::MessageBoxIconType::InfoIcon;
    // Asynchronous: safe from any thread, and the caller does not wait.
    // Centred on the program's window, where the user looks, not on the screen.
    juce::AlertWindow::showMessageBoxAsync (iconType, juce::translate (message.title), Utils::TranslateMessage (message.text),
                                            {}, over != nullptr ? over : Utils::ProgramWindow());
}

void GuiControllerUi::ShowMessage (const juce::String& title, const juce::String& text, Icon icon)
{
    {
        // The flag is tested and the message queued under one lock, so ShowHeldMessages cannot
        // empty the queue in between and leave this message behind.
        const juce::ScopedLock g (heldLock);
        if (holding)
        {
            held.push_back ({ title, text, icon });
            return;
        }
    }
    Show ({ title, text, icon }, nullptr);
}

void GuiControllerUi::HoldMessages()
{
    const juce::ScopedLock g (heldLock);
    holding = true;
}

void GuiControllerUi::ShowHeldMessages (juce::Component* over)
{
    std::vector<Message> waiting;
    {
        const juce::ScopedLock g (heldLock);
        // Cleared together with taking the queue: from here on a new message is shown directly,
        // and may come up before the held ones from another thread.
        holding = false;
        waiting.swap (held);
    }
    for (const auto& m : waiting)
        Show (m, over);
}

int GuiControllerUi::GetHeldMessageCount() const
{
    const juce::ScopedLock g (heldLock);
    return (int) held.size();
}

void GuiControllerUi::ShowMessageAndWait (const juce::String& title, const juce::String& text, Icon icon)
{
    OnMessageThread<bool> ([&]
    {
        juce::AlertWindow::showMessageBox (icon == Icon::warning ? juce::MessageBoxIconType::WarningIcon
                                                                 : juce::MessageBoxIconType::InfoIcon,
                                           juce::translate (title), Utils::TranslateMessage (text), {}, Utils::ProgramWindow());
        return true;
    });
}

ControllerUi::SaveChoice GuiControllerUi::AskSaveDontSaveCancel (const juce::String& title, const juce::String& text)
{
    return OnMessageThread<SaveChoice> ([&]
    {
        // Zero is also what a modal loop gives when the box is dismissed without a button, so that
        // counts as Cancel and never as a decision to drop changes.
        enum { cancelled = 0, saved = 1, notSaved = 2 };
        // Made by the look and feel, as every message box: its text fits the window.
        auto* window = Utils::ProgramWindow();
        std::unique_ptr<juce::AlertWindow> box (juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (
            juce::translate (title), Utils::TranslateMessage (text), {}, {}, {}, juce::MessageBoxIconType::QuestionIcon, 0, window));
        box->addButton (juce::translate ("Save"), saved, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton (juce::translate ("Don't Save"), notSaved);
        box->addButton (juce::translate ("Cancel"), cancelled, juce::KeyPress (juce::KeyPress::escapeKey));
        // Placed only after the buttons were added, since they change the size of the box.
        AlertBoxFit::PlaceInside (*box, AlertBoxFit::WindowArea (window));
        switch (box->runModalLoop())
        {
            case saved:    return SaveChoice::save;
            case notSaved: return SaveChoice::dontSave;
            default:       return SaveChoice::cancel;
        }
    });
}

bool GuiControllerUi::AskYesNo (const juce::String& title, const juce::String& text)
{
    return OnMessageThread<bool> ([&]
    {
        // With no callback given the call is modal and returns the answer; anything but "Yes" is
        // false.
        return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, juce::translate (title),
                                                   Utils::TranslateMessage (text), juce::translate ("Yes"),
                                                   juce::translate ("No"), Utils::ProgramWindow(), nullptr);
    });
}

bool GuiControllerUi::AskOkCancel (const juce::String& title, const juce::String& text,
                                   const juce::String& okText, const juce::String& cancelText)
{
    return OnMessageThread<bool> ([&]
    {
        return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, juce::translate (title),
                                                   Utils::TranslateMessage (text), juce::translate (okText),
                                                   juce::translate (cancelText), Utils::ProgramWindow(), nullptr);
    });
}

bool GuiControllerUi::RunWithProgress (const juce::String& title, Task task)
{
    return FollowWithProgress (title, std::move (task), {});
}

bool GuiControllerUi::FollowWithProgress (const juce::String& title, Task task, std::function<void()> onStop)
{
    // An empty task is turned down before a window opens; calling it on the worker would throw.
    if (task == nullptr)
        return false;
    return OnMessageThread<bool> ([&]
    {
        // The window lives on this stack frame and owns the task, so it has to outlast the worker;
        // runThread returns only after the run.
        ProgressWindow window (title, std::move (task), std::move (onStop));
        return window.runThread();
    });
}

void GuiControllerUi::CloseAllWindows()
{
    OnMessageThread<bool> ([]
    {
        Utils::CloseAllWindows();
        return true;
    });
}

juce::File GuiControllerUi::ChooseFile (const FileRequest& request)
{
    return OnMessageThread<juce::File> ([&]
    {
        // With a suggested name the chooser starts at that file, as "setups" and "a.txt" give
        // "setups/a.txt"; without one it starts at the folder itself.
        const auto start = request.suggestedName.isNotEmpty() ? request.folder.getChildFile (request.suggestedName) : request.folder;
        FileChooserDialog chooser (juce::translate (request.title), start, request.pattern, request.save);
        const auto chosen = chooser.Run();
        // The box takes a name in the folder it shows; the folder is chosen
        // in its list. A path typed as the name ("a/b", "../x", "/tmp/x")
        // would lead elsewhere: refused here, where it was typed.
        if (request.save && chosen != juce::File() && ! SetupFileChoice::IsNameInFolder (chosen, chooser.GetBrowser().getRoot()))
        {
            juce::Logger::writeToLog ("\tA path typed as a file's name was refused: " + chosen.getFullPathName());
            // Already on the message thread here, so this nested call runs directly instead of
            // waiting for itself. The caller then gets an empty file, and the chooser is not
            // opened again.
            ShowMessageAndWait ("Error", SetupFileChoice::kTypedPathMessage, Icon::warning);
            return juce::File();
        }
        return chosen;
    });
}

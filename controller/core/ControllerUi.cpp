/*
 * Answers for a controller that has no window, and fallbacks for an interface that lacks some
 * kinds of box. The fallbacks call the simpler virtual methods, so an implementation that
 * overrides AskYesNo, ShowMessage and RunWithProgress changes them too. The headless class writes
 * to the log and returns at once, except that a task runs to its end first.
 */
#include "ControllerUi.h"

namespace
{
    class LoggedProgress final : public ControllerUi::Progress
    {
    public:
        explicit LoggedProgress (const juce::String& titleToUse) : title (titleToUse) {}

        void SetProgress (double) override {}
        void SetStatus (const juce::String& text) override
        {
            // Repeats in a row are logged once: "A", "A", "B", "A" gives three lines. An empty
            // first status equals the initial lastStatus and is not logged.
            if (text != lastStatus)
                juce::Logger::writeToLog ("\t" + title + ": " + text);
            lastStatus = text;
        }
        bool ShouldExit() const override { return false; }

    private:
        juce::String title, lastStatus;
    };
}

void HeadlessControllerUi::ShowMessage (const juce::String& title, const juce::String& text, Icon icon)
{
    juce::Logger::writeToLog ((icon == Icon::warning ? "Warning: " : "Info: ") + title + ": " + text);
}

bool HeadlessControllerUi::AskYesNo (const juce::String& title, const juce::String& text)
{
    juce::Logger::writeToLog ("Question answered No (no window): " + title + ": " + text);
    return false;
}

// Overridden because the inherited fallback would turn the headless No into dontSave, and the work
// would be lost.
ControllerUi::SaveChoice HeadlessControllerUi::AskSaveDontSaveCancel (const juce::String& title, const juce::String& text)
{
    juce::Logger::writeToLog ("Question answered Cancel (no window): " + title + ": " + text);
    return SaveChoice::cancel;
}

bool ControllerUi::FollowWithProgress (const juce::String& title, Task task, std::function<void()>)
{
    return RunWithProgress (title, std::move (task));
}

bool HeadlessControllerUi::RunWithProgress (const juce::String& title, Task task)
{
    // An empty std::function would throw when called; false here means that nothing ran.
    if (task == nullptr)
        return false;
    LoggedProgress progress (title);
    task (progress);
    return true;
}

juce::File ControllerUi::ChooseFile (const FileRequest& request)
{
    juce::Logger::writeToLog ("\t" + request.title + ": no file chosen without a window");
    return {};
}

bool ControllerUi::AskOkCancel (const juce::String& title, const juce::String& text, const juce::String&, const juce::String&)
{
    return AskYesNo (title, text);
}

void ControllerUi::ShowMessageAndWait (const juce::String& title, const juce::String& text, Icon icon)
{
    ShowMessage (title, text, icon);
}

ControllerUi::SaveChoice ControllerUi::AskSaveDontSaveCancel (const juce::String& title, const juce::String& text)
{
    return AskYesNo (title, text) ? SaveChoice::save : SaveChoice::dontSave;
}

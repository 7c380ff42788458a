#include "CalibrationSetupWrites.h"

#include "NewSetupFileQuestion.h"

#include "controller/changes/CalibrationChanges.h"
#include "controller/window/WindowDoor.h"

namespace CalibrationPageSupport
{
bool WaitForRequests (WindowDoor& controller, const std::function<bool()>& stop)
{
    while (controller.IsSendingUserActions())
    {
        if (stop != nullptr && stop())
            return false;
        juce::Thread::sleep (5);
    }
    return stop == nullptr || ! stop();
}

void WriteSetupThen (WindowDoor& controller, const juce::String& path, bool duplicate, std::function<void (bool)> then)
{
    const int setupId = controller.View().SetupId();
    controller.RequestSetupChange (setupId, CalibrationChanges::ConfirmPageWork (controller));
    controller.RequestWriteSetup (setupId, path, duplicate, std::move (then));
}

bool WriteSetupAndWait (WindowDoor& controller, const juce::String& path, bool duplicate)
{
    if (path.isEmpty())
        return false;
    return WriteOnAWorker (controller, path, [&controller, &path, duplicate] { return controller.WriteSetup (path, duplicate); });
}

bool WriteOnAWorker (WindowDoor& controller, const juce::String& path, const std::function<bool()>& write)
{
    const int setupId = controller.View().SetupId();
    bool written = false;
    controller.GetUi().RunWithProgress (kSavingTitle, [&] (ControllerUi::Progress& progress)
    {
        progress.SetProgress (-1.0);
        if (! WaitForRequests (controller, [&progress] { return progress.ShouldExit(); }))
            return;
        if (controller.View().SetupId() != setupId)
        {
            juce::Logger::writeToLog ("\tA write asked for a setup that is no longer open was dropped: " + path);
            return;
        }
        controller.ConfirmSetupWork();
        written = write();
    });
    return written;
}

bool WriteSetupNamingItFirst (WindowDoor& controller)
{
    // Written at the user's word (a page's Confirm, a setup saved on the way
    // out): what is open is the user's.
    const auto path = controller.GetCurrentSetupPath();
    if (path.isNotEmpty())
        return WriteSetupAndWait (controller, path, false);

    const auto file = AskForNewSetupFile (controller);
    return file != juce::File() && WriteSetupAndWait (controller, file.getFullPathName(), true);
}

void WriteSetupNamingItFirst (WindowDoor& controller, std::function<void (bool)> then)
{
    const auto path = controller.GetCurrentSetupPath();
    if (path.isNotEmpty())
    {
        WriteSetupThen (controller, path, false, std::move (then));
        return;
    }
    const auto file = AskForNewSetupFile (controller);
    if (file != juce::File())
        WriteSetupThen (controller, file.getFullPathName(), true, std::move (then));
}
}

/*
 * Stores the open setup either by request with a callback, or by a step the caller waits for.
 * WriteSetupThen takes the first way; WriteSetupAndWait takes the second through StoreAndWait. The
 * two WriteSetupNamingItFirst overloads settle the path, then pass it to one or the other.
 */
#include "CalibrationSetupWrites.h"

#include "NewSetupFileQuestion.h"

#include "controller/changes/CalibrationChanges.h"
#include "controller/changes/SetupStores.h"
#include "controller/window/AwaitedStep.h"
#include "controller/window/WindowDoor.h"

namespace CalibrationPageSupport
{
void WriteSetupThen (WindowDoor& controller, const juce::String& path, bool duplicate, std::function<void (bool)> then)
{
    const int setupId = controller.View().SetupId();
    // Must be asked before the write, so that the file is written with the page's work already
    // confirmed. Both requests name the setup id read once above.
    controller.RequestSetupChange (setupId, CalibrationChanges::ConfirmPageWork (controller));
    controller.RequestWriteSetup (setupId, path, duplicate, std::move (then));
}

bool WriteSetupAndWait (WindowDoor& controller, const juce::String& path, bool duplicate)
{
    if (path.isEmpty())
        return false;
    return StoreAndWait (controller, SetupStores::ConfirmAndWrite (path, duplicate));
}

bool StoreAndWait (WindowDoor& controller, SetupStep store)
{
    const int setupId = controller.View().SetupId();
    // Shared, because the completion callback holds it too and may run after this function has
    // returned.
    auto awaited = std::make_shared<AwaitedStep>();
    controller.RequestSetupStep (setupId, AwaitedStep::Guard (awaited, std::move (store)),
                                 [awaited] (bool done) { awaited->Tell (done); });
    // The step is already requested when this window opens; the window only waits, and its last
    // function withdraws the step.
    controller.GetUi().FollowWithProgress (kSavingTitle, [awaited] (ControllerUi::Progress& progress)
    {
        progress.SetProgress (-1.0);
        awaited->Wait (progress);
    }, [awaited] { awaited->Withdraw(); });
    return awaited->WasDone();
}

bool WriteSetupNamingItFirst (WindowDoor& controller)
{
    // Written at the user's word (a page's Confirm, a setup saved on the way
    // out): what is open is the user's.
    const auto path = controller.GetCurrentSetupPath();
    if (path.isNotEmpty())
        return WriteSetupAndWait (controller, path, false);

    const auto file = AskForNewSetupFile (controller);
    // True makes this a Save As, which also brings the data folder to the new place.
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

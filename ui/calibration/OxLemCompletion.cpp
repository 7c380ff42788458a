/*
 * Takes a finished woofer-system run to its end: a cancel, an error file or missing results each
 * close it with a message, and results go on to be kept. The order is fixed: the user agrees, the
 * setup gets its name, the files are staged and the results imported, and the setup is written
 * last together with the staged files. Each early return before the import leaves the group's
 * calibration as it was.
 */
#include "OxLemCompletion.h"
#include "controller/calibration/CalibrationResultFiles.h"
#include "controller/calibration/CalibrationRuns.h"

#include "CalibrationFileKeeping.h"
#include "CalibrationKeptResults.h"
#include "OptimisationCompletion.h"

#include "controller/window/WindowDoor.h"
#include "controller/calibration/OxLemRules.h"
#include "controller/cloud/CloudAccount.h"

namespace OxLemCompletion
{
juce::String MissingMessage (bool local, bool cloudUnreachable)
{
    // Given untranslated, because the message box translates whole texts. The cloud text may get a
    // second sentence, so its parts are translated one by one.
    if (local)
        return kLocalMissingMessage;
    auto text = juce::translate (kCloudMissingMessage);
    if (cloudUnreachable)
        text << "\r\n" << juce::translate (CloudAccount::kCloudUnreachable);
    return text;
}

Outcome Finish (WindowDoor& controller, bool cancelled, bool local, bool cloudUnreachable,
                const std::function<void()>& onApplied)
{
    auto& ui = controller.GetUi();
    if (cancelled)
    {
        ui.ShowMessage ("Progress Window", "You pressed cancel!", ControllerUi::Icon::warning);
        return Outcome::aborted;
    }

    const juce::File dsp (controller.GetDspDir());
    // An empty DSP path names no folder to look in, so it counts as a run without results.
    switch (controller.GetDspDir().isEmpty() ? OxLemRules::Outcome::noResults : OxLemRules::ClassifyRun (dsp))
    {
        case OxLemRules::Outcome::failed:
            ui.ShowMessage (kFailureTitle,
                            OptimisationCompletion::ErrorReportText (controller, dsp.getChildFile (OxLemRules::kErrorFileName)),
                            ControllerUi::Icon::warning);
            return Outcome::failed;
        case OxLemRules::Outcome::noResults:
            // An optimiser that could not start, crashed or was killed, or a
            // session that ended early, leaves nothing to import.
            ui.ShowMessage (kMissingTitle, MissingMessage (local, cloudUnreachable), ControllerUi::Icon::warning);
            return Outcome::noResults;
        case OxLemRules::Outcome::results:
            break;
    }

    const auto kept = CalibrationPageSupport::AskToKeepResults (controller);
    if (! kept.keep)
        return Outcome::declined;
    if (! CalibrationPageSupport::NameBeforeApplying (controller, kept))
        return Outcome::failed;

    // The files are kept aside first, the import names its results as it
    // takes them: a copy cancelled or failed imports nothing. The import is
    // made on the bus side for the group shown now, and refused when
    // another one comes in force before its turn.
    auto imported = std::make_shared<CalibrationRuns::OxLemImported>();
    // tried stays false when the copying ended before the import's turn; stopped marks a refusal
    // that came from the user's own Cancel. Neither case gets a message below.
    bool tried = false, stopped = false;
    juce::String refusal;
    CalibrationResultFiles::KeptFiles staged;
    const bool applied = CalibrationPageSupport::ApplyKeepingFiles (controller, {}, [&]
    {
        tried = true;
        const auto view = controller.View();
        const auto run = controller.RequestCalibrationRun (GroupInForce::SeenBy (*view), CalibrationRuns::ImportOxLemResults (imported));
        CalibrationRunState::FollowInWindow (ui, OptimisationCompletion::kImportTitle, run);
        stopped = run->WasRefused() && run->IsStopAsked();
        if (run->WasRefused() && ! stopped)
            refusal = run->Shown()->refusal;
        // Read only after the progress window has followed the run; the run and this function
        // share the object through the pointer.
        return imported->imported;
    }, staged);
    if (! applied)
    {
        // A refused run tells its reason. An import that ran but took nothing lists the values it
        // refused.
        if (refusal.isNotEmpty())
            ui.ShowMessage (kFailureTitle, refusal, ControllerUi::Icon::warning);
        else if (tried && ! imported->imported && ! stopped)
        {
            // Only a carrier for the refused lines, so both kinds of calibration word them alike:
            // of 25 lines the first 20 are shown, then "...".
            RoomResultSet described;
            described.refused = imported->refused;
            ui.ShowMessage (kFailureTitle, OptimisationCompletion::DescribeRefused (described), ControllerUi::Icon::warning);
        }
        return Outcome::failed;
    }
    CalibrationPageSupport::WriteKeptResults (controller, kept, staged);
    if (onApplied)
        onApplied();
    return Outcome::applied;
}
}

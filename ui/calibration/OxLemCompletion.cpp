#include "OxLemCompletion.h"
#include "controller/calibration/CalibrationResultFiles.h"
#include "controller/calibration/CalibrationPageCalls.h"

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
    // takes them: a copy cancelled or failed imports nothing.
    juce::StringArray refused;
    bool tried = false, imported = false;
    CalibrationResultFiles::KeptFiles staged;
    const bool applied = CalibrationPageSupport::ApplyKeepingFiles (controller, {}, [&]
    {
        tried = true;
        ui.RunWithProgress (OptimisationCompletion::kImportTitle, [&] (ControllerUi::Progress& progress)
        {
            progress.SetProgress (-1.0);
            imported = CalibrationPageCalls::ImportOxLemResults (controller, &refused);
            controller.PublishView();
        });
        return imported;
    }, staged);
    if (! applied)
    {
        if (tried && ! imported)
        {
            RoomResultSet described;
            described.refused = refused;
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

#include "CalibrationKeptResults.h"

#include "CalibrationFileKeeping.h"
#include "CalibrationSetupWrites.h"
#include "NewSetupFileQuestion.h"

#include "controller/window/WindowDoor.h"

namespace CalibrationPageSupport
{
KeptResults AskToKeepResults (WindowDoor& controller)
{
    auto& ui = controller.GetUi();
    KeptResults kept;
    if (controller.GetCurrentSetupPath().isNotEmpty())
    {
        kept.keep = ui.AskYesNo ("Calibration Completed", "Save acoustic settings to the Group preset?");
        if (kept.keep)
            kept.writeTo = controller.GetCurrentSetupPath();
        return kept;
    }

    // A setup never saved: the user learns why a name is asked; without one
    // the results stay in memory only if the user says so.
    kept.keep = true;
    for (;;)
    {
        // Read first: the chooser opens once the message is closed.
        ui.ShowMessageAndWait ("Calibration Completed", kNameTheSetupMessage, ControllerUi::Icon::info);
        const auto file = AskForNewSetupFile (controller);
        if (file != juce::File())
        {
            kept.writeTo = file.getFullPathName();
            return kept;
        }
        if (ui.AskYesNo ("Calibration Completed", kKeepUnsavedQuestion))
            return kept;
    }
}

bool WriteKeptResults (WindowDoor& controller, const KeptResults& kept)
{
    CalibrationResultFiles::KeptFiles nothingStaged;
    return WriteKeptResults (controller, kept, nothingStaged);
}

bool WriteKeptResults (WindowDoor& controller, const KeptResults& kept, CalibrationResultFiles::KeptFiles& staged)
{
    if (! kept.keep || kept.writeTo.isEmpty())
    {
        CalibrationResultFiles::Discard (staged);
        return false;
    }
    // A setup named only now had no data folder while the results were
    // taken in: what the optimiser left in the DSP folder goes to the
    // group's folder once the file is written.
    const bool namedNow = controller.GetCurrentSetupPath().isEmpty();
    // Each write makes the kept results, with what the wizard did before
    // them, the user's first.
    bool written = false;
    if (! namedNow && kept.writeTo == controller.GetCurrentSetupPath())
    {
        written = WriteAndTell (controller, staged);
    }
    else
    {
        CalibrationResultFiles::Discard (staged);
        written = WriteSetupAndWait (controller, kept.writeTo, false);
        if (written && namedNow)
            KeepCalibrationFiles (controller);
    }
    if (! written)
        controller.GetUi().ShowMessage ("Error", "The setup could not be saved.", ControllerUi::Icon::warning);
    return written;
}

bool NameBeforeApplying (WindowDoor& controller, const KeptResults& kept)
{
    if (! kept.keep || kept.writeTo.isEmpty() || controller.GetCurrentSetupPath().isNotEmpty())
        return true;
    if (WriteSetupAndWait (controller, kept.writeTo, false))
        return true;
    controller.GetUi().ShowMessage ("Error", "The setup could not be saved.", ControllerUi::Icon::warning);
    return false;
}
}

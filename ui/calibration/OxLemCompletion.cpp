#include "OxLemCompletion.h"

#include "OptimisationCompletion.h"

#include "controller/MainController.h"
#include "controller/OxLemRules.h"
#include "shell/NameAndVersionChecks.h"

namespace OxLemCompletion
{
Outcome Finish (MainController& controller, bool cancelled, bool local, const std::function<void()>& onApplied)
{
    auto& ui = controller.GetUi();
    if (cancelled)
    {
        ui.ShowMessage (juce::translate ("Progress Window"), juce::translate ("You pressed cancel!"), ControllerUi::Icon::warning);
        return Outcome::aborted;
    }

    const juce::File dsp (controller.GetDspDir());
    switch (controller.GetDspDir().isEmpty() ? OxLemRules::Outcome::noResults : OxLemRules::ClassifyRun (dsp))
    {
        case OxLemRules::Outcome::failed:
            ui.ShowMessage (juce::translate (kFailureTitle),
                            controller.ReadFileText (dsp.getChildFile (OxLemRules::kErrorFileName).getFullPathName()),
                            ControllerUi::Icon::warning);
            return Outcome::failed;
        case OxLemRules::Outcome::noResults:
            // An optimiser that could not start, crashed or was killed, or a
            // session that ended early, leaves nothing to import.
            ui.ShowMessage (juce::translate (kMissingTitle), juce::translate (local ? kLocalMissingMessage : kCloudMissingMessage),
                            ControllerUi::Icon::warning);
            return Outcome::noResults;
        case OxLemRules::Outcome::results:
            break;
    }

    if (controller.GetCurrentSetupPath().isNotEmpty())
    {
        if (! ui.AskYesNo (juce::translate ("Calibration Completed"), juce::translate ("Save acoustic settings to the Group preset?")))
            return Outcome::declined;
    }
    else
    {
        ControllerUi::FileRequest request;
        request.title = juce::translate ("TQX4 - Save As...");
        request.folder = juce::File (controller.GetSetupFilesDir());
        request.pattern = "*.kjv";
        request.save = true;
        const auto chosen = ui.ChooseFile (request);
        if (chosen == juce::File())
            return Outcome::declined;
        if (! Utils::IsValidName (OptimisationCompletion::SetupNameOf (chosen.getFullPathName())))
        {
            ui.ShowMessage (juce::translate ("Error"),
                            juce::translate ("Setup name contains invalid charaters, please type in a name without special characters."),
                            ControllerUi::Icon::warning);
            return Outcome::invalidName;
        }
        if (! controller.WriteSetup (chosen.getFullPathName(), false))
        {
            ui.ShowMessage (juce::translate ("Error"), juce::translate ("The setup could not be saved."), ControllerUi::Icon::warning);
            return Outcome::declined;
        }
    }

    controller.ImportOxLemResults();
    controller.CopyTrimoraFiles();
    if (onApplied)
        onApplied();
    return Outcome::applied;
}
}

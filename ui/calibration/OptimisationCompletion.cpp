#include "OptimisationCompletion.h"

#include "controller/LocalOptimiserRules.h"
#include "controller/MainController.h"
#include "shell/NameAndVersionChecks.h"

namespace OptimisationCompletion
{
juce::String SetupNameOf (const juce::String& path)
{
    auto part = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    const int dot = part.lastIndexOfChar ('.');
    return dot > 0 ? part.substring (0, dot) : part;
}

Outcome Finish (MainController& controller, bool cancelled, const std::function<void()>& onApplied)
{
    auto& ui = controller.GetUi();
    if (cancelled)
    {
        ui.ShowMessage (juce::translate ("Progress"), juce::translate ("Optimization Aborted!"), ControllerUi::Icon::warning);
        return Outcome::aborted;
    }

    const juce::File dsp (controller.GetDspDir());
    const auto errorFile = dsp.getChildFile ("error.txt");
    if (controller.GetDspDir().isNotEmpty() && errorFile.exists())
    {
        ui.ShowMessage (juce::translate (kFailureTitle), controller.ReadFileText (errorFile.getFullPathName()),
                        ControllerUi::Icon::warning);
        return Outcome::failed;
    }

    // An optimiser that could not start, crashed or was killed leaves
    // neither an error nor a result: nothing may be stamped calibrated then.
    juce::StringArray names;
    if (auto* setup = controller.GetSetup())
        for (auto& node : setup->GetNodes())
            names.add (node->GetUniqueName());
    if (LocalOptimiserRules::ClassifyRun (dsp, names) != LocalOptimiserRules::Outcome::results)
    {
        ui.ShowMessage (juce::translate (kFailureTitle), juce::translate (kNoResultMessage), ControllerUi::Icon::warning);
        return Outcome::noResults;
    }

    if (controller.GetCurrentSetupPath().isNotEmpty())
    {
        if (! ui.AskYesNo (juce::translate ("Calibration Completed"), juce::translate ("Save acoustic settings to the Group preset?")))
            return Outcome::declined;
    }
    else
    {
        ControllerUi::FileRequest request;
        request.title = "TQX4 - Save As...";
        request.folder = juce::File (controller.GetSetupFilesDir());
        request.pattern = "*.kjv";
        request.save = true;
        const auto chosen = ui.ChooseFile (request);
        if (chosen == juce::File())
            return Outcome::declined;
        if (! Utils::IsValidName (SetupNameOf (chosen.getFullPathName())))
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

    controller.ImportLocalTrimoraResults();
    controller.CopyTrimoraFiles();
    if (onApplied)
        onApplied();
    return Outcome::applied;
}
}

#include "OptimisationCompletion.h"

#include "CalibrationPageSupport.h"

#include "controller/LocalOptimiserRules.h"
#include "controller/MainController.h"

namespace OptimisationCompletion
{
namespace
{
Outcome Conclude (MainController& controller, bool cancelled, const Road& road, const std::function<void (bool saved)>& onApplied);
}

Road LocalRoad()
{
    Road road;
    road.failureTitle = kFailureTitle;
    // An optimiser that could not start, crashed or was killed leaves
    // neither an error nor a result: nothing may be stamped calibrated then.
    road.hasResults = [] (MainController& controller)
    {
        juce::StringArray names;
        if (auto* setup = controller.GetSetup())
            for (auto& node : setup->GetNodes())
                names.add (node->GetUniqueName());
        if (LocalOptimiserRules::ClassifyRun (juce::File (controller.GetDspDir()), names) == LocalOptimiserRules::Outcome::results)
            return true;
        controller.GetUi().ShowMessage (kFailureTitle, kNoResultMessage, ControllerUi::Icon::warning);
        return false;
    };
    road.import = [] (MainController& controller) { controller.ImportLocalTrimoraResults(); };
    return road;
}

Road CloudRoad()
{
    Road road;
    road.failureTitle = kCloudFailureTitle;
    road.hasResults = [] (MainController& controller)
    {
        if (juce::File (controller.GetDspDir()).getChildFile (kCloudResultFile).existsAsFile())
            return true;
        controller.GetUi().ShowMessage (kDataMissingTitle, kDataMissingMessage, ControllerUi::Icon::warning);
        return false;
    };
    road.import = [] (MainController& controller)
    {
        controller.ImportCloudTrimoraResults (juce::File (controller.GetDspDir()).getChildFile (kCloudResultFile));
    };
    return road;
}

Outcome Finish (MainController& controller, bool cancelled, const std::function<void (bool saved)>& onApplied)
{
    return Finish (controller, cancelled, LocalRoad(), onApplied);
}

Outcome Finish (MainController& controller, bool cancelled, const Road& road, const std::function<void (bool saved)>& onApplied)
{
    const auto outcome = Conclude (controller, cancelled, road, onApplied);
    // Without an imported result the loudspeakers must not stay as they
    // were measured.
    if (outcome != Outcome::applied)
        controller.RestoreMeasuredLoudspeakers();
    return outcome;
}

namespace
{
Outcome Conclude (MainController& controller, bool cancelled, const Road& road, const std::function<void (bool saved)>& onApplied)
{
    auto& ui = controller.GetUi();
    if (cancelled)
    {
        ui.ShowMessage ("Progress", "Optimization Aborted!", ControllerUi::Icon::warning);
        return Outcome::aborted;
    }

    const juce::File dsp (controller.GetDspDir());
    const auto errorFile = dsp.getChildFile ("error.txt");
    if (controller.GetDspDir().isNotEmpty() && errorFile.exists())
    {
        ui.ShowMessage (juce::translate (road.failureTitle), controller.ReadFileText (errorFile.getFullPathName()),
                        ControllerUi::Icon::warning);
        return Outcome::failed;
    }

    if (road.hasResults != nullptr && ! road.hasResults (controller))
        return Outcome::noResults;

    const auto kept = CalibrationPageSupport::AskToKeepResults (controller);
    if (! kept.keep)
        return Outcome::declined;

    if (road.import != nullptr)
        road.import (controller);
    controller.CopyTrimoraFiles();
    const bool saved = CalibrationPageSupport::WriteKeptResults (controller, kept);
    if (onApplied)
        onApplied (saved);
    return Outcome::applied;
}
}
}

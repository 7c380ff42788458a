#include "OptimisationCompletion.h"

#include "controller/calibration/CloudResultFile.h"
#include "controller/calibration/CalibrationResultFiles.h"

#include "CalibrationFileKeeping.h"
#include "CalibrationKeptResults.h"
#include "CalibrationPictures.h"

#include "controller/calibration/LocalOptimiserRules.h"
#include "controller/calibration/ResultFileReader.h"
#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"

namespace OptimisationCompletion
{
namespace
{
Outcome Conclude (WindowDoor& controller, bool cancelled, const Road& road, const std::function<void (bool saved)>& onApplied);
}

Road LocalRoad()
{
    Road road;
    road.failureTitle = kFailureTitle;
    // An optimiser that could not start, crashed or was killed leaves
    // neither an error nor a result: nothing may be stamped calibrated then.
    road.hasResults = [] (WindowDoor& controller)
    {
        juce::StringArray names;
        const auto view = controller.View();
        for (const auto& node : view->nodes)
            names.add (node.uniqueName);
        if (LocalOptimiserRules::ClassifyRun (juce::File (controller.GetDspDir()), names) == LocalOptimiserRules::Outcome::results)
            return true;
        controller.GetUi().ShowMessage (kFailureTitle, kNoResultMessage, ControllerUi::Icon::warning);
        return false;
    };
    road.readsResults = true;
    road.results = RoomResultSet::Road::local;
    return road;
}

Road CloudRoad()
{
    Road road;
    road.failureTitle = kCloudFailureTitle;
    road.hasResults = [] (WindowDoor& controller)
    {
        if (juce::File (controller.GetDspDir()).getChildFile (CloudResultFile::kName).existsAsFile())
            return true;
        controller.GetUi().ShowMessage (kDataMissingTitle, kDataMissingMessage, ControllerUi::Icon::warning);
        return false;
    };
    road.readsResults = true;
    road.results = RoomResultSet::Road::cloud;
    return road;
}

juce::String ErrorReportText (WindowDoor& controller, const juce::File& errorFile)
{
    auto text = CalibrationResultFiles (controller).ReadFileText (errorFile.getFullPathName());
    if (errorFile.getSize() > (juce::int64) ResultFileReader::kMaxResultBytes)
        text << " " << juce::translate (kNothingChanged);
    return text;
}

juce::String DescribeRefused (const RoomResultSet& results)
{
    juce::StringArray lines;
    if (results.documentError.isNotEmpty())
        lines.add (results.documentError);
    for (int i = 0; i < results.refused.size() && i < kMaxListedLoudspeakers; ++i)
        lines.add (results.refused[i].substring (0, 300));
    if (results.refused.size() > kMaxListedLoudspeakers)
        lines.add ("...");
    return juce::translate (kRefusedMessage) + "\n\n" + lines.joinIntoString ("\n");
}

juce::String DescribeMissing (const RoomResultSet& results)
{
    juce::StringArray names;
    for (int i = 0; i < results.missing.size() && i < kMaxListedLoudspeakers; ++i)
        names.add (results.missing[i]);
    if (results.missing.size() > kMaxListedLoudspeakers)
        names.add ("...");
    return juce::translate (kMissingMessage) + "\n\n" + names.joinIntoString ("\n") + "\n\n" + juce::translate (kApplyTheRestQuestion);
}

namespace
{
// Follows a run the bus side was asked for in the progress window; false,
// the user told why unless it was the user's Cancel, when it was refused.
bool FollowRun (WindowDoor& controller, const juce::String& title, const std::shared_ptr<CalibrationRunState>& run)
{
    auto& ui = controller.GetUi();
    CalibrationRunState::FollowInWindow (ui, kImportTitle, run);
    if (! run->WasRefused())
        return true;
    if (! run->IsStopAsked())
        ui.ShowMessage (title, run->Shown()->refusal, ControllerUi::Icon::warning);
    return false;
}
}

bool ImportResults (WindowDoor& controller, const Road& road, CalibrationResultFiles::KeptFiles& staged)
{
    // The seam translates titles and whole texts; a text made of a sentence
    // and names has its sentence translated here.
    auto& ui = controller.GetUi();
    const auto& title = road.failureTitle;
    const auto measured = CalibrationRuns::MeasuredGroup (controller);
    if (! measured)
    {
        ui.ShowMessage (title, kGroupGoneMessage, ControllerUi::Icon::warning);
        return false;
    }

    // Back to the measured group when another came meanwhile, then the
    // files read and checked: nothing changes yet.
    auto results = std::make_shared<RoomResultSet>();
    const auto read = CalibrationRuns::RequestReadRoomResults (controller, measured, road.results, results);
    if (! FollowRun (controller, title, read) || read->IsStopAsked())
        return false;
    if (! results->refused.isEmpty() || results->documentError.isNotEmpty())
    {
        ui.ShowMessage (title, DescribeRefused (*results), ControllerUi::Icon::warning);
        return false;
    }
    if (results->results.empty())
    {
        ui.ShowMessage (title, kNoResultMessage, ControllerUi::Icon::warning);
        return false;
    }
    if (! results->missing.isEmpty() && ! ui.AskYesNo (title, DescribeMissing (*results)))
        return false;

    // The calibration's files are kept aside first: a copy cancelled or
    // failed applies nothing, so the loudspeakers never play a calibration
    // the group's folder and the setup file do not hold.
    // The results name their group and loudspeakers: while the user
    // answered, another group or setup may have come in force, and then
    // nothing is applied.
    return CalibrationPageSupport::ApplyKeepingFiles (controller, results->AppliedFiles(), [&]
    {
        auto applied = std::make_shared<bool> (false);
        // Once it runs, it runs to its end: the user's Cancel then keeps
        // what it applied, with its files.
        const std::shared_ptr<const RoomResultSet> toApply = results;
        if (! FollowRun (controller, title, controller.RequestCalibrationRun (measured, CalibrationRuns::ApplyRoomResults (toApply, applied))))
            return false;
        if (! *applied)
            ui.ShowMessage (title, kGroupLeftMessage, ControllerUi::Icon::warning);
        return *applied;
    }, staged);
}

Outcome Finish (WindowDoor& controller, bool cancelled, const std::function<void (bool saved)>& onApplied)
{
    return Finish (controller, cancelled, LocalRoad(), onApplied);
}

Outcome Finish (WindowDoor& controller, bool cancelled, const Road& road, const std::function<void (bool saved)>& onApplied)
{
    const auto outcome = Conclude (controller, cancelled, road, onApplied);
    // Without an imported result the loudspeakers must not stay as they
    // were measured.
    if (outcome != Outcome::applied)
        CalibrationPageSupport::RestoreMeasuredLoudspeakers (controller);
    return outcome;
}

namespace
{
Outcome Conclude (WindowDoor& controller, bool cancelled, const Road& road, const std::function<void (bool saved)>& onApplied)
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
        ui.ShowMessage (road.failureTitle, ErrorReportText (controller, errorFile), ControllerUi::Icon::warning);
        return Outcome::failed;
    }

    if (road.hasResults != nullptr && ! road.hasResults (controller))
        return Outcome::noResults;

    const auto kept = CalibrationPageSupport::AskToKeepResults (controller);
    if (! kept.keep)
        return Outcome::declined;
    // A setup named now is written first: its data folder takes the files.
    if (! CalibrationPageSupport::NameBeforeApplying (controller, kept))
        return Outcome::failed;

    // The files go into the group's folder with the setup's write, as one.
    CalibrationResultFiles::KeptFiles staged;
    if (road.readsResults ? ! ImportResults (controller, road, staged) : ! CalibrationPageSupport::StageCalibrationFiles (controller, staged))
        return Outcome::failed;
    const bool saved = CalibrationPageSupport::WriteKeptResults (controller, kept, staged);
    if (onApplied)
        onApplied (saved);
    return Outcome::applied;
}
}
}

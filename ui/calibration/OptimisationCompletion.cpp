#include "OptimisationCompletion.h"
#include "controller/calibration/RoomResultImport.h"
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
    road.read = [] (WindowDoor& controller) { return RoomResultImport (controller).ReadLocalTrimoraResults(); };
    return road;
}

Road CloudRoad()
{
    Road road;
    road.failureTitle = kCloudFailureTitle;
    road.hasResults = [] (WindowDoor& controller)
    {
        if (juce::File (controller.GetDspDir()).getChildFile (kCloudResultFile).existsAsFile())
            return true;
        controller.GetUi().ShowMessage (kDataMissingTitle, kDataMissingMessage, ControllerUi::Icon::warning);
        return false;
    };
    road.read = [] (WindowDoor& controller)
    {
        return RoomResultImport (controller).ReadCloudTrimoraResults (juce::File (controller.GetDspDir()).getChildFile (kCloudResultFile));
    };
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

bool ImportResults (WindowDoor& controller, const Road& road, CalibrationResultFiles::KeptFiles& staged)
{
    // The seam translates titles and whole texts; a text made of a sentence
    // and names has its sentence translated here.
    auto& ui = controller.GetUi();
    const auto& title = road.failureTitle;
    // Back to the measured group, which waits for every loudspeaker: on the
    // progress window's worker.
    bool returned = false;
    ui.RunWithProgress (kImportTitle, [&] (ControllerUi::Progress& progress)
    {
        progress.SetProgress (-1.0);
        returned = RoomResultImport (controller).ReturnToMeasuredGroup();
        // The pages see the group the results go to.
        controller.PublishView();
    });
    if (! returned)
    {
        ui.ShowMessage (title, kGroupGoneMessage, ControllerUi::Icon::warning);
        return false;
    }

    // The files are read and checked on a worker: nothing changes yet.
    RoomResultSet results;
    ui.RunWithProgress (kImportTitle, [&] (ControllerUi::Progress& progress)
    {
        progress.SetProgress (-1.0);
        results = road.read (controller);
    });
    if (! results.refused.isEmpty() || results.documentError.isNotEmpty())
    {
        ui.ShowMessage (title, DescribeRefused (results), ControllerUi::Icon::warning);
        return false;
    }
    if (results.results.empty())
    {
        ui.ShowMessage (title, kNoResultMessage, ControllerUi::Icon::warning);
        return false;
    }
    if (! results.missing.isEmpty() && ! ui.AskYesNo (title, DescribeMissing (results)))
        return false;

    // The calibration's files are kept aside first: a copy cancelled or
    // failed applies nothing, so the loudspeakers never play a calibration
    // the group's folder and the setup file do not hold.
    // The results name their group and loudspeakers: while the user
    // answered, another group or setup may have come in force, and then
    // nothing is applied.
    bool refused = false;
    const bool applied = CalibrationPageSupport::ApplyKeepingFiles (controller, results.AppliedFiles(), [&]
    {
        bool done = false;
        ui.RunWithProgress (kImportTitle, [&] (ControllerUi::Progress& progress)
        {
            progress.SetProgress (-1.0);
            done = RoomResultImport (controller).ApplyRoomResults (results);
            controller.PublishView();
        });
        refused = ! done;
        return done;
    }, staged);
    if (refused)
        ui.ShowMessage (title, kGroupLeftMessage, ControllerUi::Icon::warning);
    return applied;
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
    if (road.read != nullptr ? ! ImportResults (controller, road, staged) : ! CalibrationPageSupport::StageCalibrationFiles (controller, staged))
        return Outcome::failed;
    const bool saved = CalibrationPageSupport::WriteKeptResults (controller, kept, staged);
    if (onApplied)
        onApplied (saved);
    return Outcome::applied;
}
}
}

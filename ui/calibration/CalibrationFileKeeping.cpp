#include "CalibrationFileKeeping.h"

#include "CalibrationSetupWrites.h"

#include "controller/calibration/CalibrationRoadChanges.h"
#include "controller/window/WindowDoor.h"
#include "controller/view/SetupView.h"

namespace CalibrationPageSupport
{
namespace
{
// The copies made aside on a worker the user may stop; false, told, when
// nothing may be applied.
bool StageWithProgress (WindowDoor& controller, CalibrationResultFiles::KeptFiles& kept)
{
    auto& ui = controller.GetUi();
    if (! kept.HasFolder())
        return true;
    ui.RunWithProgress (kKeepingFilesTitle, [&kept] (ControllerUi::Progress& progress)
    {
        progress.SetProgress (-1.0);
        CalibrationResultFiles::Stage (kept, [&progress] { return progress.ShouldExit(); });
    });
    if (kept.stopped)
    {
        ui.ShowMessage (kKeepingFilesTitle, kKeepingStoppedMessage, ControllerUi::Icon::warning);
        return false;
    }
    if (kept.failure.isNotEmpty())
    {
        ui.ShowMessage (kKeepingFilesTitle, juce::translate (kKeepingFailedMessage) + "\n\n" + kept.failure,
                        ControllerUi::Icon::warning);
        return false;
    }
    return true;
}

}

bool ApplyKeepingFiles (WindowDoor& controller, const juce::StringArray& resultFiles, const std::function<bool()>& apply,
                        CalibrationResultFiles::KeptFiles& staged)
{
    const auto view = controller.View();
    staged = CalibrationResultFiles (controller).PlanTrimoraFiles (resultFiles, view->ActiveGroup());
    if (! StageWithProgress (controller, staged))
        return false;
    if (apply == nullptr || ! apply())
    {
        CalibrationResultFiles::Discard (staged);
        return false;
    }
    // The results the import took in the end (a road that names them only
    // as it imports): small files it has just read.
    staged.resultFiles = controller.GetImportedResultFiles();
    CalibrationResultFiles::Stage (staged);
    return true;
}

bool StageCalibrationFiles (WindowDoor& controller, CalibrationResultFiles::KeptFiles& staged)
{
    const auto view = controller.View();
    staged = CalibrationResultFiles (controller).PlanImportedFiles (view->ActiveGroup());
    return StageWithProgress (controller, staged);
}

bool KeepCalibrationFiles (WindowDoor& controller)
{
    CalibrationResultFiles::KeptFiles staged;
    StageCalibrationFiles (controller, staged);
    return WriteAndTell (controller, staged);
}

bool WriteAndTell (WindowDoor& controller, CalibrationResultFiles::KeptFiles& staged)
{
    auto& ui = controller.GetUi();
    const bool staging = staged.HasFolder() && staged.staging != juce::File();
    auto kept = std::make_shared<CalibrationResultFiles::KeptFiles> (std::move (staged));
    const bool written = StoreAndWait (controller, CalibrationRoadChanges::ConfirmAndWriteKeeping (kept));
    // The step has answered: what it kept and skipped is the page's to read.
    staged = std::move (*kept);
    // A write dropped before it began leaves the copies aside unused.
    if (! written)
        CalibrationResultFiles::Discard (staged);
    if (staging && ! written && staged.failure.isNotEmpty())
        ui.ShowMessage (kKeepingFilesTitle, juce::translate (kKeepingFailedMessage) + "\n\n" + staged.failure,
                        ControllerUi::Icon::warning);
    if (written && ! staged.skipped.isEmpty())
        ui.ShowMessage (kKeepingFilesTitle, juce::translate (kSkippedFilesMessage) + "\n\n" + staged.skipped.joinIntoString ("\n"),
                        ControllerUi::Icon::warning);
    return written;
}
}

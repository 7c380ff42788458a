/*
 * Writes the open setup together with the calibration files kept for its active group.
 * CopyTrimoraFiles plans and stages the files, then WriteSetupKeeping passes the controller a
 * writer that commits setup and files together.
 */
#include "KeptCalibrationWrite.h"

#include "controller/core/MainController.h"
#include "controller/setupfiles/SetupSaveAs.h"

CalibrationResultFiles::KeptFiles KeptCalibrationWrite::PlanForActiveGroup (const juce::StringArray& resultFiles) const
{
    return CalibrationResultFiles::PlanFor (controller.Door(), resultFiles, controller.IsCloudCalibrated(), controller.GetGroupFolder());
}

bool KeptCalibrationWrite::WriteSetupKeeping (CalibrationResultFiles::KeptFiles& kept)
{
    const auto path = controller.GetCurrentSetupPath();
    // Without a folder, a staging place or a complete staging, the plan is discarded before the
    // setup is written alone.
    if (! kept.HasFolder() || kept.staging == juce::File() || ! kept.Ready())
    {
        CalibrationResultFiles::Discard (kept);
        return controller.WriteSetup (path, false);
    }
    const auto pendingList = juce::File (controller.GetFolders().GetSystemDir()).getChildFile (SetupSaveAs::kPendingListName);
    // The writer holds kept and pendingList by reference, so it may only be called before this
    // method returns.
    return controller.WriteSetup (path, [&kept, &pendingList] (const juce::File& target, const juce::MemoryBlock& content)
    {
        return CalibrationResultFiles::Commit (kept, target, content, pendingList);
    });
}

CalibrationResultFiles::KeptFiles KeptCalibrationWrite::CopyTrimoraFiles (const std::function<bool()>& shouldStop)
{
    if (! CalibrationResultFiles::AnyCalibrationKept (controller.Door()))
        return {};
    auto kept = PlanForActiveGroup (controller.GetImportedResultFiles());
    CalibrationResultFiles::Stage (kept, shouldStop);
    // If staging did not get ready, the setup is not written here, and the caller finds that state
    // in the returned plan.
    if (kept.HasFolder() && kept.Ready())
        WriteSetupKeeping (kept);
    return kept;
}

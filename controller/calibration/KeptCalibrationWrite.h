#pragma once

#include "CalibrationResultFiles.h"

#include <functional>

class MainController;

// The setup written with a calibration's kept files, from the calling
// thread: the bus side's own (a step on the user-action thread, a run's
// end). The live setup and its active group are read and written here, so
// no page reaches this; a page asks for the write by
// CalibrationRoadChanges::ConfirmAndWriteKeeping.
class KeptCalibrationWrite
{
public:
    explicit KeptCalibrationWrite (MainController& controller) noexcept : controller (controller) {}

    // What to keep where, for the active group of the live setup.
    CalibrationResultFiles::KeptFiles PlanForActiveGroup (const juce::StringArray& resultFiles) const;
    // Writes the open setup to its file, with the staged files put in the
    // group's folder as one (CalibrationResultFiles::Commit); a plain write
    // when nothing was staged. False when nothing was written (told as a
    // failed write).
    bool WriteSetupKeeping (CalibrationResultFiles::KeptFiles& kept);
    // Plan, Stage and WriteSetupKeeping at once for the files of the last
    // import; nothing without one.
    CalibrationResultFiles::KeptFiles CopyTrimoraFiles (const std::function<bool()>& shouldStop = {});

private:
    MainController& controller;
};

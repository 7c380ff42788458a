#pragma once

#include "controller/calibration/CalibrationResultFiles.h"

#include <juce_core/juce_core.h>

#include <functional>

class WindowDoor;

namespace CalibrationPageSupport
{
    constexpr const char* kKeepingFilesTitle = "Keeping the calibration files";
    constexpr const char* kKeepingStoppedMessage = "Keeping the calibration files was cancelled. Nothing was changed.";
    constexpr const char* kKeepingFailedMessage = "The calibration files could not be kept with the group. Nothing was changed.";
    constexpr const char* kSkippedFilesMessage
        = "These files were not kept with the group: they are not regular files, or are larger than any file a calibration makes.";

    // Applies a calibration's results with its files: the files are copied
    // aside (into staged) on a worker behind a progress window the user may
    // cancel, then apply runs; the copies go into the group's folder with
    // the setup's write (WriteKeptResults). A cancelled or failed copy
    // applies nothing (told). A setup without a file gets no files. False
    // when nothing was applied.
    bool ApplyKeepingFiles (WindowDoor& controller, const juce::StringArray& resultFiles, const std::function<bool()>& apply,
                            CalibrationResultFiles::KeptFiles& staged);

    // The files of the import already applied, copied aside the same way
    // for a write to come; false when nothing may be kept (told). Nothing is
    // copied when no import was taken since the last measurement: a run the
    // user declined never joins the group's folder.
    bool StageCalibrationFiles (WindowDoor& controller, CalibrationResultFiles::KeptFiles& staged);

    // Writes the open setup to its file (on the bus side, waited for as
    // WriteSetupAndWait)
    // with the files of the import already applied kept in the group's
    // folder, as one; what the page did is the user's then. Files not kept
    // are named, and a copy cancelled or failed is told and the setup
    // written without them. False when the setup was not written.
    bool KeepCalibrationFiles (WindowDoor& controller);

    // The setup written with the staged files kept in the group's folder, as
    // one; what went wrong with the files, or what was not kept, is told.
    bool WriteAndTell (WindowDoor& controller, CalibrationResultFiles::KeptFiles& staged);
}

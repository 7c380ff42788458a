#pragma once

#include "controller/calibration/CalibrationResultFiles.h"

#include <juce_core/juce_core.h>

class WindowDoor;

namespace CalibrationPageSupport
{
    constexpr const char* kNameTheSetupMessage
        = "This setup has never been saved. Please give it a name: the calibration is saved with the setup.";
    constexpr const char* kKeepUnsavedQuestion
        = "The setup has no name yet. Keep the calibration without saving it for now? Choose No to name the setup.";

    struct KeptResults
    {
        bool keep = false;
        juce::String writeTo;   // empty: kept in memory only, until the user saves the setup
    };

    // Before a calibration's results are applied: a saved setup asks whether
    // to keep them (and write them to its file); a setup never saved is named
    // first, the user told why, and a refused name asks whether to keep the
    // results in memory or name the setup again.
    KeptResults AskToKeepResults (WindowDoor& controller);

    // After the results were applied: writes the setup where the user chose
    // (on the bus side, waited for as WriteSetupAndWait), with the
    // calibration's files staged (ApplyKeepingFiles) put in the group's
    // folder in the same step, as one. False when the results stay in
    // memory only (a failed write is told); staged files not written are
    // dropped.
    bool WriteKeptResults (WindowDoor& controller, const KeptResults& kept, CalibrationResultFiles::KeptFiles& staged);
    bool WriteKeptResults (WindowDoor& controller, const KeptResults& kept);

    // Before results are applied to a setup never saved: writes it where the
    // user chose, so that its data folder, where the calibration's files
    // go, exists. False when that write failed (told); true when there is
    // nothing to write.
    bool NameBeforeApplying (WindowDoor& controller, const KeptResults& kept);
}

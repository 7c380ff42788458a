#pragma once

#include "CalibrationResultFiles.h"

#include "controller/core/SetupChange.h"

#include <juce_core/juce_core.h>

class MainController;
class WindowDoor;

// The calibration pages' clicks and clean-ups that go through the calibration
// roads, as changes for MainController::RequestSetupChange: made on the bus
// side, in turn with every other request, for the loudspeaker the page names
// by its unique name. A loudspeaker that is gone changes nothing and answers
// false. (The changes of the setup's own values are CalibrationChanges.)
namespace CalibrationRoadChanges
{
    // A click on the phase alignment's grid (SybrelAlignment::SelectSybrelPair):
    // false also for a loudspeaker that cannot be one of a pair.
    SetupChange SybrelPairClick (WindowDoor& controller, const juce::String& uniqueName);
    // A click on the woofer-system grid (OxLemCalibration::SelectOxLemPair):
    // false also for a loudspeaker that cannot be one of a pair.
    SetupChange OxLemPairClick (WindowDoor& controller, const juce::String& uniqueName);
    // A loudspeaker a room measurement played through gets back what the
    // setup holds for it (SpeakerMeasurement::RestoreMeasuredLoudspeaker).
    SetupChange RestoreMeasuredLoudspeaker (WindowDoor& controller, const juce::String& uniqueName);
    // The setup written keeping the staged files, at the user's word, as a
    // step for WindowDoor::RequestSetupStep (made on the user-action thread
    // after what the page asked before it): what the page did becomes the
    // user's setup, then the setup is written with the staged files put in
    // the group's folder as one (KeptCalibrationWrite). kept tells what was
    // kept and skipped once the step has answered.
    SetupStep ConfirmAndWriteKeeping (std::shared_ptr<CalibrationResultFiles::KeptFiles> kept);
}

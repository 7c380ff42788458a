#pragma once

#include "controller/core/SetupChange.h"

#include <juce_core/juce_core.h>

class MainController;
class WindowDoor;

// What the calibration pages change in the open setup and its loudspeakers,
// as changes for MainController::RequestSetupChange: made on the bus side,
// in turn with every other request. A page names a group by its id
// (GroupView::id) and a loudspeaker by its unique name; a change whose group
// or loudspeaker is gone changes nothing and answers false.
//
// The pair clicks and the return of measured loudspeakers to their settings
// walk the calibration roads and live beside them
// (controller/calibration/CalibrationRoadChanges.h).
namespace CalibrationChanges
{
    // The room calibration's EQ: 0 individual, 1 symmetrical pairs.
    SetupChange SymmetricalEq (int groupId, int symmetrical);
    // The serial of the microphone the group is calibrated with.
    SetupChange MicrophoneSerial (int groupId, const juce::String& serial);
    // The road the group's room calibration takes: the cloud's or the local
    // optimiser's.
    SetupChange CloudCalibrated (int groupId, bool cloud);
    // The woofer-system mode and crossover window (Hz) the group keeps.
    SetupChange BassExtension (int groupId, int mode, int lowerHz, int upperHz);
    // The group's loudness calibration: the standard's signal level (LUFS),
    // its SPL target (dB SPL) and the calibrated level (dB; the group's
    // "not calibrated" value removes it).
    SetupChange Loudness (int groupId, int signalLevel, int targetLevel, float calibratedLevel);

    // How a loudspeaker is shown, which also sets what its indicators and
    // mute say (NodeImageStates): one loudspeaker's requests.
    SetupChange ImageState (const juce::String& uniqueName, const juce::String& state);

    // The active group's bass management sent to its loudspeakers again (the
    // subwoofers' and monitors' routing): every member's few requests, in
    // one change.
    SetupChange BassManagement();

    // The serial of the microphone in use written into the adapter, which
    // keeps it for the next start.
    SetupStep SerialIntoAdapter (const juce::String& serial);

    // What the page did so far becomes the user's setup (the confirmed
    // setup a page's work is kept apart from, MainController::
    // ConfirmSetupWork), after every request the page made before it.
    SetupChange ConfirmPageWork (WindowDoor& controller);
}

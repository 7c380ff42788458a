#pragma once

#include "controller/core/MainController.h"

class SpeakerNode;
class SystemSetup;

// The pairs the phase alignment and the woofer-system calibration form on
// their grids: two loudspeakers clicked one after the other. Bus side: a
// click's request, with the controller lock held.
namespace CalibrationPairing
{
    // The node of the setup with this unique name; null when none (or the
    // name is empty).
    SpeakerNode* Find (const SystemSetup& setup, const juce::String& uniqueName);
    // A new click on a calibration grid: halves no longer in the setup are
    // forgotten and the halves shown so far go back to their layout look.
    void Restart (MainController::PairSelection& selection, const SystemSetup& setup);
    // The pair's partner as the calibrations store it: the partner's serial.
    void LinkPartner (SpeakerNode& from, SpeakerNode& to);
    // The main loudspeaker of a pair clicked: it flashes; with a partner
    // clicked before, the two are linked both ways and the selection starts
    // afresh.
    void ChooseMain (MainController::PairSelection& selection, const SystemSetup& setup, SpeakerNode& main);
}

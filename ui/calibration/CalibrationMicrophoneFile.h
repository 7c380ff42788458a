#pragma once

#include <juce_core/juce_core.h>

class WindowDoor;

namespace CalibrationPageSupport
{
    // The microphone-file check of a calibration's Start: the cloud probe, the
    // correction-file check, a download and the serial written into the
    // adapter wait on the network, so they run on a worker behind a progress
    // window; the outcome is told here. False when nothing may be measured
    // (told, or the check's window was cancelled).
    bool CheckMicrophoneFile (WindowDoor& controller, const juce::String& serial, bool cloudMethod, bool askCloudForFile,
                              const juce::String& noCorrectionFileMessage);
}

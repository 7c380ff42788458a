/*
 * Runs the microphone check behind a progress window and turns its outcome into a yes or no for
 * measuring. The work inside the window only fills in the outcome; the serial request and the
 * messages wait until the window has closed.
 */
#include "CalibrationMicrophoneFile.h"

#include "controller/calibration/CalibrationServices.h"
#include "controller/changes/CalibrationChanges.h"
#include "controller/calibration/MicrophoneFileCheck.h"
#include "controller/cloud/CloudAccount.h"
#include "controller/window/WindowDoor.h"

namespace CalibrationPageSupport
{
bool CheckMicrophoneFile (WindowDoor& c, const juce::String& serial, bool cloudMethod, bool askCloudForFile,
                          const juce::String& noCorrectionFileMessage)
{
    // Starts as noCloud, so an outcome that was never assigned ends in the connection message and
    // false, not in a measurement.
    auto outcome = MicrophoneFileCheck::Outcome::noCloud;
    auto* cloud = c.GetCloud();
    auto* services = c.GetCalibration();
    auto* microphone = services != nullptr ? &services->GetMicrophoneCorrection() : nullptr;
    if (! c.GetUi().RunWithProgress ("Microphone correction file", [&] (ControllerUi::Progress& progress)
        {
            progress.SetProgress (-1.0);
            progress.SetStatus ("Checking the microphone correction file...");
            outcome = MicrophoneFileCheck::Run (cloud, microphone, cloudMethod, serial, askCloudForFile);
        }))
    {
        // A cancelled run returns before the outcome is read, so no serial is requested even if
        // the check had already chosen writeSerial.
        c.GetUi().ShowMessage ("Microphone correction file", juce::translate (CloudAccount::kRequestCancelled),
                               ControllerUi::Icon::info);
        return false;
    }

    // The serial goes into the adapter on the bus side, before the
    // measurement the page asks for next.
    if (outcome == MicrophoneFileCheck::Outcome::writeSerial)
        c.RequestSetupStep (c.View().SetupId(), CalibrationChanges::SerialIntoAdapter (serial));

    switch (outcome)
    {
        case MicrophoneFileCheck::Outcome::noCorrectionFile:
            c.GetUi().ShowMessage ("Error", noCorrectionFileMessage, ControllerUi::Icon::warning);
            return false;
        case MicrophoneFileCheck::Outcome::noCloud:
            c.GetUi().ShowMessage ("Cloud connection error", "Please check your Internet connection and then press Start Calibration!",
                                   ControllerUi::Icon::warning);
            return false;
        // Passes like ready: the serial was requested above, and the request's result is not
        // looked at here.
        case MicrophoneFileCheck::Outcome::writeSerial:
        case MicrophoneFileCheck::Outcome::ready:
            break;
    }
    return true;
}
}

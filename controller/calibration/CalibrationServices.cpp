#include "CalibrationServices.h"

#include "controller/window/WindowDoor.h"

CalibrationServices::CalibrationServices (WindowDoor& c)
    // The calibration pages need the microphone's file whether or not the
    // start-up asked the cloud for it; the desktop is the user's (or the test's).
    : microphone (c.GetFolders().GetDspDir(), MicrophoneCorrection::CloudSource ([&c] { return c.GetCloud(); }),
                  c.GetFolders().GetLocations().desktop)
{
}

std::unique_ptr<CalibrationHooks> CalibrationServices::Factory (WindowDoor& controller)
{
    return std::make_unique<CalibrationServices> (controller);
}

void CalibrationServices::CheckMicCorrectionFile (const juce::String& adapterMicSerial)
{
    microphone.CheckMicCorrectionFile (adapterMicSerial);
}

std::optional<double> CalibrationServices::ReadMicCorrection (const juce::String& serial)
{
    return microphone.ReadMicCorrection (serial);
}

void CalibrationServices::BreakOffCloudCleanUps()
{
    cloudCleanUps.BreakOffAll();
}

#pragma once

#include "CloudSessionCleanUps.h"
#include "MicrophoneCorrection.h"

#include "controller/core/CalibrationHooks.h"

#include <memory>

class WindowDoor;

// What the calibration keeps for as long as its controller lives: the
// measurement microphone's correction file and the cloud sessions'
// clean-ups. The controller owns it (made by Factory in Initialise, once the
// cloud addresses are set) as its CalibrationHooks; the calibration roads and
// pages reach it by MainController::GetCalibration.
class CalibrationServices final : public CalibrationHooks
{
public:
    explicit CalibrationServices (WindowDoor& controller);

    // For MainController::Options::calibrationFactory.
    static std::unique_ptr<CalibrationHooks> Factory (WindowDoor& controller);

    MicrophoneCorrection& GetMicrophoneCorrection() noexcept override { return microphone; }
    CloudSessionCleanUps& GetCloudCleanUps() noexcept override { return cloudCleanUps; }

    void CheckMicCorrectionFile (const juce::String& adapterMicSerial) override;
    std::optional<double> ReadMicCorrection (const juce::String& serial) override;
    void BreakOffCloudCleanUps() override;

private:
    MicrophoneCorrection microphone;
    CloudSessionCleanUps cloudCleanUps;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalibrationServices)
};

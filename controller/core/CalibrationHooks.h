#pragma once

#include <juce_core/juce_core.h>

#include <optional>

class CloudSessionCleanUps;
class MicrophoneCorrection;

// The part of the calibration the controller owns for as long as it lives,
// and what the controller itself asks of it: the correction file of the adapter's microphone (fetched
// at start-up, read each time the adapter is found again) and the cloud
// sessions' clean-ups, broken off when the program ends. The calibration side
// (controller/calibration/CalibrationServices) implements it; a controller
// made without one does none of this.
class CalibrationHooks
{
public:
    virtual ~CalibrationHooks() = default;

    // Fetches the correction file of the adapter's microphone when it is
    // not here yet (from the cloud, else from the desktop). Blocks for the
    // web requests.
    virtual void CheckMicCorrectionFile (const juce::String& adapterMicSerial) = 0;

    // The sensitivity correction (dB) from the microphone's local file; none
    // when the file is missing or holds no usable value.
    virtual std::optional<double> ReadMicCorrection (const juce::String& serial) = 0;

    // Breaks off every cloud session clean-up under way, once each, and
    // returns once all have returned; none starts afterwards.
    virtual void BreakOffCloudCleanUps() = 0;

    // For the calibration roads and pages, which know these types.
    virtual MicrophoneCorrection& GetMicrophoneCorrection() = 0;
    // Where cancelled cloud calibration sessions are ended on the service.
    virtual CloudSessionCleanUps& GetCloudCleanUps() = 0;
};

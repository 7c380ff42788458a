#pragma once

#include <juce_core/juce_core.h>

class CloudService;
class MicrophoneCorrection;

// What a room calibration's Start learns from the cloud and the microphone
// folder before the measurement: the cloud probe, the correction-file check
// and, for the local method, the download. It waits on the network (the
// probe alone up to five seconds), so it runs on a worker; the caller tells
// the user and touches the adapter afterwards, on the message thread.
struct MicrophoneFileCheck
{
    enum class Outcome
    {
        ready,              // measure
        writeSerial,        // measure, after writing the serial into the adapter: the cloud knows its file
        noCorrectionFile,   // local method: the file is neither here nor to be had
        noCloud,            // cloud method: the cloud does not answer
    };

    // askCloudForFile: the cloud method also asks whether the cloud knows the
    // microphone's file (the room calibration does; the woofer-system
    // calibration only needs the cloud to answer).
    static Outcome Run (CloudService* cloud, MicrophoneCorrection* microphone, bool cloudMethod, const juce::String& serial,
                        bool askCloudForFile = true);
};

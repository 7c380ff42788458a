/*
 * Decides whether a calibration may start. The local method needs the microphone's correction file
 * on disk and tries a download when it is not there; the cloud method needs a server that answers,
 * and the file only changes which outcome it gives.
 */
#include "MicrophoneFileCheck.h"

#include "controller/cloud/CloudService.h"
#include "MicrophoneCorrection.h"

MicrophoneFileCheck::Outcome MicrophoneFileCheck::Run (CloudService* cloud, MicrophoneCorrection* microphone, bool cloudMethod,
                                                       const juce::String& serial, bool askCloudForFile)
{
    const bool cloudReachable = cloud != nullptr && cloud->IsCloudServerAvailable();

    if (! cloudMethod)
    {
        const auto status = microphone != nullptr ? microphone->CheckMicFile (MicrophoneCorrection::kLocal, serial) : juce::String();
        if (status == MicrophoneCorrection::kMicFoundLocally)
            return Outcome::ready;
        // Reached only when the file was not found locally. A null microphone skips the download
        // and gives noCorrectionFile.
        return microphone != nullptr && microphone->DownloadMicCalFile (serial) ? Outcome::ready : Outcome::noCorrectionFile;
    }

    if (! cloudReachable)
        return Outcome::noCloud;
    if (! askCloudForFile)
        return Outcome::ready;
    const auto status = microphone != nullptr ? microphone->CheckMicFile (MicrophoneCorrection::kCloud, serial) : juce::String();
    // An unknown serial still gives ready, so a missing file does not block the cloud method.
    return status == MicrophoneCorrection::kMicFoundLocally || status == MicrophoneCorrection::kMicFoundInCloud ? Outcome::writeSerial
                                                                                                               : Outcome::ready;
}

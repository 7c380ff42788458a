#pragma once

#include <juce_core/juce_core.h>

// What tells the cloud calibration of a room from that of a woofer system:
// file and script names, reply words, the texts a failure leaves, timer
// periods and the run's time-out. One session client serves both kinds
// (CloudCalibrationSession); Room() and WooferSystem() give the two.
struct CloudCalibrationKind
{
    juce::String logWord;                 // "CloudTrimora": log lines read "In CloudTrimora.<call>(), ..."
    juce::String descriptionFile;         // packed with the recordings
    juce::String statusFile;              // the service's progress report, as last polled
    juce::String statusScript;            // fills statusFile
    int statusPollMs = 1000;
    int keepAliveMs = 20000;
    juce::String calType;                 // sent as "cal_type" when not empty
    juce::String runScript;
    int runTimeoutMs = 1200000;
    juce::String doneWord;                // the result archive is ready
    juce::StringArray failureWords;       // the service holds an error text instead
    juce::String runNoValueStatus, runExceptionStatus;
    juce::String runNoValueMessage, runExceptionMessage;
    juce::String durationScript;
    juce::String downloadScript;          // "trimoraDownload.php"
    juce::String descriptionMissingStatus;
    // The room result arrives as a file of the status report's name: the
    // report is removed before unpacking, so only the archive can leave it.
    bool statusFileIsResult = false;

    static CloudCalibrationKind Room();
    // The woofer-system run may take longer for every three woofer extensions.
    static CloudCalibrationKind WooferSystem (int activeWooferExtensions);

    static constexpr int kWooferSystemRunStepMs = 1320000;
    // 1320000 ms × (1 + n / 3), n the active woofer extensions (whole part).
    static int WooferSystemRunTimeoutMs (int activeWooferExtensions);

    bool IsRunWord (const juce::String& reply) const { return reply == doneWord || failureWords.contains (reply); }
};

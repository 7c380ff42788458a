#pragma once

#include <juce_core/juce_core.h>

// What a woofer-system measurement reports, and what its end tells the
// user: the page's side of an OxLemMeasurementRun, which the bus side runs
// (CalibrationRuns::OxLemMeasurement).
struct OxLemMeasurementReport
{
    static constexpr int kCountdownSeconds = 5;
    static constexpr int kRetryPauseMs = 500;
    static constexpr int kAfterPairMs = 300;
    static constexpr int kWaitSliceMs = 50;
    static constexpr float kSilenceDb = -130.0f;

    struct Result
    {
        int loudspeakerCount = 0;   // one per woofer extension, one per monitor measured
        int recordings = 0;         // files kept
        int pairs = 0;              // woofer extensions visited
        bool failed = false;        // a recording stayed unusable after its last attempt
        bool stopped = false;       // the stop request ended it early
        // The group the page showed was not, or stopped being, the one in
        // force (a remote's group button): nothing more measured.
        bool groupLeft = false;
    };

    enum class Outcome { cancelled, failed, groupLeft, measured };

    static Outcome Judge (const Result& result, bool userCancelled);
    static juce::String OutcomeTitle (Outcome outcome);
    static juce::String OutcomeMessage (Outcome outcome);

    static juce::String CountdownStatus (int secondsLeft);
};

#pragma once

#include <juce_core/juce_core.h>

// What a room measurement at one microphone position reports, and what its
// end tells the user: the page's side of a RoomMeasurementRun, which the
// bus side runs (CalibrationRuns::RoomMeasurement).
struct RoomMeasurementReport
{
    static constexpr int kMethodCloud = 0;
    static constexpr int kMethodLocal = 1;
    static constexpr int kCountdownSeconds = 5;
    static constexpr int kRetryPauseMs = 500;
    static constexpr int kWaitSliceMs = 50;
    static constexpr float kSilenceDb = -130.0f;

    struct Result
    {
        int toMeasure = 0;
        int measured = 0;
        bool failed = false;
        bool stopped = false;    // the stop request ended it early
        // Why a failed run failed, and on which loudspeaker.
        // groupLeft: the group the page showed was not, or stopped being,
        // the one in force (a remote's group button): nothing more measured.
        enum class Cause { none, level, microphone, loudspeaker, groupLeft } cause = Cause::none;
        juce::String failedLoudspeaker;
    };

    enum class Outcome { cancelled, nothingToMeasure, failed, measured };

    // Classes that take part in a room measurement.
    static bool IsMeasuredClass (const juce::String& modelClassName);
    static juce::String CaptureFileName (const juce::String& uniqueName, int position);
    static juce::String CountdownStatus (int secondsLeft);
    static juce::String MeasuringStatus (int position, const juce::String& name, int i, int count);

    // What the run's end tells the user: first match of cancel, nothing to
    // measure, a failure; otherwise the position was measured.
    static Outcome Judge (const Result& result, bool userCancelled);
    static juce::String OutcomeTitle (Outcome outcome);
    static juce::String OutcomeMessage (Outcome outcome);
    // A failed run's message: the cause and the loudspeaker it failed on.
    static juce::String FailureMessage (const Result& result);
    // The question after a position in multi-point mode (positionsMeasured
    // counted after the position just finished).
    static juce::String PositionDoneTitle (int positionsMeasured);
};

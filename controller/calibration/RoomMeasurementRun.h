#pragma once

#include "controller/core/ControllerUi.h"
#include "controller/core/GroupInForce.h"

#include <juce_core/juce_core.h>

#include <vector>

class MainController;
class WindowDoor;
class SpeakerNode;

// The room measurement at one microphone position: every loudspeaker of the
// active group plays its measurement signal in turn while the adapter
// records; a capture that is too loud or too quiet is taken again at another
// level, up to five times. Each kept capture is a WAV file in the DSP folder
// and an entry of the optimiser's description file.
//
// Runs on a worker thread. The stop request is heard in every loop and every
// wait, and by a capture between two of its reports; after it nothing more
// is sent but the silence. The system is left at -130 dB whichever way the
// run ends.
class RoomMeasurementRun
{
public:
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

    // positionsMeasured: 0 for the primary position, k for optional position k.
    // seen: the setup and group the page showed (empty: the ones in force as
    // the run begins); the run measures that group or none.
    RoomMeasurementRun (WindowDoor& controller, int positionsMeasured, int method, GroupInForce seen = {});

    Result Run (ControllerUi::Progress& progress);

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

private:
    void Wait (ControllerUi::Progress& progress, int ms);
    bool MeasureOne (ControllerUi::Progress& progress, SpeakerNode& node, Result& result);

    MainController& controller;
    const int position;
    const int method;
    const GroupInForce seen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomMeasurementRun)
};

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class MainController;

// What must hold before a calibration measures at a microphone position, for
// the room page's Start, its next position in multi-point mode, the phase
// alignment and the woofer systems alike. In this order, the first that
// fails naming the box to show: the pairs (the phase and woofer-system pages
// only), the adapter online, every loudspeaker of the group online, the
// microphone connected, and only then its level; a noisy room only asks.
//
// The check reads and changes nothing: no loudspeaker's picture, no level.
class CalibrationStartCheck
{
public:
    // Who asks: each page words two of the boxes its own way.
    enum class Page { room, phaseAlignment, wooferSystem };

    enum class Problem
    {
        none,
        pairsIncomplete,       // a subwoofer or woofer extension has no monitor paired
        adapterOffline,
        loudspeakerOffline,    // a loudspeaker of the group does not answer
        microphoneMissing,
        microphoneTooQuiet
    };

    // What the check looks at. The level is read only once the microphone
    // is known to be connected: -1 too quiet, 0 good, 1 a noisy room.
    struct Readings
    {
        bool pairsComplete = true;
        bool adapterOnline = false;
        bool loudspeakerOffline = false;
        bool microphoneConnected = false;
        std::function<int()> microphoneLevel;
    };

    struct Result
    {
        Problem problem = Problem::none;
        bool noisy = false;              // ask whether to go on despite the background noise
        juce::String title, message;     // the box for the problem; empty when none

        bool Failed() const noexcept { return problem != Problem::none; }
    };

    static Result Decide (Page page, const Readings& readings);
    // Reads the controller's adapter, the active group and, for the phase
    // and woofer-system pages, their pairs.
    static Result Run (MainController& controller, Page page);

    static juce::String Title (Problem problem, Page page);
    static juce::String Message (Problem problem, Page page);

    static constexpr const char* kNoisyTitle = "High background noise level";
    static constexpr const char* kNoisyQuestion = "The background noise measured by the microphone is high. Continue anyway?";
};

#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class MainController;
struct SetupView;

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
    // Reads the controller's adapter, and from the latest copy of the setup
    // (MainController::View) the active group and, for the phase and
    // woofer-system pages, their pairs. Sends nothing and waits for nothing:
    // a page's check.
    static Result Run (MainController& controller, Page page);

    // The pairs as a copy of the setup shows them. The phase alignment's:
    // every subwoofer of the group has an online monitor of the group as its
    // partner. The woofer systems': every woofer extension of the group is
    // online, with an online monitor of the group as its partner. False
    // for a setup without loudspeakers.
    static bool SybrelPairsComplete (const SetupView& view);
    static bool WooferSystemPairsComplete (const SetupView& view);

    static juce::String Title (Problem problem, Page page);
    static juce::String Message (Problem problem, Page page);

    static constexpr const char* kNoisyTitle = "High background noise level";
    static constexpr const char* kNoisyQuestion = "The background noise measured by the microphone is high. Continue anyway?";
};

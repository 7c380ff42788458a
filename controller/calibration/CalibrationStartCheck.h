#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class MainController;
class WindowDoor;
struct SetupView;

// What must hold before a calibration measures at a microphone position, for
// the room page's Start, its next position in multi-point mode, the phase
// alignment and the woofer systems alike. In this order, the first that
// fails naming the box to show: the pairs (the phase and woofer-system pages
// only), the adapter online, every loudspeaker of the group online, the
// microphone connected, and only then its level; a noisy room only asks.
//
// The check reads and changes nothing: no loudspeaker's picture, no level.
// Pass is the check as the pages run it, with its boxes and questions.
class CalibrationStartCheck
{
public:
    // Who asks: the phase and woofer-system pages check their pairs first,
    // each naming its own pairs; every other box reads the same on all pages.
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
    static Result Run (WindowDoor& controller, Page page);

    // The pairs as a copy of the setup shows them. The phase alignment's:
    // every subwoofer of the group has an online monitor of the group as its
    // partner. The woofer systems': every woofer extension of the group is
    // online, with an online monitor of the group as its partner. False
    // for a setup without loudspeakers.
    static bool SybrelPairsComplete (const SetupView& view);
    static bool WooferSystemPairsComplete (const SetupView& view);

    static juce::String Title (Problem problem, Page page);
    static juce::String Message (Problem problem, Page page);

    // What runs the check for a page, and what surrounds it.
    struct Start
    {
        Page page = Page::room;
        // Where the microphone is to stand: 0 the primary listening
        // position, k the k-th optional one.
        int position = 0;
        // The measurement measures the group: its loudspeakers show the
        // "layout" picture once the check passed, also while the user is
        // asked to start.
        bool showGroupAsMeasured = false;
        // The page's own question to start ("Start Trimora"); none where
        // the user chose to measure already ("Measure" for the next position).
        std::function<bool()> askToStart;
        // What a start that does not go on gives back (the next position:
        // the pictures the measurement set).
        std::function<void()> onRefused;
    };

    // Everything before a calibration measures, the same for the room page,
    // its next position, the phase alignment and the woofer systems: the
    // check, its box when it fails (information icon), the group shown as
    // measured, a noisy room's question, the page's question to start, and
    // the microphone noted where the user put it (once the user agreed to
    // measure: where no question follows, before the check, which then
    // listens to it there). True when the measurement may start.
    static bool Pass (WindowDoor& controller, const Start& start);

    static constexpr const char* kNoisyTitle = "High background noise level";
    static constexpr const char* kNoisyQuestion = "The background noise measured by the microphone is high. Continue anyway?";
};

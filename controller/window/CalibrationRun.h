#pragma once

#include "controller/core/ControllerUi.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

struct CalibrationRunWork;
class CalibrationRunner;

// A calibration run a page asks of the bus side (a room or woofer-system
// measurement, the reference-level search, the phase alignment's sweep, a
// room optimisation's results read or applied, the woofer-system results
// imported, a firmware update):
// made there, on a thread of the bus side's own, for the setup and group the
// page saw (WindowDoor::RequestCalibrationRun). The window carries one it
// was given by CalibrationRuns (controller/calibration/) and never opens it:
// what it runs is declared only in CalibrationRunWork.h, which no page
// includes.
struct CalibrationRun
{
    CalibrationRun() = default;
    template <typename Run, typename Work = CalibrationRunWork>
    CalibrationRun (juce::String whatIsRun, Run run)
        : what (std::move (whatIsRun)), work (Work::Make (std::move (run)))
    {
    }

    // For the log and the refusal: "The reference level search".
    juce::String what;
    std::shared_ptr<const CalibrationRunWork> work;
};

// What the bus side publishes of a run it was asked for, swapped whole.
struct CalibrationRunShown
{
    enum class Stage
    {
        asked,      // behind what the page asked before it
        running,
        ended,      // ran to its end, stopped or not: its outcome is the run's own
        refused     // never started; refusal says why
    };

    Stage stage = Stage::asked;
    double fraction = 0.0;   // 0..1, or -1 for "busy"
    juce::String status;     // in the user's language
    juce::String refusal;    // in the system's words, to be translated

    bool IsOver() const noexcept { return stage == Stage::ended || stage == Stage::refused; }
};

// A page's hold on a run it asked for: it reads what the bus side published
// of it, without waiting, and may ask it to stop. The run keeps going when
// the page lets go of it; the controller's end stops it.
class CalibrationRunState
{
public:
    CalibrationRunState();

    std::shared_ptr<const CalibrationRunShown> Shown() const;
    bool IsOver() const { return Shown()->IsOver(); }
    bool WasRefused() const { return Shown()->stage == CalibrationRunShown::Stage::refused; }

    // The run stops at its next look (it looks in every loop); one not
    // started yet never starts.
    void RequestStop();
    bool IsStopAsked() const noexcept { return stopAsked.load(); }

    // For a progress window's worker, never the window's thread: shows the
    // run's progress and status as they are published, passes on a stop the
    // user asks (progress.ShouldExit), and returns once the run is over:
    // true when it ran (ended), false when it was refused.
    bool Follow (ControllerUi::Progress& progress);

    static constexpr int kFollowLookMs = 50;

    // Follows the run in a progress window of the user interface until it
    // is over; the user's Cancel reaches the run at the click. False when
    // the user cancelled.
    static bool FollowInWindow (ControllerUi& ui, const juce::String& title, const std::shared_ptr<CalibrationRunState>& run);

private:
    friend class CalibrationRunner;
    // The bus side's: the next state, made from the one published, for
    // every reader. Writers never wait for each other: a write that met
    // another one is made again on what that one published.
    // Nothing changes once the run is over: false then.
    bool Publish (const std::function<void (CalibrationRunShown&)>& change);
    // Over for good: a later write changes nothing.
    void Refuse (const juce::String& why);
    void End();

    std::shared_ptr<const CalibrationRunShown> shown;
    std::atomic<bool> stopAsked { false };
    juce::WaitableEvent changed;

    JUCE_DECLARE_NON_COPYABLE (CalibrationRunState)
};

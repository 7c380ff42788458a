#pragma once

#include "controller/core/ControllerUi.h"
#include "controller/core/SetupChange.h"

#include <atomic>
#include <memory>

// A step a page asks of the bus side (WindowDoor::RequestSetupStep) and
// waits for in a progress window, as a store at the user's word: the step
// runs on the user-action thread after every request asked before it, and
// tells its answer from there as it ends; a step the queue drops (its setup
// closed first, the program ending) is told as not done.
//
// Cancel withdraws the step while its turn has not come: it never runs.
// Once it runs it runs to its end and its answer stands, so that a setup
// written is never reported as not written.
class AwaitedStep
{
public:
    // The step as the queue runs it, and the caller's answer (onDone of
    // RequestSetupStep).
    static SetupStep Guard (std::shared_ptr<AwaitedStep> awaited, SetupStep step);
    void Tell (bool done);

    // At Cancel, from any thread: true when the step will never run.
    bool Withdraw();

    // For a progress window's worker: returns once the answer is in. A stop
    // the user asks (progress.ShouldExit) withdraws the step if it can;
    // one already running is waited for.
    void Wait (ControllerUi::Progress& progress);

    bool IsAnswered() const noexcept;
    // The step ran and did what it was for.
    bool WasDone() const noexcept { return state.load() == State::done; }

    static constexpr int kLookMs = 50;

private:
    enum class State
    {
        waiting,
        running,
        done,
        notDone,
        withdrawn
    };

    bool Settle (State from, State to);

    std::atomic<State> state { State::waiting };
    juce::WaitableEvent changed;
};

/*
 * Lets one thread wait for a step that another one runs, by moving a single atomic state with
 * compare-and-exchange. The function Guard returns claims the step by taking it from waiting to
 * running; Withdraw competes for the same waiting state, so just one of the two can win. Settle
 * signals the event Wait sleeps on.
 */
#include "AwaitedStep.h"

SetupStep AwaitedStep::Guard (std::shared_ptr<AwaitedStep> awaited, SetupStep step)
{
    // Copied before the capture below moves step away, as both the returned SetupStep and the log
    // line need the name.
    auto what = step.what;
    return { std::move (what), [awaited = std::move (awaited), step = std::move (step)] (WindowDoor& door)
    {
        if (! awaited->Settle (State::waiting, State::running))
        {
            juce::Logger::writeToLog ("\tA step withdrawn by the user was not made: " + step.what);
            return false;
        }
        bool done = false;
        try
        {
            done = step.run (door);
        }
        catch (...)
        {
            // Without this the state would stay at running and Wait would loop for ever.
            awaited->Settle (State::running, State::notDone);
            throw;
        }
        awaited->Settle (State::running, done ? State::done : State::notDone);
        return done;
    } };
}

void AwaitedStep::Tell (bool)
{
    // The step told its own answer when it ran; one never run was dropped.
    Settle (State::waiting, State::notDone);
}

bool AwaitedStep::Withdraw()
{
    // A second Withdraw fails the exchange but still answers true.
    return Settle (State::waiting, State::withdrawn) || state.load() == State::withdrawn;
}

void AwaitedStep::Wait (ControllerUi::Progress& progress)
{
    while (! IsAnswered())
    {
        if (progress.ShouldExit())
            Withdraw();
        changed.wait (kLookMs);
    }
}

bool AwaitedStep::IsAnswered() const noexcept
{
    const auto s = state.load();
    return s != State::waiting && s != State::running;
}

bool AwaitedStep::Settle (State from, State to)
{
    if (! state.compare_exchange_strong (from, to))
        return false;
    changed.signal();
    return true;
}

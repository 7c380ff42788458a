/*
 * Publishes a run's progress as immutable snapshots behind an atomically swapped shared_ptr.
 * Writers go through Publish, which edits a copy and swaps it in until a snapshot is over; Follow
 * reads the snapshots in a loop and passes the user's stop the other way through stopAsked. Both
 * directions signal the same event.
 */
#include "CalibrationRun.h"

CalibrationRunState::CalibrationRunState() : shown (std::make_shared<const CalibrationRunShown>()), changed (false) {}

std::shared_ptr<const CalibrationRunShown> CalibrationRunState::Shown() const
{
    return std::atomic_load (&shown);
}

void CalibrationRunState::RequestStop()
{
    stopAsked = true;
    changed.signal();
}

bool CalibrationRunState::Publish (const std::function<void (CalibrationRunShown&)>& change)
{
    auto current = std::atomic_load (&shown);
    for (;;)
    {
        if (current->IsOver())
            return false;
        auto next = std::make_shared<CalibrationRunShown> (*current);
        change (*next);
        std::shared_ptr<const CalibrationRunShown> published = std::move (next);
        // A failed exchange loads the newer snapshot into current, so the next round tests IsOver
        // again and applies change to a fresh copy. As change may run more than once, it should
        // touch nothing but the snapshot it is given.
        if (std::atomic_compare_exchange_weak (&shown, &current, published))
            break;
    }
    changed.signal();
    return true;
}

void CalibrationRunState::Refuse (const juce::String& why)
{
    Publish ([&why] (CalibrationRunShown& s)
    {
        s.stage = CalibrationRunShown::Stage::refused;
        s.refusal = why;
    });
}

void CalibrationRunState::End()
{
    Publish ([] (CalibrationRunShown& s) { s.stage = CalibrationRunShown::Stage::ended; });
}

bool CalibrationRunState::Follow (ControllerUi::Progress& progress)
{
    // Outside the published values (0..1, or -1 for busy), so the first pass sets the progress
    // even when it is 0.
    double fractionShown = -2.0;
    juce::String statusShown;
    for (;;)
    {
        const auto now = Shown();
        if (now->fraction != fractionShown)
            progress.SetProgress (fractionShown = now->fraction);
        if (now->status != statusShown)
            progress.SetStatus (statusShown = now->status);
        if (now->IsOver())
            return now->stage == CalibrationRunShown::Stage::ended;
        if (progress.ShouldExit() && ! stopAsked.load())
            RequestStop();
        changed.wait (kFollowLookMs);
    }
}

bool CalibrationRunState::FollowInWindow (ControllerUi& ui, const juce::String& title, const std::shared_ptr<CalibrationRunState>& run)
{
    // Both lambdas hold run by value, which keeps the state alive for as long as either is kept.
    return ui.FollowWithProgress (title, [run] (ControllerUi::Progress& progress) { run->Follow (progress); }, [run] { run->RequestStop(); });
}

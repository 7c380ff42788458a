/*
 * Carries a calibration run from a page's request to its end on a thread of its own. Request
 * queues a step with the controller; at its turn Start checks again what may have changed
 * meanwhile, marks the run as running and starts the thread, where RunOnItsThread does the work.
 * The run's state object is shared by page, runner and thread: progress goes one way through it,
 * the stop request the other. The mutex guards the thread, the current run and the list of asked
 * ones, while the ending flag is atomic so that a run can read it without the lock.
 */
#include "CalibrationRunner.h"

#include "CalibrationRunWork.h"
#include "MainController.h"

#include <algorithm>

// What the run reports, published for the page; the run stops when the page
// asks it to or the program ends.
class CalibrationRunner::PublishedProgress final : public ControllerUi::Progress
{
public:
    // Keeps references to both, so it must not outlive the run's state or the runner;
    // RunOnItsThread holds it on its stack.
    PublishedProgress (CalibrationRunState& s, const std::atomic<bool>& end) : state (s), ending (end) {}

    void SetProgress (double fraction) override
    {
        state.Publish ([fraction] (CalibrationRunShown& shown) { shown.fraction = fraction; });
    }
    void SetStatus (const juce::String& text) override
    {
        state.Publish ([&text] (CalibrationRunShown& shown) { shown.status = text; });
    }
    bool ShouldExit() const override { return state.IsStopAsked() || ending.load(); }

private:
    CalibrationRunState& state;
    const std::atomic<bool>& ending;
};

CalibrationRunner::CalibrationRunner (MainController& c) : controller (c) {}

CalibrationRunner::~CalibrationRunner()
{
    Stop();
}

std::shared_ptr<CalibrationRunState> CalibrationRunner::Request (GroupInForce seen, CalibrationRun run)
{
    auto state = std::make_shared<CalibrationRunState>();
    if (run.work == nullptr || ! seen)
    {
        juce::Logger::writeToLog ("\t" + run.what + " refused: the page showed no group");
        state->Refuse (kGroupLeftText);
        return state;
    }
    if (ending.load())
    {
        state->Refuse (kEndingText);
        return state;
    }
    {
        std::lock_guard<std::mutex> g (lock);
        // The list holds weak pointers and so keeps no state alive; entries that are gone or over
        // are dropped here, or the list would grow with each request.
        asked.erase (std::remove_if (asked.begin(), asked.end(), [] (const std::weak_ptr<CalibrationRunState>& a)
        {
            const auto s = a.lock();
            return s == nullptr || s->IsOver();
        }), asked.end());
        asked.push_back (state);
    }
    // Copied before run is moved into the step below.
    const auto what = run.what;
    controller.RequestSetupStep (seen.setupId, { what, [this, seen, run = std::move (run), state] (WindowDoor&)
    {
        return Start (seen, run, state);
    } }, [state] (bool started)
    {
        // A run whose turn never came: its setup was closed first.
        if (! started)
            state->Refuse (kGroupLeftText);
    });
    return state;
}

bool CalibrationRunner::Start (const GroupInForce& seen, const CalibrationRun& run, const std::shared_ptr<CalibrationRunState>& state)
{
    if (ending.load())
    {
        state->Refuse (kEndingText);
        return false;
    }
    if (state->IsStopAsked())
    {
        juce::Logger::writeToLog ("\t" + run.what + " was stopped before it started");
        state->Refuse (kStoppedText);
        return false;
    }
    if (! controller.TakeGroupInForce (seen, run.what.toRawUTF8()))
    {
        state->Refuse (kGroupLeftText);
        return false;
    }

    std::thread last;
    {
        std::lock_guard<std::mutex> g (lock);
        if (current != nullptr && ! current->IsOver())
        {
            juce::Logger::writeToLog ("\t" + run.what + " refused: another calibration is under way");
            state->Refuse (kAnotherRunText);
            return false;
        }
        // Refused meanwhile (the program ends): it never starts.
        if (ending.load() || ! state->Publish ([] (CalibrationRunShown& shown) { shown.stage = CalibrationRunShown::Stage::running; }))
            return false;
        // The last run's thread has published its end and returns.
        last = std::move (thread);
        // Set before the lock is released, so that AskToStop finds this run as soon as its thread
        // can exist.
        current = state;
        // The thread gets copies of run and state, since the references Start was given need not
        // last as long as the run. The old thread had to be moved out first: assigning over a
        // joinable std::thread terminates the program.
        thread = std::thread ([this, run, state] { RunOnItsThread (run, *state); });
    }
    // Joined outside the lock, so that Request and Last need not wait for it.
    if (last.joinable())
        last.join();
    return true;
}

void CalibrationRunner::RunOnItsThread (const CalibrationRun& run, CalibrationRunState& state)
{
    juce::Thread::setCurrentThreadName ("Calibration run");
    juce::Logger::writeToLog (run.what + " begins");
    PublishedProgress progress (state, ending);
    try
    {
        run.work->run (controller.Door(), progress);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog ("\t" + run.what + " failed: " + juce::String (e.what()));
    }
    // The pages see what the run changed before they hear it has ended.
    controller.PublishView();
    juce::Logger::writeToLog (run.what + " ends" + (progress.ShouldExit() ? " (stopped)" : ""));
    // Comes last, because a state that is over lets Start take the next run and join this thread.
    state.End();
}

std::shared_ptr<CalibrationRunState> CalibrationRunner::Last()
{
    std::lock_guard<std::mutex> g (lock);
    return current;
}

void CalibrationRunner::RefuseAllAsked (const char* why)
{
    // Strong pointers keep the states alive, so that they can be refused after the lock is
    // released.
    std::vector<std::shared_ptr<CalibrationRunState>> waiting;
    {
        std::lock_guard<std::mutex> g (lock);
        for (auto& a : asked)
            if (auto s = a.lock())
                waiting.push_back (std::move (s));
        asked.clear();
    }
    // A run already under way is passed over here; AskToStop asks that one to stop instead.
    for (auto& s : waiting)
        if (s->Shown()->stage == CalibrationRunShown::Stage::asked)
            s->Refuse (why);
}

void CalibrationRunner::AskToStop()
{
    // Raised before the list is emptied, so that a Request made later is refused at its own check.
    ending = true;
    RefuseAllAsked (kEndingText);
    std::shared_ptr<CalibrationRunState> running;
    {
        std::lock_guard<std::mutex> g (lock);
        running = current;
    }
    if (running != nullptr)
        running->RequestStop();
}

void CalibrationRunner::Stop()
{
    AskToStop();
    std::thread last;
    {
        std::lock_guard<std::mutex> g (lock);
        // Moving the thread out leaves none behind, so a second Stop, such as the destructor's
        // after an explicit one, has nothing to join.
        last = std::move (thread);
    }
    if (last.joinable())
        last.join();
}

#pragma once

#include "GroupInForce.h"
#include "controller/window/CalibrationRun.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class MainController;

// The bus side's thread for calibration runs, one run at a time. A run a
// page asks for (MainController::RequestCalibrationRun) takes its turn
// behind what the user asked before it, on the user-action thread; there it
// is refused, with a word, when the setup and group the page saw are no
// longer the ones in force (or a group switch is asked), when another run is
// under way, or when it was stopped or the program ends before it began.
// Otherwise it runs here, while the user-action thread goes on with what is
// asked next: a mute or a level never waits for a run. What the run reports
// is published for the page (CalibrationRunState), and so is the copy of
// the setup once it has ended.
class CalibrationRunner
{
public:
    explicit CalibrationRunner (MainController& controller);
    ~CalibrationRunner();

    // Any thread; never waits.
    std::shared_ptr<CalibrationRunState> Request (GroupInForce seen, CalibrationRun run);

    // The run started last, under way or over; null before the first.
    std::shared_ptr<CalibrationRunState> Last();

    // The program ends: the run under way hears it at its next look, and
    // none asked is started any more. Never waits.
    void AskToStop();
    // The same, then waits for the run under way to end.
    void Stop();

    // The words of a refusal, for the page to translate (the last two are
    // never shown: the user asked the stop, or the window is gone).
    static constexpr const char* kGroupLeftText =
        "The calibration stopped: the group it was started for is no longer the one in force.";
    static constexpr const char* kAnotherRunText = "The calibration was not started: another calibration is under way.";
    static constexpr const char* kStoppedText = "The calibration was stopped before it started.";
    static constexpr const char* kEndingText = "The calibration was not started: the program ends.";

private:
    // On the user-action thread, at the run's turn.
    bool Start (const GroupInForce& seen, const CalibrationRun& run, const std::shared_ptr<CalibrationRunState>& state);
    void RunOnItsThread (const CalibrationRun& run, CalibrationRunState& state);
    void RefuseAllAsked (const char* why);

    class PublishedProgress;

    MainController& controller;
    std::atomic<bool> ending { false };
    // Held for a few instructions at a time, never across a run or a join.
    std::mutex lock;
    std::thread thread;
    std::shared_ptr<CalibrationRunState> current;
    std::vector<std::weak_ptr<CalibrationRunState>> asked;
};

#pragma once

#include "support/WaitFor.h"

#include "controller/core/CalibrationRunWork.h"
#include "controller/core/GroupInForce.h"
#include "controller/window/WindowDoor.h"

#include <atomic>
#include <memory>

// A run of the test's own, under way on the bus side's run thread until
// Release (or the end of the object): a run asked meanwhile is refused.
class HeldRun
{
public:
    HeldRun (WindowDoor& door, GroupInForce seen)
        : state (std::make_shared<State>()),
          run (door.RequestCalibrationRun (seen, CalibrationRun ("A run held by the test", [s = state] (WindowDoor&, ControllerUi::Progress&)
          {
              s->holding = true;
              s->release.wait (kStateDeadlineMs);
          })))
    {
    }

    ~HeldRun() { Release(); }

    // True once the run is under way.
    bool Started() const
    {
        return WaitUntilTrue ([this] { return state->holding.load(); }, "the held run under way");
    }

    // True once the run has ended.
    bool Release()
    {
        state->release.signal();
        return WaitUntilTrue ([this] { return run->IsOver(); }, "the held run ended");
    }

private:
    struct State
    {
        std::atomic<bool> holding { false };
        juce::WaitableEvent release;
    };
    std::shared_ptr<State> state;
    std::shared_ptr<CalibrationRunState> run;
};

#pragma once

#include "controller/window/CalibrationRun.h"

#include <functional>
#include <memory>

class WindowDoor;

// What a CalibrationRun runs on the bus side's run thread (CalibrationRunner),
// the controller's door in hand to make the run's objects; progress
// publishes what the run reports and tells it when to stop. Only the bus
// side's code includes this: a page carries a run it was given and cannot
// make one of its own.
struct CalibrationRunWork
{
    std::function<void (WindowDoor&, ControllerUi::Progress&)> run;

    template <typename Run>
    static std::shared_ptr<const CalibrationRunWork> Make (Run run)
    {
        return std::make_shared<const CalibrationRunWork> (
            CalibrationRunWork { std::function<void (WindowDoor&, ControllerUi::Progress&)> (std::move (run)) });
    }
};

#pragma once

#include "CalibrationRules.h"

#include <functional>

class MainController;

// The reference level calibration: finds the volume at which the soloed
// reference monitor, playing its reference signal, reaches the group's
// target level, and makes the calibrated level Level Preset 1. Made by the
// page for the run.
class ReferenceLevelSearch
{
public:
    explicit ReferenceLevelSearch (MainController& controllerToUse) noexcept : controller (controllerToUse) {}

    // Runs on a worker thread; a failure or a cancel leaves the group
    // uncalibrated and the volume as it was.
    ReferenceLevelRules::SearchOutcome RunReferenceLevelSearch (const std::function<bool()>& cancelAsked);

private:
    MainController& controller;
};

#pragma once

#include "CalibrationRules.h"

#include <functional>

class MainController;
class WindowDoor;

// The reference level calibration: finds the volume at which the soloed
// reference monitor, playing its reference signal, reaches the group's
// target level, and makes the calibrated level Level Preset 1. Made by the
// page for the run.
class ReferenceLevelSearch
{
public:
    explicit ReferenceLevelSearch (WindowDoor& door) noexcept;

    // Runs on a worker thread for the group groupId of the setup setupId (the
    // ones the page showed); a failure or a cancel leaves the group
    // uncalibrated and the volume as it was. Refused (logged, nothing
    // calibrated, the volume as it was) when that group is not the one in
    // force when the search begins, or stops being it while it runs: the
    // level found would be another group's.
    ReferenceLevelRules::SearchOutcome RunReferenceLevelSearch (int setupId, int groupId, const std::function<bool()>& cancelAsked);
    // The same for the group in force as the search begins (headless callers).
    ReferenceLevelRules::SearchOutcome RunReferenceLevelSearch (const std::function<bool()>& cancelAsked);

private:
    MainController& controller;
};

#pragma once

#include "controller/core/GroupInForce.h"

class MainController;

namespace CalibrationPageSupport
{
    // The setup and group the window shows now, as a calibration road
    // started from it names them.
    GroupInForce GroupShown (MainController& controller);
}

#pragma once

#include "controller/core/GroupInForce.h"

class WindowDoor;

namespace CalibrationPageSupport
{
    // The setup and group the window shows now, as a calibration road
    // started from it names them.
    GroupInForce GroupShown (WindowDoor& controller);
}

#pragma once

#include "WindowDoor.h"

// The bus side's own code (the changes a page asks for, a calibration's
// steps) opens a door it was handed to reach the controller behind it. No
// page includes this.
struct BusSide
{
    static MainController& Of (const WindowDoor& door) noexcept { return door.controller; }
};

#pragma once

#include "controller/core/SetupChange.h"

#include <atomic>
#include <memory>

class MainController;
class WindowDoor;

// The Setup menu's choices, made on the bus side (MainController::
// RequestSetupChange). They apply at once, whatever page is shown: while a
// page edits the setup they are made in what was confirmed too, so that
// leaving the page keeps them.
namespace SetupMenuChanges
{
SetupChange AutomaticPowerUp (WindowDoor& controller, bool on);
SetupChange AutomaticShutDown (WindowDoor& controller, bool on);
// 1: the loudspeakers' LEDs off, 0: on.
SetupChange LedOff (WindowDoor& controller, int off);
// Setup > Enable USB Controller: the knob opened (or closed). knobFound,
// when given, says whether an enabled knob is connected.
SetupChange UsbController (WindowDoor& controller, bool enable, std::shared_ptr<std::atomic<bool>> knobFound = {});
// Setup > Max Level: the setup's maximum level (0 dB: none).
SetupChange MaxLevel (float dB);
}

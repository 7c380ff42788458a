#pragma once

class MainComponent;
class WindowDoor;

namespace Utils
{
// The program ends, the bus threads stopped: closes every pop-up window
// first, each putting back what its user did not confirm (an acoustic
// editor's or the profiler's unconfirmed edits), then leaves the page shown
// as its Cancel would, and writes the setup: the file holds what the user
// confirmed, with the level, group, mute, dim and bypasses they asked last,
// whatever way the program is left (File > Exit, the close button, a
// signal). Only then do the loudspeakers get the confirmed settings back,
// until endByMs (ms of the system clock; what the forced end leaves; 0: no
// bound); one
// not reached gets them when the program next starts.
// main: the main window's content, when there is one.
void CloseWindowsAndWriteSetup (WindowDoor& controller, MainComponent* main, double endByMs = 0.0);
}

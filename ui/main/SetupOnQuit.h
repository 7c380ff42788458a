#pragma once

class MainComponent;
class MainController;

namespace Utils
{
// Closes every pop-up window first, each putting back what its user did not
// confirm (an acoustic editor's or the profiler's unconfirmed edits), then
// drops what the page shown holds unconfirmed as its Cancel would (the
// setup read again from its file and sent to the loudspeakers at once), and
// only then writes the setup: the file holds confirmed values only, whatever
// way the program is left (File > Exit, the close button, a signal).
// main: the main window's content, when there is one.
void CloseWindowsAndWriteSetup (MainController& controller, MainComponent* main);
}

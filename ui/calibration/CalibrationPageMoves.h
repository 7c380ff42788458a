#pragma once

class WindowDoor;
class PageNavigator;

namespace CalibrationPageSupport
{
    // Leaves a calibration page for the main page, which then plays the
    // group as the page left it at the listener's level (the one they chose,
    // or a wired potentiometer's); reopenTheFile (Cancel): the setup as its
    // file has it, dropping what the page changed.
    void ShowMainPageWithTheGroup (WindowDoor& controller, PageNavigator* navigator, bool reopenTheFile);
}

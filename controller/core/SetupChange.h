#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class WindowDoor;
struct SetupChangeWork;

// A change the window asks of the open setup and its loudspeakers: made on
// the bus side, after what was asked before, by MainController::
// RequestSetupChange, which names the setup the page saw. The window builds
// one with the functions of controller/changes/, which alone know the live
// setup: a page only says what it wants.
struct SetupChange
{
    SetupChange() = default;
    // Made by the functions of controller/changes/, which alone include
    // SetupChangeWork.h: apply makes the change in the open setup and sends
    // it; false when it could not be made (the loudspeaker or group asked
    // for is gone).
    template <typename Apply, typename Work = SetupChangeWork>
    SetupChange (juce::String whatIsChanged, Apply apply)
        : what (std::move (whatIsChanged)), work (Work::Make (std::move (apply)))
    {
    }

    // For the log: what is changed ("delay of 1234567").
    juce::String what;
    // What the bus side runs; the window carries it and never opens it.
    std::shared_ptr<const SetupChangeWork> work;
};

// A step the window asks of the bus side that takes the locks it needs
// itself, or none: a pause that lets the loudspeakers settle between two
// changes, files an earlier change wrote given back, a group's data folder
// copied for its new name. It runs on the user-action thread after what was
// asked before, holding no lock (MainController::RequestSetupStep). Built by
// the functions of controller/changes/ (or a calibration road), as a
// SetupChange is.
struct SetupStep
{
    // For the log.
    juce::String what;
    // False when it could not be done.
    std::function<bool (WindowDoor&)> run;
};

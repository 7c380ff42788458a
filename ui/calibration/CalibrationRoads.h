#pragma once

#include "MeasurementProgressWindow.h"
#include "Trimora2ProgressWindow.h"

#include "controller/calibration/OxLemCloudRoad.h"

class WindowDoor;

// Where the calibration pages' windows hand over to, given to the pages when
// they are made (MainComponent's pages hold them) and passed on from window
// to window: nothing is looked up on the way, so a reader follows each road
// from the page where it starts, and a test's road ends with its pages.
struct CalibrationRoads
{
    // After the room measurement, the optimisation of the method chosen on
    // the room page. None: the measurement ends with a message saying so.
    MeasurementProgressWindow::OptimisationStarter roomOptimisation;
    // The woofer systems' "Cloud Quorvel" session. None: the cloud method
    // obtains nothing and ends as a run without results.
    OxLemCloudRoad::Runner wooferSystemCloud;

    // The room optimisation's windows: the local optimiser's for "Local
    // Trimora", the cloud's for "Cloud Trimora 2" on sessions from
    // makeSession. A method without its window (no session maker) ends
    // with the measurement's message.
    static MeasurementProgressWindow::OptimisationStarter RoomOptimisation (WindowDoor& controller,
                                                                           Trimora2ProgressWindow::SessionMaker makeSession);

    // The program's roads: both room optimisations, with the program's
    // cloud sessions, and the woofer systems' cloud session on its cloud.
    static CalibrationRoads OfProgram (WindowDoor& controller);
};

/*
 * Builds the functions that the calibration windows call to go on to an optimisation or a cloud
 * session. OfProgram fills both roads, and RoomOptimisation supplies the one that picks a window
 * by method each time it is called.
 */
#include "CalibrationRoads.h"

#include "OptimizationProgressWindow.h"

#include "controller/calibration/OxLemCloudRun.h"
#include "controller/calibration/RoomMeasurementReport.h"

MeasurementProgressWindow::OptimisationStarter CalibrationRoads::RoomOptimisation (WindowDoor& controller,
                                                                                  Trimora2ProgressWindow::SessionMaker makeSession)
{
    // The starter keeps a reference to the controller, which must outlive it, but its own copy of
    // makeSession.
    return [&controller, makeSession] (CalibrateComponent* page, int positions, int loudspeakers, int method)
    {
        if (method == RoomMeasurementReport::kMethodLocal)
            OptimizationProgressWindow::Launch (std::make_unique<OptimizationProgressWindow> (controller, page, positions, loudspeakers));
        else if (method == RoomMeasurementReport::kMethodCloud && makeSession != nullptr)
            Trimora2ProgressWindow::Launch (
                std::make_unique<Trimora2ProgressWindow> (controller, page, positions, loudspeakers, makeSession (controller)));
        else
            MeasurementProgressWindow::EndWithoutOptimisation (controller, method, loudspeakers, positions);
    };
}

CalibrationRoads CalibrationRoads::OfProgram (WindowDoor& controller)
{
    CalibrationRoads roads;
    roads.roomOptimisation = RoomOptimisation (controller, Trimora2ProgressWindow::ProgramSession);
    roads.wooferSystemCloud = OxLemCloudRun::MakeRunner (OxLemCloudRun::ServicesOf (controller));
    return roads;
}

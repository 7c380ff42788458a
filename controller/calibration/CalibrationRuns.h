#pragma once

#include "controller/core/GroupInForce.h"
#include "controller/window/CalibrationRun.h"
#include "CalibrationRules.h"
#include "OxLemMeasurementRun.h"
#include "RoomMeasurementRun.h"
#include "SybrelReport.h"

#include <memory>

// The calibration runs a page asks the bus side to make
// (WindowDoor::RequestCalibrationRun), each for the setup and group the page
// saw. A run reports its progress through the state the request returns,
// and leaves its outcome in what the page handed it, to be read once that
// state says the run is over.
namespace CalibrationRuns
{
    // The reference-level search (ReferenceLevelSearch).
    CalibrationRun ReferenceLevel (GroupInForce seen, std::shared_ptr<ReferenceLevelRules::SearchOutcome> outcome);
    // The subwoofer phase alignment's sweep (SybrelAlignment); the pages see
    // the phases it kept.
    CalibrationRun SybrelSweep (GroupInForce seen, std::shared_ptr<SybrelReport> report);
    // The room measurement at one microphone position (RoomMeasurementRun).
    CalibrationRun RoomMeasurement (GroupInForce seen, int positionsMeasured, int method,
                                    std::shared_ptr<RoomMeasurementRun::Result> result);

    // What a room measurement refused before it began leaves for its
    // window: stopped when the user's Cancel came first, else failed for a
    // group no longer in force.
    RoomMeasurementRun::Result RoomMeasurementRefused (bool stopAsked);

    // The woofer-system measurement at one position (OxLemMeasurementRun),
    // with the woofer-system mode of the group measured.
    struct OxLemMeasured
    {
        OxLemMeasurementRun::Result result;
        int mode = 0;
    };
    CalibrationRun OxLemMeasurement (GroupInForce seen, int position, std::shared_ptr<OxLemMeasured> measured);
    // The same for a woofer-system measurement.
    OxLemMeasurementRun::Result OxLemMeasurementRefused (bool stopAsked);
}

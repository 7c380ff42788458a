#pragma once

#include "controller/core/GroupInForce.h"
#include "controller/window/CalibrationRun.h"
#include "CalibrationRules.h"
#include "OxLemMeasurementReport.h"
#include "RoomMeasurementReport.h"
#include "RoomResultSet.h"
#include "SybrelReport.h"

#include <memory>

class WindowDoor;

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
                                    std::shared_ptr<RoomMeasurementReport::Result> result);

    // What a room measurement refused before it began leaves for its
    // window: stopped when the user's Cancel came first, else failed for a
    // group no longer in force.
    RoomMeasurementReport::Result RoomMeasurementRefused (bool stopAsked);

    // The woofer-system measurement at one position (OxLemMeasurementRun),
    // with the woofer-system mode of the group measured.
    struct OxLemMeasured
    {
        OxLemMeasurementReport::Result result;
        int mode = 0;
    };
    CalibrationRun OxLemMeasurement (GroupInForce seen, int position, std::shared_ptr<OxLemMeasured> measured);
    // The same for a woofer-system measurement.
    OxLemMeasurementReport::Result OxLemMeasurementRefused (bool stopAsked);

    // ---- what ends an optimisation -------------------------------------------------------------

    // The group a room optimisation's results are for: the one this program
    // measured last, else the one active; empty when it is gone.
    GroupInForce MeasuredGroup (WindowDoor& door);
    // Asks for the measured group to be put back in force when another one
    // came meanwhile (MIDI, the knob, the remote), then for the results to
    // be read and checked for it (nothing changes). Refused, as any run,
    // when another group is in force at the read's turn.
    std::shared_ptr<CalibrationRunState> RequestReadRoomResults (WindowDoor& door, GroupInForce measured, RoomResultSet::Road road,
                                                                 std::shared_ptr<RoomResultSet> read);
    // What was read, applied to the group it was read for; applied says
    // whether it was (RoomResultImport::ApplyRoomResults).
    CalibrationRun ApplyRoomResults (std::shared_ptr<const RoomResultSet> results, std::shared_ptr<bool> applied);
    // The woofer-system optimiser's results fed into the group's woofer
    // extensions and their monitors (OxLemCalibration::ImportOxLemResults).
    struct OxLemImported
    {
        bool imported = false;
        juce::StringArray refused;
    };
    CalibrationRun ImportOxLemResults (std::shared_ptr<OxLemImported> imported);
}

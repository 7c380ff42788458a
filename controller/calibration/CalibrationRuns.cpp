/*
 * Packs each calibration job as a named run whose closure builds the working object on the door it
 * is handed, and leaves the outcome in an object shared with the page. After a room optimisation
 * the calls follow one another: MeasuredGroup names the group, RequestReadRoomResults reads the
 * results for it, and ApplyRoomResults applies what was read. The two refused functions make up
 * the result for a measurement that never started.
 */
#include "CalibrationRuns.h"

#include "CloudResultFile.h"
#include "OxLemCalibration.h"
#include "OxLemMeasurementRun.h"
#include "ReferenceLevelSearch.h"
#include "RoomMeasurementRun.h"
#include "RoomResultImport.h"
#include "SybrelAlignment.h"

#include "controller/core/CalibrationRunWork.h"
#include "controller/window/WindowDoor.h"

namespace CalibrationRuns
{
CalibrationRun ReferenceLevel (GroupInForce seen, std::shared_ptr<ReferenceLevelRules::SearchOutcome> outcome)
{
    return { "The reference level search", [seen, outcome] (WindowDoor& door, ControllerUi::Progress& p)
    {
        p.SetStatus (juce::translate ("Calibrating, please wait..."));
        // The search is given a cancel check but no progress callback, so the bar stands at half
        // until it returns.
        p.SetProgress (0.5);
        *outcome = ReferenceLevelSearch (door).RunReferenceLevelSearch (seen.setupId, seen.groupId, [&p] { return p.ShouldExit(); });
        p.SetProgress (1.0);
    } };
}

CalibrationRun SybrelSweep (GroupInForce seen, std::shared_ptr<SybrelReport> report)
{
    // The sweep gets three callbacks: the cancel check, the progress of a pair, and the countdown.
    // They hold p by reference, so they mustn't be kept after the call returns.
    return { "The phase alignment", [seen, report] (WindowDoor& door, ControllerUi::Progress& p)
    {
        p.SetStatus (juce::translate ("Preparing..."));
        *report = SybrelAlignment (door).RunSybrelSweep ([&p] { return p.ShouldExit(); }, [&p] (int pair, int pairs, double fraction)
        {
            p.SetStatus (juce::translate ("Calibrating subwoofer ") + juce::String (pair) + " / " + juce::String (pairs)
                         + juce::translate (", please wait..."));
            p.SetProgress (fraction);
        }, [&p] (int secondsLeft)
        {
            p.SetStatus (juce::translate ("Measurement starts in ") + juce::String (secondsLeft) + juce::translate (" Seconds"));
            p.SetProgress (0.0);
        }, seen);
    } };
}

CalibrationRun RoomMeasurement (GroupInForce seen, int positionsMeasured, int method, std::shared_ptr<RoomMeasurementRun::Result> result)
{
    // The page's result is written in one go when Run returns; until then it holds whatever the
    // page put there.
    return { "The room measurement", [seen, positionsMeasured, method, result] (WindowDoor& door, ControllerUi::Progress& p)
    {
        *result = RoomMeasurementRun (door, positionsMeasured, method, seen).Run (p);
    } };
}

RoomMeasurementRun::Result RoomMeasurementRefused (bool stopAsked)
{
    RoomMeasurementRun::Result result;
    result.stopped = stopAsked;
    // Only one of the two outcomes is set, so a window never has to choose between a cancel and a
    // failure.
    if (! stopAsked)
    {
        // As the run says it when it finds the group left as it begins.
        result.failed = true;
        result.cause = RoomMeasurementRun::Result::Cause::groupLeft;
        result.toMeasure = 1;
    }
    return result;
}

OxLemMeasurementRun::Result OxLemMeasurementRefused (bool stopAsked)
{
    OxLemMeasurementRun::Result result;
    result.stopped = stopAsked;
    // The opposite of stopped, so a refusal always carries exactly one reason.
    result.groupLeft = ! stopAsked;
    return result;
}

CalibrationRun OxLemMeasurement (GroupInForce seen, int position, std::shared_ptr<OxLemMeasured> measured)
{
    return { "The woofer-system measurement", [seen, position, measured] (WindowDoor& door, ControllerUi::Progress& p)
    {
        // The mode the optimisation is for, as the group holds it now.
        {
            // The inner scope lets go of the view before the measurement starts. The mode is noted
            // first, so it is there even when the measurement stops early; without an active group
            // it keeps its earlier value.
            const auto view = door.View();
            if (const auto* group = view->ActiveGroup())
                measured->mode = group->bassExtensionMode;
        }
        measured->result = OxLemMeasurementRun (door, position, seen).Run (p);
    } };
}

GroupInForce MeasuredGroup (WindowDoor& door)
{
    const auto view = door.View();
    auto measured = GroupInForce::SeenBy (*view);
    const int id = door.GetMeasuredGroupId();
    // An id of 0 means no group was measured, and the one SeenBy found stays. A measured group
    // that has since been deleted gives 0, not the active group, which would otherwise receive
    // another group's results.
    if (id != 0)
        measured.groupId = view->GroupWithId (id) != nullptr ? id : 0;
    return measured;
}

std::shared_ptr<CalibrationRunState> RequestReadRoomResults (WindowDoor& door, GroupInForce measured, RoomResultSet::Road road,
                                                             std::shared_ptr<RoomResultSet> read)
{
    {
        const auto view = door.View();
        const auto* active = view->ActiveGroup();
        const int n = view->GroupNumberWithId (measured.groupId);
        // The switch is asked for only when the setup is still the same, the group still exists in
        // it (n above 0) and it isn't already active. In the other cases the read is requested
        // alone.
        if (measured && view->setupId == measured.setupId && n > 0 && (active == nullptr || active->id != measured.groupId))
        {
            juce::Logger::writeToLog ("The group changed during the calibration: back to " + view->Group (n)->name
                                      + ", the group that was measured");
            // Must come before the read's request, since the read is refused unless the measured
            // group is in force at its turn.
            door.RequestGroup (measured.setupId, n, GroupLevels::all);
        }
    }
    return door.RequestCalibrationRun (measured, { "Reading the room optimisation's results", [road, read] (WindowDoor& d, ControllerUi::Progress& p)
    {
        // There is no fraction to show here; -1 lies outside the 0 to 1 that the other runs
        // report.
        p.SetProgress (-1.0);
        if (road == RoomResultSet::Road::cloud)
            *read = RoomResultImport (d).ReadCloudTrimoraResults (juce::File (d.GetDspDir()).getChildFile (CloudResultFile::kName));
        else
            *read = RoomResultImport (d).ReadLocalTrimoraResults();
    } });
}

CalibrationRun ApplyRoomResults (std::shared_ptr<const RoomResultSet> results, std::shared_ptr<bool> applied)
{
    // Both pointers are dereferenced when the run is made, so neither may be null. A run that is
    // refused never writes applied, so the page should hand it in as false.
    return { "Applying the room optimisation's results", [results, applied] (WindowDoor& d, ControllerUi::Progress& p)
    {
        p.SetProgress (-1.0);
        *applied = RoomResultImport (d).ApplyRoomResults (*results);
    } };
}

CalibrationRun ImportOxLemResults (std::shared_ptr<OxLemImported> imported)
{
    return { "Importing the woofer-system optimiser's results", [imported] (WindowDoor& d, ControllerUi::Progress& p)
    {
        p.SetProgress (-1.0);
        // The flag and the list of refusals sit in one shared object, so the page reads both from
        // the same import.
        imported->imported = OxLemCalibration (d).ImportOxLemResults (&imported->refused);
    } };
}
}

#include "CalibrationRuns.h"

#include "ReferenceLevelSearch.h"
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
        p.SetProgress (0.5);
        *outcome = ReferenceLevelSearch (door).RunReferenceLevelSearch (seen.setupId, seen.groupId, [&p] { return p.ShouldExit(); });
        p.SetProgress (1.0);
    } };
}

CalibrationRun SybrelSweep (GroupInForce seen, std::shared_ptr<SybrelReport> report)
{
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
    return { "The room measurement", [seen, positionsMeasured, method, result] (WindowDoor& door, ControllerUi::Progress& p)
    {
        *result = RoomMeasurementRun (door, positionsMeasured, method, seen).Run (p);
    } };
}

RoomMeasurementRun::Result RoomMeasurementRefused (bool stopAsked)
{
    RoomMeasurementRun::Result result;
    result.stopped = stopAsked;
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
    result.groupLeft = ! stopAsked;
    return result;
}

CalibrationRun OxLemMeasurement (GroupInForce seen, int position, std::shared_ptr<OxLemMeasured> measured)
{
    return { "The woofer-system measurement", [seen, position, measured] (WindowDoor& door, ControllerUi::Progress& p)
    {
        // The mode the optimisation is for, as the group holds it now.
        {
            const auto view = door.View();
            if (const auto* group = view->ActiveGroup())
                measured->mode = group->bassExtensionMode;
        }
        measured->result = OxLemMeasurementRun (door, position, seen).Run (p);
    } };
}
}

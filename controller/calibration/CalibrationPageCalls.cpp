/*
 * Each function builds a calibration object from the door for one statement, forwards a single
 * call to it and lets it go, so nothing is carried from one call to the next.
 */
#include "CalibrationPageCalls.h"

#include "OxLemCalibration.h"
#include "SpeakerMeasurement.h"

namespace CalibrationPageCalls
{
void DeleteMeasurementFiles (WindowDoor& door)
{
    SpeakerMeasurement (door).DeleteMeasurementFiles();
}

void ResetMeasurementData (WindowDoor& door)
{
    SpeakerMeasurement (door).ResetMeasurementData();
}

bool IsLocalOptimizerInstalled (WindowDoor& door)
{
    return SpeakerMeasurement (door).IsLocalOptimizerInstalled();
}

bool IsLocalWooferOptimizerInstalled (WindowDoor& door)
{
    return OxLemCalibration (door).IsLocalWooferOptimizerInstalled();
}
}

// A measurement the bus side refused before it began tells its window what
// the run would have said itself: a Cancel that came first is a cancel, and
// anything else names the group that is no longer in force, never "nothing
// to measure".
#include "controller/calibration/CalibrationRuns.h"

#include <gtest/gtest.h>

TEST (MeasurementRefused, TheWindowSaysWhatTheRunItselfWould)
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    EXPECT_EQ (RoomMeasurementRun::Judge (CalibrationRuns::RoomMeasurementRefused (true), false),
               RoomMeasurementRun::Outcome::cancelled);
    const auto left = CalibrationRuns::RoomMeasurementRefused (false);
    EXPECT_EQ (RoomMeasurementRun::Judge (left, false), RoomMeasurementRun::Outcome::failed);
    EXPECT_TRUE (RoomMeasurementRun::FailureMessage (left).contains (
        "The calibration stopped: the group it was started for is no longer the one in force."))
        << RoomMeasurementRun::FailureMessage (left);

    EXPECT_EQ (OxLemMeasurementRun::Judge (CalibrationRuns::OxLemMeasurementRefused (true), false),
               OxLemMeasurementRun::Outcome::cancelled);
    EXPECT_EQ (OxLemMeasurementRun::Judge (CalibrationRuns::OxLemMeasurementRefused (false), false),
               OxLemMeasurementRun::Outcome::groupLeft);
}

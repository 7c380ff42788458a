// A measurement the bus side refused before it began tells its window what
// the run would have said itself: a Cancel that came first is a cancel, and
// anything else names the group that is no longer in force, never "nothing
// to measure".
#include "controller/calibration/CalibrationRuns.h"

#include <gtest/gtest.h>

TEST (MeasurementRefused, TheWindowSaysWhatTheRunItselfWould)
{
    juce::LocalisedStrings::setCurrentMappings (nullptr);
    EXPECT_EQ (RoomMeasurementReport::Judge (CalibrationRuns::RoomMeasurementRefused (true), false),
               RoomMeasurementReport::Outcome::cancelled);
    const auto left = CalibrationRuns::RoomMeasurementRefused (false);
    EXPECT_EQ (RoomMeasurementReport::Judge (left, false), RoomMeasurementReport::Outcome::failed);
    EXPECT_TRUE (RoomMeasurementReport::FailureMessage (left).contains (
        "The calibration stopped: the group it was started for is no longer the one in force."))
        << RoomMeasurementReport::FailureMessage (left);

    EXPECT_EQ (OxLemMeasurementReport::Judge (CalibrationRuns::OxLemMeasurementRefused (true), false),
               OxLemMeasurementReport::Outcome::cancelled);
    EXPECT_EQ (OxLemMeasurementReport::Judge (CalibrationRuns::OxLemMeasurementRefused (false), false),
               OxLemMeasurementReport::Outcome::groupLeft);
}

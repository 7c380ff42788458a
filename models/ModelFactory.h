#pragma once

#include "DeviceModel.h"

#include <juce_core/juce_core.h>

#include <memory>

class kesKNetEngine;

// Creates models by the class name a setup file names, and copies them as
// their own class. Families make themselves known in one table in
// ModelFactory.cpp.
namespace ModelFactory
{
    // The class whose name equals className as a whole, ignoring case
    // ("twowaygen2" names TwowayGen2). Any other name gives an UnKnowDevice.
    std::unique_ptr<DeviceModel> CreateByClassName (const juce::String& className);

    // Whether a family of exactly this name (ignoring case) is known.
    bool IsKnownClassName (const juce::String& className);

    // A group copy of the model as its own class, with or without its
    // calibration values.
    std::unique_ptr<DeviceModel> Copy (const DeviceModel& source, bool copyCalibration);

    // Reads one model block: skips lines up to the next "Class" line, creates
    // that class, gives it the engine and lets it load its block. Null when
    // the stream ends or a "Group_End" line comes before a "Class" line, or
    // when the block ends without "Data_End".
    std::unique_ptr<DeviceModel> ReadModelBlock (juce::InputStream& stream, kesKNetEngine* engine);
}

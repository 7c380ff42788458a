#pragma once

#include "controller/core/SetupChange.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// The layout page's exchange of the loudspeaker in a place for one dropped
// on it, and its Cancel, as steps of the bus side
// (CalibrationFileExchange does the work).
namespace LayoutExchange
{
    // What an exchange asked by the layout page did, for its Cancel: the
    // serials (sa held the place) and whether the setup made it. Written on
    // the bus side by the step that makes it, read there by GiveBack.
    struct Record
    {
        juce::String serialA, serialB;
        bool exchanged = false;
        // Every group's files followed (false: a cloud result stayed as it was).
        bool complete = false;
    };

    // CalibrationFileExchange::Exchange and GiveBack.
    SetupStep Exchange (juce::String uniqueA, juce::String uniqueB, std::shared_ptr<Record> record);
    SetupStep GiveBack (std::vector<std::shared_ptr<Record>> records);
}

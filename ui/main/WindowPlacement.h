#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the main window goes at start: the bounds saved in the settings when
// they still fit the displays, else the window's own size centred.
struct WindowPlacement
{
    bool centred = false;           // centre the window at the size below
    juce::Rectangle<int> bounds;    // position (unless centred) and size

    // saved: the settings' bounds, each value defaulting to the window's
    // current one; current: the window's bounds now; userAreas: the bounding
    // rectangle of the work areas of all displays.
    // A saved size larger than the displays gives way to the current size; a
    // saved position outside them (edges included) centres the window at its
    // current size.
    static WindowPlacement Decide (juce::Rectangle<int> saved, juce::Rectangle<int> current, juce::Rectangle<int> userAreas);
};

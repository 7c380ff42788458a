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

    // Where a window or call-out the program opens over its own window goes:
    // as wanted, moved the least that brings it inside the program's window
    // (screen coordinates both), and cut down to that window's size where it
    // is larger, but not below smallest (what its content needs to stay
    // whole; none by default). What is still larger than the program's
    // window lies over it from its left and top edges. A window that opens
    // beside the program's window, or beyond its edge, is easily lost
    // behind it or off the screen. An empty programWindow (none shown)
    // leaves the wanted bounds as they are.
    static juce::Rectangle<int> Over (juce::Rectangle<int> wanted, juce::Rectangle<int> programWindow,
                                      juce::Point<int> smallest = {});

    // A window of the given size centred over the program's window, and
    // inside it as Over places it.
    static juce::Rectangle<int> CentredOver (juce::Rectangle<int> size, juce::Rectangle<int> programWindow,
                                             juce::Point<int> smallest = {});

    // Where in the program's window a call-out of boxSize that points at
    // target goes: the part beside the target on the first side where the
    // whole box fits (right, left, below, above), so that it covers neither
    // what it points at nor the page's far side; the whole window when no
    // side has the room. The box is then placed inside that part.
    static juce::Rectangle<int> CallOutArea (juce::Rectangle<int> target, juce::Point<int> boxSize, juce::Rectangle<int> programWindow);
};

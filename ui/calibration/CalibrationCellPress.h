#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HexTestComponent;

namespace CalibrationPageSupport
{
    // The grid cell a press on the page landed in (the cell or a child of
    // it), or null.
    HexTestComponent* CellPressed (const juce::MouseEvent& e);
}

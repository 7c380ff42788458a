#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HexTestComponent;

// The grid-cell clicks that open a loudspeaker's acoustic editor: a left
// click on the main control page in the "edit" click mode (a monitor that
// forms a woofer system opens the woofer system's editor) and any click on
// the room-calibration page (the loudspeaker's own editor, every family).
namespace CellEditClicks
{
    // True when the click opened (or brought forward) an editor.
    bool HandleClick (HexTestComponent& cell, const juce::MouseEvent& e);
    // The main page's right-click menu item "Acoustic Editor".
    void OpenFromMenu (HexTestComponent& cell);
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class HexTestComponent;

// The room-calibration page's grid clicks: any click opens the loudspeaker's
// own acoustic editor (every family, no woofer-system partner rule). The main
// page opens the editor through its own click rules (MainPageClicks).
namespace CellEditClicks
{
    // True when the click opened (or brought forward) an editor.
    bool HandleClick (HexTestComponent& cell, const juce::MouseEvent& e);
}

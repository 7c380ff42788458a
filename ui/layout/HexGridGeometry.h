#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where the cells of the hexagonal room grid lie and what they are called.
//
// The room is drawn as concentric rings of flat-topped hexagons around the
// listening position (ring 0, index 0). Ring r (from 1) has 6r cells; index 0
// lies straight above the centre and the indexes run clockwise, so that the
// corner cells of ring r have the indexes 0, r, 2r, 3r, 4r and 5r. The
// outermost ring is the border: it frames the grid and takes no loudspeaker.
class HexGridGeometry
{
public:
    // Ring counts the grid accepts. Setup files carry the ring count; a value
    // outside this range is brought into it.
    static constexpr int kMinRings = 1;
    static constexpr int kMaxRings = 12;

    struct Layout
    {
        int cellHeight = 0;
        int cellWidth = 0;
        int columnStep = 0;
        juce::Point<int> centre;
    };

    // The ring count to build for a requested one, within kMinRings..kMaxRings.
    static int LimitRingCount (int requested) noexcept;

    // Cells in a ring: 1 for ring 0, 6r otherwise; 0 for a negative ring.
    static int CellCount (int ring) noexcept;

    // Cell size and centre for a grid of `rings` rings (at least 1) in a
    // width x height area. Sizes are whole multiples of 4 pixels.
    static Layout Compute (int rings, int width, int height);

    // Centre and bounds of a cell; (ring, index) must name a cell.
    static juce::Point<int> CellCentre (const Layout&, int ring, int index);
    static juce::Rectangle<int> CellBounds (const Layout&, int ring, int index);

    // The name of a border cell (ring == rings) by its index: "top", "1/6",
    // "topright", "2/6" ... "topleft", "6/6". Empty outside the border.
    static juce::String BorderName (int rings, int ring, int index);

    // The channel name a placement template gives a cell ("Left", "Sub" ...),
    // compared case-sensitively; empty when the template names none there.
    static juce::String TemplateName (const juce::String& layoutTemplate, int ring, int index);
};

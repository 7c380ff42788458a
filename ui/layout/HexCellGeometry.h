#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The shapes of one grid cell of a given size: its hexagon, the ring drawn
// inside it, the central rectangle that holds the picture, the partial shapes
// and fades of border cells, and the level meter. Integer divisions truncate.
class HexCellGeometry
{
public:
    // Vertices P0..P5: top left, top right, left point, right point, bottom
    // left, bottom right.
    using Vertices = std::array<juce::Point<int>, 6>;

    static constexpr int kInsetMargin = 3;          // the state ring lies this far inside the outline
    static constexpr int kPictureMargin = 10;       // picture inset at top and bottom
    static constexpr int kLabelStripHeight = 24;

    // Output levels the meter shows, from its top (0 dB) to its bottom.
    static constexpr float kMeterRangeDb = 80.0f;
    static constexpr int kMeterTopLevel = -1;
    static constexpr int kMeterHalfLevel = -40;

    static Vertices ComputeVertices (int width, int height);

    // The hexagon: P0, P1, P3, P5, P4, P2.
    static juce::Path HexagonPath (const Vertices&);

    // The hexagon fitted into the cell less the inset margin on every side.
    static juce::Path InsetPath (const juce::Path& hexagon, int width, int height);

    static juce::Rectangle<int> CentreRect (const Vertices&, int height);

    struct ChildBounds
    {
        juce::Rectangle<int> picture;
        juce::Rectangle<int> label;   // empty without a label strip
    };

    static ChildBounds PictureAndLabel (const juce::Rectangle<int>& centreRect, int height, bool labelStrip);

    struct BorderShape
    {
        bool partial = false;           // false: the name has no shape; keep the hexagon
        juce::Path path;
        juce::Point<int> gradientStart; // full colour here
        juce::Point<int> gradientEnd;   // transparent here
    };

    // The shape and fade of a border cell by its name ("top", "1/6" ...).
    static BorderShape BorderShapeFor (const juce::String& name, const Vertices&, int width, int height);

    // The level meter for an output level in dB: the part of the hexagon
    // below the level's line (0 dB at the top, -80 dB at the bottom). Empty
    // when nothing is to be drawn (levels at or below about -80 dB, and the
    // -999 of devices that report no level).
    static juce::Path LevelMeterPath (int outputLevelDb, const juce::Path& hexagon, const Vertices&, int width,
                                      int height);
};

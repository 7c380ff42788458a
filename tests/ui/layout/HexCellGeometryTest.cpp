/*
 * Checks one hexagonal cell with GoogleTest: first the plain calculations of HexCellGeometry, then
 * a HexTestComponent that is sized, named and asked for hits. ComputeVertices gives six points,
 * and the centre rectangle, hexagon path, border shapes and level meter are all derived from them.
 * A cell of 100 by 100 pixels serves for much of this, because its results can be worked out by
 * hand. Shapes are largely compared as text written by Points, Rect and Outline, so a failed check
 * prints coordinates. No test leaves state behind for another.
 */
#include "ui/layout/HexCellGeometry.h"
#include "ui/layout/HexTestComponent.h"

#include <gtest/gtest.h>

namespace
{

using Cell = HexCellGeometry;

// Keeps the order of the array, so a test that compares this text also fixes which vertex has
// which number.
std::string Points (const Cell::Vertices& v)
{
    std::string s;
    for (auto p : v)
        s += (s.empty() ? "" : " ") + p.toString().toStdString();
    return s;
}

// The text is x, y, width and height, not the right and bottom edges: "25 0 50 100" ends at x =
// 75.
std::string Rect (juce::Rectangle<int> r)
{
    return r.toString().toStdString();
}

// The float form keeps fractions, which the level meter's bounds need, as in "12.5 75 75 25".
std::string Rect (juce::Rectangle<float> r)
{
    return r.toString().toStdString();
}

// Names of the vertices a path runs through, in order ("P3 P5 P4 P2").
std::string Outline (const juce::Path& path, const Cell::Vertices& v)
{
    std::string s;
    for (juce::Path::Iterator it (path); it.next();)
    {
        // Only these two elements carry a corner in x1 and y1; the element that closes a path has
        // no point of its own.
        if (it.elementType != juce::Path::Iterator::startNewSubPath && it.elementType != juce::Path::Iterator::lineTo)
            continue;
        // The comparison is exact, so it relies on paths built from the same whole-number
        // vertices. A point that equals no vertex adds no name, and vertices that coincide would
        // each add theirs.
        for (size_t k = 0; k < v.size(); ++k)
            if (v[k].toFloat() == juce::Point<float> (it.x1, it.y1))
                s += (s.empty() ? "P" : " P") + std::to_string (k);
    }
    return s;
}

//==============================================================================
TEST (HexCellGeometry, VerticesAndCentralRectangle)
{
    struct Case
    {
        int w, h;
        const char* vertices;
        const char* centre;
    };
    // The vertices are numbered in rows: P0 and P1 on the top edge, P2 and P3 at the left and
    // right points, P4 and P5 on the bottom edge. A walk around the hexagon is therefore P0 P1 P3
    // P5 P4 P2, not counting upwards.
    const Case cases[] = {
        { 100, 100, "25, 0 75, 0 0, 50 100, 50 25, 100 75, 100", "25 0 50 100" },
        // The layout page's special cells: the odd pixel goes to the right.
        { 97, 84, "23, 0 73, 0 0, 42 97, 42 23, 84 73, 84", "23 0 50 84" },
        { 72, 64, "18, 0 54, 0 0, 32 72, 32 18, 64 54, 64", "18 0 36 64" },
        { 0, 0, "0, 0 0, 0 0, 0 0, 0 0, 0 0, 0", "0 0 0 0" },
    };
    for (const auto& c : cases)
    {
        const auto v = Cell::ComputeVertices (c.w, c.h);
        EXPECT_EQ (Points (v), c.vertices) << c.w << "x" << c.h;
        EXPECT_EQ (Rect (Cell::CentreRect (v, c.h)), c.centre) << c.w << "x" << c.h;
    }
}

TEST (HexCellGeometry, PictureAndLabelPlaces)
{
    const auto centre = Cell::CentreRect (Cell::ComputeVertices (100, 100), 100);
    const auto plain = Cell::PictureAndLabel (centre, 100, false);
    // Without a label the picture keeps 10 pixels free above and below: 100 - 2 * 10 = 80.
    EXPECT_EQ (Rect (plain.picture), "25 10 50 80");
    EXPECT_TRUE (plain.label.isEmpty());

    const auto strip = Cell::PictureAndLabel (centre, 100, true);
    // With a label the margins go, and the picture gets all the height above the 24 pixel strip:
    // 100 - 24 = 76.
    EXPECT_EQ (Rect (strip.picture), "25 0 50 76");
    // The strip is as wide as the hexagon at the strip's middle line, y = 76 + 12 = 88. There the
    // left side, running from (0, 50) to (25, 100), has reached x = 25 * 38 / 50 = 19, and the
    // right side 81, which leaves 62.
    EXPECT_EQ (Rect (strip.label), "19 76 62 24");
    // The label's middle line lies within the hexagon, wider than its bottom edge.
    const auto hexagon = Cell::HexagonPath (Cell::ComputeVertices (100, 100));
    const auto middle = (float) strip.label.getCentreY();
    // Half a pixel inwards from either end, because a point exactly on the outline could count as
    // in or out.
    EXPECT_TRUE (hexagon.contains ((float) strip.label.getX() + 0.5f, middle));
    EXPECT_TRUE (hexagon.contains ((float) strip.label.getRight() - 0.5f, middle));
    EXPECT_GT (strip.label.getWidth(), centre.getWidth());

    // Cells lower than the margins or the strip get empty, never negative, places.
    const auto tiny = Cell::CentreRect (Cell::ComputeVertices (16, 12), 12);
    // 12 pixels are less than both the two margins (20) and the strip (24), so the picture's
    // height stops at 0 and the label takes the whole cell.
    EXPECT_EQ (Cell::PictureAndLabel (tiny, 12, false).picture.getHeight(), 0);
    EXPECT_EQ (Cell::PictureAndLabel (tiny, 12, true).picture.getHeight(), 0);
    EXPECT_EQ (Cell::PictureAndLabel (tiny, 12, true).label.getHeight(), 12);
}

TEST (HexCellGeometry, InsetRingLiesThreePixelsInside)
{
    const auto v = Cell::ComputeVertices (100, 100);
    const auto inset = Cell::InsetPath (Cell::HexagonPath (v), 100, 100);
    EXPECT_EQ (Rect (inset.getBounds()), "3 3 94 94");
    // Three pixels off each side of a 4 pixel cell would leave a size of -2; the result has to be
    // an empty path, not one turned inside out.
    EXPECT_TRUE (Cell::InsetPath (Cell::HexagonPath (Cell::ComputeVertices (4, 4)), 4, 4).isEmpty());
}

//==============================================================================
// Border cells show the part of their hexagon that faces the grid, fading
// from full colour at the start point to nothing at the end point.
TEST (HexCellGeometry, BorderShapesOfAHundredPixelCell)
{
    struct Case
    {
        const char* name;
        const char* outline;
        juce::Point<int> start, end;
    };
    // Corner names have four vertices, and their gradient starts midway between the middle two and
    // ends halfway to the cell's centre. For "topright" that is between P4 and P2, (12.5, 75) cut
    // to (12, 75), then (31, 62). Numbered names have five vertices, start at the middle one and
    // end at the centre, (50, 50).
    const Case cases[] = {
        { "top", "P3 P5 P4 P2", { 50, 100 }, { 50, 75 } },
        { "1/6", "P3 P5 P4 P2 P0", { 25, 100 }, { 50, 50 } },
        { "topright", "P5 P4 P2 P0", { 12, 75 }, { 31, 62 } },
        { "2/6", "P5 P4 P2 P0 P1", { 0, 50 }, { 50, 50 } },
        { "bottomright", "P4 P2 P0 P1", { 12, 25 }, { 31, 37 } },
        { "3/6", "P4 P2 P0 P1 P3", { 25, 0 }, { 50, 50 } },
        { "bottom", "P2 P0 P1 P3", { 50, 0 }, { 50, 25 } },
        { "4/6", "P2 P0 P1 P3 P5", { 75, 0 }, { 50, 50 } },
        { "bottomleft", "P0 P1 P3 P5", { 87, 25 }, { 68, 37 } },
        { "5/6", "P0 P1 P3 P5 P4", { 100, 50 }, { 50, 50 } },
        { "topleft", "P1 P3 P5 P4", { 87, 75 }, { 68, 62 } },
        { "6/6", "P1 P3 P5 P4 P2", { 75, 100 }, { 50, 50 } },
    };
    const auto v = Cell::ComputeVertices (100, 100);
    for (const auto& c : cases)
    {
        const auto shape = Cell::BorderShapeFor (c.name, v, 100, 100);
        EXPECT_TRUE (shape.partial) << c.name;
        EXPECT_EQ (Outline (shape.path, v), c.outline) << c.name;
        EXPECT_EQ (shape.gradientStart, c.start) << c.name;
        EXPECT_EQ (shape.gradientEnd, c.end) << c.name;
    }

    // Names that aren't border names, such as a template's "Left", must not cut the cell.
    EXPECT_FALSE (Cell::BorderShapeFor ("Left", v, 100, 100).partial);
    EXPECT_FALSE (Cell::BorderShapeFor ("", v, 100, 100).partial);
}

//==============================================================================
// The level meter fills the hexagon below the level's line: 0 dB at the top,
// -40 dB at mid height, -80 dB at the bottom.
TEST (HexCellGeometry, LevelMeterFillsBelowTheLevel)
{
    struct Case
    {
        int levelDb;
        const char* bounds;   // empty: nothing drawn
    };
    // 80 dB over 100 pixels make 1.25 pixels per dB, so -20 dB puts the line at y = 25. At -60 dB
    // it lies at y = 75, below the side points, where the hexagon is only 75 wide.
    const Case cases[] = {
        { -40, "0 50 100 50" },            // exactly the lower half
        { -20, "0 25 100 75" },            // the side points belong to it
        { -60, "12.5 75 75 25" },
        { -1, "0 1.25 100 98.75" },
        { 0, "0 1.25 100 98.75" },         // limited to -1 dB
        { 12, "0 1.25 100 98.75" },
        { -81, "" },
        { -130, "" },                      // silence
        { -999, "" },                      // no level reports
    };
    const auto v = Cell::ComputeVertices (100, 100);
    const auto hexagon = Cell::HexagonPath (v);
    for (const auto& c : cases)
    {
        const auto meter = Cell::LevelMeterPath (c.levelDb, hexagon, v, 100, 100);
        // An empty path still has a bounds rectangle that would print as numbers, so it is turned
        // into the empty text the table uses.
        EXPECT_EQ (meter.isEmpty() ? std::string() : Rect (meter.getBounds()), c.bounds) << c.levelDb << " dB";
    }
}

//==============================================================================
TEST (HexTestComponent, HitsOnlyInsideTheHexagon)
{
    HexTestComponent cell (1, 0, false);
    cell.setSize (100, 100);
    struct Case
    {
        int x, y;
        bool hit;
    };
    // (10, 10) is within the bounds but outside the hexagon, whose left side is at x = 20 there;
    // (30, 2) is inside, as that side is at x = 24.
    const Case cases[] = { { 0, 0, false }, { 99, 0, false }, { 0, 99, false }, { 99, 99, false },
                           { 50, 50, true }, { 3, 50, true },  { 30, 2, true },  { 10, 10, false } };
    for (const auto& c : cases)
        EXPECT_EQ (cell.hitTest (c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST (HexTestComponent, BorderCellTakesItsShapeFromItsName)
{
    HexTestComponent cell (3, 0, true);
    cell.setSize (100, 100);
    // The name comes after the size here, so the shape must follow a name given to a cell that
    // already has its bounds.
    cell.setName ("top");
    EXPECT_FALSE (cell.hitTest (50, 25));   // the upper half is not part of it
    EXPECT_TRUE (cell.hitTest (50, 75));
    EXPECT_EQ (cell.GetGradientStart(), juce::Point<int> (50, 100));
    EXPECT_EQ (cell.GetGradientEnd(), juce::Point<int> (50, 75));
}

} // namespace

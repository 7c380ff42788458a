/*
 * Checks how a grid of hexagonal cells is laid out in rings around a middle cell, and how its
 * places are named. Compute turns a ring count and a room size into a layout of cell size, column
 * step and centre; CellCentre and CellBounds then place a cell by ring and index from that layout.
 * Index 0 is straight above the centre and counting runs clockwise. The naming functions need no
 * layout, only ring and index, with the ring count or a template name. Some tests compare fixed
 * numbers, others check rules over many ring counts.
 */
#include "ui/layout/HexGridGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace
{

using Geometry = HexGridGeometry;

std::string Rect (juce::Rectangle<int> r)
{
    return r.toString().toStdString();
}

//==============================================================================
TEST (HexGridGeometry, ThreeRingsInSixHundredByFourHundred)
{
    // Three rings share the height as six cells: 400 / 6 is 66, brought down to 64, a multiple of
    // 4. The column step of 54 is three quarters of the width 72, since the slanted sides of
    // neighbouring columns interlock.
    const auto layout = Geometry::Compute (3, 600, 400);
    EXPECT_EQ (layout.cellWidth, 72);
    EXPECT_EQ (layout.cellHeight, 64);
    EXPECT_EQ (layout.columnStep, 54);
    EXPECT_EQ (layout.centre, juce::Point<int> (300, 200));

    struct Case
    {
        int ring, index;
        const char* bounds;
    };
    // Bounds are centred on the cell's place: 300 - 36 = 264 and 200 - 32 = 168 for the middle
    // cell. The top cell of ring 3 starts at 168 - 3 * 64 = -24, so the outermost ring may reach
    // beyond the room.
    const Case cases[] = {
        { 0, 0, "264 168 72 64" },  { 1, 0, "264 104 72 64" }, { 1, 1, "318 136 72 64" },
        { 1, 2, "318 200 72 64" },  { 1, 3, "264 232 72 64" }, { 1, 4, "210 200 72 64" },
        { 1, 5, "210 136 72 64" },  { 3, 0, "264 -24 72 64" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Rect (Geometry::CellBounds (layout, c.ring, c.index)), c.bounds) << c.ring << "/" << c.index;
}

// The corners of ring r lie r steps from the centre in the six directions,
// whatever the ring count, rings beyond the sixth included.
TEST (HexGridGeometry, CornerCellsOfEveryRing)
{
    for (int rings = 1; rings <= Geometry::kMaxRings; ++rings)
    {
        const auto layout = Geometry::Compute (rings, 1200, 1200);
        const int s = layout.cellHeight, c = layout.columnStep;
        const auto centre = layout.centre;
        // Ring 0 is left out: it is a single cell and has no corners.
        for (int r = 1; r <= rings; ++r)
        {
            // Cell heights are multiples of 4, so half steps are exact.
            const juce::Point<int> corners[6] = { { 0, -r * s },        { r * c, -r * s / 2 }, { r * c, r * s / 2 },
                                                  { 0, r * s },         { -r * c, r * s / 2 }, { -r * c, -r * s / 2 } };
            // A ring has r cells on each of its six sides, so corner k has index k * r: in ring 3
            // the corners are 0, 3, 6, 9, 12 and 15.
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ (Geometry::CellCentre (layout, r, k * r), centre + corners[k])
                    << rings << " rings, ring " << r << " corner " << k;
        }
    }
}

// Every place of the room is a place of its own: no two cells share a centre,
// and each cell of a ring is a neighbour of the next (the last of the first).
TEST (HexGridGeometry, RingsAreClosedChainsOfNeighbours)
{
    for (int rings : { 1, 3, 6, 7, Geometry::kMaxRings })
    {
        const auto layout = Geometry::Compute (rings, 1600, 1600);
        const int s = layout.cellHeight, c = layout.columnStep;
        // Two cells touch when they are one height apart in the same column, or one column step
        // and half a height apart. The test is exact, so a rounding error of one pixel in a centre
        // fails it.
        auto neighbours = [&] (juce::Point<int> a, juce::Point<int> b) {
            const auto d = b - a;
            return (d.x == 0 && std::abs (d.y) == s) || (std::abs (d.x) == c && std::abs (d.y) == s / 2);
        };

        // Kept across the rings, so a cell that falls on a place of an inner ring is found as well
        // as a repeat within its own.
        std::set<std::pair<int, int>> centres;
        for (int r = 0; r <= rings; ++r)
        {
            const int count = Geometry::CellCount (r);
            for (int i = 0; i < count; ++i)
            {
                const auto p = Geometry::CellCentre (layout, r, i);
                // insert reports false in second when the centre was there before.
                EXPECT_TRUE (centres.insert ({ p.x, p.y }).second) << rings << " rings: " << r << "/" << i;
                // The middle cell would be compared with itself, as (0 + 1) % 1 is 0, and is no
                // neighbour of itself.
                if (r > 0)
                {
                    // The remainder leads from the last cell back to index 0, which checks that
                    // the ring closes.
                    EXPECT_TRUE (neighbours (p, Geometry::CellCentre (layout, r, (i + 1) % count)))
                        << rings << " rings: " << r << "/" << i;
                }
            }
        }
    }
}

TEST (HexGridGeometry, RingCountsOutsideTheRangeAreBroughtIntoIt)
{
    // The range is 1 to 12, with both ends and the values just outside them; INT_MIN and INT_MAX
    // show that the limit is applied without arithmetic that overflows.
    const std::pair<int, int> cases[] = { { INT_MIN, 1 }, { -5, 1 }, { 0, 1 },  { 1, 1 },  { 3, 3 },
                                          { 7, 7 },       { 12, 12 }, { 13, 12 }, { INT_MAX, 12 } };
    for (auto [requested, built] : cases)
        EXPECT_EQ (Geometry::LimitRingCount (requested), built) << requested;
}

// A grid of no rings or no room must not divide by zero or give negative sizes.
TEST (HexGridGeometry, DegenerateSizesGiveEmptyCells)
{
    // Zero rings are treated as one, so the height is divided by 2 and not by 0: 400 / 2 = 200.
    const auto zeroRings = Geometry::Compute (0, 600, 400);
    const auto oneRing = Geometry::Compute (1, 600, 400);
    EXPECT_EQ (zeroRings.cellHeight, oneRing.cellHeight);
    EXPECT_EQ (oneRing.cellHeight, 200);

    // The first pair spells out its type because the list's element type can't be deduced from
    // bare braces. In a room of 3 by 3, six cells share 3 pixels, which leaves whole cells of
    // height 0.
    for (auto [w, h] : { std::pair<int, int> { 0, 0 }, { -40, -30 }, { 3, 3 } })
    {
        const auto layout = Geometry::Compute (3, w, h);
        EXPECT_EQ (layout.cellHeight, 0) << w << "x" << h;
        EXPECT_EQ (layout.cellWidth, 0) << w << "x" << h;
        EXPECT_EQ (layout.columnStep, 0) << w << "x" << h;
    }
}

TEST (HexGridGeometry, CellCounts)
{
    // Ring n has 6 * n cells, except the middle, which has one; a negative ring has none.
    EXPECT_EQ (Geometry::CellCount (-1), 0);
    EXPECT_EQ (Geometry::CellCount (0), 1);
    EXPECT_EQ (Geometry::CellCount (1), 6);
    EXPECT_EQ (Geometry::CellCount (7), 42);
}

//==============================================================================
TEST (HexGridGeometry, BorderNames)
{
    struct Case
    {
        int rings, ring, index;
        const char* name;
    };
    // With four rings the border has 24 cells, and every fourth is a corner with a name of its
    // own. The three between two corners share a numbered name: 11 lies between corners 8 and 12,
    // in the third stretch, hence "3/6". These are the names BorderShapeFor takes in the cell
    // geometry.
    const Case cases[] = {
        { 4, 4, 0, "top" },         { 4, 4, 1, "1/6" },   { 4, 4, 3, "1/6" },        { 4, 4, 4, "topright" },
        { 4, 4, 5, "2/6" },         { 4, 4, 8, "bottomright" }, { 4, 4, 11, "3/6" }, { 4, 4, 12, "bottom" },
        { 4, 4, 13, "4/6" },        { 4, 4, 16, "bottomleft" }, { 4, 4, 19, "5/6" }, { 4, 4, 20, "topleft" },
        { 4, 4, 21, "6/6" },        { 4, 4, 23, "6/6" },
        // One ring: the border is six corners.
        { 1, 1, 0, "top" },         { 1, 1, 1, "topright" }, { 1, 1, 5, "topleft" },
        // Not on the border, or not a cell.
        { 4, 3, 0, "" },            { 4, 4, 24, "" },     { 4, 4, -1, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Geometry::BorderName (c.rings, c.ring, c.index), c.name)
            << c.rings << " rings, " << c.ring << "/" << c.index;
}

TEST (HexGridGeometry, TemplateNames)
{
    struct Case
    {
        const char* templateName;
        int ring, index;
        const char* name;
    };
    // A place has no fixed name: ring 1, index 1 is "Right" in "Stereo", unnamed in "7.1" and
    // "TFR" in "7.1.4". Results are compared letter by letter too, so "left" in "Auro 3D" is
    // distinct from "Left" elsewhere.
    const Case cases[] = {
        { "Stereo", 1, 1, "Right" },   { "Stereo", 1, 5, "Left" },    { "Stereo", 1, 0, "" },
        { "2.1", 2, 11, "Sub" },       { "5.1", 1, 2, "SR" },         { "5.1", 1, 4, "SL" },
        { "5.1.2", 1, 2, "TMR" },      { "5.1.2", 2, 10, "Left" },    { "5.1.4", 1, 5, "TFL" },
        { "7.1", 1, 1, "" },           { "7.1", 2, 5, "SRR" },        { "7.1.2", 2, 7, "SRL" },
        { "7.1.4", 1, 1, "TFR" },      { "Auro 3D", 1, 3, "VOG" },    { "Auro 3D", 2, 0, "HC" },
        { "Auro 3D", 2, 10, "left" },  { "Auro 3D", 3, 17, "Sub" },   { "Auro 3D", 3, 12, "HSL" },
        // Names compare exactly; room-size templates name nothing.
        { "stereo", 1, 1, "" },        { "5.1 ", 1, 2, "" },          { "Small", 1, 0, "" },
        { "", 1, 1, "" },
    };
    // The quotes in the message make a trailing space visible, as in "5.1 ", and an empty template
    // name too.
    for (const auto& c : cases)
        EXPECT_EQ (Geometry::TemplateName (c.templateName, c.ring, c.index), c.name)
            << "\"" << c.templateName << "\" " << c.ring << "/" << c.index;
}

} // namespace

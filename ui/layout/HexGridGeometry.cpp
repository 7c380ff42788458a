#include "HexGridGeometry.h"

#include <cmath>

namespace
{
    // Cell sizes are kept to whole multiples of this many pixels.
    constexpr int kSizeGrain = 4;

    int RoundDownToGrain (int value)
    {
        return value - value % kSizeGrain;
    }

    struct TemplateCell
    {
        int ring, index;
        const char* name;
    };

    struct TemplateNames
    {
        const char* templateName;
        std::vector<TemplateCell> cells;
    };

    const std::vector<TemplateNames>& Templates()
    {
        static const std::vector<TemplateNames> table = {
            { "Stereo", { { 1, 1, "Right" }, { 1, 5, "Left" } } },
            { "2.1", { { 1, 1, "Right" }, { 1, 5, "Left" }, { 2, 11, "Sub" } } },
            { "5.1",
              { { 1, 0, "Center" }, { 1, 1, "Right" }, { 1, 2, "SR" }, { 1, 4, "SL" }, { 1, 5, "Left" },
                { 2, 11, "Sub" } } },
            { "5.1.2",
              { { 1, 0, "Center" }, { 1, 2, "TMR" }, { 1, 4, "TML" }, { 2, 2, "Right" }, { 2, 4, "SR" },
                { 2, 8, "SL" }, { 2, 10, "Left" }, { 2, 11, "Sub" } } },
            { "5.1.4",
              { { 1, 0, "Center" }, { 1, 1, "TFR" }, { 1, 2, "TMR" }, { 1, 4, "TML" }, { 1, 5, "TFL" },
                { 2, 2, "Right" }, { 2, 4, "SR" }, { 2, 8, "SL" }, { 2, 10, "Left" }, { 2, 11, "Sub" } } },
            { "7.1",
              { { 1, 0, "Center" }, { 2, 2, "Right" }, { 2, 4, "SR" }, { 2, 5, "SRR" }, { 2, 7, "SRL" },
                { 2, 8, "SL" }, { 2, 10, "Left" }, { 2, 11, "Sub" } } },
            { "7.1.2",
              { { 1, 0, "Center" }, { 1, 2, "TMR" }, { 1, 4, "TML" }, { 2, 2, "Right" }, { 2, 4, "SR" },
                { 2, 5, "SRR" }, { 2, 7, "SRL" }, { 2, 8, "SL" }, { 2, 10, "Left" }, { 2, 11, "Sub" } } },
            { "7.1.4",
              { { 1, 0, "Center" }, { 1, 1, "TFR" }, { 1, 2, "TMR" }, { 1, 4, "TML" }, { 1, 5, "TFL" },
                { 2, 2, "Right" }, { 2, 4, "SR" }, { 2, 5, "SRR" }, { 2, 7, "SRL" }, { 2, 8, "SL" },
                { 2, 10, "Left" }, { 2, 11, "Sub" } } },
            // "left" in lower case is what this template has always named that cell.
            { "Auro 3D",
              { { 1, 0, "Center" }, { 1, 3, "VOG" }, { 2, 0, "HC" }, { 2, 2, "Right" }, { 2, 4, "SR" },
                { 2, 8, "SL" }, { 2, 10, "left" }, { 3, 3, "HR" }, { 3, 6, "HSR" }, { 3, 8, "RR" },
                { 3, 10, "RL" }, { 3, 12, "HSL" }, { 3, 15, "HL" }, { 3, 17, "Sub" } } },
        };
        return table;
    }
}

int HexGridGeometry::LimitRingCount (int requested) noexcept
{
    return juce::jlimit (kMinRings, kMaxRings, requested);
}

int HexGridGeometry::CellCount (int ring) noexcept
{
    if (ring < 0)
        return 0;
    return ring == 0 ? 1 : 6 * ring;
}

HexGridGeometry::Layout HexGridGeometry::Compute (int rings, int width, int height)
{
    rings = juce::jmax (kMinRings, rings);

    Layout layout;
    layout.cellHeight = RoundDownToGrain (juce::jmax (0, height) / (2 * rings));

    // The width of a flat-topped hexagon of that height; computed in single
    // precision, as the cell sizes have always been.
    const float halfCorner = 0.5235988f;   // 30 degrees
    layout.cellWidth = RoundDownToGrain ((int) ((float) layout.cellHeight / std::cos (halfCorner)));

    // Neighbouring columns overlap by a quarter of the cell width.
    const float corner = 1.0471976f;       // 60 degrees
    layout.columnStep = (int) ((float) layout.cellWidth - (float) (layout.cellWidth / 2) * std::cos (corner));

    layout.centre = { width / 2, 4 * (height / 8) };
    return layout;
}

juce::Point<int> HexGridGeometry::CellCentre (const Layout& layout, int ring, int index)
{
    const int s = layout.cellHeight;
    const int c = layout.columnStep;
    juce::Point<int> p (layout.centre.x, layout.centre.y - ring * s);

    // Walk clockwise from the top cell: down the right, along the bottom, up
    // the left, six sides of `ring` steps each.
    const juce::Point<int> steps[6] = { { c, s / 2 }, { 0, s }, { -c, s / 2 }, { -c, -s / 2 }, { 0, -s }, { c, -s / 2 } };
    for (int i = 1; i <= index && ring > 0; ++i)
        p += steps[juce::jmin (5, (i - 1) / ring)];
    return p;
}

juce::Rectangle<int> HexGridGeometry::CellBounds (const Layout& layout, int ring, int index)
{
    const auto centre = CellCentre (layout, ring, index);
    return { centre.x - layout.cellWidth / 2, centre.y - layout.cellHeight / 2, layout.cellWidth, layout.cellHeight };
}

juce::String HexGridGeometry::BorderName (int rings, int ring, int index)
{
    const int n = rings;
    if (ring != n || n < 1 || index < 0 || index >= CellCount (n))
        return {};

    // Corners by their own names, the cells between them by the side they
    // lie on, counted clockwise from the top.
    static const char* const corners[6] = { "top", "topright", "bottomright", "bottom", "bottomleft", "topleft" };
    static const char* const sides[6] = { "1/6", "2/6", "3/6", "4/6", "5/6", "6/6" };
    return index % n == 0 ? corners[index / n] : sides[index / n];
}

juce::String HexGridGeometry::TemplateName (const juce::String& layoutTemplate, int ring, int index)
{
    for (const auto& t : Templates())
        if (layoutTemplate == t.templateName)
        {
            for (const auto& cell : t.cells)
                if (cell.ring == ring && cell.index == index)
                    return cell.name;
            return {};
        }
    return {};
}

#include "HexCellGeometry.h"

namespace
{
    enum Vertex { P0, P1, P2, P3, P4, P5 };

    juce::Path Outline (const HexCellGeometry::Vertices& v, std::initializer_list<int> order)
    {
        juce::Path p;
        bool first = true;
        for (int i : order)
        {
            const auto pt = v[(size_t) i].toFloat();
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
            first = false;
        }
        p.closeSubPath();
        return p;
    }

    juce::Point<int> Midpoint (juce::Point<int> a, juce::Point<int> b)
    {
        return { (a.x + b.x) / 2, (a.y + b.y) / 2 };
    }

    juce::Point<int> HalfwayToCentre (juce::Point<int> a, int width, int height)
    {
        return { (int) ((float) (a.x + width / 2) * 0.5f), (int) ((float) (a.y + height / 2) * 0.5f) };
    }
}

HexCellGeometry::Vertices HexCellGeometry::ComputeVertices (int w, int h)
{
    const int q = w / 4;
    // A width that is not a multiple of 4 leaves the extra pixel on the right.
    const int x1 = w % 4 != 0 ? q - 1 : q;
    return { { { x1, 0 }, { w - q, 0 }, { 0, h / 2 }, { w, h / 2 }, { x1, h }, { w - q, h } } };
}

juce::Path HexCellGeometry::HexagonPath (const Vertices& v)
{
    return Outline (v, { P0, P1, P3, P5, P4, P2 });
}

juce::Path HexCellGeometry::InsetPath (const juce::Path& hexagon, int w, int h)
{
    auto inset = hexagon;
    const auto target = juce::Rectangle<int> (kInsetMargin, kInsetMargin, w - 2 * kInsetMargin, h - 2 * kInsetMargin);
    if (target.isEmpty() || hexagon.getBounds().isEmpty())
        return {};
    inset.applyTransform (hexagon.getTransformToScaleToFit (target.toFloat(), true));
    return inset;
}

juce::Rectangle<int> HexCellGeometry::CentreRect (const Vertices& v, int h)
{
    return { v[P0].x, 0, v[P1].x - v[P0].x, h };
}

HexCellGeometry::ChildBounds HexCellGeometry::PictureAndLabel (const juce::Rectangle<int>& centre, int h,
                                                               bool labelStrip)
{
    ChildBounds b;
    if (labelStrip)
    {
        const int d = juce::jmin (h, kLabelStripHeight);
        // The hexagon widens above its bottom edge: at the strip's middle it
        // is half the strip's height wider than the edge, room a translated
        // word ("Désactivé", "Ei saatavilla") needs.
        b.label = { centre.getX() - d / 4, h - d, centre.getWidth() + d / 2, d };
        b.picture = { centre.getX(), 0, centre.getWidth(), h - d };
    }
    else
    {
        b.picture = { centre.getX(), kPictureMargin, centre.getWidth(), juce::jmax (0, h - 2 * kPictureMargin) };
    }
    return b;
}

HexCellGeometry::BorderShape HexCellGeometry::BorderShapeFor (const juce::String& name, const Vertices& v, int w,
                                                              int h)
{
    const juce::Point<int> centre (w / 2, h / 2);

    // Each border cell shows the part of its hexagon that faces the grid.
    // Corners fade outward from the middle of their inner edge; sides fade
    // from their inner vertex to the cell's centre.
    struct Row
    {
        const char* name;
        std::initializer_list<int> outline;
        int fadeFrom;       // vertex, or -1 for the corner rule
        int edgeA, edgeB;   // corner rule: fade from the midpoint of this edge
    };
    static const Row rows[] = {
        { "1/6", { P3, P5, P4, P2, P0 }, P4, 0, 0 },
        { "topright", { P5, P4, P2, P0 }, -1, P4, P2 },
        { "2/6", { P5, P4, P2, P0, P1 }, P2, 0, 0 },
        { "bottomright", { P4, P2, P0, P1 }, -1, P2, P0 },
        { "3/6", { P4, P2, P0, P1, P3 }, P0, 0, 0 },
        { "4/6", { P2, P0, P1, P3, P5 }, P1, 0, 0 },
        { "bottomleft", { P0, P1, P3, P5 }, -1, P1, P3 },
        { "5/6", { P0, P1, P3, P5, P4 }, P3, 0, 0 },
        { "topleft", { P1, P3, P5, P4 }, -1, P3, P5 },
        { "6/6", { P1, P3, P5, P4, P2 }, P5, 0, 0 },
    };

    BorderShape shape;
    if (name == "top")
    {
        shape.partial = true;
        shape.path = Outline (v, { P3, P5, P4, P2 });
        shape.gradientStart = { w / 2, h };
        shape.gradientEnd = { w / 2, (int) ((float) (h + h / 2) * 0.5f) };
        return shape;
    }
    if (name == "bottom")
    {
        shape.partial = true;
        shape.path = Outline (v, { P2, P0, P1, P3 });
        shape.gradientStart = { w / 2, 0 };
        shape.gradientEnd = { w / 2, (int) ((float) (h / 2) * 0.5f) };
        return shape;
    }
    for (const auto& row : rows)
        if (name == row.name)
        {
            shape.partial = true;
            shape.path = Outline (v, row.outline);
            if (row.fadeFrom >= 0)
            {
                shape.gradientStart = v[(size_t) row.fadeFrom];
                shape.gradientEnd = centre;
            }
            else
            {
                shape.gradientStart = Midpoint (v[(size_t) row.edgeA], v[(size_t) row.edgeB]);
                shape.gradientEnd = HalfwayToCentre (shape.gradientStart, w, h);
            }
            return shape;
        }
    return shape;
}

juce::Path HexCellGeometry::LevelMeterPath (int outputLevelDb, const juce::Path& hexagon, const Vertices& v, int w,
                                            int h)
{
    const int level = juce::jmin (outputLevelDb, kMeterTopLevel);
    const float y = (float) -level / kMeterRangeDb * (float) h;

    const auto left = hexagon.getClippedLine ({ 0.0f, y, (float) w / 2.0f, y }, false);
    const auto right = hexagon.getClippedLine ({ (float) w / 2.0f, y, (float) w, y }, false);
    if (left.getLength() <= 0.0f || right.getLength() <= 0.0f)
        return {};

    // Above mid height the line meets the slanted upper edges, and the two
    // side points belong to the filled part.
    const bool aboveMiddle = level > kMeterHalfLevel;
    juce::Path meter;
    meter.startNewSubPath (left.getStart());
    meter.lineTo (right.getEnd());
    if (aboveMiddle)
        meter.lineTo (v[P3].toFloat());
    meter.lineTo (v[P5].toFloat());
    meter.lineTo (v[P4].toFloat());
    if (aboveMiddle)
        meter.lineTo (v[P2].toFloat());
    meter.closeSubPath();
    return meter;
}

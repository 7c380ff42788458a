/*
 * Draws each device as a stack of filled paths in the coordinates of a small view box, with y
 * growing downwards. Build picks the view box and hands a Builder to the function of the device,
 * which usually starts with the cabinet and then puts drivers, ports and lights on its front.
 * Order matters throughout, since a later layer covers the earlier ones. Builder keeps the growing
 * artwork and joins neighbouring layers of equal paint; Take hands the result out at the end.
 */
#include "SpeakerPictureArt.h"

namespace
{
    using Layer = SpeakerPictures::Layer;
    using Point = juce::Point<float>;
    using Rect = juce::Rectangle<float>;

    // Line widths are in view box units, so they grow and shrink with the picture.
    constexpr float kOutline = 1.0f;
    constexpr float kFineLine = 0.8f;
    // The cabinet's depth goes up and to the right by this slope.
    constexpr float kDepthRise = 0.6f;
    // Corners up to this size are drawn with flat top and side faces.
    constexpr float kSquareCornerLimit = 2.0f;
    // The largest sideways gap between two copies of a rounded front; small enough for the copies
    // to read as one smooth side.
    constexpr float kSweepStep = 0.5f;

    constexpr juce::uint32 kK239Grey = 0xff666666;
    constexpr juce::uint32 kK239White = 0xffffffff;

    juce::Path Circle (Point centre, float radius)
    {
        juce::Path p;
        p.addEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
        return p;
    }

    juce::Path Rounded (Rect r, float corner)
    {
        juce::Path p;
        p.addRoundedRectangle (r, corner);
        return p;
    }

    // Joins the points in the order given and closes the shape, so callers must list them around
    // the edge, not crosswise.
    juce::Path Polygon (std::initializer_list<Point> points)
    {
        juce::Path p;
        bool first = true;
        for (auto pt : points)
        {
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
            first = false;
        }
        p.closeSubPath();
        return p;
    }

    // Collects the layers of one drawing; neighbouring layers of the same
    // paint are merged so that a drawing paints in a few fills.
    class Builder
    {
    public:
        Builder (float width, float height) { art.viewBox = { width, height }; }

        void Body (const juce::Path& p) { Add (Layer::Paint::body, p, {}); }
        void Detail (const juce::Path& p) { Add (Layer::Paint::detail, p, {}); }
        // Keeps its own colour whatever body and detail colours the picture is drawn with.
        void Fixed (const juce::Path& p, juce::uint32 argb) { Add (Layer::Paint::fixed, p, juce::Colour (argb)); }

        void Line (const juce::Path& p, float width = kOutline)
        {
            // The stroke is turned into a filled outline here, so a layer needs only a path and a
            // paint, and lines can merge with filled details. The line lies half inside and half
            // outside the path.
            juce::Path stroked;
            juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded)
                .createStrokedPath (stroked, p);
            Detail (stroked);
        }

        // A box seen slightly from above and to the right: front face, top
        // and right side, each outlined. Rounded fronts are swept back.
        void Cabinet (Rect front, float depth, float corner = 1.0f)
        {
            // Negative y is up: a depth of 7 moves the back by (7, -4.2). A cabinet therefore
            // reaches depth units beyond the front's right edge and 0.6 times depth above its top,
            // which the view box must have room for.
            const Point back (depth, -depth * kDepthRise);
            if (corner <= kSquareCornerLimit)
            {
                const auto x = front.getX(), y = front.getY(), r = front.getRight(), b = front.getBottom();
                // Top and side share the edge that runs back from the front's top right corner, so
                // the two faces meet without a gap.
                const auto top = Polygon ({ { x, y }, Point (x, y) + back, Point (r, y) + back, { r, y } });
                const auto side = Polygon ({ { r, y }, Point (r, y) + back, Point (r, b) + back, { r, b } });
                Body (top);
                Body (side);
                Line (top);
                Line (side);
            }
            else
            {
                // A depth of 6 gives 12 copies of the front, from the back forwards. The loop
                // stops at 1 because the front itself is painted below. The copies share the body
                // paint and so end up in one layer.
                const int steps = juce::jmax (1, (int) std::ceil (depth / kSweepStep));
                for (int i = steps; i > 0; --i)
                    Body (Rounded (front + back * ((float) i / (float) steps), corner));
                // Drawn before the front face, which then covers the part of this outline lying
                // behind it.
                Line (Rounded (front + back, corner));

                // The swept silhouette: lines touching the top left and the
                // bottom right corner arcs along the depth.
                const auto across = Point (-back.y, back.x) / back.getDistanceFromOrigin() * corner;
                const Point topLeft (front.getX() + corner, front.getY() + corner);
                const Point bottomRight (front.getRight() - corner, front.getBottom() - corner);
                for (auto edge : { topLeft - across, bottomRight + across })
                {
                    juce::Path silhouette;
                    silhouette.startNewSubPath (edge);
                    silhouette.lineTo (edge + back);
                    Line (silhouette);
                }
            }
            // The front comes last so that it hides the inner edges of the other faces; what a
            // device function adds afterwards lies on top of it.
            Body (Rounded (front, corner));
            Line (Rounded (front, corner));
        }

        // A cone driver: rim, cone and dust cap.
        void Woofer (Point centre, float radius)
        {
            // The inner circles are fractions of the radius, so a driver keeps its look at any
            // size: radius 12 gives a cone of 7.68 and a cap of 2.88.
            Line (Circle (centre, radius));
            Line (Circle (centre, radius * 0.64f), kFineLine);
            Detail (Circle (centre, radius * 0.24f));
        }

        // A dome tweeter: ring and dome.
        void Dome (Point centre, float radius)
        {
            Line (Circle (centre, radius), kFineLine);
            Detail (Circle (centre, radius * 0.5f));
        }

        // A coaxial driver: rim, midrange cone, tweeter ring and dome.
        void Coaxial (Point centre, float radius)
        {
            Line (Circle (centre, radius));
            Line (Circle (centre, radius * 0.66f), kFineLine);
            Line (Circle (centre, radius * 0.32f), kFineLine);
            Detail (Circle (centre, radius * 0.13f));
        }

        void Waveguide (Rect r, float corner) { Line (Rounded (r, corner), kFineLine); }
        // Half the shorter side as the corner makes the ends fully round: an 8 x 2 port gets a
        // corner of 1.
        void Port (Rect r) { Line (Rounded (r, juce::jmin (r.getWidth(), r.getHeight()) * 0.5f), kFineLine); }
        void Led (Point centre, float radius = 0.75f) { Detail (Circle (centre, radius)); }

        // Moves the artwork out, so it must be the last call on a Builder.
        SpeakerPictures::Art Take() { return std::move (art); }

    private:
        void Add (Layer::Paint paint, const juce::Path& p, juce::Colour colour)
        {
            auto& layers = art.layers;
            // Only the last layer may take the new path; joining an earlier one would change what
            // covers what. TwowayK201 ends up with four layers: top and side, their outlines, the
            // front, and one for the front's outline with all drivers and the light. The colour is
            // compared as well, to keep different fixed colours apart.
            if (! layers.empty() && layers.back().paint == paint && layers.back().colour == colour)
            {
                layers.back().path.addPath (p);
                return;
            }
            layers.push_back ({ paint, colour, p });
        }

        SpeakerPictures::Art art;
    };

    using D = SpeakerPictures::Drawing;

    void TwowayK201 (Builder& b)
    {
        b.Cabinet ({ 15.0f, 6.0f, 20.0f, 38.0f }, 6.0f);
        b.Dome ({ 25.0f, 13.0f }, 3.2f);
        b.Woofer ({ 25.0f, 29.0f }, 7.0f);
        b.Led ({ 25.0f, 40.5f });
    }

    void TwowayK216 (Builder& b)
    {
        b.Cabinet ({ 13.0f, 6.0f, 24.0f, 38.0f }, 7.0f);
        b.Waveguide ({ 15.5f, 7.5f, 19.0f, 13.0f }, 5.0f);
        b.Dome ({ 25.0f, 14.0f }, 2.2f);
        b.Woofer ({ 25.0f, 31.0f }, 8.5f);
        b.Led ({ 25.0f, 42.0f }, 0.7f);
    }

    void MonitorK238 (Builder& b)
    {
        // A corner above 2 selects the swept cabinet instead of flat top and side faces.
        b.Cabinet ({ 13.0f, 5.0f, 26.0f, 39.0f }, 6.0f, 6.0f);
        b.Coaxial ({ 26.0f, 20.0f }, 10.0f);
        b.Port ({ 17.0f, 36.0f, 8.0f, 2.0f });
        b.Port ({ 27.0f, 36.0f, 8.0f, 2.0f });
    }

    void MonitorK239 (Builder& b)
    {
        b.Cabinet ({ 12.0f, 5.0f, 28.0f, 39.0f }, 6.0f, 9.0f);
        const Point centre (26.0f, 20.0f);
        // The grey disc has to come before the rim and cone lines, which it would otherwise cover.
        // The two white shapes at the end follow each other and so share one layer.
        b.Fixed (Circle (centre, 11.0f), kK239Grey);
        b.Line (Circle (centre, 11.0f));
        b.Line (Circle (centre, 7.0f), kFineLine);
        b.Fixed (Circle (centre, 2.0f), kK239White);
        b.Fixed (Rounded ({ 21.0f, 37.0f, 10.0f, 1.6f }, 0.8f), kK239White);
    }

    void ThreewayK222DF (Builder& b)
    {
        b.Cabinet ({ 10.0f, 6.0f, 32.0f, 38.0f }, 7.0f);
        // The waveguide's centre is (26, 15.5), the same point as the coaxial driver's; move them
        // together.
        b.Waveguide ({ 13.0f, 8.0f, 26.0f, 15.0f }, 4.0f);
        b.Coaxial ({ 26.0f, 15.5f }, 6.0f);
        b.Woofer ({ 26.0f, 33.0f }, 8.5f);
    }

    void ThreewayK218 (Builder& b)
    {
        b.Cabinet ({ 14.0f, 5.0f, 24.0f, 39.0f }, 6.0f);
        b.Waveguide ({ 20.0f, 6.0f, 12.0f, 7.0f }, 3.0f);
        b.Dome ({ 26.0f, 9.5f }, 2.2f);
        b.Woofer ({ 26.0f, 18.5f }, 4.2f);
        b.Woofer ({ 26.0f, 33.0f }, 8.0f);
    }

    void ThreewayK220 (Builder& b)
    {
        // Kept further left than the other cabinets because this drawing has a narrower view box:
        // with its depth the cabinet ends at x = 26 + 6 = 32.
        b.Cabinet ({ 6.0f, 5.0f, 20.0f, 39.0f }, 6.0f);
        b.Dome ({ 16.0f, 9.0f }, 2.0f);
        b.Woofer ({ 16.0f, 17.5f }, 3.8f);
        b.Woofer ({ 16.0f, 32.5f }, 7.0f);
    }

    void ThreewayK222 (Builder& b)
    {
        // Drivers mirror each other about x = 25, the middle of the front (7 + 36 / 2).
        b.Cabinet ({ 7.0f, 6.0f, 36.0f, 38.0f }, 7.0f);
        b.Waveguide ({ 11.0f, 9.0f, 28.0f, 13.0f }, 4.0f);
        b.Dome ({ 25.0f, 15.5f }, 2.2f);
        b.Woofer ({ 17.5f, 15.5f }, 3.8f);
        b.Woofer ({ 32.5f, 15.5f }, 3.8f);
        b.Woofer ({ 16.0f, 33.0f }, 7.0f);
        b.Woofer ({ 34.0f, 33.0f }, 7.0f);
    }

    void ThreewayK214 (Builder& b)
    {
        b.Cabinet ({ 11.0f, 6.0f, 30.0f, 38.0f }, 7.0f);
        b.Coaxial ({ 26.0f, 16.0f }, 7.5f);
        b.Woofer ({ 19.0f, 34.0f }, 5.5f);
        b.Woofer ({ 33.0f, 34.0f }, 5.5f);
    }

    void ThreewayK205 (Builder& b)
    {
        // A corner of 11 on a front 24 wide leaves only 2 units of straight edge at the top and
        // bottom, which makes the cabinet almost a capsule.
        b.Cabinet ({ 15.0f, 8.0f, 24.0f, 32.0f }, 5.0f, 11.0f);
        b.Coaxial ({ 27.0f, 24.0f }, 9.5f);
    }

    void SubwooferK225 (Builder& b)
    {
        b.Cabinet ({ 5.0f, 15.0f, 40.0f, 28.0f }, 8.0f);
        // Set left of the middle to make room for the tall port: the driver ends at x = 31.5 and
        // the port starts at 36.5.
        b.Woofer ({ 21.0f, 29.0f }, 10.5f);
        b.Port ({ 36.5f, 19.0f, 5.0f, 20.0f });
    }

    void SubwooferK230 (Builder& b)
    {
        b.Cabinet ({ 6.0f, 10.0f, 38.0f, 33.0f }, 8.0f);
        b.Woofer ({ 25.0f, 26.5f }, 12.0f);
        for (auto port : { Point (10.5f, 14.5f), Point (39.5f, 14.5f), Point (10.5f, 38.5f), Point (39.5f, 38.5f) })
            b.Line (Circle (port, 2.3f), kFineLine);
    }

    void WooferSystemK236 (Builder& b)
    {
        b.Cabinet ({ 6.0f, 8.0f, 38.0f, 36.0f }, 7.0f);
        // The four rims leave 5 units between columns (22.5 to 27.5) and 4 between rows (24 to
        // 28).
        for (auto centre : { Point (16.0f, 17.5f), Point (34.0f, 17.5f), Point (16.0f, 34.5f), Point (34.0f, 34.5f) })
            b.Woofer (centre, 6.5f);
    }

    void InterfaceK240 (Builder& b)
    {
        b.Cabinet ({ 3.0f, 20.0f, 44.0f, 11.0f }, 7.0f);
        b.Waveguide ({ 6.0f, 23.0f, 9.0f, 5.0f }, 0.5f);
        for (float x : { 21.0f, 27.0f, 33.0f, 39.0f })
        {
            // A ring with a dot in its middle, repeated every 6 units along the front.
            b.Line (Circle ({ x, 25.5f }, 2.0f), kFineLine);
            b.Led ({ x, 25.5f }, 0.5f);
        }
        b.Led ({ 44.5f, 23.5f }, 0.6f);
        b.Led ({ 44.5f, 27.5f }, 0.6f);
    }

    void Adapter (Builder& b)
    {
        b.Cabinet ({ 8.0f, 22.0f, 30.0f, 16.0f }, 6.0f);

        // The volume knob on top: a short cylinder with a pointer line.
        const Point top (26.0f, 15.0f);
        const float rx = 6.0f, ry = 2.4f, height = 4.0f;
        juce::Path knob;
        knob.addEllipse (top.x - rx, top.y + height - ry, rx * 2.0f, ry * 2.0f);
        knob.addRectangle (top.x - rx, top.y, rx * 2.0f, height);
        b.Body (knob);
        juce::Path sides;
        sides.startNewSubPath (top.x - rx, top.y);
        sides.lineTo (top.x - rx, top.y + height);
        sides.addCentredArc (top.x, top.y + height, rx, ry, 0.0f, -juce::MathConstants<float>::halfPi,
                             juce::MathConstants<float>::halfPi);
        sides.lineTo (top.x + rx, top.y);
        b.Line (sides, kFineLine);
        juce::Path cap;
        cap.addEllipse (top.x - rx, top.y - ry, rx * 2.0f, ry * 2.0f);
        // The cap follows the cylinder so that its ellipse covers the straight upper edge of the
        // rectangle.
        b.Body (cap);
        b.Line (cap, kFineLine);
        juce::Path pointer;
        pointer.startNewSubPath (top.x, top.y);
        // The tip, at (30.2, 13.8), stays inside the cap: 0.7 and 0.5 of the radii give 0.49 +
        // 0.25, below 1.
        pointer.lineTo (top.x + rx * 0.7f, top.y - ry * 0.5f);
        b.Line (pointer, kFineLine);

        // The USB cable leaving the side.
        juce::Path cable;
        // Starts on the back edge of the right side (38 + 6 = 44) and ends at x = 52, the middle
        // of the plug drawn below it.
        cable.startNewSubPath (44.0f, 28.0f);
        cable.quadraticTo (52.0f, 29.0f, 52.0f, 40.0f);
        b.Line (cable, 1.4f);
        b.Detail (Rounded ({ 50.5f, 40.0f, 3.0f, 4.0f }, 0.5f));

        b.Led ({ 12.0f, 26.0f });
        b.Line (Circle ({ 33.0f, 31.0f }, 1.8f), kFineLine);
    }

    void Microphone (Builder& b)
    {
        // Built without a cabinet, as flat parts centred on x = 10 of a view box 20 wide. Head,
        // neck and shaft meet at y = 11 and y = 20; each part is filled before it is outlined, so
        // the next one covers half of the line at the joint.
        const auto head = Rect (6.5f, 2.0f, 7.0f, 9.0f);
        b.Body (Rounded (head, 3.0f));
        b.Line (Rounded (head, 3.0f));
        for (float y : { 4.5f, 6.5f, 8.5f })
        {
            juce::Path grille;
            grille.startNewSubPath (8.0f, y);
            grille.lineTo (12.0f, y);
            b.Line (grille, 0.5f);
        }
        const auto neck = Polygon ({ { 7.0f, 11.0f }, { 13.0f, 11.0f }, { 12.0f, 20.0f }, { 8.0f, 20.0f } });
        b.Body (neck);
        b.Line (neck);
        const auto shaft = Rect (7.5f, 20.0f, 5.0f, 23.0f);
        b.Body (Rounded (shaft, 1.0f));
        b.Line (Rounded (shaft, 1.0f));
        b.Led ({ 10.0f, 40.5f }, 0.6f);
    }
}

SpeakerPictures::Art SpeakerPictureArt::Build (SpeakerPictures::Drawing drawing)
{
    const bool narrow = drawing == D::threewayK220;
    const bool microphone = drawing == D::microphone;
    // The size must suit the coordinates in the device functions, because nothing is clipped or
    // moved to fit here.
    Builder b (microphone ? 20.0f : narrow ? SpeakerPictures::kNarrowWidth : SpeakerPictures::kWidth,
               SpeakerPictures::kHeight);

    // A new drawing needs a case here; without one its artwork has a view box but no layers, and
    // nothing is painted.
    switch (drawing)
    {
        case D::twowayK201: TwowayK201 (b); break;
        case D::interfaceK240: InterfaceK240 (b); break;
        case D::adapter: Adapter (b); break;
        case D::subwooferK225: SubwooferK225 (b); break;
        case D::subwooferK230: SubwooferK230 (b); break;
        case D::twowayK216: TwowayK216 (b); break;
        case D::monitorK238: MonitorK238 (b); break;
        case D::monitorK239: MonitorK239 (b); break;
        case D::threewayK222DF: ThreewayK222DF (b); break;
        case D::threewayK218: ThreewayK218 (b); break;
        case D::threewayK220: ThreewayK220 (b); break;
        case D::threewayK222: ThreewayK222 (b); break;
        case D::threewayK214: ThreewayK214 (b); break;
        case D::threewayK205: ThreewayK205 (b); break;
        case D::wooferSystemK236: WooferSystemK236 (b); break;
        case D::microphone: Microphone (b); break;
    }
    return b.Take();
}

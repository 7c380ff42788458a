#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The small device drawings of the room grid: one vector drawing per kind of
// device, chosen by a speaker node's picture key. Each drawing has a body and
// details; the grid paints them in the theme's two picture colours and turns
// the body red to signal clipping or protection. Only the K239 drawing has
// two more colours of its own, which never change.
class SpeakerPictures
{
public:
    enum class Drawing
    {
        twowayK201,          // the default for unknown and empty keys
        interfaceK240,
        adapter,
        subwooferK225,
        subwooferK230,
        twowayK216,
        monitorK238,
        monitorK239,
        threewayK222DF,
        threewayK218,
        threewayK220,
        threewayK222,
        threewayK214,
        threewayK205,
        wooferSystemK236,
        microphone           // the measurement microphone of the main page; no key chooses it
    };

    // The drawings' own colours, which are also the dark theme's picture colours.
    static constexpr juce::uint32 kBodyColour = 0xff3c3c3c;
    static constexpr juce::uint32 kDetailColour = 0xffd7d7d7;

    // Drawing units of most drawings; the K220A is narrower.
    static constexpr float kWidth = 56.0f;
    static constexpr float kHeight = 46.0f;
    static constexpr float kNarrowWidth = 38.0f;

    struct Layer
    {
        enum class Paint { body, detail, fixed };
        Paint paint = Paint::body;
        juce::Colour colour;   // only for fixed layers
        juce::Path path;       // filled with non-zero winding
    };

    struct Art
    {
        juce::Rectangle<float> viewBox;
        std::vector<Layer> layers;   // painted in order
    };

    // The drawing for a picture key, compared ignoring case with the keys the
    // network part gives ("TwowayKSA", "ThreewayK222CF", "DK240" ...); the
    // K201A two-way for any other key.
    static Drawing ForKey (const juce::String& pictureKey);

    static const Art& GetArt (Drawing);

    // Maps a drawing's units into an area: proportions kept, centred both
    // ways, scaled up or down.
    static juce::AffineTransform FitTransform (const Art&, juce::Rectangle<float> area);

    static void Draw (juce::Graphics&, Drawing, juce::Rectangle<float> area, juce::Colour body, juce::Colour detail);

    // Every drawing a key can choose, in the order of the key table.
    static std::vector<Drawing> DeviceDrawings();
};

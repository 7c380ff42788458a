/*
 * Paints the knob from filled pills laid out in a fixed view box, with one transform fitting them
 * all to the target area.
 */
#include "SliderKnobPicture.h"

void SliderKnobPicture::Draw (juce::Graphics& g, juce::Rectangle<float> area, float opacity)
{
    const juce::Rectangle<float> viewBox (kWidth, kHeight);
    const auto toArea = juce::RectanglePlacement (juce::RectanglePlacement::centred).getTransformToFit (viewBox, area);

    auto fill = [&] (const juce::Path& path, juce::uint32 argb) {
        g.setColour (juce::Colour (argb).withMultipliedAlpha (opacity));
        g.fillPath (path, toArea);
    };
    auto pill = [] (juce::Rectangle<float> r) {
        juce::Path p;
        p.addRoundedRectangle (r, r.getHeight() * 0.5f);
        return p;
    };

    const auto outer = viewBox.reduced (0.5f);
    // Back to front: each smaller pill leaves 1.5 units of the one beneath visible.
    fill (pill (outer), kOutline);
    fill (pill (outer.reduced (1.5f)), kRim);
    fill (pill (outer.reduced (3.0f)), kBody);

    // The groove across the middle, outlined like the pill.
    const juce::Rectangle<float> groove (6.0f, kHeight * 0.5f - 2.0f, kWidth - 12.0f, 4.0f);
    // One unit larger all round, so it must come before the groove.
    fill (pill (groove.expanded (1.0f)), kOutline);
    fill (pill (groove), kGroove);
}

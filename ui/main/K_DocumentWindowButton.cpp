/*
 * Paints a title bar button from two paths, one for each toggle state. The shape colour is fixed
 * at construction, while the background is looked up at every paint, so it follows the enclosing
 * window's scheme.
 */
#include "K_DocumentWindowButton.h"

K_DocumentWindowButton::K_DocumentWindowButton (const juce::String& name, juce::Colour c,
                                                const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name), colour (c), normalShape (normal), toggledShape (toggled)
{
}

juce::Colour K_DocumentWindowButton::GetBackground() const
{
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
        if (auto* lookAndFeel = dynamic_cast<juce::LookAndFeel_V4*> (&window->getLookAndFeel()))
            return lookAndFeel->getCurrentColourScheme().getUIColour (
                juce::LookAndFeel_V4::ColourScheme::windowBackground);
    return juce::Colour (kGreyBackground);
}

void K_DocumentWindowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                          bool shouldDrawButtonAsDown)
{
    const auto background = GetBackground();
    g.fillAll (background);

    // The dimmed colour is translucent, so under the mouse it blends over the background already
    // filled above.
    auto shapeColour = (! isEnabled() || shouldDrawButtonAsDown) ? colour.withAlpha (kDimmedShapeAlpha) : colour;
    if (shouldDrawButtonAsHighlighted)
    {
        g.fillAll (shapeColour);
        shapeColour = background;
    }

    const auto h = getHeight();
    // The shape gets the middle 40 percent of the height: a 30 pixel button loses 9 on each side,
    // leaving 12.
    const auto square = juce::Rectangle<int> (h, h).withCentre (getLocalBounds().getCentre()).toFloat()
                            .reduced ((float) h * 0.3f);
    const auto& shape = getToggleState() ? toggledShape : normalShape;
    g.setColour (shapeColour);
    g.fillPath (shape, shape.getTransformToScaleToFit (square, true));
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One button of a window's title bar (close, minimise, maximise): a flat
// square in the window's background colour with a line shape in the theme's
// text colour; the colours swap while the mouse is over it.
class K_DocumentWindowButton : public juce::Button
{
public:
    static constexpr juce::uint32 kGreyBackground = 0xff808080;
    static constexpr juce::uint8 kDimmedShapeAlpha = 0x99;

    K_DocumentWindowButton (const juce::String& name, juce::Colour colour, const juce::Path& normalShape,
                            const juce::Path& toggledShape);

    juce::Colour GetColour() const noexcept { return colour; }

    // The window background under the button: that of the enclosing window's
    // look and feel, grey outside a window.
    juce::Colour GetBackground() const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;
    juce::Path normalShape, toggledShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (K_DocumentWindowButton)
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The knob of the system volume slider: a horizontal pill with a dark
// outline, a grey body inside a light rim and a light centre groove, drawn in
// its own fixed colours (the theme does not change it).
class SliderKnobPicture
{
public:
    static constexpr float kWidth = 46.0f;
    static constexpr float kHeight = 25.0f;

    static constexpr juce::uint32 kOutline = 0xff373737;
    static constexpr juce::uint32 kBody = 0xff505050;
    static constexpr juce::uint32 kRim = 0xffafafaf;
    static constexpr juce::uint32 kGroove = 0xffdbdbdb;

    // Draws the knob fitted into the area, proportions kept, centred.
    static void Draw (juce::Graphics&, juce::Rectangle<float> area, float opacity = 1.0f);
};

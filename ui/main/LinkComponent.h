#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The bracket on the main control page that ties the reference-level (SPL)
// button to the preset buttons below it: a rectangle outline of which only
// the right part lies inside the component.
class LinkComponent : public juce::Component
{
public:
    static constexpr int kInitialWidth = 30;
    static constexpr int kInitialHeight = 100;
    static constexpr float kLineThickness = 2.0f;

    LinkComponent();

    // The outlined rectangle, in the component's coordinates.
    juce::Rectangle<float> GetBracket() const;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkComponent)
};

/*
 * Paints a bracket, open to the left, as a clipped rectangle outline that follows the component's
 * height.
 */
#include "LinkComponent.h"

LinkComponent::LinkComponent()
{
    setSize (kInitialWidth, kInitialHeight);
}

juce::Rectangle<float> LinkComponent::GetBracket() const
{
    // At a height of 100 it spans x -18 to 14 and y 13 to 89.
    return { -18.0f, 13.0f, 32.0f, (float) getHeight() - 24.0f };
}

void LinkComponent::paint (juce::Graphics& g)
{
    const auto background = findColour (juce::ResizableWindow::backgroundColourId);
    g.fillAll (background);
    const auto bracket = GetBracket();
    g.setColour (background);
    g.fillRect (bracket);
    g.setColour (findColour (juce::Label::textColourId));
    g.drawRect (bracket, kLineThickness);
}

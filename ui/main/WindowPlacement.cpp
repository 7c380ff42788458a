#include "WindowPlacement.h"

WindowPlacement WindowPlacement::Decide (juce::Rectangle<int> saved, juce::Rectangle<int> current, juce::Rectangle<int> userAreas)
{
    auto size = saved.getHeight() > userAreas.getHeight() || saved.getWidth() > userAreas.getWidth()
                    ? current.withZeroOrigin()
                    : saved.withZeroOrigin();

    const bool xOnDisplays = saved.getX() >= userAreas.getX() && saved.getX() <= userAreas.getRight();
    const bool yOnDisplays = saved.getY() >= userAreas.getY() && saved.getY() <= userAreas.getBottom();
    if (xOnDisplays && yOnDisplays)
        return { false, size.withPosition (saved.getPosition()) };

    return { true, current.withZeroOrigin() };
}

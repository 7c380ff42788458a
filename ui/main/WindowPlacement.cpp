/*
 * Computes window rectangles without touching any window. Decide picks the bounds at start, Over
 * fits a wanted rectangle to the program's window, CentredOver centres first and then relies on
 * Over, and CallOutArea picks the strip beside a target.
 */
#include "WindowPlacement.h"

WindowPlacement WindowPlacement::Decide (juce::Rectangle<int> saved, juce::Rectangle<int> current, juce::Rectangle<int> userAreas)
{
    // One side too large replaces both: with areas of 1920x1080, a saved 2000x700 gives way to the
    // current 1200x800, though the saved position may still be used.
    auto size = saved.getHeight() > userAreas.getHeight() || saved.getWidth() > userAreas.getWidth()
                    ? current.withZeroOrigin()
                    : saved.withZeroOrigin();

    const bool xOnDisplays = saved.getX() >= userAreas.getX() && saved.getX() <= userAreas.getRight();
    const bool yOnDisplays = saved.getY() >= userAreas.getY() && saved.getY() <= userAreas.getBottom();
    if (xOnDisplays && yOnDisplays)
        return { false, size.withPosition (saved.getPosition()) };

    return { true, current.withZeroOrigin() };
}

juce::Rectangle<int> WindowPlacement::Over (juce::Rectangle<int> wanted, juce::Rectangle<int> programWindow, juce::Point<int> smallest)
{
    if (programWindow.isEmpty())
        return wanted;
    // A want of 900 in a room of 800 becomes 800, or 850 when least is 850; least never enlarges a
    // smaller want.
    auto side = [] (int want, int room, int least) { return want <= room ? want : juce::jmin (want, juce::jmax (room, least)); };
    // The first case also keeps the limits in order, since end - size would otherwise fall below
    // start.
    auto place = [] (int want, int size, int start, int end) { return size >= end - start ? start : juce::jlimit (start, end - size, want); };
    const int width = side (wanted.getWidth(), programWindow.getWidth(), smallest.x);
    const int height = side (wanted.getHeight(), programWindow.getHeight(), smallest.y);
    return { place (wanted.getX(), width, programWindow.getX(), programWindow.getRight()),
             place (wanted.getY(), height, programWindow.getY(), programWindow.getBottom()), width, height };
}

juce::Rectangle<int> WindowPlacement::CentredOver (juce::Rectangle<int> size, juce::Rectangle<int> programWindow, juce::Point<int> smallest)
{
    if (programWindow.isEmpty())
        return size;
    return Over (programWindow.withSizeKeepingCentre (size.getWidth(), size.getHeight()), programWindow, smallest);
}

juce::Rectangle<int> WindowPlacement::CallOutArea (juce::Rectangle<int> target, juce::Point<int> boxSize, juce::Rectangle<int> programWindow)
{
    // Clamping to the window's edges means a target lying beyond one yields an empty strip there,
    // not one reaching outside.
    const juce::Rectangle<int> sides[] = {
        programWindow.withLeft (juce::jlimit (programWindow.getX(), programWindow.getRight(), target.getRight())),
        programWindow.withRight (juce::jlimit (programWindow.getX(), programWindow.getRight(), target.getX())),
        programWindow.withTop (juce::jlimit (programWindow.getY(), programWindow.getBottom(), target.getBottom())),
        programWindow.withBottom (juce::jlimit (programWindow.getY(), programWindow.getBottom(), target.getY())),
    };
    // Order is preference: with 300 free on the right and 400 on the left, a box 320 wide goes
    // left if its height fits.
    for (const auto& side : sides)
        if (side.getWidth() >= boxSize.x && side.getHeight() >= boxSize.y)
            return side;
    return programWindow;
}

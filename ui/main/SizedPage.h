#pragma once

#include <juce_graphics/juce_graphics.h>

// A page whose controls need more room than the main window's usual
// minimum (a longer translation that takes more lines, say): the window
// grows its minimum to this while the page is shown, so every control stays
// whole and none covers another. The content of a pop-up window says so how
// far its window may be made smaller to stay inside the program's window.
class SizedPage
{
public:
    virtual ~SizedPage() = default;
    // The page's own smallest size, without the menu bar and the logo strip.
    virtual juce::Point<int> GetMinimumSize() const = 0;
};

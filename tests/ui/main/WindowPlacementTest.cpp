// Where the main window opens: the saved bounds when they fit the displays.

#include "ui/main/WindowPlacement.h"

#include <gtest/gtest.h>

namespace
{

using R = juce::Rectangle<int>;

TEST (WindowPlacement, SavedBoundsAgainstTheDisplays)
{
    const R current { 0, 0, 902, 678 };         // the framework's place, the content's size
    const R oneDisplay { 0, 0, 1920, 1040 };     // work area above a task bar
    const R twoDisplays { -1280, 0, 3200, 1080 };

    struct Case
    {
        const char* name;
        R saved, displays;
        bool centred;
        R expected;   // for a centred window only the size counts
    };
    const Case cases[] = {
        { "first start: nothing saved, the window stays where it is", current, oneDisplay, false, current },
        { "saved bounds on the display", { 100, 80, 1200, 800 }, oneDisplay, false, { 100, 80, 1200, 800 } },
        { "on the left display of two", { -1000, 100, 1000, 700 }, twoDisplays, false, { -1000, 100, 1000, 700 } },
        { "position on the right and bottom edges still counts", { 1920, 1040, 800, 600 }, oneDisplay, false,
          { 1920, 1040, 800, 600 } },
        { "larger than the displays together: current size at the saved place", { 50, 40, 2560, 1400 }, oneDisplay,
          false, { 50, 40, 902, 678 } },
        { "only taller than the displays", { 50, 40, 1000, 1041 }, oneDisplay, false, { 50, 40, 902, 678 } },
        { "position off every display: centred at the current size", { 2500, 100, 800, 600 }, oneDisplay, true,
          { 0, 0, 902, 678 } },
        { "above the displays", { 100, -5, 800, 600 }, oneDisplay, true, { 0, 0, 902, 678 } },
        { "left display gone", { -1000, 100, 1000, 700 }, oneDisplay, true, { 0, 0, 902, 678 } },
    };

    for (const auto& c : cases)
    {
        const auto placement = WindowPlacement::Decide (c.saved, current, c.displays);
        EXPECT_EQ (placement.centred, c.centred) << c.name;
        if (c.centred)
            EXPECT_EQ (placement.bounds.withZeroOrigin(), c.expected.withZeroOrigin()) << c.name;
        else
            EXPECT_EQ (placement.bounds, c.expected) << c.name;
    }
}

}

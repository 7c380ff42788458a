// Where the main window opens: the saved bounds when they fit the displays.
// Where a window or call-out opens over it: inside it, moved the least.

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


TEST (WindowPlacement, WindowsOverTheProgramsWindowStayInsideIt)
{
    const R program { 0, 0, 902, 678 };   // the main window at its default size
    struct Case
    {
        const char* name;
        R wanted, expected;
    };
    const Case cases[] = {
        { "inside already: where it was asked for", { 20, 20, 800, 600 }, { 20, 20, 800, 600 } },
        { "past the right edge (a progress window centred on a 1280 screen)", { 265, 200, 749, 400 }, { 153, 200, 749, 400 } },
        { "past the bottom edge", { 20, 300, 800, 600 }, { 20, 78, 800, 600 } },
        { "left of and above it", { -40, -10, 300, 200 }, { 0, 0, 300, 200 } },
        { "wider and taller: cut to the window, at its corner", { 20, 20, 1000, 800 }, { 0, 0, 902, 678 } },
        { "only wider: cut to its width, kept at its height", { 100, 50, 950, 300 }, { 0, 50, 902, 300 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WindowPlacement::Over (c.wanted, program), c.expected) << c.name;

    // A content that needs more room than the program's window offers is cut
    // only down to what it needs, and lies over the window from its corner.
    const R small { 100, 50, 738, 636 };   // the main window at its smallest
    EXPECT_EQ (WindowPlacement::Over ({ 120, 70, 800, 600 }, small, { 700, 560 }), R (100, 70, 738, 600)) << "the store dialog";
    EXPECT_EQ (WindowPlacement::Over ({ 120, 70, 900, 600 }, small, { 900, 600 }), R (100, 70, 900, 600)) << "an editor that keeps its size";
    EXPECT_EQ (WindowPlacement::Over ({ 120, 70, 900, 700 }, small, { 850, 680 }), R (100, 50, 850, 680));
    EXPECT_EQ (WindowPlacement::Over ({ 120, 70, 500, 400 }, small, { 900, 900 }), R (120, 70, 500, 400)) << "never made larger";

    // Off the main display, on a display left of it.
    const R leftDisplay { -1500, 100, 900, 700 };
    EXPECT_EQ (WindowPlacement::Over ({ -620, 120, 250, 475 }, leftDisplay), R (-850, 120, 250, 475));
    // No window of the program shown: as wanted.
    EXPECT_EQ (WindowPlacement::Over ({ 265, 200, 749, 400 }, {}), R (265, 200, 749, 400));
}

TEST (WindowPlacement, ACentredWindowIsCentredOverTheProgramsWindow)
{
    const R program { 100, 50, 902, 678 };
    EXPECT_EQ (WindowPlacement::CentredOver ({ 0, 0, 750, 420 }, program), R (176, 179, 750, 420));
    EXPECT_EQ (WindowPlacement::CentredOver ({ 900, 900, 600, 500 }, program), R (251, 139, 600, 500)) << "its own place does not count";
    EXPECT_EQ (WindowPlacement::CentredOver ({ 0, 0, 1200, 300 }, program), R (100, 239, 902, 300)) << "wider: cut, at the left edge";
    EXPECT_EQ (WindowPlacement::CentredOver ({ 10, 20, 600, 500 }, {}), R (10, 20, 600, 500));
    EXPECT_EQ (WindowPlacement::CentredOver ({ 0, 0, 1200, 300 }, program, { 1200, 300 }), R (100, 239, 1200, 300))
        << "a window never cut lies over it from its left edge";
}

TEST (WindowPlacement, ACallOutGoesBesideItsTargetWhereTheWholeBoxFits)
{
    const R program { 0, 0, 902, 678 };
    const juce::Point<int> box { 290, 515 };   // a settings panel with the box's border
    struct Case
    {
        const char* name;
        R target, expected;
    };
    const Case cases[] = {
        { "room on the right", { 300, 200, 80, 80 }, { 380, 0, 522, 678 } },
        { "a cell in the right column: on its left", { 700, 200, 80, 80 }, { 0, 0, 700, 678 } },
        { "room neither right nor left: below", { 250, 100, 402, 60 }, { 0, 160, 902, 518 } },
        { "only above", { 250, 540, 402, 60 }, { 0, 0, 902, 540 } },
        { "no side with room: the whole window", { 200, 300, 500, 100 }, program },
        { "a target beyond the window's edge", { 950, 200, 80, 80 }, { 0, 0, 902, 678 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (WindowPlacement::CallOutArea (c.target, box, program), c.expected) << c.name;
}
}

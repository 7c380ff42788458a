#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the acoustic editor's parts go in its window, without a window: the
// graph on top, the level/gain/delay/phase boxes on the left below it, the
// filter list (its headings fixed, its rows scrolling) beside them down to
// the button strip, Cancel and Confirm at the bottom corners.
namespace AcousticEditorLayout
{
    constexpr int kInset = 8;
    constexpr int kLeftColumnWidth = 200;
    constexpr int kButtonWidth = 150, kButtonHeight = 32, kButtonStripHeight = 36;
    constexpr int kMinGraphHeight = 200;

    struct Parts
    {
        juce::Rectangle<int> graph, boxes, filters, cancel, confirm;
    };

    Parts Arrange (int width, int height);

    // The content height at which the filter list shows all its rows
    // (headings of headerHeight, rows at rowPitch) without scrolling.
    int HeightShowingAllRows (int rowCount, int headerHeight, int rowPitch);
}

// Where the acoustic editor's parts go, without a window: nothing overlaps,
// the filter list is wide enough for a whole row and tall enough for as
// many rows as the height allows.

#include "ui/devices/AcousticEditorLayout.h"
#include "ui/devices/FilterContainerComponent.h"
#include "ui/devices/FilterControlComponent.h"

#include <gtest/gtest.h>

namespace
{
// kQX is the left edge of the last box in a row, so one box width more gives the row's right edge.
constexpr int kRowWidth = FilterControlComponent::kQX + FilterControlComponent::kBoxWidth;   // name, frequency, gain, Q
// The test's own figure in pixels, not read from the list, so a thicker bar there has to be
// entered here too.
constexpr int kScrollBar = 14;

// Counts rows shown whole. The last one needs only its own height, not a full pitch, hence the
// pitch added and the row height taken off before dividing. With a pitch of 30 and rows of 26, 56
// px under the headings give 60 / 30 = 2 rows, and 55 px give 1.
int RowsShown (const juce::Rectangle<int>& filters)
{
    return (filters.getHeight() - FilterContainerComponent::kHeaderHeight + FilterContainerComponent::kRowPitch
            - FilterControlComponent::kHeight)
           / FilterContainerComponent::kRowPitch;
}
}

TEST (AcousticEditorLayout, PartsStayInsideTheWindowAndApart)
{
    const juce::Rectangle<int> sizes[] = { { 900, 574 }, { 900, 774 }, { 900, 1300 }, { 700, 450 } };
    for (const auto& size : sizes)
    {
        SCOPED_TRACE (size.toString());
        const juce::Rectangle<int> window (0, 0, size.getWidth(), size.getHeight());
        const auto p = AcousticEditorLayout::Arrange (window.getWidth(), window.getHeight());
        // The order matters for reading failures, which print the index: 0 is the graph, 2 the
        // filters, 4 Confirm.
        const juce::Rectangle<int> parts[] = { p.graph, p.boxes, p.filters, p.cancel, p.confirm };
        for (size_t i = 0; i < std::size (parts); ++i)
        {
            EXPECT_TRUE (window.contains (parts[i])) << i << " " << parts[i].toString();
            // A part of no size could pass the checks for containment and overlap, so emptiness is
            // ruled out separately.
            EXPECT_FALSE (parts[i].isEmpty()) << i;
            // Starting at i + 1 compares each pair once and no part with itself.
            for (size_t j = i + 1; j < std::size (parts); ++j)
                EXPECT_FALSE (parts[i].intersects (parts[j])) << i << " over " << j;
        }
        // The filter list runs from below the graph down to the button strip.
        EXPECT_GT (p.filters.getY(), p.graph.getBottom());
        EXPECT_LT (p.filters.getBottom(), p.cancel.getY());
        EXPECT_GE (p.cancel.getY() - p.filters.getBottom(), 4);
        EXPECT_GE (p.graph.getHeight(), AcousticEditorLayout::kMinGraphHeight);
    }
}

TEST (AcousticEditorLayout, AtTheEditorsWidthARowAndAScrollBarFitSideBySide)
{
    const auto p = AcousticEditorLayout::Arrange (900, 574);
    EXPECT_GE (p.filters.getWidth(), kRowWidth + kScrollBar);
}

TEST (AcousticEditorLayout, TheFilterListGetsMostOfTheHeightBelowTheGraph)
{
    struct Case { int height, atLeastRows; };
    // 574: a 600 px pop-up's content; 774: an 800 px screen's.
    const Case cases[] = { { 574, 7 }, { 774, 11 } };
    for (const auto& c : cases)
        EXPECT_GE (RowsShown (AcousticEditorLayout::Arrange (900, c.height).filters), c.atLeastRows) << c.height;
}

TEST (AcousticEditorLayout, TheHeightShowingAllRowsShowsThemAndNoMoreThanNeeded)
{
    for (int rows : { 2, 8, 20 })
    {
        const int h = AcousticEditorLayout::HeightShowingAllRows (rows, FilterContainerComponent::kHeaderHeight,
                                                                  FilterContainerComponent::kRowPitch);
        const int needed = FilterContainerComponent::kHeaderHeight + rows * FilterContainerComponent::kRowPitch;
        EXPECT_GE (AcousticEditorLayout::Arrange (900, h).filters.getHeight(), needed) << rows;
        // With 2 px less, the list may exceed the need by 1 px at most, which keeps the returned
        // height from being generous.
        EXPECT_LT (AcousticEditorLayout::Arrange (900, h - 2).filters.getHeight(), needed + 2) << rows;
    }
}

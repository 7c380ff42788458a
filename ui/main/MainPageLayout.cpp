/*
 * Divides a page of a given size into rectangles for its controls, and gives the smallest size at
 * which they all fit. Compute cuts the page in a fixed order, top strip, left columns, right
 * column, and the grid gets the middle that remains. MinimumSize adds up the same constants by
 * hand, so a row or gap changed in one must be changed in the other.
 */
#include "MainPageLayout.h"

#include <algorithm>

juce::Point<int> MainPageLayout::MinimumSize (int shownGroupButtons)
{
    constexpr int kLeftRows = 8;   // mute down to the click-mode selector
    const int leftColumn = kTopStrip + kFirstRowGap + kLeftRows * kRowHeight + (kLeftRows - 1) * kRowGap
                         + kRowGap + kRowHeight;   // the adapter under the last row
    // With n buttons the group column needs 32 + 56n: nine need 536, just the height of the left
    // column, so the page stays 736 by 544 up to nine and grows to 600 high with ten.
    const int groups = std::max (0, shownGroupButtons);
    const int groupColumn = kTopStrip + kFirstRowGap + groups * kRowHeight + std::max (0, groups - 1) * kRowGap;
    const int sideColumns = 2 * (kColumnWidth + kColumnGap + kColumnWidth);
    return { std::max (kGridMinPageWidth, sideColumns + kMinGridSide),
             std::max (leftColumn, groupColumn) + kBottomGap };
}

MainPageLayout MainPageLayout::Compute (int w, int h, int groupButtonCount)
{
    w = std::max (0, w);
    h = std::max (0, h);
    MainPageLayout l;

    l.setupName = { w - kLabelRightMargin, 0, kLabelWidth, kLabelHeight };
    l.status = { w - kLabelRightMargin, kLabelHeight, kLabelWidth, kLabelHeight };
    l.playAll = { w / 2 - kPlayAllLeftOfCentre, h - kPlayAllBottomMargin, kPlayAllWidth, kPlayAllHeight };

    // The rectangle's own cuts take at most what is left.
    juce::Rectangle<int> rest (0, 0, w, h);
    // Uses the height really cut, which is below kTopStrip on a very short page.
    const int top = rest.removeFromTop (kTopStrip).getHeight();
    const int restHeight = rest.getHeight();
    auto left = rest.removeFromLeft (kColumnWidth);
    rest.removeFromLeft (kColumnGap);
    auto level = rest.removeFromLeft (kColumnWidth);
    // As wide as both left columns and their gap, 208 at full size, which keeps the grid centred
    // on the page.
    auto groups = rest.removeFromRight (left.getWidth() + kColumnGap + level.getWidth());
    const auto centre = rest;

    const int side = std::min (centre.getWidth(), restHeight);
    l.grid = { centre.getX() + (centre.getWidth() - side) / 2, top + (restHeight - side) / 2, side, side };

    groups.removeFromTop (kFirstRowGap);
    for (int i = 0; i < groupButtonCount; ++i)
    {
        if (i > 0)
            groups.removeFromTop (kRowGap);
        l.groupButtons.push_back (groups.removeFromTop (kRowHeight));
    }

    const int firstGap = left.removeFromTop (kFirstRowGap).getHeight();
    juce::Rectangle<int>* rows[] = { &l.mute, &l.dim, &l.referenceLevel, &l.preset1, &l.preset2,
                                     &l.bassManagement, &l.calibration, &l.clickMode };
    bool first = true;
    for (auto* row : rows)
    {
        if (! first)
            left.removeFromTop (kRowGap);
        *row = left.removeFromTop (kRowHeight);
        first = false;
    }
    // Taken from what the rows leave over, so on a short page the adapter's area is the first to
    // shrink.
    l.adapterArea = left.removeFromBottom (kRowHeight);
    l.microphoneArea = l.adapterArea.removeFromRight (std::min (l.adapterArea.getWidth(), kMicrophoneAreaWidth));

    // The height of 56 is one row plus one gap, so the link runs from the middle of the reference
    // level to the middle of preset1.
    l.link = { l.referenceLevel.getRight(), l.referenceLevel.getCentreY(), kLinkWidth, kLinkHeight };

    const int rowHeight = l.mute.getHeight();
    l.volumeReadout = { level.getX(), top, level.getWidth(), firstGap };
    l.microphoneLabel = { level.getX(), h - rowHeight, level.getWidth(), rowHeight };
    // Ends where the microphone label begins: on a page 544 high it runs from 56 to 512.
    auto sliderColumn = juce::Rectangle<int> (level.getX(), top + firstGap, level.getWidth(),
                                              std::max (0, restHeight - firstGap - rowHeight));
    sliderColumn.removeFromLeft (kSliderInset);
    sliderColumn.removeFromRight (kSliderInset);
    l.slider = sliderColumn;

    l.showGridAndPlayAll = w >= kGridMinPageWidth;
    l.showLabels = w >= kLabelsMinPageWidth;
    return l;
}

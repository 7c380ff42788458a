#include "AcousticEditorLayout.h"

namespace AcousticEditorLayout
{
namespace
{
    // The graph keeps two fifths of the height, never less than it needs to
    // be read; the filter rows take the rest.
    int GraphHeight (int height)
    {
        return juce::jmin (height, juce::jmax (kMinGraphHeight, height * 2 / 5));
    }
}

Parts Arrange (int width, int height)
{
    Parts p;
    const int w = juce::jmax (width, 0), h = juce::jmax (height, 0);
    p.graph = { 0, 0, w, GraphHeight (h) };
    p.cancel = { 0, h - kButtonStripHeight, juce::jmin (kButtonWidth, w), kButtonHeight };
    p.confirm = { juce::jmax (w - kButtonWidth - 1, 0), h - kButtonStripHeight, juce::jmin (kButtonWidth, w), kButtonHeight };

    const int top = p.graph.getBottom() + kInset;
    const int bottom = juce::jmax (top, h - kButtonStripHeight - kInset);
    const int leftWidth = juce::jmin (w, kLeftColumnWidth);
    p.boxes = { kInset, top, juce::jmax (leftWidth - 2 * kInset, 0), bottom - top };
    p.filters = { leftWidth + kInset, top, juce::jmax (w - leftWidth - 2 * kInset, 0), bottom - top };
    return p;
}

int HeightShowingAllRows (int rowCount, int headerHeight, int rowPitch)
{
    const int below = kInset + headerHeight + juce::jmax (rowCount, 0) * rowPitch + kInset + kButtonStripHeight;
    // The graph takes two fifths of the whole: the rest is three fifths.
    const int whole = (below * 5 + 2) / 3;
    return juce::jmax (whole, kMinGraphHeight + below);
}
}

// The measuring window keeps its width while its status text changes, in a
// language with long texts too; a framework window left alone does not.

#include "ui/calibration/MeasurementProgressWindow.h"

#include <gtest/gtest.h>

TEST (MeasuringWindowWidth, LongerStatusesLeaveTheWidthAsItWas)
{
    // Ordered from shortest to longest; both windows open with the first, so every later one asks
    // for at least as much room.
    const juce::String statuses[] = {
        "Vorbereitung...",
        "Die Messung beginnt in 3 Sekunden",
        "Messung der Hauptposition: Subwoofer hinten links K226A 2500201 (12/12)",
        "Messung der optionalen Position: Deckenlautsprecher vorne rechts über dem Mischpult K203AW 2000107 (11/12)",
    };

    // The two windows are built alike, so the HoldWidth call on one of them is the only difference
    // between them.
    juce::AlertWindow held (juce::translate (MeasurementProgressWindow::kTitle), statuses[0], juce::MessageBoxIconType::NoIcon);
    juce::AlertWindow left (juce::translate (MeasurementProgressWindow::kTitle), statuses[0], juce::MessageBoxIconType::NoIcon);
    MeasurementProgressWindow::HoldWidth (held);
    // Read after HoldWidth and before any status change, as the width the loop's results are
    // compared with.
    const int heldWidth = held.getWidth(), leftWidth = left.getWidth();
    EXPECT_GE (heldWidth, leftWidth);

    // A set drops repeats: four equal widths leave one entry, and a single differing width adds a
    // second.
    std::set<int> heldWidths, leftWidths;
    for (const auto& status : statuses)
    {
        held.setMessage (status);
        left.setMessage (status);
        heldWidths.insert (held.getWidth());
        leftWidths.insert (left.getWidth());
    }
    EXPECT_EQ (heldWidths, std::set<int> { heldWidth });
    // Without this, the check above could pass merely because no text needed more room.
    EXPECT_GT (leftWidths.size(), 1u) << "the statuses must be long enough to widen a window left alone";
}

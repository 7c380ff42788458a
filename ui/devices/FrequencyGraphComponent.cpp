/*
 * Holds three curves, turns them into paths and paints them over a grid with a legend. New data
 * passes through one of the setters, which fill the curve points and then call RebuildPaths; a
 * change of size reaches the same step through resized. The three curve slots always exist, and
 * drawingList alone decides which are painted and in what order. Once SetFilters has been called,
 * UpdateFilterSum derives two of the curves from the kept filters and the measurement, and may
 * raise the gain warning.
 */
#include "FrequencyGraphComponent.h"

#include "ui/main/PopUpWindows.h"

using namespace FrequencyGraphMaths;

namespace
{
    constexpr int kWidth = 400;
    constexpr int kHeight = 200;
    constexpr float kCurveThickness = 2.0f;
    constexpr float kLabelFontSize = 14.0f;
    constexpr float kTextFontSize = 16.0f;
    constexpr float kTitleFontSize = 20.0f;
    constexpr int kDashLength = 2;

    // The member pointer picks which value of each point becomes the gain, so one loop serves all
    // three curves.
    Curve FromPoints (const ResponseCurve& points, float ResponsePoint::*value)
    {
        Curve c;
        c.reserve (points.size());
        for (auto& p : points)
            c.push_back ({ p.frequency, p.*value });
        return c;
    }
}

FrequencyGraphComponent::FrequencyGraphComponent()
{
    curves[filterSumCurve].name = juce::translate ("Filter Sum");
    curves[filterSumCurve].colour = juce::Colour (kFilterSumColour);
    curves[correctedCurve].name = juce::translate ("Corrected");
    curves[correctedCurve].colour = juce::Colour (kCorrectedColour);
    curves[measurementCurve].name = juce::translate ("Measurement");
    curves[measurementCurve].colour = juce::Colour (kMeasurementColour);
    title = juce::translate ("Frequency responses");
    xUnit = juce::translate ("Hz   ");
    yUnit = juce::translate (" dB");

    for (auto* label : { &mouseFreqLabel, &mouseGainLabel })
    {
        label->setFont (juce::Font (kLabelFontSize));
        label->setJustificationType (juce::Justification::topLeft);
        label->setColour (juce::Label::textColourId, juce::Colour (kLegendTextColour));
        label->setEditable (false, false, false);
        // Without this the labels would take the mouse while it is over them, and the read-out
        // would stop following it there.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
    mouseFreqLabel.setText (juce::translate ("0 Hz"), juce::dontSendNotification);
    mouseGainLabel.setText (juce::translate ("0 dB"), juce::dontSendNotification);
    // Setting the size last runs resized, which places the labels made above and builds the grid
    // while the curves are still empty.
    setSize (kWidth, kHeight);
}

FrequencyGraphComponent::~FrequencyGraphComponent() = default;

void FrequencyGraphComponent::Unlink (CurveId id)
{
    // Only the place in the drawing order goes; the curve keeps its points. An id that is not in
    // the list changes nothing.
    drawingList.erase (std::remove (drawingList.begin(), drawingList.end(), id), drawingList.end());
}

void FrequencyGraphComponent::SetResponses (const ResponseCurve& points)
{
    for (auto id : { filterSumCurve, correctedCurve, measurementCurve })
        Unlink (id);
    curves[filterSumCurve].points = FromPoints (points, &ResponsePoint::filterSum);
    curves[measurementCurve].points = FromPoints (points, &ResponsePoint::measured);
    curves[correctedCurve].points = FromPoints (points, &ResponsePoint::corrected);
    // This is both the painting order and the legend order: the corrected curve is drawn last, on
    // top of the others, and stands lowest in the legend.
    drawingList = { measurementCurve, filterSumCurve, correctedCurve };
    setSize (kWidth, kHeight);
    // The measurement must already be in place, because the sums are computed at its frequencies.
    // The explicit RebuildPaths after it is needed since setSize does nothing when the size is
    // unchanged, and UpdateFilterSum returns early while no filters were given.
    UpdateFilterSum();
    RebuildPaths();
    repaint();
}

void FrequencyGraphComponent::SetProfileFilters (const std::vector<FilterRecord>& filters)
{
    // Taking the curve out first keeps it from being listed, and so drawn, twice when this is
    // called again. A measurement already in the list stays there.
    Unlink (filterSumCurve);
    Unlink (correctedCurve);
    curves[correctedCurve].points.clear();
    curves[filterSumCurve].points = ProfileSum (filters);
    drawingList.push_back (filterSumCurve);
    UpdateFilterSum();
    RebuildPaths();
    repaint();
}

void FrequencyGraphComponent::SetFilters (std::vector<FilterRecord> newFilters)
{
    // The flag has to be set before UpdateFilterSum, which does nothing without it. It is never
    // set back, so later calls of SetResponses also derive their sums from the filters.
    followsFilters = true;
    filters = std::move (newFilters);
    UpdateFilterSum();
}

void FrequencyGraphComponent::UpdateFilterSum()
{
    if (! followsFilters)
        return;
    const auto sum = SumAtMeasured (filters, curves[measurementCurve].points);
    curves[filterSumCurve].points = sum.filterSum;
    curves[correctedCurve].points = sum.corrected;
    RebuildPaths();
    // Each recalculation reports whether the limit was passed, also when it was not, and the
    // answer of Check decides whether the user is told.
    if (positiveGainWarning.Check (sum.aboveLimit))
        WarnPositiveGain();
}

void FrequencyGraphComponent::UpdateAndRepaint (std::vector<FilterRecord> newFilters)
{
    SetFilters (std::move (newFilters));
    repaint();
}

void FrequencyGraphComponent::WarnPositiveGain()
{
    // A callback replaces the message box entirely. The box itself is asynchronous, so the update
    // that led here carries on without waiting for the user.
    if (onPositiveGainWarning)
    {
        onPositiveGainWarning();
        return;
    }
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, juce::translate ("Positive gain warning"),
                                            juce::translate ("Total sum of correction with positive gain exceeds +6db. Reduce filter gains."),
                                            juce::translate ("OK"), Utils::ProgramWindow());
}

// Turns the points into component coordinates, so it must run after any change of points or size;
// paint would otherwise show the old shapes. Everything is cleared and built again, the grid
// included.
void FrequencyGraphComponent::RebuildPaths()
{
    const auto plot = GetPlot();
    for (auto& c : curves)
    {
        c.path.clear();
        const auto points = Smoothed (PathPoints (plot, c.points));
        for (size_t i = 0; i < points.size(); ++i)
        {
            if (i == 0)
                c.path.startNewSubPath (points[i]);
            else
                c.path.lineTo (points[i]);
        }
    }

    solidGrid.clear();
    dashedGrid.clear();
    if (plot.W() <= 0 || plot.H() <= 0)
        return;
    for (auto& line : FrequencyGridLines())
    {
        // The position is cut to a whole pixel. A solid line is then stroked at its centre, half a
        // pixel on, so that a stroke 1 px wide fills one column and does not blur over two; a dash
        // is a filled rectangle and needs no such shift.
        const float x = (float) (int) plot.X (line.frequency);
        if (line.solid)
        {
            solidGrid.startNewSubPath (x + 0.5f, (float) plot.Bottom());
            solidGrid.lineTo (x + 0.5f, (float) plot.Top());
            continue;
        }
        // 2 px drawn, 2 px left out, from the bottom up.
        for (int y = plot.Bottom(); y > plot.Top(); y -= 2 * kDashLength)
            dashedGrid.addRectangle (x, (float) juce::jmax (plot.Top(), y - kDashLength), 1.0f,
                                     (float) juce::jmin (kDashLength, y - plot.Top()));
    }
    for (float g : { -10.0f, 0.0f, 10.0f })
    {
        const float y = (float) (int) plot.Y (g) + 0.5f;
        solidGrid.startNewSubPath ((float) plot.Left(), y);
        solidGrid.lineTo ((float) plot.Right(), y);
    }
}

void FrequencyGraphComponent::mouseMove (const juce::MouseEvent& e)
{
    // Outside the plot there is no read-out, and the labels keep the last values shown.
    if (const auto readOut = ReadOutAt (GetPlot(), e.position.x, e.position.y))
    {
        mouseFreqLabel.setText (readOut->frequency, juce::dontSendNotification);
        mouseGainLabel.setText (readOut->gain, juce::dontSendNotification);
    }
}

void FrequencyGraphComponent::resized()
{
    // paint places the legend by this area, so it has to be renewed with every size.
    legendArea = getLocalBounds().reduced (kLegendInset);
    mouseFreqLabel.setBounds (legendArea.getX() + 8, legendArea.getY() + 8, 60, 16);
    mouseGainLabel.setBounds (legendArea.getX() + 8, legendArea.getY() + 25, 60, 16);
    RebuildPaths();
}

void FrequencyGraphComponent::paint (juce::Graphics& g)
{
    // What follows is painted from back to front: background, plot, grid, curves, and then the
    // frame, which covers curve ends that touch the edge.
    const auto plot = GetPlot();
    const int w = getWidth(), h = getHeight();
    const auto labelColour = findColour (juce::Label::textColourId);

    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (juce::Colour (kPlotColour));
    g.fillRect (plot.Left(), plot.Top(), plot.W(), plot.H());

    g.setFont (kTextFontSize);
    g.setColour (juce::Colour (kFrameColour).withAlpha (0.8f));
    g.drawLine ((float) kMargin, (float) (h - kMargin), (float) (w - kMargin), (float) (h - kMargin), 1.0f);

    g.setColour (juce::Colour (kGridColour));
    g.strokePath (solidGrid, juce::PathStrokeType (1.0f));
    g.fillPath (dashedGrid);

    // A component too small to have a plot gets no axis labels, just as RebuildPaths gives it no
    // grid.
    if (plot.W() > 0 && plot.H() > 0)
    {
        g.setColour (labelColour);
        for (auto& line : FrequencyGridLines())
            if (line.label.isNotEmpty())
                g.drawSingleLineText (line.label, (int) plot.X (line.frequency), plot.Bottom() + 20);
        // Right-aligned just left of the plot, where the widest label ("-10")
        // still starts inside the component.
        const int labelRight = juce::jmax (g.getCurrentFont().getStringWidth ("-10") + 1, (int) plot.Left() - 4);
        for (int gain : { -10, 0, 10 })
            g.drawSingleLineText (juce::String (gain), labelRight, (int) plot.Y ((float) gain), juce::Justification::right);
    }

    int row = 1;
    for (auto id : drawingList)
    {
        const auto& c = curves[(size_t) id];
        const auto colour = c.colour.withAlpha (kCurveAlpha);
        g.setColour (colour);
        g.strokePath (c.path, juce::PathStrokeType (kCurveThickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        // Rows are 16 px apart: the first marker starts 11 px below the top of the legend area,
        // the second 27. A border 5 px thick on a 10 px square fills it completely. The name ends
        // 5 px to the left of the marker.
        g.drawRect (legendArea.getRight() - 20, legendArea.getY() + 16 * row - 5, 10, 10, 5);
        g.setColour (juce::Colour (kLegendTextColour));
        g.drawSingleLineText (c.name, legendArea.getRight() - 25, legendArea.getY() + 16 * row + 5, juce::Justification::right);
        ++row;
    }

    g.setColour (juce::Colour (kFrameColour));
    g.drawRect (plot.Left(), plot.Top(), plot.W(), plot.H(), 2);

    g.setColour (labelColour);
    g.setFont (kTitleFontSize);
    // The title and the units lie in the margin bands above and below the plot, so they take no
    // room from the curves.
    g.drawText (title, 0, 0, w, kMargin, juce::Justification::centredTop);
    g.setFont (kTextFontSize);
    g.drawText (xUnit, 0, h - kMargin, w, kMargin, juce::Justification::bottomRight);
    g.drawText (yUnit, 0, 0, w, kMargin, juce::Justification::topLeft);
}

#pragma once

#include "FrequencyGraphMaths.h"
#include "controller/calibration/ResponseCurves.h"
#include "models/FilterRecord.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

// Up to three response curves on a logarithmic 10 Hz .. 24 kHz axis and a
// -20 .. +20 dB axis, with grid, legend, title and a read-out of the mouse's
// frequency and gain. Given a loudspeaker's filters (the acoustic editor:
// SetFilters) the filter sum and the corrected curve follow them at the
// measured frequencies; otherwise (the profiler, the optimisation window)
// the curves are drawn as given. All the numbers come from
// FrequencyGraphMaths; paint only draws the paths computed when a curve or
// the size last changed.
class FrequencyGraphComponent : public juce::Component,
                                public juce::ChangeListener
{
public:
    enum CurveId { filterSumCurve = 0, correctedCurve = 1, measurementCurve = 2 };

    static constexpr juce::uint32 kFilterSumColour = 0xff001e82;
    static constexpr juce::uint32 kCorrectedColour = 0xff145f1e;
    static constexpr juce::uint32 kMeasurementColour = 0xff820f00;
    static constexpr juce::uint32 kFrameColour = 0xff000000;
    static constexpr juce::uint32 kPlotColour = 0xff949e94;
    static constexpr juce::uint32 kGridColour = 0xffd7d7d7;
    static constexpr juce::uint32 kLegendTextColour = 0xff3c3c3c;
    static constexpr juce::uint8 kCurveAlpha = 0xcc;
    static constexpr int kLegendInset = 20;

    FrequencyGraphComponent();
    ~FrequencyGraphComponent() override;

    // Replaces the three curves by the points (measured, filter sum,
    // corrected); once filters were given the two derived curves are summed
    // from them.
    void SetResponses (const ResponseCurve& points);
    // "Filter Sum" alone: the first two filters summed on the fixed grid.
    void SetProfileFilters (const std::vector<FilterRecord>& filters);
    // The loudspeaker's filters as they are now: the filter sum and the
    // corrected curve follow them from here on. Does not repaint.
    void SetFilters (std::vector<FilterRecord> filters);
    void UpdateAndRepaint (std::vector<FilterRecord> filters);
    bool FollowsFilters() const noexcept { return followsFilters; }

    // Told instead of the message box when the correction lifts by more
    // than +6 dB (tests, or a page that shows it its own way).
    std::function<void()> onPositiveGainWarning;

    const FrequencyGraphMaths::Curve& GetCurve (CurveId id) const { return curves[(size_t) id].points; }
    const juce::String& GetCurveName (CurveId id) const { return curves[(size_t) id].name; }
    juce::Colour GetCurveColour (CurveId id) const { return curves[(size_t) id].colour; }
    const std::vector<CurveId>& GetDrawingList() const noexcept { return drawingList; }
    FrequencyGraphMaths::Plot GetPlot() const noexcept { return { getWidth(), getHeight() }; }
    const juce::Label& GetFrequencyReadOut() const noexcept { return mouseFreqLabel; }
    const juce::Label& GetGainReadOut() const noexcept { return mouseGainLabel; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}
    void mouseMove (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Curve
    {
        juce::String name;
        juce::Colour colour;
        FrequencyGraphMaths::Curve points;
        juce::Path path;
    };

    void Unlink (CurveId id);
    void UpdateFilterSum();
    void RebuildPaths();
    void WarnPositiveGain();

    bool followsFilters = false;
    std::vector<FilterRecord> filters;
    std::array<Curve, 3> curves;
    std::vector<CurveId> drawingList;
    juce::String title, xUnit, yUnit;
    juce::Rectangle<int> legendArea;
    juce::Label mouseFreqLabel { "mouseFreqLabel" }, mouseGainLabel { "mouseGainLabel" };
    FrequencyGraphMaths::PositiveGainWarning positiveGainWarning;
    // Grid lines and their labels, made once per size.
    juce::Path solidGrid, dashedGrid;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrequencyGraphComponent)
};

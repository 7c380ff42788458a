#pragma once

#include "controller/calibration/ResponseCurves.h"
#include "models/FilterRecord.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

// What the frequency-response graph draws, computed without a window: the
// axes and their inverse for the mouse read-out, the filter sum at measured
// frequencies, the profile sum on the fixed grid and the pixel path of a
// curve. Nothing here divides by a size that may be zero or returns NaN.
namespace FrequencyGraphMaths
{
    constexpr float kMinFrequency = 10.0f;
    constexpr float kMaxFrequency = 24000.0f;
    constexpr float kMinGain = -20.0f;
    constexpr float kMaxGain = 20.0f;
    constexpr int kMargin = 24;                 // plot inset on every side
    constexpr float kReadOutMaxFrequency = 23500.0f;
    // A correction that lifts the loudspeaker by more than this strains it.
    constexpr float kPositiveGainLimitDb = 6.0f;

    struct CurvePoint
    {
        float frequency = 0.0f;
        float gain = 0.0f;
    };
    using Curve = std::vector<CurvePoint>;

    // The plot of a component of the given size.
    struct Plot
    {
        int width = 0, height = 0;   // the component's

        int Left() const noexcept { return kMargin; }
        int Top() const noexcept { return kMargin; }
        int W() const noexcept { return juce::jmax (0, width - 2 * kMargin); }
        int H() const noexcept { return juce::jmax (0, height - 2 * kMargin); }
        int Bottom() const noexcept { return Top() + H(); }
        int Right() const noexcept { return Left() + W(); }

        // Pixel position of a frequency (log axis) and a gain (linear axis).
        float X (float frequency) const;
        float Y (float gain) const;
        // The mouse's frequency and gain; none on a plot without area.
        std::optional<float> FrequencyAt (float mx) const;
        std::optional<float> GainAt (float my) const;
    };

    // The read-out texts at a mouse position: "1000 Hz" and "-3.5 dB", only
    // inside 10 .. 23500 Hz and -20 .. +20 dB.
    struct ReadOut
    {
        juce::String frequency, gain;
    };
    std::optional<ReadOut> ReadOutAt (const Plot& plot, float mx, float my);

    // The filter sum at every measured frequency and the corrected curve
    // (sum + measured). aboveLimit: some sum exceeds +6 dB (exactly +6 does
    // not). Records without a usable sample rate count 0 dB.
    struct FilterSum
    {
        Curve filterSum, corrected;
        bool aboveLimit = false;
    };
    FilterSum SumAtMeasured (const std::vector<FilterRecord>& filters, const Curve& measured);

    // The sum of the first two filters (a profile's low and high shelf) at
    // the fixed 544-point grid; a missing filter counts 0 dB.
    Curve ProfileSum (const std::vector<FilterRecord>& filters);

    // Vertical grid lines: 10..90, 100..900, 1000..9000, 10000, 20000 Hz.
    struct GridLine
    {
        float frequency;
        bool solid;            // 10, 100, 1k, 10k
        juce::String label;    // "10", "100", "1k", "10k"; empty when dashed
    };
    std::vector<GridLine> FrequencyGridLines();

    // A curve's points on the plot, at their exact (sub-pixel) places:
    // points below 10 Hz skipped; the first remaining starts the path where
    // it is; later points only strictly inside 10 .. 24000 Hz, their y held
    // inside the plot. Points that are not finite are left out.
    std::vector<juce::Point<float>> PathPoints (const Plot& plot, const Curve& curve);

    // How densely a curve is drawn along the frequency axis.
    constexpr float kDrawnPointsPerPixel = 2.0f;
    // The points a curve is drawn through: the given ones, and where two
    // lie further apart than 1 / pointsPerPixel along x (the low end of a
    // curve measured in fractions of an octave: a few pixels a point), as
    // many between them as make pointsPerPixel, on a monotone cubic through
    // the neighbours. A straight line from point to point would draw a
    // gentle slope as a row of corners; the cubic never overshoots, so a
    // peak or a flat stretch of the data stays as it is.
    std::vector<juce::Point<float>> Smoothed (const std::vector<juce::Point<float>>& points,
                                              float pointsPerPixel = kDrawnPointsPerPixel);

    // The +6 dB warning: one per excursion above the limit, not one per
    // slider step. A new warning comes only after the sum was back within
    // the limit.
    class PositiveGainWarning
    {
    public:
        // True when a warning is to be shown for this sum.
        bool Check (bool aboveLimit) noexcept
        {
            const bool show = aboveLimit && ! warned;
            warned = aboveLimit;
            return show;
        }

    private:
        bool warned = false;
    };
}

// The response graph's numbers without a window: axes and the mouse's
// inverse, the read-out, the filter sum at measured frequencies with its
// +6 dB warning, the profile grid and the path a curve is drawn along.
#include "ui/devices/FrequencyGraphMaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace FrequencyGraphMaths;

FilterRecord Notch (double hz, double gain, double q = 1.0, double rate = 48000)
{
    return FilterRecord::Computed (0, FilterRecord::kTypeNotch, hz, gain, q, rate);
}

Curve Measured (std::initializer_list<float> frequencies, float level = 0.0f)
{
    Curve c;
    for (float f : frequencies)
        c.push_back ({ f, level });
    return c;
}

TEST (GraphAxes, PlotAndMaps)
{
    const Plot plot { 448, 248 };   // a 400 x 200 plot
    EXPECT_EQ (plot.W(), 400);
    EXPECT_EQ (plot.H(), 200);
    const struct { float frequency; float x; } xs[] = { { 10, 24 }, { 24000, 424 }, { 2400.0f / 2400 * 10 * std::sqrt (2400.0f), 224 } };
    for (auto& c : xs)
        EXPECT_NEAR (plot.X (c.frequency), c.x, 1e-3) << c.frequency;
    const struct { float gain; float y; } ys[] = { { 20, 24 }, { 0, 124 }, { -20, 224 }, { -10, 174 } };
    for (auto& c : ys)
        EXPECT_NEAR (plot.Y (c.gain), c.y, 1e-4) << c.gain;
    for (float f : { 10.0f, 63.0f, 1000.0f, 23500.0f })
        EXPECT_NEAR (*plot.FrequencyAt (plot.X (f)), f, f * 1e-5);
    for (float g : { -20.0f, -3.5f, 0.0f, 12.0f })
        EXPECT_NEAR (*plot.GainAt (plot.Y (g)), g, 1e-4);
}

TEST (GraphAxes, PlotWithoutAreaHasNoInverseAndNoNaN)
{
    for (auto size : { juce::Point<int> { 0, 0 }, { 48, 48 }, { 30, 300 }, { 300, 10 } })
    {
        const Plot plot { size.x, size.y };
        EXPECT_GE (plot.W(), 0);
        EXPECT_GE (plot.H(), 0);
        EXPECT_FALSE (ReadOutAt (plot, 30, 30).has_value());
        EXPECT_TRUE (std::isfinite (plot.X (1000)));
        EXPECT_TRUE (std::isfinite (plot.Y (-3)));
        for (auto& p : PathPoints (plot, Measured ({ 5, 20, 1000, 30000 }, 3)))
            EXPECT_TRUE (std::abs (p.x) < 100000 && std::abs (p.y) < 100000);
    }
}

TEST (GraphReadOut, TextsInsideTheRangesOnly)
{
    const Plot plot { 448, 348 };
    const struct { float frequency, gain; const char* f; const char* g; } cases[] = {
        { 1000, -3.5f, "1000 Hz", "-3.5 dB" },
        { 10, 20, "10 Hz", "20.0 dB" },
        { 23600, 0, nullptr, nullptr },
        { 1000, 20.5f, nullptr, nullptr },
        { 9, 0, nullptr, nullptr },
    };
    for (auto& c : cases)
    {
        const auto r = ReadOutAt (plot, plot.X (c.frequency), plot.Y (c.gain));
        ASSERT_EQ (r.has_value(), c.f != nullptr) << c.frequency << " " << c.gain;
        if (r)
        {
            EXPECT_EQ (r->frequency, c.f);
            EXPECT_EQ (r->gain, c.g);
        }
    }
}

TEST (GraphFilterSum, SumOfTheRecordsAtTheMeasuredFrequencies)
{
    const std::vector<FilterRecord> filters { Notch (100, -6), Notch (1000, 3, 2),
                                              FilterRecord::Computed (1, FilterRecord::kTypeHighShelf, 4000, -2, 0.7, 48000) };
    const auto measured = Measured ({ 20, 100, 1000, 5000, 20000 }, -2.0f);
    const auto sum = SumAtMeasured (filters, measured);
    ASSERT_EQ (sum.filterSum.size(), measured.size());
    for (size_t i = 0; i < measured.size(); ++i)
    {
        float expected = 0;
        for (auto& f : filters)
            expected += f.GetResponseDb (measured[i].frequency);
        EXPECT_NEAR (sum.filterSum[i].gain, expected, 1e-4);
        EXPECT_EQ (sum.filterSum[i].frequency, measured[i].frequency);
        EXPECT_FLOAT_EQ (sum.corrected[i].gain, sum.filterSum[i].gain - 2.0f);
    }
    EXPECT_NEAR (sum.filterSum[1].gain, -6.0f, 0.01);   // the notch's stated gain at its centre
    EXPECT_FALSE (sum.aboveLimit);
}

TEST (GraphFilterSum, WarningOnlyStrictlyAboveSixDecibels)
{
    const auto at = Measured ({ 500, 1000, 2000 });
    EXPECT_TRUE (SumAtMeasured ({ Notch (1000, 6.5) }, at).aboveLimit);
    EXPECT_TRUE (SumAtMeasured ({ Notch (1000, 3.01), Notch (1000, 3.01) }, at).aboveLimit);
    EXPECT_FALSE (SumAtMeasured ({ Notch (1000, 5.9) }, at).aboveLimit);
    const auto sum = SumAtMeasured ({ Notch (1000, 6.0) }, at);
    EXPECT_EQ (sum.aboveLimit, sum.filterSum[1].gain > 6.0f);
}

TEST (GraphFilterSum, DegenerateInputsCountZeroDecibels)
{
    EXPECT_TRUE (SumAtMeasured ({ Notch (1000, -6) }, {}).filterSum.empty());
    const auto none = SumAtMeasured ({}, Measured ({ 100, 1000 }, -1));
    ASSERT_EQ (none.filterSum.size(), 2u);
    EXPECT_EQ (none.filterSum[0].gain, 0.0f);
    EXPECT_EQ (none.corrected[1].gain, -1.0f);

    auto noRate = Notch (1000, -6);
    noRate.sampleRate = 0;
    for (auto& p : SumAtMeasured ({ noRate }, Measured ({ 100, 1000, NAN, 0, -5 })).filterSum)
        EXPECT_EQ (p.gain, 0.0f);
}

TEST (GraphFilterSum, WarningOncePerExcursion)
{
    PositiveGainWarning w;
    const bool steps[] = { false, true, true, true, false, true };
    const bool shown[] = { false, true, false, false, false, true };
    for (size_t i = 0; i < std::size (steps); ++i)
        EXPECT_EQ (w.Check (steps[i]), shown[i]) << i;
}

TEST (GraphProfile, FirstTwoFiltersOnTheFixedGrid)
{
    const auto low = FilterRecord::Computed (0, FilterRecord::kTypeLowShelf, 100, 2, 0.5, 48000);
    const auto high = FilterRecord::Computed (1, FilterRecord::kTypeHighShelf, 1000, -3, 0.5, 48000);
    const auto curve = ProfileSum ({ low, high, Notch (500, -10) });
    ASSERT_EQ (curve.size(), 544u);
    EXPECT_FLOAT_EQ (curve.front().frequency, 9.15527f);
    EXPECT_FLOAT_EQ (curve[468].frequency, 8015.63f);
    for (size_t i = 0; i < curve.size(); i += 37)
        EXPECT_NEAR (curve[i].gain, low.GetResponseDb (curve[i].frequency) + high.GetResponseDb (curve[i].frequency), 1e-4);

    for (auto& list : { std::vector<FilterRecord> {}, std::vector<FilterRecord> { low } })
    {
        const auto c = ProfileSum (list);
        ASSERT_EQ (c.size(), 544u);
        EXPECT_NEAR (c[300].gain, list.empty() ? 0.0f : low.GetResponseDb (c[300].frequency), 1e-4);
    }
}

TEST (GraphGrid, LinesAndLabels)
{
    const auto lines = FrequencyGridLines();
    ASSERT_EQ (lines.size(), 29u);
    juce::StringArray labels;
    for (auto& l : lines)
        if (l.solid)
            labels.add (l.label);
    EXPECT_EQ (labels, juce::StringArray ({ "10", "100", "1k", "10k" }));
    EXPECT_EQ (lines.back().frequency, 20000.0f);
    EXPECT_FALSE (lines.back().solid);
    EXPECT_TRUE (lines.back().label.isEmpty());
}

TEST (GraphPath, Rules)
{
    const Plot plot { 448, 248 };
    // The first point at -30 dB starts below the plot; a later one is held on its bottom edge.
    auto points = PathPoints (plot, { { 5, 0 }, { 20, -30 }, { 100, -30 }, { 1000, 25 } });
    ASSERT_EQ (points.size(), 3u);
    EXPECT_GT (points[0].y, plot.Bottom());
    EXPECT_EQ (points[1].y, plot.Bottom());
    EXPECT_EQ (points[2].y, plot.Top());
    EXPECT_EQ (points[0].x, plot.X (20)) << "where the frequency falls, not a whole pixel";

    // A first point at exactly 10 Hz starts the path; later ones at 10 Hz or 24 kHz are left out.
    points = PathPoints (plot, { { 10, 0 }, { 10, 1 }, { 1000, 0 }, { 24000, 0 }, { NAN, 0 }, { 2000, INFINITY } });
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[0].x, 24.0f);
    EXPECT_EQ (points[1].x, plot.X (1000));
    EXPECT_TRUE (PathPoints (plot, {}).empty());
}

// A +3 dB low shelf at 100 Hz, summed at the measured 1/48-octave grid, as
// the acoustic editor's graph (900 x 300) draws it: the drawn line follows
// the shelf's own response within a tenth of a pixel wherever it runs, with
// a point at least every half pixel. A line through whole pixels, or
// straight from one measured point to the next, draws it as small stairs.
TEST (GraphPath, AShelfIsDrawnSmoothOnTheLogAxis)
{
    const auto shelf = FilterRecord::Computed (0, FilterRecord::kTypeLowShelf, 100, 3, 0.7, 96000);
    Curve flat;
    for (double f : ResponseCurves::ResponseFrequencies())
        flat.push_back ({ (float) f, 0.0f });
    const auto sum = SumAtMeasured ({ shelf }, flat);

    for (const Plot plot : { Plot { 900, 300 }, Plot { 1900, 500 } })
    {
        const auto drawn = Smoothed (PathPoints (plot, sum.filterSum));
        ASSERT_GT (drawn.size(), 2u);
        float worst = 0.0f, widestGap = 0.0f;
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            if (i > 0)
                widestGap = std::max (widestGap, drawn[i].x - drawn[i - 1].x);
            const auto f = plot.FrequencyAt (drawn[i].x);
            ASSERT_TRUE (f.has_value());
            if (*f < kMinFrequency)
                continue;   // the grid's first points lie left of the plot
            worst = std::max (worst, std::abs (drawn[i].y - plot.Y ((float) shelf.GetResponseDb (*f))));
        }
        EXPECT_LT (worst, 0.1f) << plot.width << " x " << plot.height << ": pixels off the shelf's response";
        EXPECT_LE (widestGap, 1.0f / kDrawnPointsPerPixel + 1e-3f) << plot.width << " x " << plot.height;
    }
}

// Between data points the drawn line never goes beyond them: a peak stays
// the peak and a flat stretch stays flat; data denser than the pixels is
// drawn through as it is.
TEST (GraphPath, SmoothingAddsNoOvershootAndKeepsDenseData)
{
    const std::vector<juce::Point<float>> steps { { 0, 10 }, { 10, 10 }, { 20, 0 }, { 30, 0 }, { 40, 5 }, { 50, 0 } };
    const auto drawn = Smoothed (steps);
    for (size_t i = 1; i < drawn.size(); ++i)
    {
        EXPECT_GT (drawn[i].x, drawn[i - 1].x);
        EXPECT_LE (drawn[i].x - drawn[i - 1].x, 0.5f + 1e-4f);
        // Inside the span of the two data points around it.
        size_t k = 0;
        while (k + 2 < steps.size() && steps[k + 1].x < drawn[i].x)
            ++k;
        EXPECT_GE (drawn[i].y, std::min (steps[k].y, steps[k + 1].y) - 1e-4f) << drawn[i].x;
        EXPECT_LE (drawn[i].y, std::max (steps[k].y, steps[k + 1].y) + 1e-4f) << drawn[i].x;
    }
    for (auto& p : steps)
        EXPECT_NE (std::find (drawn.begin(), drawn.end(), p), drawn.end()) << "every data point is on the line";

    std::vector<juce::Point<float>> dense;
    for (int i = 0; i < 100; ++i)
        dense.push_back ({ 0.3f * (float) i, std::sin ((float) i) });
    EXPECT_EQ (Smoothed (dense), dense);
    EXPECT_EQ (Smoothed ({ { 1, 2 } }).size(), 1u);
    EXPECT_TRUE (Smoothed ({}).empty());
}
}

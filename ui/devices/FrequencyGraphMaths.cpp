/*
 * Converts between frequency or gain and pixels, sums filters into curves, and prepares curves for
 * drawing. A curve goes through PathPoints, which drops or limits what does not fit the plot, and
 * then through Smoothed, which adds points between those left. The mouse read-out takes the
 * opposite way, from pixels back to values. Values that are not finite are kept out of the sums
 * and the paths. Apart from constants there is no shared state, so results depend on the arguments
 * and the fixed frequency grid.
 */
#include "FrequencyGraphMaths.h"
#include "shell/NumberText.h"

#include "models/FilterResponseSum.h"

#include <cmath>

namespace FrequencyGraphMaths
{
namespace
{
    const float kLogSpan = std::log (kMaxFrequency / kMinFrequency);
    const float kGainSpan = kMaxGain - kMinGain;

    bool Finite (const CurvePoint& p) { return std::isfinite (p.frequency) && std::isfinite (p.gain); }
}

float Plot::X (float frequency) const
{
    // Equal ratios take equal widths. On the axis from 10 Hz to 24 kHz, 100 Hz lies at ln 10 / ln
    // 2400, about 30 % of the width. The frequency must be above zero for the logarithm to be
    // finite.
    return (float) Left() + (float) W() * std::log (frequency / kMinFrequency) / kLogSpan;
}

float Plot::Y (float gain) const
{
    // Pixels grow downwards, so the lowest gain lands on the bottom edge and the highest on the
    // top. A gain beyond the axis gives a position beyond the plot; callers limit it where that
    // matters.
    return (float) Top() + (float) H() - (gain - kMinGain) * (float) H() / kGainSpan;
}

std::optional<float> Plot::FrequencyAt (float mx) const
{
    if (W() <= 0)
        return std::nullopt;
    // The inverse of X. The middle of the plot gives 10 times the square root of 2400, about 490
    // Hz.
    return kMinFrequency * std::pow (kMaxFrequency / kMinFrequency, (mx - (float) Left()) / (float) W());
}

std::optional<float> Plot::GainAt (float my) const
{
    if (H() <= 0)
        return std::nullopt;
    // The inverse of Y, measured from the middle line, which is 0 dB because the axis runs equally
    // far up and down. The top edge gives +20.
    return ((float) H() / 2.0f - (my - (float) Top())) / ((float) H() / kGainSpan);
}

std::optional<ReadOut> ReadOutAt (const Plot& plot, float mx, float my)
{
    const auto f = plot.FrequencyAt (mx);
    const auto g = plot.GainAt (my);
    // The ranges are written as negated tests so that a NaN, which fails every comparison, is
    // turned away too.
    if (! f || ! g || ! (*f >= kMinFrequency && *f <= kReadOutMaxFrequency) || ! (*g >= kMinGain && *g <= kMaxGain))
        return std::nullopt;
    return ReadOut { juce::String (juce::roundToInt (*f)) + " Hz", NumberText::Decimal (*g, 1) + " dB" };
}

FilterSum SumAtMeasured (const std::vector<FilterRecord>& filters, const Curve& measured)
{
    FilterSum result;
    std::vector<float> frequencies;
    frequencies.reserve (measured.size());
    for (auto& p : measured)
        frequencies.push_back (p.frequency);

    // The zeros stand when there are no filters, and the corrected curve then equals the
    // measurement.
    std::vector<float> sums (measured.size(), 0.0f);
    if (! filters.empty() && ! frequencies.empty())
        FilterResponseSum (filters).Compute (frequencies.data(), sums.data(), sums.size());

    result.filterSum.reserve (measured.size());
    result.corrected.reserve (measured.size());
    for (size_t i = 0; i < measured.size(); ++i)
    {
        // A sum that is not finite counts as 0 dB, so it neither spoils the corrected curve nor
        // sets off the limit.
        const float sum = std::isfinite (sums[i]) ? sums[i] : 0.0f;
        result.filterSum.push_back ({ measured[i].frequency, sum });
        result.corrected.push_back ({ measured[i].frequency, sum + measured[i].gain });
        // One point above the limit is enough for the whole curve, and a sum exactly at the limit
        // does not count. The filter sum is judged, not the corrected level.
        result.aboveLimit = result.aboveLimit || sum > kPositiveGainLimitDb;
    }
    return result;
}

Curve ProfileSum (const std::vector<FilterRecord>& filters)
{
    const auto& grid = ResponseCurves::ResponseFrequencies();
    std::vector<float> frequencies (grid.begin(), grid.end());
    std::vector<float> sums (frequencies.size(), 0.0f);
    // Only the first two filters take part; a shorter list uses what it has, and an empty one
    // gives a flat line at 0 dB.
    const auto count = juce::jmin ((size_t) 2, filters.size());
    if (count > 0)
        FilterResponseSum (std::vector<FilterRecord> (filters.begin(), filters.begin() + (long) count))
            .Compute (frequencies.data(), sums.data(), sums.size());

    Curve curve;
    curve.reserve (frequencies.size());
    for (size_t i = 0; i < frequencies.size(); ++i)
        curve.push_back ({ frequencies[i], std::isfinite (sums[i]) ? sums[i] : 0.0f });
    return curve;
}

std::vector<GridLine> FrequencyGridLines()
{
    std::vector<GridLine> lines;
    // Gives 10 to 90, 100 to 900 and 1000 to 9000 Hz. Only the first line of each decade is solid
    // and labelled, with 1000 shown as 1k.
    for (float decade : { 10.0f, 100.0f, 1000.0f })
        for (int m = 1; m <= 9; ++m)
        {
            const bool solid = m == 1;
            juce::String label;
            if (solid)
                label = decade >= 1000.0f ? juce::String ((int) decade / 1000) + "k" : juce::String ((int) decade);
            lines.push_back ({ decade * (float) m, solid, label });
        }
    lines.push_back ({ 10000.0f, true, "10k" });
    lines.push_back ({ 20000.0f, false, {} });
    return lines;
}

std::vector<juce::Point<float>> PathPoints (const Plot& plot, const Curve& curve)
{
    std::vector<juce::Point<float>> points;
    bool started = false;
    for (auto& p : curve)
    {
        if (! Finite (p) || p.frequency < kMinFrequency)
            continue;
        if (! started)
        {
            // The first point is where it is, even off the plot; the path
            // clips at the component's edge.
            points.push_back ({ plot.X (p.frequency), juce::jlimit (-1.0e6f, 1.0e6f, plot.Y (p.gain)) });
            started = true;
            continue;
        }
        // Later points must lie strictly inside the axis, so a second point at exactly 10 Hz is
        // dropped. Their gains are held to the plot's edges, unlike that of the first point.
        if (! (p.frequency > kMinFrequency && p.frequency < kMaxFrequency))
            continue;
        points.push_back ({ plot.X (p.frequency), juce::jlimit ((float) plot.Top(), (float) plot.Bottom(), plot.Y (p.gain)) });
    }
    return points;
}

// Returns the given points with others placed between them on a cubic curve that passes through
// each one. Fewer than two points, or a density that is not positive, come back unchanged.
std::vector<juce::Point<float>> Smoothed (const std::vector<juce::Point<float>>& points, float pointsPerPixel)
{
    const size_t n = points.size();
    if (n < 2 || ! (pointsPerPixel > 0.0f))
        return points;
    const float step = 1.0f / pointsPerPixel;

    // Slopes of the segments; a segment that does not go right has none.
    std::vector<float> secant (n - 1, 0.0f);
    for (size_t k = 0; k + 1 < n; ++k)
    {
        const float dx = points[k + 1].x - points[k].x;
        secant[k] = dx > 0.0f ? (points[k + 1].y - points[k].y) / dx : 0.0f;
    }
    // Tangents as the monotone piecewise cubic (Fritsch and Butland) takes
    // them: zero at a turn of the data, a weighted harmonic mean elsewhere,
    // one-sided at the ends.
    std::vector<float> tangent (n, 0.0f);
    tangent[0] = secant[0];
    tangent[n - 1] = secant[n - 2];
    for (size_t k = 1; k + 1 < n; ++k)
    {
        const float d0 = secant[k - 1], d1 = secant[k];
        const float h0 = points[k].x - points[k - 1].x, h1 = points[k + 1].x - points[k].x;
        // The tangent stays zero at a peak, a dip or a flat stretch, which keeps the curve from
        // overshooting there. It also means neither slope is zero in the division below.
        if (d0 * d1 <= 0.0f || h0 <= 0.0f || h1 <= 0.0f)
            continue;
        // With equal spacing and slopes of 1 and 3 this gives 1.5, not the plain mean of 2: the
        // flatter side weighs more.
        tangent[k] = 3.0f * (h0 + h1) / ((2.0f * h1 + h0) / d0 + (h1 + 2.0f * h0) / d1);
    }

    std::vector<juce::Point<float>> drawn;
    drawn.reserve (n);
    for (size_t k = 0; k + 1 < n; ++k)
    {
        const auto a = points[k], b = points[k + 1];
        drawn.push_back (a);
        const float h = b.x - a.x;
        if (! (h > step))
            continue;
        // A gap of 10 px with a step of 4 gets ceil(2.5) - 1 = 2 extra points, about 3.3 px apart,
        // so the spacing stays within the step.
        const int between = (int) std::ceil (h / step) - 1;
        for (int i = 1; i <= between; ++i)
        {
            const float t = (float) i / (float) (between + 1);
            const float t2 = t * t, t3 = t2 * t;
            // The cubic Hermite form: at t = 0 it gives a.y and at t = 1 b.y. The tangents are
            // multiplied by h because t runs from 0 to 1 over the whole segment.
            const float y = (2 * t3 - 3 * t2 + 1) * a.y + (t3 - 2 * t2 + t) * h * tangent[k]
                          + (-2 * t3 + 3 * t2) * b.y + (t3 - t2) * h * tangent[k + 1];
            drawn.push_back ({ a.x + t * h, y });
        }
    }
    // The loop adds only the left end of each segment, so the last point is still to come.
    drawn.push_back (points[n - 1]);
    return drawn;
}
}

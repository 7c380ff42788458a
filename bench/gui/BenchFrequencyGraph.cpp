// The acoustic editor's graph: the filter sum it recomputes at every step of
// a filter row (20 filters at the measured frequencies, 1000 or 4000 of
// them), and one paint of a 900 x 300 graph with three 2000-point curves
// (budget 8 ms).

#include "ui/devices/FrequencyGraphComponent.h"
#include "ui/devices/FrequencyGraphMaths.h"
#include "ui/main/KestrovLookAndFeel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    // Builds synthetic filters and curves once per benchmark, then times one call per iteration.
    // TwentyFilters and Measured feed the filter sum; Measured also feeds the 2000-point paint,
    // while the response-grid paint builds its curve from the program's own frequency list. Both
    // paints draw the component straight into an off-screen image, with the set-up kept outside
    // the timed loops.
    std::vector<FilterRecord> TwentyFilters()
    {
        std::vector<FilterRecord> filters;
        for (int i = 0; i < 20; ++i)
        {
            const char* type = i < 2 ? FilterRecord::kTypeLowShelf : i < 4 ? FilterRecord::kTypeHighShelf : FilterRecord::kTypeNotch;
            // Two low shelves at 80 and 120 Hz, two high shelves at 8000 and 10000 Hz (i is 2 and
            // 3), then sixteen notches spaced by a factor of 1.3, from 60 * 1.3^4 = 171 Hz to 60 *
            // 1.3^19, about 8.8 kHz.
            const double hz = i < 2 ? 80 + 40 * i : i < 4 ? 4000 + 2000 * i : 60.0 * std::pow (1.3, i);
            filters.push_back (FilterRecord::Computed (i, type, hz, i % 2 == 0 ? -6 : 2, i < 4 ? 0.5 : 4, 48000));
        }
        return filters;
    }

    ResponseCurve Measured (int count)
    {
        ResponseCurve curve;
        for (int i = 0; i < count; ++i)
        {
            // Even steps on a logarithmic scale: the first point is 20 Hz, the last 20 * 1000 =
            // 20000 Hz. The count must be at least 2, because count - 1 is the divisor.
            const float f = (float) (20.0 * std::pow (1000.0, i / (double) (count - 1)));
            const float m = 4.0f * std::sin ((float) i / 40.0f);
            curve.push_back ({ f, m, m / 2, m / 3 });
        }
        return curve;
    }

    void GraphFilterSum (benchmark::State& state)
    {
        const auto filters = TwentyFilters();
        FrequencyGraphMaths::Curve measured;
        for (auto& p : Measured ((int) state.range (0)))
            measured.push_back ({ p.frequency, p.measured });
        for (auto _ : state)
        {
            auto sum = FrequencyGraphMaths::SumAtMeasured (filters, measured);
            // The sum is otherwise unused, so this keeps the optimiser from dropping the work
            // being timed.
            benchmark::DoNotOptimize (sum.corrected.data());
        }
        state.counters["points"] = (double) state.range (0);
        state.counters["filters"] = (double) filters.size();
    }

    void GraphPaint (benchmark::State& state)
    {
        // Declared before the graph so that it is destroyed after it: setLookAndFeel does not take
        // ownership.
        KestrovLookAndFeel lookAndFeel (juce::LookAndFeel_V4::getDarkColourScheme());
        FrequencyGraphComponent graph;
        graph.setLookAndFeel (&lookAndFeel);
        graph.SetResponses (Measured (2000));
        graph.setSize (900, 300);
        juce::Image image (juce::Image::ARGB, 900, 300, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            graph.paintEntireComponent (g, true);
        }
        graph.setLookAndFeel (nullptr);
        state.counters["points_per_curve"] = 2000;
    }

    // The acoustic editor's own curves: the 544 points of the response grid
    // (1/48 octave), fewer than the pixels at the low end, drawn smooth.
    void GraphPaintResponseGrid (benchmark::State& state)
    {
        KestrovLookAndFeel lookAndFeel (juce::LookAndFeel_V4::getDarkColourScheme());
        FrequencyGraphComponent graph;
        graph.setLookAndFeel (&lookAndFeel);
        ResponseCurve curve;
        int i = 0;
        for (double f : ResponseCurves::ResponseFrequencies())
        {
            // The same sine as in Measured, by point number rather than frequency: 544 points span
            // 543 / 40 = 13.6 radians, a little over two waves.
            const float m = 4.0f * std::sin ((float) i++ / 40.0f);
            curve.push_back ({ (float) f, m, m / 2, m / 3 });
        }
        graph.SetResponses (curve);
        graph.setSize (900, 300);
        juce::Image image (juce::Image::ARGB, 900, 300, true);
        for (auto _ : state)
        {
            juce::Graphics g (image);
            graph.paintEntireComponent (g, true);
        }
        graph.setLookAndFeel (nullptr);
        state.counters["points_per_curve"] = (double) curve.size();
    }
}

BENCHMARK (GraphFilterSum)->Arg (1000)->Arg (4000)->Unit (benchmark::kMicrosecond);
BENCHMARK (GraphPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (GraphPaintResponseGrid)->Unit (benchmark::kMillisecond);

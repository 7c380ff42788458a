// The acoustic editor redraws its response curve while a slider moves: the
// sum of a loudspeaker's 20 filters at 1000 (and 4000) log-spaced frequencies. Times are
// per curve, in microseconds; a redraw at 60 frames a second leaves 16 ms.
//
//  - BM_ResponseCurveOfTwentyFilters: the curve as the graphs draw it
//    (FilterResponseSum), the records' terms taken anew every curve.
//    max_diff_dB: its largest distance from the sum of the records' own
//    responses (GetResponseDbExact); max_diff_single_dB: from the curve the
//    editor summed until now from the records' single-precision values,
//    whose own rounding is of that size.
//  - BM_ResponseCurveRecordByRecord: the sum of each record's own response,
//    point by point, for comparison.
//
// With TQX_PEER_SECTIONS set to a file name, the curve's sections (b0 b1 b2
// a0 a1 a2 per line), sample rate, frequencies and values are written there
// for bench/peer_sosfreqz.py, which times scipy on the same sections.
#include "models/FilterRecord.h"
#include "models/FilterResponseSum.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    constexpr int kFilterCount = 20;
    constexpr int kPointCount = 1000;

    // A monitor's set: two low shelves, two high shelves, sixteen notches.
    std::vector<FilterRecord> MonitorFilters()
    {
        std::vector<FilterRecord> filters;
        for (int i = 0; i < kFilterCount; ++i)
        {
            FilterRecord r;
            r.index = i;
            r.sampleRate = 48000;
            if (i < 2)
            {
                r.type = FilterRecord::kTypeLowShelf;
                r.frequency = 80 + 40 * i;
                r.gain = -3;
                r.q = 0.5;
            }
            else if (i < 4)
            {
                r.type = FilterRecord::kTypeHighShelf;
                r.frequency = 4000 + 2000 * i;
                r.gain = 1.5;
                r.q = 0.5;
            }
            else
            {
                r.type = FilterRecord::kTypeNotch;
                r.frequency = 60.0 * std::pow (1.3, i);
                r.gain = (i % 2 == 0) ? -6 : 2;
                r.q = 4;
            }
            r.ComputeCoefficients();
            filters.push_back (r);
        }
        return filters;
    }

    std::vector<float> LogSpacedFrequencies (int count = kPointCount)
    {
        std::vector<float> f ((size_t) count);
        for (int i = 0; i < count; ++i)
            f[(size_t) i] = (float) (20.0 * std::pow (1000.0, i / (double) (count - 1)));   // 20 Hz .. 20 kHz
        return f;
    }

    std::vector<float> RecordByRecord (const std::vector<FilterRecord>& filters, const std::vector<float>& frequencies)
    {
        std::vector<float> curve (frequencies.size());
        for (size_t p = 0; p < frequencies.size(); ++p)
        {
            float sum = 0.0f;
            for (auto& filter : filters)
                sum += filter.GetResponseDb (frequencies[p]);
            curve[p] = sum;
        }
        return curve;
    }

    void WritePeerSections (const std::vector<FilterRecord>& filters, const std::vector<float>& frequencies,
                            const std::vector<double>& curve)
    {
        const char* base = std::getenv ("TQX_PEER_SECTIONS");
        if (base == nullptr || *base == 0)
            return;
        // One file per curve length: "<name>" for 1000 points, "<name>.<n>" for others.
        std::string path (base);
        if (frequencies.size() != (size_t) kPointCount)
            path += "." + std::to_string (frequencies.size());
        if (auto* f = std::fopen (path.c_str(), "w"))
        {
            std::fprintf (f, "sample_rate %.17g\n", filters.front().sampleRate);
            for (auto& r : filters)
                std::fprintf (f, "section %.17g %.17g %.17g %.17g %.17g %.17g\n", r.b0, r.b1, r.b2, r.a0, r.a1, r.a2);
            for (size_t p = 0; p < frequencies.size(); ++p)
                std::fprintf (f, "point %.9g %.17g\n", (double) frequencies[p], curve[p]);
            std::fclose (f);
        }
    }

    void BM_ResponseCurveOfTwentyFilters (benchmark::State& state)
    {
        const int points = state.range (0);
        const auto filters = MonitorFilters();
        const auto frequencies = LogSpacedFrequencies (points);
        std::vector<double> curve ((size_t) points);
        FilterResponseSum sum;
        for (auto _ : state)
        {
            sum.SetRecords (filters);
            sum.Compute (frequencies.data(), curve.data(), curve.size());
            benchmark::DoNotOptimize (curve.data());
            benchmark::ClobberMemory();
        }

        const auto single = RecordByRecord (filters, frequencies);
        double maxDiff = 0.0, maxDiffSingle = 0.0;
        for (size_t p = 0; p < curve.size(); ++p)
        {
            double exact = 0.0;
            for (auto& filter : filters)
                exact += filter.GetResponseDbExact (frequencies[p]);
            maxDiff = std::max (maxDiff, std::fabs (curve[p] - exact));
            maxDiffSingle = std::max (maxDiffSingle, std::fabs (curve[p] - (double) single[p]));
        }
        WritePeerSections (filters, frequencies, curve);

        state.counters["points"] = points;
        state.counters["filters"] = kFilterCount;
        state.counters["max_diff_dB"] = maxDiff;
        state.counters["max_diff_single_dB"] = maxDiffSingle;
    }

    void BM_ResponseCurveRecordByRecord (benchmark::State& state)
    {
        const auto filters = MonitorFilters();
        const auto frequencies = LogSpacedFrequencies();
        for (auto _ : state)
        {
            auto curve = RecordByRecord (filters, frequencies);
            benchmark::DoNotOptimize (curve.data());
            benchmark::ClobberMemory();
        }
        state.counters["points"] = kPointCount;
        state.counters["filters"] = kFilterCount;
    }

    // A slider move recomputes one filter's coefficients before the redraw.
    void BM_ComputeCoefficientsOfTwentyFilters (benchmark::State& state)
    {
        auto filters = MonitorFilters();
        for (auto _ : state)
        {
            for (auto& filter : filters)
            {
                filter.ComputeCoefficients();
                benchmark::DoNotOptimize (filter.b0);
            }
        }
    }
}

// 1000 points: a curve across the graph; 4000: a dense measurement.
BENCHMARK (BM_ResponseCurveOfTwentyFilters)->Arg (1000)->Arg (4000)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ResponseCurveRecordByRecord)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ComputeCoefficientsOfTwentyFilters)->Unit (benchmark::kMicrosecond);

// The acoustic editor redraws its response curve while a slider moves: the
// sum of a loudspeaker's 20 filters at 1000 log-spaced frequencies. Times are
// per curve, in microseconds; a redraw at 60 frames a second leaves 16 ms.
#include "models/FilterRecord.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

    std::vector<float> LogSpacedFrequencies()
    {
        std::vector<float> f ((size_t) kPointCount);
        for (int i = 0; i < kPointCount; ++i)
            f[(size_t) i] = (float) (20.0 * std::pow (1000.0, i / (double) (kPointCount - 1)));   // 20 Hz .. 20 kHz
        return f;
    }

    void BM_ResponseCurveOfTwentyFilters (benchmark::State& state)
    {
        const auto filters = MonitorFilters();
        const auto frequencies = LogSpacedFrequencies();
        std::vector<float> curve ((size_t) kPointCount);
        for (auto _ : state)
        {
            for (size_t p = 0; p < frequencies.size(); ++p)
            {
                float sum = 0.0f;
                for (auto& filter : filters)
                    sum += filter.GetResponseDb (frequencies[p]);
                curve[p] = sum;
            }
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

BENCHMARK (BM_ResponseCurveOfTwentyFilters)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ComputeCoefficientsOfTwentyFilters)->Unit (benchmark::kMicrosecond);

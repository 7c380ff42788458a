// Host cost of building the heaviest requests: a settings push sends dozens of
// filter requests in a row, each a few microseconds at most next to the 2 ms
// the USB link needs per request.
#include "network/KNetCommandBuilder.h"

#include <benchmark/benchmark.h>

namespace
{
    void BM_BuildLevel (benchmark::State& state)
    {
        KNetMessage message;
        float dB = -12.0f;
        for (auto _ : state)
        {
            KNetCommandBuilder::SetLevel (message, 0x02, dB);
            benchmark::DoNotOptimize (message.request.data);
            dB = dB < -60.0f ? -12.0f : dB - 0.5f;
        }
    }

    void BM_BuildNotch (benchmark::State& state)
    {
        KNetMessage message;
        float hz = 40.0f;
        for (auto _ : state)
        {
            KNetCommandBuilder::SetNotch (message, 0x02, 1, hz, -6.0f, 4.0f, 12000);
            benchmark::DoNotOptimize (message.request.data);
            hz = hz > 200.0f ? 40.0f : hz + 1.0f;
        }
    }

    void BM_BuildBiquad (benchmark::State& state)
    {
        KNetMessage message;
        float hz = 40.0f;
        for (auto _ : state)
        {
            KNetCommandBuilder::SetBiquad (message, 0x02, 1, hz, -6.0f, 4.0f, 48000);
            benchmark::DoNotOptimize (message.request.data);
            hz = hz > 20000.0f ? 40.0f : hz * 1.01f;
        }
    }
}

BENCHMARK (BM_BuildLevel);
BENCHMARK (BM_BuildNotch);
BENCHMARK (BM_BuildBiquad);

// Cost of turning a cloud reply into text: a 4 MB body that is not UTF-8,
// read byte by byte as Latin-1, beside the same length of valid UTF-8, which
// the framework decodes in one pass (the floor).
//
// Reported per iteration in ms (real time), with the bytes per second.
#include "controller/cloud/CloudConnection.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr size_t kBodyBytes = 4 * 1024 * 1024;

    CloudReply ReplyOf (uint8_t byte)
    {
        CloudReply reply;
        reply.body.setSize (kBodyBytes);
        reply.body.fillWith (byte);
        return reply;
    }

    void Run (benchmark::State& state, const CloudReply& reply)
    {
        for (auto _ : state)
            benchmark::DoNotOptimize (reply.Text());
        state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) kBodyBytes);
    }

    void BM_CloudReplyTextNotUtf8 (benchmark::State& state)
    {
        Run (state, ReplyOf (0xE9));   // "é" in Latin-1, a broken sequence in UTF-8
    }

    void BM_CloudReplyTextUtf8Floor (benchmark::State& state)
    {
        Run (state, ReplyOf ('a'));
    }
}

BENCHMARK (BM_CloudReplyTextNotUtf8)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_CloudReplyTextUtf8Floor)->Unit (benchmark::kMillisecond)->UseRealTime();

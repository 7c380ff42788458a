// Host cost of one KNet request: framing, CRC, escaping, report packing and
// reply un-escaping. The USB link needs at least 2 ms per request and reply;
// the host's share should be a few microseconds.
#include "network/KNetFrame.h"
#include "support/SimBus.h"

#include <benchmark/benchmark.h>

namespace
{
    void FrameAndUnescape (benchmark::State& state, uint8_t payloadByte, int payloadLength)
    {
        KNetMessage message;
        std::array<uint8_t, 65> report {};
        for (auto _ : state)
        {
            message.BeginRequest (0x02, 0x10);
            for (int i = 0; i < payloadLength; ++i)
                message.request.AppendByte (payloadByte);
            message.EndRequest();
            KNetFrame::FrameRequest (message.request);

            // Pack into reports as the link does.
            for (int pos = 0; pos < message.request.length; pos += 63)
            {
                const int n = std::min (63, message.request.length - pos);
                report[1] = (uint8_t) (n == 63 ? 0x3F : 0x80 + n);
                std::copy (message.request.data.begin() + pos, message.request.data.begin() + pos + n, report.begin() + 2);
                benchmark::DoNotOptimize (report);
            }

            // The device's answer is the same bytes back.
            message.response.data = message.request.data;
            message.response.length = message.request.length;
            KNetFrame::UnescapeReply (message.response);
            benchmark::DoNotOptimize (message.response.length);
        }
    }

    void BM_FrameTypicalRequest (benchmark::State& state) { FrameAndUnescape (state, 0x12, 10); }
    void BM_FrameWorstCaseRequest (benchmark::State& state) { FrameAndUnescape (state, 0x7E, 125); }

    void BM_TransactRoundTripSimulated (benchmark::State& state)
    {
        SimBus bus;
        bus.OpenLink();
        KNetMessage message;
        for (auto _ : state)
        {
            message.BeginRequest (0x01, 0x08);
            message.EndRequest();
            bus.engine->Transact (message);
            if (! message.IsAccepted())
                state.SkipWithError ("adapter did not answer");
        }
    }
}

// Times are per request, in microseconds.
BENCHMARK (BM_FrameTypicalRequest)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FrameWorstCaseRequest)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TransactRoundTripSimulated)->Unit (benchmark::kMicrosecond);

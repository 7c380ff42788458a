// Host cost of sending a 256 KB firmware image: cutting it into packets and
// framing each one, and a whole update over the simulated bus. On the real
// bus every packet waits for its reply (up to 300 ms), so the host's share
// must stay far below a millisecond per packet. The "requests" counter is
// the number of data requests the image needs.
#include "network/FirmwareUpdaterGen2.h"
#include "network/KNetFrame.h"
#include "sim/ScriptedDevice.h"
#include "support/SimBus.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    constexpr int kImageBytes = 256 * 1024;

    // Pseudo-random bytes: about one in 128 is escaped on the wire.
    std::vector<uint8_t> MakeImage (bool allEscaped)
    {
        std::vector<uint8_t> image ((size_t) kImageBytes);
        uint32_t state = 0x12345678u;
        for (auto& b : image)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            b = allEscaped ? KNetFrame::kEndFlag : (uint8_t) state;
        }
        return image;
    }

    void Packetise (benchmark::State& state, bool allEscaped)
    {
        const auto image = MakeImage (allEscaped);
        KNetMessage message;
        int requests = 0;
        for (auto _ : state)
        {
            requests = 0;
            for (int offset = 0; offset < kImageBytes; ++requests)
            {
                offset += FirmwareUpdaterGen2::FillDataPacket (message, 0x02, image.data() + offset, kImageBytes - offset);
                KNetFrame::FrameRequest (message.request);
                benchmark::DoNotOptimize (message.request.data);
            }
        }
        state.counters["requests"] = requests;
        state.SetBytesProcessed ((int64_t) state.iterations() * kImageBytes);
    }

    void BM_PacketiseImage (benchmark::State& state) { Packetise (state, false); }
    void BM_PacketiseEscapedImage (benchmark::State& state) { Packetise (state, true); }

    // Header, the device's preparation time (simulated), every packet through
    // the link and the simulated bus, each acknowledged.
    void BM_UpdateOverSimulatedBus (benchmark::State& state)
    {
        const auto image = MakeImage (false);
        int requests = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            SimBus bus;
            bus.OpenLink();
            bus.network.Add<ScriptedDevice> (2, [] (const KNetRequestFrame&) { return std::optional<KNetReplyFrame> (KNetReplyFrame {}); });
            FirmwareUpdaterGen2 updater;
            updater.SetImageLookup ([&image] (const char*, int& size) {
                size = (int) image.size();
                return reinterpret_cast<const char*> (image.data());
            });
            updater.Init ([] { return 2; }, "image", bus.engine.get(), nullptr);
            state.ResumeTiming();

            if (! updater.Run())
                state.SkipWithError ("update refused");

            state.PauseTiming();
            requests = (int) bus.network.GetRequestLog().size();
            state.ResumeTiming();
        }
        state.counters["requests"] = requests;
    }
}

BENCHMARK (BM_PacketiseImage)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PacketiseEscapedImage)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_UpdateOverSimulatedBus)->Unit (benchmark::kMillisecond);

// One room measurement capture of the largest stream (7342 sample reports)
// with the microphone in the simulated room, from the capture request to
// the WAV file on disk.
//
// The adapter streams one report per millisecond, so the stream lasts about
// 7.3 s on the USB link; the host's work should be well under 1 % of that
// (host_share_percent, goal < 1). The host's part is timed on a replay of
// the room's recording (what the link reads, stores and writes); the whole
// simulated path (the room rendering the sound, the simulated bus cutting
// it into reports, and the host) is reported beside it as sim_path_ms.
#include "BenchSupport.h"

#include "sim/SimulatedKNetNetwork.h"
#include "sim/VirtualTqxAdapter.h"
#include "sim/VirtualClock.h"

namespace
{
    constexpr int kLargestCapture = 7342;
    constexpr uint8_t kAddress = 0x02;

    class RoomReplayHid final : public HidApi
    {
    public:
        explicit RoomReplayHid (const std::vector<std::vector<uint8_t>>& r) : reports (r) {}
        int Init() override { return 0; }
        int Exit() override { return 0; }
        std::vector<DeviceInfo> Enumerate (uint16_t, uint16_t) override
        {
            return { { "replay", UsbAdapterLink::kAdapterVendorId, UsbAdapterLink::kAdapterProductId, L"R" } };
        }
        Device* OpenPath (const std::string&) override { return reinterpret_cast<Device*> (this); }
        int SetNonblocking (Device*, int) override { return 0; }
        int Write (Device*, const uint8_t*, size_t length) override
        {
            next = 0;
            streaming = true;
            return (int) length;
        }
        int ReadTimeout (Device*, uint8_t* out, size_t length, int) override
        {
            if (! streaming || next >= reports.size())
                return 0;
            const auto& r = reports[next++];
            const size_t n = std::min (length, r.size());
            std::copy (r.begin(), r.begin() + (long) n, out);
            return (int) n;
        }
        void Close (Device*) override {}

    private:
        const std::vector<std::vector<uint8_t>>& reports;
        size_t next = 0;
        bool streaming = false;
    };

    VirtualLoudspeaker::Identity Monitor()
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = 2000101;
        return identity;
    }

    // The reply and the room's recording as the adapter streams them.
    std::vector<std::vector<uint8_t>> RoomStream()
    {
        std::vector<std::vector<uint8_t>> reports;
        const auto reply = SimulatedKNetNetwork::FrameReply (kAddress, KNetReplyFrame {});
        reports.push_back (SimulatedKNetNetwork::CutIntoReports (reply, 63).front());

        VirtualLoudspeaker speaker (Monitor());
        speaker.acoustics.captureReports = kLargestCapture;
        VirtualTqxAdapter adapter;
        adapter.microphone.room = true;
        adapter.microphone.noiseDbFs = -75.0;
        KNetRequestFrame request { kAddress, 0x05, { 0x05 } };
        for (auto& r : VirtualTqxAdapter::MakeSampleReports (adapter.Record (speaker, request, kLargestCapture * 32, 1)))
            reports.push_back (std::move (r));
        reports.push_back (VirtualTqxAdapter::MakeEndRecord (kLargestCapture));
        return reports;
    }

    void Request (KNetMessage& message)
    {
        message.BeginRequest (kAddress, UsbAdapterLink::kSignalModeCommand);
        message.request.AppendByte (UsbAdapterLink::kCaptureMode);
        message.EndRequest();
    }

    void BM_RoomCaptureToWav (benchmark::State& state)
    {
        static const auto stream = RoomStream();
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tqx-bench-room", "", false);
        folder.createDirectory();
        const auto wav = folder.getChildFile ("2000101.wav");

        // The host alone.
        VirtualClock replayClock;
        kesKNetEngine replay (std::make_unique<RoomReplayHid> (stream), replayClock);
        replay.GetLink()->Open();
        replay.SetCaptureFileName (wav);

        // The whole simulated path: the room, the bus and the host.
        SimBus bus;
        bus.OpenLink();
        bus.adapter.microphone.room = true;
        bus.adapter.microphone.noiseDbFs = -75.0;
        auto& speaker = bus.AddLoudspeaker (2000101, "K203A", true, kAddress);
        speaker.acoustics.captureReports = kLargestCapture;
        bus.engine->SetCaptureFileName (wav);

        KNetMessage message;
        double hostMs = 0, simPathMs = 0, streamMs = 0;
        for (auto _ : state)
        {
            wav.deleteFile();
            auto start = std::chrono::steady_clock::now();
            Request (message);
            replay.Transact (message);
            hostMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            if (replay.GetCaptureSampleCount() <= UsbAdapterLink::kCapturePassMark || ! wav.existsAsFile())
                state.SkipWithError ("the replayed capture failed");

            state.PauseTiming();
            wav.deleteFile();
            const double busStart = bus.clock.NowMs();
            start = std::chrono::steady_clock::now();
            Request (message);
            bus.engine->Transact (message);
            simPathMs += std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
            streamMs += bus.clock.NowMs() - busStart;
            if (bus.engine->GetCaptureSampleCount() <= UsbAdapterLink::kCapturePassMark || ! wav.existsAsFile())
                state.SkipWithError ("the simulated capture failed");
            state.ResumeTiming();
        }

        const double n = (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
        state.counters["reports"] = kLargestCapture;
        state.counters["host_ms"] = hostMs / n;
        state.counters["stream_ms"] = streamMs / n;
        state.counters["host_share_percent"] = streamMs > 0 ? 100.0 * hostMs / streamMs : 0.0;
        state.counters["sim_path_ms"] = simPathMs / n;
        folder.deleteRecursively();
        juce::Logger::setCurrentLogger (nullptr);
    }
}

BENCHMARK (BM_RoomCaptureToWav)->Unit (benchmark::kMillisecond);

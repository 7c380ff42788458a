// Host cost of the two longest bus operations.
//
// Measurement capture: the largest stream that fits the buffer (7342 sample
// reports), replayed from memory so only the host's work is timed: reading,
// storing and, in the second benchmark, writing the WAV file. The adapter
// needs at least 1 ms per report; the host's share should be a small
// fraction of that (see us_per_report).
//
// Discovery: finding and addressing 123 virtual loudspeakers. Reported are
// the transactions used (the protocol's least: one identity broadcast and one
// address per loudspeaker, and the broadcast that finds no one) and the
// simulated bus time; the wall time is the host's own cost (framing,
// reports, the simulated devices).
//
// Binding: activating a group of N loudspeakers that are all online, which
// binds every member to its node and walks the bus's address table. The
// link is closed, so what is timed is the host's own work; host_us_per_node
// stays flat when that work grows linearly with the loudspeakers.
#include "controller/core/SystemSetup.h"
#include "models/TwowayGen2.h"
#include "network/KNetFrame.h"
#include "support/SimBus.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <juce_core/juce_core.h>

namespace
{
    constexpr int kLargestCapture = 7342;

    // Plays a recorded stream back: the reply report, the sample reports and
    // the end record, each read at once.
    class ReplayHid final : public HidApi
    {
    public:
        explicit ReplayHid (const std::vector<std::vector<uint8_t>>& r) : reports (r) {}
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

    std::vector<std::vector<uint8_t>> LargestStream()
    {
        std::vector<std::vector<uint8_t>> reports;
        const auto reply = SimulatedKNetNetwork::FrameReply (0x02, KNetReplyFrame {});
        reports.push_back (SimulatedKNetNetwork::CutIntoReports (reply, 63).front());

        VirtualLoudspeaker::Identity identity;
        identity.serial = 2000101;
        VirtualLoudspeaker speaker (identity);
        speaker.acoustics.captureReports = kLargestCapture;
        VirtualTqxAdapter adapter;
        KNetRequestFrame request { 0x02, 0x05, { 0x05 } };
        for (auto& r : VirtualTqxAdapter::MakeSampleReports (adapter.Record (speaker, request, kLargestCapture * 32, 1)))
            reports.push_back (std::move (r));
        reports.push_back (VirtualTqxAdapter::MakeEndRecord (kLargestCapture));
        return reports;
    }

    void RunCapture (benchmark::State& state, bool writeFile)
    {
        static const auto stream = LargestStream();
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        VirtualClock clock;
        kesKNetEngine engine (std::make_unique<ReplayHid> (stream), clock);
        engine.GetLink()->Open();

        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tqx-bench", "", false);
        folder.createDirectory();
        engine.SetCaptureFileName (writeFile ? folder.getChildFile ("capture.wav") : juce::File());

        KNetMessage message;
        double wallUs = 0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            message.BeginRequest (0x02, UsbAdapterLink::kSignalModeCommand);
            message.request.AppendByte (UsbAdapterLink::kCaptureMode);
            message.EndRequest();
            engine.Transact (message);
            wallUs += std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
            if (engine.GetCaptureSampleCount() != 10050 + kLargestCapture * 64 - 128)
                state.SkipWithError ("capture failed");
        }

        const double reports = (double) stream.size();
        state.counters["reports"] = reports;
        if (state.iterations() > 0)
            state.counters["us_per_report"] = wallUs / ((double) state.iterations() * reports);
        folder.deleteRecursively();
        juce::Logger::setCurrentLogger (nullptr);
    }

    void BM_CaptureLargestStream (benchmark::State& state) { RunCapture (state, false); }
    void BM_CaptureLargestStreamAndWav (benchmark::State& state) { RunCapture (state, true); }

    void BM_DiscoverAndAddress123 (benchmark::State& state)
    {
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        SimBus bus;
        bus.OpenLink();
        for (uint32_t s = 1; s <= 123; ++s)
            bus.AddLoudspeaker (3000000 + s);

        double transactions = 0, busMs = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            bus.engine->ResetNetwork();
            bus.network.ClearLogs();
            const double start = bus.clock.NowMs();
            state.ResumeTiming();

            if (! bus.engine->AssignAddresses() || bus.engine->GetAddressTableEntry (124) == 0)
                state.SkipWithError ("not every loudspeaker was addressed");

            transactions = (double) bus.network.GetRequestLog().size();
            busMs = bus.clock.NowMs() - start;
        }
        state.counters["transactions"] = transactions;
        state.counters["bus_ms"] = busMs;
        juce::Logger::setCurrentLogger (nullptr);
    }
}

namespace
{
    void BM_ActivateGroupOfOnlineNodes (benchmark::State& state)
    {
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        SimBus bus;   // link closed: requests cost only the host's work

        const int count = (int) state.range (0);
        SystemSetup setup;
        setup.SetEngine (bus.engine.get());
        auto group = std::make_unique<SpeakerGroup>();
        for (int n = 0; n < count; ++n)
        {
            const auto serial = juce::String (3000001 + n);
            const auto text = "Model:K203A\r\nType:2\r\nSerial:" + serial + "\r\nUniq_ID:" + serial + "\r\nXPos:1\r\nYPos:"
                            + juce::String (n) + "\r\nData_End: \r\n";
            juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
            auto node = std::make_unique<SpeakerNode>();
            node->ReadSetupBlock (in);
            const int address = SpeakerNode::kFirstAddress + n;
            bus.engine->SetAddressTableEntry (address, (uint32_t) (3000001 + n));
            node->SetEngine (bus.engine.get());
            node->SetAddress (address);
            node->SetOnline (true);
            setup.AddNode (std::move (node));

            auto model = std::make_unique<TwowayGen2>();
            model->SetSerial (3000001 + n);
            group->AddMember (std::move (model));
        }
        setup.AddReadGroup (std::move (group));

        double wallUs = 0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            setup.ActivateGroup (1);
            wallUs += std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count();
        }

        state.counters["nodes"] = count;
        if (state.iterations() > 0)
            state.counters["host_us_per_node"] = wallUs / ((double) state.iterations() * count);
        juce::Logger::setCurrentLogger (nullptr);
    }
}

BENCHMARK (BM_CaptureLargestStream)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CaptureLargestStreamAndWav)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DiscoverAndAddress123)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ActivateGroupOfOnlineNodes)->Arg (10)->Arg (50)->Arg (123)->Unit (benchmark::kMicrosecond);

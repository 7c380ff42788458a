// Cost of writing and reading the largest setup the bus can hold: 123
// two-way generation-2 monitors (addresses 2 to 124) in ten groups, every
// model calibrated (level, delay, shelves, notches). Text in memory, no bus:
// what a save or an open costs the program besides the disk.
//
// Reported per iteration in ms (real time), with the file's size.
#include "controller/core/SystemSetup.h"
#include "models/TwowayGen2.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace
{
    constexpr int kNodes = 123;
    constexpr int kGroups = 10;
    // Node n and model n of each group both get kFirstSerial + n, so the serials run from 2000101
    // to 2000223 and every model matches one node.
    constexpr int64_t kFirstSerial = 2000101;

    // Nodes are made by parsing a text block, as an open would do, while the models are filled
    // through their setters. Ten groups of 123 give 1230 models.
    std::unique_ptr<SystemSetup> MakeLargestSetup()
    {
        auto setup = std::make_unique<SystemSetup>();
        setup->SetVersion ("4.1.0");
        for (int n = 0; n < kNodes; ++n)
        {
            const auto serial = juce::String (kFirstSerial + n);
            // 30 nodes share one XPos, so no two land on the same spot: n = 122 gives XPos 5, YPos
            // 2.
            const auto text = "Model:K203A\r\nType:2\r\nSerial:" + serial + "\r\nName:K203A - " + serial + "\r\nUniq_ID:" + serial
                            + "\r\nBarcode:KS" + serial + "\r\nXPos:" + juce::String (1 + n / 30) + "\r\nYPos:" + juce::String (n % 30)
                            + "\r\nZPos:0\r\nData_End: \r\n";
            // The stream reads the string's own bytes without copying them, so text must outlive
            // it.
            juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
            auto node = std::make_unique<SpeakerNode>();
            node->ReadSetupBlock (in);
            setup->AddNode (std::move (node));
        }

        for (int g = 0; g < kGroups; ++g)
        {
            auto group = std::make_unique<SpeakerGroup>();
            group->SetName ("Group_" + juce::String (g + 1));
            for (int n = 0; n < kNodes; ++n)
            {
                auto model = std::make_unique<TwowayGen2>();
                model->SetSerial (kFirstSerial + n);
                // Values differ from model to model: level falls from -3.0 to -15.2 and delay
                // rises from 2.0 to 8.1 at n = 122.
                model->SetLevel (-3.0 - n * 0.1, false);
                model->SetDelay (2.0 + n * 0.05, false);
                float f = 120.0f, gain = -2.0f;
                model->SetLowShelf (0, f, gain, false);
                f = 8000.0f;
                gain = -1.5f;
                model->SetHighShelf (1, f, gain, false);
                for (int i = 0; i < 16; ++i)
                {
                    // Sixteen distinct notches, from 80 Hz, -2 dB, Q 2.0 at i = 0 to 1280 Hz,
                    // -5.75 dB, Q 3.5 at i = 15.
                    float nf = 80.0f * (float) (i + 1), ng = -2.0f - 0.25f * (float) i, nq = 2.0f + 0.1f * (float) i;
                    model->SetNotch (i, nf, ng, nq, false);
                }
                group->AddMember (std::move (model));
            }
            setup->AddReadGroup (std::move (group));
        }
        setup->SetActiveGroupIndex (1);
        return setup;
    }

    std::string Write (SystemSetup& setup)
    {
        juce::MemoryOutputStream out;
        setup.WriteToStream (&out);
        // The length is passed explicitly and the bytes are copied, as the stream's buffer goes
        // away on return.
        return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
    }

    void BM_WriteSetup (benchmark::State& state)
    {
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        auto setup = MakeLargestSetup();
        size_t bytes = 0;
        for (auto _ : state)
        {
            // The timed work includes the copy into the string as well as the writing.
            const auto text = Write (*setup);
            bytes = text.size();
            benchmark::DoNotOptimize (text.data());
        }
        state.counters["file_kB"] = (double) bytes / 1024.0;
        // JUCE keeps only a raw pointer to the logger, so it is detached before quiet goes out of
        // scope.
        juce::Logger::setCurrentLogger (nullptr);
    }

    void BM_ReadSetup (benchmark::State& state)
    {
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        auto source = MakeLargestSetup();
        const auto text = Write (*source);
        for (auto _ : state)
        {
            // A fresh setup each time keeps one read from adding to the last; its construction and
            // destruction are timed too.
            SystemSetup setup;
            juce::MemoryInputStream in (text.data(), text.size(), false);
            // The counts catch a read that reports success but loses nodes or groups.
            if (! setup.ReadFromStream (&in) || setup.GetNodeCount() != kNodes || setup.GetGroupCount() != kGroups)
                state.SkipWithError ("the setup did not read back");
        }
        state.counters["file_kB"] = (double) text.size() / 1024.0;
        juce::Logger::setCurrentLogger (nullptr);
    }
}

BENCHMARK (BM_WriteSetup)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (BM_ReadSetup)->Unit (benchmark::kMillisecond)->UseRealTime();

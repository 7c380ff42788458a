// Cost of pushing a two-way generation-2 model's settings, and of taking in
// an optimiser result, on the simulated network with simulated time.
//
// SendAllSettings: a group of 1, 8 or 32 monitors, each sent everything once
// per iteration. Reported per model: the requests on the bus, the simulated
// bus time at the demo link latency (1 ms per request) and the host's own
// microseconds (building the requests and their floating-point filters,
// framing, the simulated wire and devices).
//
// Imports: one text result and one JSON entry per iteration, read and
// stored (nothing is sent).
#include "models/TwowayGen2.h"
#include "sim/VirtualTwowayGen2.h"

#include "BenchSupport.h"

#include <cstring>

namespace
{
    constexpr uint32_t kFirstSerial = 2000101;

    // A calibrated monitor: level, delay, both kinds of shelf and six notches set.
    void Calibrate (TwowayGen2& model, int n)
    {
        model.SetLevel (-3.0 - n * 0.1, false);
        model.SetDelay (2.0 + n * 0.05, false);
        model.SetOptionalGain (6.0f, false);
        float f = 120.0f, g = -2.0f;
        model.SetLowShelf (0, f, g, false);
        f = 8000.0f;
        g = -1.5f;
        model.SetHighShelf (1, f, g, false);
        for (int i = 0; i < 6; ++i)
        {
            float nf = 80.0f * (float) (i + 1), ng = -2.0f - (float) i, nq = 2.0f + (float) i;
            model.SetNotch (i, nf, ng, nq, false);
        }
    }

    void BM_SendAllSettings (benchmark::State& state)
    {
        BenchSupport::SendAllSettings<TwowayGen2, VirtualTwowayGen2> (state, "K203A", kFirstSerial, "model",
                                                                      [] (TwowayGen2& model, int n) { Calibrate (model, n); });
    }

    const char* const kTextResult =
        "[Model] K203A\r\n[Time_of_Flight_s] 0.0021\r\n[Level_dB] -3.5\r\n[Shelf_Offset_dB] 0\r\n"
        "[Notch_1_Frequency_Hz] 63\r\n[Notch_1_Gain_dB] -7\r\n[Notch_1_Q] 4.5\r\n"
        "[Notch_2_Frequency_Hz] 125\r\n[Notch_2_Gain_dB] -3\r\n[Notch_2_Q] 2\r\n"
        "[Notch_3_Frequency_Hz] 250\r\n[Notch_3_Gain_dB] -4\r\n[Notch_3_Q] 3\r\n"
        "[Notch_4_Frequency_Hz] 500\r\n[Notch_4_Gain_dB] -2\r\n[Notch_4_Q] 5\r\n"
        "[Notch_5_Frequency_Hz] 1000\r\n[Notch_5_Gain_dB] -1\r\n[Notch_5_Q] 6\r\n"
        "[Notch_6_Frequency_Hz] 2500\r\n[Notch_6_Gain_dB] -2\r\n[Notch_6_Q] 8\r\n"
        "[Shelf_1_Frequency_Hz] 7000\r\n[Shelf_1_Gain_dB] -1.5\r\n[Shelf_2_Frequency_Hz] 12000\r\n[Shelf_2_Gain_dB] -2.5\r\n"
        "[Shelf_3_Frequency_Hz] 90\r\n[Shelf_3_Gain_dB] 2\r\n[Shelf_4_Frequency_Hz] 45\r\n[Shelf_4_Gain_dB] -3\r\n";

    void BM_ImportTextResult (benchmark::State& state)
    {
        TwowayGen2 model;
        const size_t size = std::strlen (kTextResult);
        for (auto _ : state)
        {
            juce::MemoryInputStream in (kTextResult, size, false);
            model.ImportOptimizerText (in);
            benchmark::DoNotOptimize (model.GetLevel());
        }
    }

    void BM_ImportJsonEntry (benchmark::State& state)
    {
        juce::var entry;
        juce::JSON::parse (R"({ "uid": "2000101", "delayrel": 0.0035, "levelrelativedb": -1.5, "filter": { "sos": [
            { "type": "NOTCH", "fc": 63, "g": -7, "q": 4.5 }, { "type": "NOTCH", "fc": 125, "g": 2, "q": 2 },
            { "type": "NOTCH", "fc": 250, "g": -4, "q": 3 }, { "type": "NOTCH", "fc": 500, "g": -2, "q": 5 },
            { "type": "NOTCH", "fc": 1000, "g": -1, "q": 6 }, { "type": "NOTCH", "fc": 2500, "g": -2, "q": 8 },
            { "type": "LPS", "fc": 90, "g": -2 }, { "type": "HPS", "fc": 9000, "g": -1 } ] } })", entry);
        TwowayGen2 model;
        for (auto _ : state)
        {
            model.ImportOptimizerJson (entry);
            benchmark::DoNotOptimize (model.GetLevel());
        }
    }
}

BENCHMARK (BM_SendAllSettings)->Arg (1)->Arg (8)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ImportTextResult)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ImportJsonEntry)->Unit (benchmark::kMicrosecond);

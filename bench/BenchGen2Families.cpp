// Cost of pushing the settings of the three-way monitors, the woofer systems
// and the AES/EBU interface, on the simulated network with simulated time,
// and of taking in a woofer-system calibration result.
//
// SendAllSettings: 1 or 8 devices of a family, each sent everything once
// per iteration. Reported per device: the requests on the bus, the simulated
// bus time at the demo link latency (1 ms per request, plus the pauses the
// family needs) and the host's own microseconds (building the requests and
// their terms, framing, the simulated wire and devices).
#include "models/AesEbuDev.h"
#include "models/ThreewayGen2.h"
#include "models/WooferExtensionGen2.h"
#include "sim/VirtualAesEbuDev.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualWooferExtensionGen2.h"

#include "BenchSupport.h"

#include <cstring>

namespace
{
    // A calibrated monitor: level, delay, group delay, shelves and six notches.
    void Calibrate (ThreewayGen2& model, int n)
    {
        model.SetLevel (-3.0 - n * 0.1, false);
        model.SetDelay (2.0 + n * 0.05, false);
        model.SetGroupDelayCompensation (2, false);
        model.SetBassExtensionXO (85, false);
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

    // A calibrated woofer system: extension mode 3, notches and room filters.
    void Calibrate (WooferExtensionGen2& model, int n)
    {
        model.SetLevel (-6.0 - n * 0.1, false);
        model.SetDelay (4.0, false);
        model.SetBassExtensionMode (3, false);
        for (int i = 0; i < 4; ++i)
        {
            float nf = 30.0f + 15.0f * (float) i, ng = -3.0f, nq = 4.0f;
            model.SetNotch (i, nf, ng, nq, false);
        }
        FilterBankEntry room;
        room.index = 14;
        room.coefficients = { 0.99f, -1.95f, 0.97f, 1.95f, -0.965f };
        model.SetSlotEntry (14, room);
    }

    void Calibrate (AesEbuDev& model, int)
    {
        model.SetAesChannels (3, 3, 0, 3, false, false);
        model.SetLfeSettings (8, 120, false, false, 0);
    }

    template <typename Model, typename Device>
    void SendAllSettings (benchmark::State& state, const char* modelText, uint32_t firstSerial)
    {
        BenchSupport::SendAllSettings<Model, Device> (state, modelText, firstSerial, "device",
                                                      [] (Model& model, int n) { Calibrate (model, n); });
    }

    void BM_ThreewayGen2SendAllSettings (benchmark::State& state)
    {
        SendAllSettings<ThreewayGen2, VirtualThreewayGen2> (state, "K207A", 3000101);
    }

    void BM_WooferExtensionGen2SendAllSettings (benchmark::State& state)
    {
        SendAllSettings<WooferExtensionGen2, VirtualWooferExtensionGen2> (state, "K236A", 3600101);
    }

    void BM_AesEbuDevSendAllSettings (benchmark::State& state)
    {
        SendAllSettings<AesEbuDev, VirtualAesEbuDev> (state, "K240A", 4000101);
    }

    const char* const kFilterGroupResult = R"({ "targetuid": "3600101", "cal_mode": "ext", "XO_to_main": 85, "RateFlatness": 91.5,
        "RateCorrelated": 88.25, "filtergroups": [
        { "name": "bs_trim", "filters": [ { "fx": 21, "db": 17.9, "q": 3.8, "ndx": 2, "coeffs": [ 1.0008849202, -1.9997337348, 0.9988563858, 1.9997337348, -0.999741306 ] },
                                          { "fx": 45, "db": -4, "q": 2, "ndx": 3, "coeffs": [ 0.9993170942, -1.9962644078, 0.9969819471, 1.9962644078, -0.9962990413 ] },
                                          { "fx": 24, "db": 0, "q": 0.54, "ndx": 6, "coeffs": [ 0.9970523761, -1.9941047523, 0.9970523761, 1.9940996564, -0.994109848 ] } ] },
        { "name": "md_trim", "filters": [ { "fx": 315, "db": 1.1, "q": 0.51, "ndx": 14, "coeffs": [ 1.0479805246, -2.1820370895, 1.1359137675, 1.9209531146, -0.9225881001 ] } ] },
        { "name": "room_trim", "filters": [ { "fx": 80, "db": -4, "q": 3, "ndx": 16, "coeffs": [ 0.99, -1.95, 0.97, 1.95, -0.965 ] },
                                            { "fx": 120, "db": -2, "q": 4, "ndx": 17, "coeffs": [ 0.995, -1.97, 0.975, 1.97, -0.97 ] } ] } ] })";

    void BM_WooferExtensionGen2ImportFilterGroups (benchmark::State& state)
    {
        QuietLogger quiet;
        juce::Logger::setCurrentLogger (&quiet);
        WooferExtensionGen2 model;
        const size_t size = std::strlen (kFilterGroupResult);
        for (auto _ : state)
        {
            juce::MemoryInputStream in (kFilterGroupResult, size, false);
            model.ImportFilterGroups (in);
            benchmark::DoNotOptimize (model.GetBwBank().entries[2].coefficients[0]);
        }
        juce::Logger::setCurrentLogger (nullptr);
    }
}

BENCHMARK (BM_ThreewayGen2SendAllSettings)->Arg (1)->Arg (8)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_WooferExtensionGen2SendAllSettings)->Arg (1)->Arg (8)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AesEbuDevSendAllSettings)->Arg (1)->Arg (8)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_WooferExtensionGen2ImportFilterGroups)->Unit (benchmark::kMicrosecond);

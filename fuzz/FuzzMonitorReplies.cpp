// Arbitrary replies to the status, latency, power-saving and filter-rate
// requests of the generation-1 and generation-2 monitors and the QJ monitor:
// whatever a monitor answers, its status bytes stay bytes, its latency is a
// finite time, no byte outside a reply is read, every filter a
// generation-2 monitor is sent can run, and the model's block reads back.
//
// Input: a selector byte (the family; for the QJ monitor also its output),
// then the replies as FuzzReplyScript.h reads them.
#include "FuzzReplyScript.h"

#include "models/ModelFactory.h"
#include "models/QJMonitorGen1.h"
#include "models/TwowayGen2Filters.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
    using ReplyScript::Check;

    constexpr uint8_t kAddress = 0x05;
    constexpr uint32_t kSerial = 2100301;
    constexpr int kMostFilters = 16;   // more than any family has: the others are refused

    constexpr const char* kFamilies[] = { "TwowayGen1", "ThreewayGen1", "ThreewayGen1_1",
                                          "TwowayGen2", "ThreewayGen2", "QJMonitorGen1" };

    SimBus& Bus()
    {
        return ReplyScript::Bus (kAddress, false);
    }

    std::string Save (DeviceModel& model)
    {
        juce::MemoryOutputStream out;
        Check (model.SaveBlock (out), "SaveBlock failed on a memory stream");
        return out.toString().toStdString();
    }

    std::unique_ptr<DeviceModel> Reload (const juce::String& className, const std::string& block)
    {
        auto model = ModelFactory::CreateByClassName (className);
        juce::MemoryInputStream in (block.data(), block.size(), false);
        Check (model->LoadBlock (in), "a written block is not accepted");
        return model;
    }

    float FloatAt (const std::vector<uint8_t>& payload, size_t at)
    {
        uint32_t bits = (uint32_t) payload[at] | ((uint32_t) payload[at + 1] << 8) | ((uint32_t) payload[at + 2] << 16)
                      | ((uint32_t) payload[at + 3] << 24);
        float f = 0;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

    // Generation-2 filter writes [a 10 0E slot b0 b1 b2 -a1 -a2 00]: the
    // loudspeaker runs what it is sent, so it must be able to.
    void CheckFilterWrites (SimBus& bus)
    {
        for (const auto& r : bus.network.GetRequestLog())
        {
            const auto& p = r.request.payload;
            if (r.request.command != 0x10 || p.size() < 22 || p[0] != 0x0E)
                continue;
            TwowayGen2Filters::Biquad b;
            b.b0 = FloatAt (p, 2);
            b.b1 = FloatAt (p, 6);
            b.b2 = FloatAt (p, 10);
            b.minusA1 = FloatAt (p, 14);
            b.minusA2 = FloatAt (p, 18);
            Check (TwowayGen2Filters::IsPlayable (b), "a filter the loudspeaker cannot run was sent");
        }
    }

    void Drive (DeviceModel& model, bool generation2)
    {
        int status[8] {};
        double value = 0.0;
        if (model.ReadStatus (status, value))
        {
            for (int s : status)
                Check (s >= 0 && s <= 255, "a status byte out of range");
            Check (std::isfinite (value), "a status value that is no number");
        }
        model.IsStoredSwitchOn();

        double seconds = -1.0;
        if (model.GetSystemLatency (seconds))
            Check (std::isfinite (seconds) && seconds >= 0.0 && seconds < 20.0, "a latency beyond any 24-bit microsecond count");

        int delay = -1, code = -1;
        if (model.GetQVZ (delay, code))
            Check (delay >= 0 && delay <= 255 && code >= 0 && code <= 255, "power-saving values outside a byte");
        model.SetQVZ (-1, -1);

        for (int i = 0; i < kMostFilters; ++i)
        {
            float f = 0, g = 0, q = 0;
            model.GetNotch (i, f, g, q);
            Check (std::isfinite (f) && std::isfinite (g) && std::isfinite (q), "a notch that is no number");
            f = 120.0f + 310.0f * (float) i, g = -4.5f, q = 3.0f;
            model.SetNotch (i, f, g, q, false);
        }
        for (int i = 0; i < kMostFilters; ++i)
        {
            float f = 0, g = 0;
            model.GetLowShelf (i, f, g);
            Check (std::isfinite (f) && std::isfinite (g), "a low shelf that is no number");
            f = 90.0f, g = -2.0f;
            model.SetLowShelf (i, f, g, false);
            model.GetHighShelf (i, f, g);
            Check (std::isfinite (f) && std::isfinite (g), "a high shelf that is no number");
            f = 9000.0f, g = -1.5f;
            model.SetHighShelf (i, f, g, false);
        }

        if (generation2)
            CheckFilterWrites (Bus());

        // What the replies taught the model, it writes and reads back; after
        // one trip (some families ask for their notch rates again after a
        // load) the block stays as it is.
        const auto second = Save (*Reload (model.GetClassName(), Save (model)));
        if (Save (*Reload (model.GetClassName(), second)) != second)
        {
            std::fprintf (stderr, "block not stable:\n%s\n", second.c_str());
            std::abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& bus = Bus();
    ReplyScript::Begin (bus, data + 1, size - 1);
    bus.engine->SetAddressTableEntry (kAddress, kSerial);

    const int family = (data[0] & 7) % (int) std::size (kFamilies);
    auto model = ModelFactory::CreateByClassName (kFamilies[family]);
    Check (model != nullptr && model->GetClassName() == kFamilies[family], "the factory made another family");
    model->SetEngine (bus.engine.get());
    model->SetSerial (kSerial);
    model->SetBusAddress (kAddress);
    if (juce::String (kFamilies[family]) == "QJMonitorGen1")
        model->SetQJOutput (1 + (data[0] >> 3) % QJMonitorGen1::kOutputCount);

    Drive (*model, family == 3 || family == 4);

    ReplyScript::End();
    return 0;
}

// Arbitrary replies to the subwoofer models' notch reads and status requests:
// whatever a subwoofer answers, a model keeps only sample rates a filter can
// run at (or none), reads no byte outside the reply and sends no notch
// without a rate.
//
// Input: the replies in the order the requests go out, each as a status
// byte, a length byte and that many data bytes. When the input is used up the
// subwoofer stops answering.
#include "models/QJMonitorGen1.h"
#include "models/QJSubwooferGen1.h"
#include "models/SubwooferGen1.h"
#include "models/SubwooferGen2.h"
#include "sim/ScriptedDevice.h"
#include "support/SimBus.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    constexpr uint8_t kAddress = 0x05;
    constexpr uint32_t kSerial = 2500201;

    struct QuietLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    void Check (bool ok, const char* what)
    {
        if (! ok)
        {
            std::fprintf (stderr, "%s\n", what);
            std::abort();
        }
    }

    bool UsableWord (int word)
    {
        return word == 0 || (word >= 2 && word <= 0xFFFFFF);
    }

    template <typename Model>
    void Bind (Model& model, SimBus& bus)
    {
        model.SetEngine (bus.engine.get());
        model.SetSerial (kSerial);
        model.SetBusAddress (kAddress);
    }

    void DriveFirstGeneration (SubwooferGen1Family& model, SimBus& bus)
    {
        for (int i = 0; i < SubwooferGen1Family::kNotchCount; ++i)
        {
            float f = 0, g = 0, q = 0;
            model.GetNotch (i, f, g, q);
            Check (UsableWord (model.GetSampleRateWord (i)), "first-generation notch kept an unusable rate");

            const auto before = bus.network.GetRequestLog().size();
            float frequency = 50.0f, gain = -6.0f, width = 2.0f;
            model.SetNotch (i, frequency, gain, width, false);
            const auto log = bus.network.GetRequestLog();
            for (size_t r = before; r < log.size(); ++r)
                if (log[r].request.command == 0x10 && log[r].request.PayloadByte (0) == 0x05)
                    Check (model.GetSampleRateWord (i) != 0, "notch sent without a rate");
        }
        int status[8] {};
        double value = 0.0;
        if (model.ReadStatus (status, value))
            for (int s = 0; s < 4; ++s)
                Check (status[s] >= 0 && status[s] <= 255, "status byte out of range");
        model.IsStoredSwitchOn();
    }

    // The replies of the current input; the bus is made once and kept, since
    // building it costs more than the requests.
    struct Replies
    {
        const uint8_t* data = nullptr;
        size_t size = 0, pos = 0;
    };

    Replies& Current()
    {
        static Replies replies;
        return replies;
    }

    SimBus& Bus()
    {
        static SimBus bus;
        static const bool ready = []
        {
            bus.network.Add<ScriptedDevice> (kAddress, [] (const KNetRequestFrame&) -> std::optional<KNetReplyFrame>
            {
                auto& r = Current();
                if (r.pos + 2 > r.size)
                    return std::nullopt;
                KNetReplyFrame reply;
                reply.status = r.data[r.pos];
                const size_t n = std::min ((size_t) r.data[r.pos + 1], r.size - r.pos - 2);
                reply.data.assign (r.data + r.pos + 2, r.data + r.pos + 2 + n);
                r.pos += 2 + n;
                return reply;
            });
            bus.engine->SetAddressTableEntry (kAddress, kSerial);
            return bus.OpenLink();
        }();
        Check (ready, "the simulated link did not open");
        return bus;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);

    auto& bus = Bus();
    Current() = { data, size, 0 };
    bus.network.ClearLogs();

    SubwooferGen1 plain;
    Bind (plain, bus);
    DriveFirstGeneration (plain, bus);

    QJSubwooferGen1 qj;
    Bind (qj, bus);
    DriveFirstGeneration (qj, bus);

    QJMonitorGen1 monitor;
    Bind (monitor, bus);
    monitor.SetQJOutput (size > 0 ? 1 + data[0] % QJMonitorGen1::kOutputCount : 1);
    for (int i = 0; i < QJMonitorGen1::kNotchCount; ++i)
    {
        float f = 200.0f, g = -3.0f, q = 2.0f;
        monitor.SetNotch (i, f, g, q, false);
        Check (UsableWord (monitor.GetSampleRateWord (i)), "monitor notch kept an unusable rate");
        monitor.GetNotch (i, f, g, q);
    }

    SubwooferGen2 second;
    Bind (second, bus);
    int status[8] {};
    double value = 0.0;
    if (second.ReadStatus (status, value))
        Check (std::isfinite (value) && value <= 0.0, "status value out of range");
    second.IsStoredSwitchOn();
    SubwooferGen2 copy (second, false);
    copy.SetBusAddress (kAddress);
    float f = 0, g = 0, q = 0;
    copy.GetNotch (0, f, g, q);
    Check (copy.GetNotchSampleRate (0) == SubwooferGen2::kSampleRate, "second-generation notch rate");

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}

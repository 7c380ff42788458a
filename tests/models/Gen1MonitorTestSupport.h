#pragma once

#include "ModelTestSupport.h"

#include "models/Gen1Monitor.h"
#include "models/ModelFactory.h"
#include "sim/VirtualGen1Monitor.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <memory>
#include <string>
#include <vector>

// The three generation-1 monitor classes and a Model text of each.
struct Gen1Class
{
    const char* className;
    const char* deviceModel;
    int notches;
};

inline const Gen1Class kTwowayGen1 { "TwowayGen1", "K212A", 4 };
inline const Gen1Class kThreewayGen1 { "ThreewayGen1", "K214A", 6 };
inline const Gen1Class kThreewayGen1_1 { "ThreewayGen1_1", "K205A", 6 };
inline const Gen1Class kGen1Classes[] { kTwowayGen1, kThreewayGen1, kThreewayGen1_1 };

// A new model of the class, as the setup reader makes it.
inline std::unique_ptr<Gen1Monitor> MakeGen1 (const char* className)
{
    auto model = ModelFactory::CreateByClassName (className);
    auto* gen1 = dynamic_cast<Gen1Monitor*> (model.get());
    EXPECT_NE (gen1, nullptr) << className;
    if (gen1 == nullptr)
        return nullptr;
    model.release();
    return std::unique_ptr<Gen1Monitor> (gen1);
}

// A generation-1 model bound to its simulated loudspeaker at bus address 05,
// on simulated time.
struct OnlineGen1
{
    static constexpr uint8_t kAddress = 0x05;
    static constexpr uint32_t kSerial = 1051200;

    SimBus bus;
    VirtualGen1Monitor& device;
    std::unique_ptr<Gen1Monitor> owned;
    Gen1Monitor& model;

    explicit OnlineGen1 (const Gen1Class& c = kThreewayGen1)
        : device (AddDevice (bus, c.deviceModel)), owned (MakeGen1 (c.className)), model (*owned)
    {
        EXPECT_TRUE (bus.OpenLink());
        bus.engine->SetAddressTableEntry (kAddress, kSerial);
        model.SetEngine (bus.engine.get());
        model.SetSerial (kSerial);
        model.SetBusAddress (kAddress);
        bus.network.ClearLogs();
    }

    // Requests that reached the bus since the last call, as hex text.
    std::vector<std::string> Sent()
    {
        auto requests = bus.Requests();
        bus.network.ClearLogs();
        return requests;
    }

    // Loads setup-file lines into the model (between the separator and Data_End).
    void Load (const std::string& lines)
    {
        auto in = StreamOf (kSeparatorLine + lines + "Data_End:\r\n \r\n");
        EXPECT_TRUE (model.LoadBlock (*in));
    }

    // Learns every sample-rate word now, so later requests go out without reads.
    void LearnRates()
    {
        float f = 0, g = 0, q = 0;
        for (int i = 0; i < 2; ++i)
        {
            model.GetLowShelf (i, f, g);
            model.GetHighShelf (i, f, g);
        }
        for (int i = 0; i < model.GetNotchCount(); ++i)
            model.GetNotch (i, f, g, q);
        bus.network.ClearLogs();
    }

private:
    static VirtualGen1Monitor& AddDevice (SimBus& bus, const char* deviceModel)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = kSerial;
        identity.model = deviceModel;
        identity.generation2 = false;
        auto& d = bus.network.Add<VirtualGen1Monitor> (identity);
        d.SetBusAddress (kAddress);
        return d;
    }
};

// Setup-file lines of one filter.
inline std::string ShelfLines (const char* key, int number, const char* frequency, const char* gain, const char* rate)
{
    return std::string (key) + ":" + std::to_string (number) + "\r\nFrequency:" + frequency + "\r\nGain:" + gain
           + "\r\nSR:" + rate + "\r\n";
}

inline std::string NotchLines (int number, const char* frequency, const char* gain, const char* q, const char* rate)
{
    return "Notch:" + std::to_string (number) + "\r\nFrequency:" + frequency + "\r\nGain:" + gain + "\r\nQ_Value:" + q
           + "\r\nSR:" + rate + "\r\n";
}

inline std::string ClassName (const ::testing::TestParamInfo<Gen1Class>& info)
{
    return info.param.className;
}

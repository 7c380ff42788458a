#pragma once

#include "ModelTestSupport.h"

#include "models/TwowayGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <string>
#include <vector>

// A two-way generation-2 model bound to its simulated loudspeaker at bus
// address 05, on simulated time.
struct OnlineTwowayGen2
{
    static constexpr uint8_t kAddress = 0x05;
    static constexpr uint32_t kSerial = 2000101;

    SimBus bus;
    VirtualTwowayGen2& device;
    TwowayGen2 model;

    OnlineTwowayGen2() : device (AddDevice (bus))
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
        auto in = StreamOf (std::string (46, '-') + "\r\n" + lines + "Data_End:\r\n \r\n");
        EXPECT_TRUE (model.LoadBlock (*in));
    }

    std::string Block() { return SavedBlock (model); }

private:
    static VirtualTwowayGen2& AddDevice (SimBus& bus)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = kSerial;
        identity.model = "K203A";
        auto& d = bus.network.Add<VirtualTwowayGen2> (identity);
        d.SetBusAddress (kAddress);
        return d;
    }
};

// Filter terms as they travel: five little-endian floats.
namespace Terms
{
    inline const std::string kFlat = "00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
}

#pragma once

#include "ModelTestSupport.h"

#include "support/SimBus.h"

#include <cstdint>
#include <string>
#include <vector>

// A generation-2 model bound to its simulated loudspeaker at bus address 05,
// on simulated time: what the model stores, what reaches the bus (as hex
// text) and what the loudspeaker then holds.
template <typename Model, typename Device>
struct OnlineGen2
{
    static constexpr uint8_t kAddress = 0x05;

    SimBus bus;
    Device& device;
    Model model;

    OnlineGen2 (const char* modelText, uint32_t serial) : device (AddDevice (bus, modelText, serial))
    {
        EXPECT_TRUE (bus.OpenLink());
        bus.engine->SetAddressTableEntry (kAddress, serial);
        model.SetEngine (bus.engine.get());
        model.SetSerial (serial);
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

    std::string Block() { return SavedBlock (model); }

    // The model no longer bound to its loudspeaker.
    void GoOffline() { bus.engine->SetAddressTableEntry (kAddress, 0); }

private:
    static Device& AddDevice (SimBus& bus, const char* modelText, uint32_t serial)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = serial;
        identity.model = modelText;
        auto& d = bus.network.template Add<Device> (identity);
        d.SetBusAddress (kAddress);
        return d;
    }
};

#pragma once

#include "ModelTestSupport.h"

#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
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
        auto in = StreamOf (std::string (46, '-') + "\r\n" + lines + "Data_End:\r\n \r\n");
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

// Whether each request starts with the head at its place (address, command,
// selector...), and there are as many of both: the order of a longer exchange.
inline ::testing::AssertionResult StartWith (const std::vector<std::string>& sent, const std::vector<std::string>& heads)
{
    for (size_t i = 0; i < std::max (sent.size(), heads.size()); ++i)
    {
        const std::string got = i < sent.size() ? sent[i] : "(nothing)";
        const std::string want = i < heads.size() ? heads[i] : "(nothing)";
        if (i >= sent.size() || i >= heads.size() || got.compare (0, want.size(), want) != 0)
            return ::testing::AssertionFailure() << "request " << i << " is \"" << got << "\", expected it to start with \""
                                                 << want << "\" (" << sent.size() << " requests, " << heads.size() << " expected)";
    }
    return ::testing::AssertionSuccess();
}

// Setup-file lines from a list.
inline std::string Lines (std::initializer_list<const char*> lines)
{
    std::string s;
    for (auto* l : lines)
        s += std::string (l) + "\r\n";
    return s;
}

// Filter terms as they travel: five little-endian floats.
namespace Gen2Terms
{
    inline const std::string kFlat = "00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

    // A slot write [05 10 0E slot terms 00].
    inline std::string SlotWrite (int slot, const std::string& terms)
    {
        char head[16];
        std::snprintf (head, sizeof (head), "05 10 0E %02X ", slot);
        return head + terms + " 00";
    }
}

/*
 * Joins a device model to a simulated loudspeaker on a simulated bus, so that tests can call the
 * model and read the resulting requests as hex text. The fixture template sets up bus, device and
 * model in that order, and thin subclasses choose the model class, the virtual device and its
 * identity. Sent() empties the log as it reads, so a test calls it once to discard earlier traffic
 * and again after the step it checks. Free helpers wrap the by-reference notch calls, feed import
 * text or JSON to a model and decode floats from a request.
 */
#pragma once

#include "ModelTestSupport.h"

#include "models/QJMonitorGen1.h"
#include "models/QJSubwooferGen1.h"
#include "models/SubwooferGen1.h"
#include "models/SubwooferGen2.h"
#include "sim/VirtualQJSubwoofer.h"
#include "sim/VirtualSubwooferGen1.h"
#include "sim/VirtualSubwooferGen2.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <cstring>
#include <string>
#include <vector>

// A subwoofer-family model bound to its simulated loudspeaker at bus address
// 05, on simulated time. Device is the virtual loudspeaker of the family.
template <typename Model, typename Device>
struct OnlineSubwoofer
{
    static constexpr uint8_t kAddress = 0x05;
    static constexpr uint32_t kSerial = 2500201;

    // The member order matters: device is a reference obtained from bus, and model is given a raw
    // pointer to the bus's engine. Members are destroyed in reverse, so the model goes before the
    // engine it points to.
    SimBus bus;
    Device& device;
    Model model;

    explicit OnlineSubwoofer (const std::string& modelText, bool generation2 = false)
        : device (AddDevice (bus, modelText, generation2))
    {
        EXPECT_TRUE (bus.OpenLink());
        // The engine's table, the model and the simulated device must agree on the same serial and
        // address for requests to find their loudspeaker.
        bus.engine->SetAddressTableEntry (kAddress, kSerial);
        model.SetEngine (bus.engine.get());
        model.SetSerial (kSerial);
        model.SetBusAddress (kAddress);
        model.SetGroupOn (true);
        // Clears what the set-up itself logged, so a test starts with an empty list.
        bus.network.ClearLogs();
    }

    // Requests that reached the bus since the last call, as hex text.
    std::vector<std::string> Sent()
    {
        // The requests are taken before the logs are cleared, as clearing first would lose them.
        auto requests = bus.Requests();
        bus.network.ClearLogs();
        return requests;
    }

    // Loads setup-file lines into the model (between the separator and Data_End).
    void Load (const std::string& lines)
    {
        // Supplies the line of 46 dashes and the closing lines, so callers pass just the key
        // lines, each ended by "\r\n".
        auto in = StreamOf (std::string (46, '-') + "\r\n" + lines + "Data_End:\r\n \r\n");
        EXPECT_TRUE (model.LoadBlock (*in));
    }

    // Only the model loses its address; the simulated loudspeaker stays on the network at 05.
    void GoOffline() { model.SetBusAddress (0); }

private:
    // Static because it runs in the constructor's initializer list, before device and model exist.
    static Device& AddDevice (SimBus& bus, const std::string& modelText, bool generation2)
    {
        VirtualLoudspeaker::Identity identity;
        identity.serial = kSerial;
        identity.model = modelText;
        identity.type = "1";
        identity.generation2 = generation2;
        auto& d = bus.network.Add<Device> (identity);
        d.SetBusAddress (kAddress);
        return d;
    }
};

struct OnlineSubwooferGen1 : OnlineSubwoofer<SubwooferGen1, VirtualSubwooferGen1>
{
    OnlineSubwooferGen1() : OnlineSubwoofer ("K233A") {}
};

struct OnlineQJSubwoofer : OnlineSubwoofer<QJSubwooferGen1, VirtualQJSubwoofer>
{
    OnlineQJSubwoofer() : OnlineSubwoofer ("QJK235A") {}
};

struct OnlineSubwooferGen2 : OnlineSubwoofer<SubwooferGen2, VirtualSubwooferGen2>
{
    OnlineSubwooferGen2() : OnlineSubwoofer ("K226A", true) {}
};

// A QJ monitor on one output of a QJ subwoofer at bus address 05.
struct OnlineQJMonitor : OnlineSubwoofer<QJMonitorGen1, VirtualQJSubwoofer>
{
    explicit OnlineQJMonitor (int output = 3) : OnlineSubwoofer ("QJK235A")
    {
        // Passing 0 leaves the model without a chosen output.
        if (output != 0)
            model.SetQJOutput (output);
    }
};

// Notch values as a getter gives them.
struct NotchValues
{
    float frequency = 0, gain = 0, q = 0;
};

template <typename Model>
NotchValues NotchOf (Model& model, int index)
{
    NotchValues n;
    model.GetNotch (index, n.frequency, n.gain, n.q);
    return n;
}

// Takes the values by copy because SetNotch wants non-const references, to which literals cannot
// bind. Whatever the model writes back is lost with the copies.
template <typename Model>
void SetNotchTo (Model& model, int index, float frequency, float gain, float q, bool sendOnly = false)
{
    model.SetNotch (index, frequency, gain, q, sendOnly);
}

inline bool ImportTextInto (DeviceModel& model, const std::string& text)
{
    auto in = StreamOf (text);
    return model.ImportOptimizerText (*in);
}

inline bool ImportJsonInto (DeviceModel& model, const char* json)
{
    juce::var v;
    // A parse error is recorded with the text, but the import still runs on whatever v holds.
    EXPECT_TRUE (juce::JSON::parse (json, v).wasOk()) << json;
    return model.ImportOptimizerJson (v);
}

// Little-endian single-precision floats of a filter write, decoded.
inline std::vector<float> FloatsOf (const std::string& hexRequest, size_t firstByte)
{
    const auto bytes = FromHex (hexRequest);
    std::vector<float> floats;
    // Stops when fewer than four bytes remain, so a trailing checksum or partial value is left
    // out. The bytes 00 00 80 3F become 0x3F800000, which is 1.0.
    for (size_t at = firstByte; at + 4 <= bytes.size(); at += 4)
    {
        uint32_t bits = (uint32_t) bytes[at] | ((uint32_t) bytes[at + 1] << 8) | ((uint32_t) bytes[at + 2] << 16)
                      | ((uint32_t) bytes[at + 3] << 24);
        float f;
        // Copies the bits because reading a uint32_t through a float pointer would break the
        // aliasing rules.
        std::memcpy (&f, &bits, sizeof (f));
        floats.push_back (f);
    }
    return floats;
}

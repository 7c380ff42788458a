#pragma once

#include "network/FirmwareUpdateProgress.h"
#include "network/FirmwareUpdaterGen2.h"
#include "resources/EmbeddedData.h"
#include "sim/VirtualDevice.h"
#include "support/Hex.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// What an updater told the person waiting, in order.
class RecordedProgress final : public FirmwareUpdateProgress
{
public:
    void SetProgress (double fraction) override
    {
        fractions.push_back (fraction);
        if (onProgress)
            onProgress (fraction);
    }
    void SetStatusMessage (const juce::String& text) override { messages.push_back (text.toStdString()); }
    bool ShouldCancel() const override { return cancelled; }

    std::vector<double> fractions;
    std::vector<std::string> messages;
    bool cancelled = false;
    std::function<void (double)> onProgress;
};

// Images a test makes up, looked up by name like the embedded ones.
class TestImages
{
public:
    void Add (const std::string& name, std::vector<uint8_t> bytes) { images[name] = std::move (bytes); }

    FirmwareUpdaterGen2::ImageLookup Lookup()
    {
        return [this] (const char* name, int& size) -> const char* {
            size = 0;
            auto it = images.find (name != nullptr ? name : "");
            if (it == images.end())
                return nullptr;
            size = (int) it->second.size();
            return reinterpret_cast<const char*> (it->second.data());
        };
    }

private:
    std::map<std::string, std::vector<uint8_t>> images;
};

// The bytes of an embedded resource (empty when there is none).
inline std::vector<uint8_t> EmbeddedBytes (const char* name)
{
    int size = 0;
    const char* data = EmbeddedData::GetNamedResource (name, size);
    return data == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t> (data, data + size);
}

// The image bytes each data request [a 15 2F 03 ...] of a request log carried.
template <typename Log>
std::vector<std::vector<uint8_t>> DataPackets (const Log& log)
{
    std::vector<std::vector<uint8_t>> packets;
    for (const auto& entry : log)
    {
        const auto& r = entry.request;
        if (r.command == 0x15 && r.PayloadByte (0) == 0x2F && r.PayloadByte (1) == 0x03)
            packets.emplace_back (r.payload.begin() + 2, r.payload.end());
    }
    return packets;
}

// Arbitrary report sequences into the measurement capture: whatever the
// adapter streams, the link stays inside its buffers and the capture ends.
//
// Input: a sequence of reads. A byte n of 0..64 is a report of the next n
// bytes; 0xFE a read that times out; 0xFF a read that fails; 0xFD, a 16-bit
// count, a length n and n bytes repeat one report count times (so a stream
// long enough to reach the end record fits a small input). Other bytes are
// reports of (byte & 0x3F) bytes. After the input every read times out.
#include "network/HidApi.h"
#include "network/KNetMessage.h"
#include "network/UsbAdapterLink.h"
#include "network/kesKNetEngine.h"
#include "sim/VirtualClock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>

namespace
{
    constexpr uint8_t kTimeOut = 0xFE;
    constexpr uint8_t kFailure = 0xFF;
    constexpr uint8_t kRepeat = 0xFD;
    constexpr int kMaxRepeat = 8000;

    class StreamHid final : public HidApi
    {
    public:
        StreamHid (const uint8_t* d, size_t n) : data (d), size (n) {}
        int Init() override { return 0; }
        int Exit() override { return 0; }
        std::vector<DeviceInfo> Enumerate (uint16_t, uint16_t) override
        {
            return { { "fuzz", UsbAdapterLink::kAdapterVendorId, UsbAdapterLink::kAdapterProductId, L"F" } };
        }
        Device* OpenPath (const std::string&) override { return reinterpret_cast<Device*> (this); }
        int SetNonblocking (Device*, int) override { return 0; }
        int Write (Device*, const uint8_t*, size_t length) override
        {
            writes++;
            return (int) length;
        }
        int ReadTimeout (Device*, uint8_t* out, size_t length, int) override
        {
            // The stale-input discard before the request reads nothing.
            if (writes == 0)
                return 0;
            if (repeatLeft > 0)
            {
                --repeatLeft;
                return Copy (repeatAt, repeatLength, out, length);
            }
            if (pos >= size)
                return 0;

            const uint8_t op = data[pos++];
            if (op == kTimeOut)
                return 0;
            if (op == kFailure)
                return -1;
            if (op == kRepeat)
            {
                if (size - pos < 3)
                    return 0;
                repeatLeft = std::min ((data[pos] << 8 | data[pos + 1]), kMaxRepeat);
                repeatLength = std::min<size_t> (data[pos + 2] & 0x7F, size - pos - 3);
                repeatAt = pos + 3;
                pos += 3 + repeatLength;
                if (repeatLeft == 0)
                    return 0;
                --repeatLeft;
                return Copy (repeatAt, repeatLength, out, length);
            }
            const size_t n = std::min<size_t> (op & 0x7F, size - pos);
            const int got = Copy (pos, n, out, length);
            pos += n;
            return got;
        }
        void Close (Device*) override {}

    private:
        int Copy (size_t from, size_t n, uint8_t* out, size_t length) const
        {
            n = std::min ({ n, length, size - from });
            std::copy (data + from, data + from + n, out);
            return (int) n;
        }

        const uint8_t* data;
        size_t size;
        size_t pos = 0;
        size_t repeatAt = 0, repeatLength = 0;
        int repeatLeft = 0;
        int writes = 0;
    };

    class QuietLogger final : public juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);

    VirtualClock clock;
    kesKNetEngine engine (std::make_unique<StreamHid> (data, size), clock);
    engine.GetLink()->Open();

    KNetMessage message;
    message.BeginRequest (0x02, UsbAdapterLink::kSignalModeCommand);
    message.request.AppendByte (UsbAdapterLink::kCaptureMode);
    message.request.AppendByte (0x80);
    message.EndRequest();
    engine.Transact (message);

    const int index = engine.GetCaptureSampleCount();
    if (index < 0 || index > UsbAdapterLink::kCaptureBufferValues)
        std::abort();
    if (message.response.length < 0 || message.response.length > KNetBuffer::kCapacity)
        std::abort();

    double peak = 0, mean = 0;
    engine.GetCaptureLevels (peak, mean);
    if (! (peak <= 0.0 && mean <= 0.0))
        std::abort();

    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}

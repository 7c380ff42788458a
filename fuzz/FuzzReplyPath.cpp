// Arbitrary input reports into the reply path: the link must never read or
// write outside its buffers, whatever the adapter sends.
#include "network/HidApi.h"
#include "network/KNetMessage.h"
#include "network/UsbAdapterLink.h"
#include "network/kesKNetEngine.h"
#include "sim/VirtualClock.h"

#include <cstdlib>

namespace
{
    // Each read takes one length byte from the input and that many bytes as
    // the report.
    class FuzzedHid final : public HidApi
    {
    public:
        // Keeps the pointer without copying, so the input must outlive this object.
        FuzzedHid (const uint8_t* d, size_t n) : data (d), size (n) {}
        int Init() override { return 0; }
        int Exit() override { return 0; }
        std::vector<DeviceInfo> Enumerate (uint16_t, uint16_t) override
        {
            return { { "fuzz", UsbAdapterLink::kAdapterVendorId, UsbAdapterLink::kAdapterProductId, L"F" } };
        }
        // Only a non-null token: the methods of this class ignore their Device argument and never
        // dereference it.
        Device* OpenPath (const std::string&) override { return reinterpret_cast<Device*> (this); }
        int SetNonblocking (Device*, int) override { return 0; }
        int Write (Device*, const uint8_t*, size_t length) override { return (int) length; }
        int ReadTimeout (Device*, uint8_t* out, size_t length, int) override
        {
            if (pos >= size)
                return 0;
            // With 03 AA BB left and room for 64, n drops from 3 to 2, the bytes that remain, and
            // the next call returns 0.
            size_t n = data[pos++];
            // 0xFF uses up one byte and reports a failed read, so a report can ask for at most 254
            // bytes.
            if (n == 0xFF)
                return -1;
            n = std::min ({ n, length, size - pos });
            std::copy (data + pos, data + pos + n, out);
            pos += n;
            return (int) n;
        }
        void Close (Device*) override {}

    private:
        const uint8_t* data;
        size_t size;
        size_t pos = 0;
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    VirtualClock clock;
    kesKNetEngine engine (std::make_unique<FuzzedHid> (data, size), clock);
    engine.GetLink()->Open();

    KNetMessage message;
    // The first byte has two uses: 0x03 is odd and selects 0x15, and it is also the length of the
    // first report read. Empty input selects 0x08.
    message.BeginRequest (0x02, size > 0 && (data[0] & 1) ? 0x15 : 0x08);
    message.EndRequest();
    engine.Transact (message);

    // The result of Transact is ignored: a failed exchange is acceptable, a length outside the
    // buffer is not.
    if (message.response.length < 0 || message.response.length > KNetBuffer::kCapacity)
        std::abort();
    return 0;
}

// Arbitrary input reports of the USB volume knob: whatever the device sends,
// a drain ends, counts one step per report at most, and a read error
// disconnects the knob until it is opened anew. (A press and a long press may
// both be pending: they can come from different drain periods.)
//
// Input: one byte of flags for the device, then the reports, each as a length
// byte (0xFF: a read error, 0xFE: no report waiting, which ends a drain) and
// that many bytes.
#include "controller/remote/kesPowerMateUSB.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
    void Check (bool ok, const char* what)
    {
        if (! ok)
        {
            std::fprintf (stderr, "%s\n", what);
            std::abort();
        }
    }

    class FuzzedKnob final : public HidApi
    {
    public:
        FuzzedKnob (const uint8_t* d, size_t n) : data (d), size (n) {}

        int Init() override { return 0; }
        int Exit() override { return 0; }
        std::vector<DeviceInfo> Enumerate (uint16_t, uint16_t) override
        {
            return { { "/dev/hidraw-other", 0x046D, 0xC077, L"" },
                     { "/dev/hidraw-knob", kesPowerMateUSB::kVendorId, kesPowerMateUSB::kProductId, L"" } };
        }
        Device* OpenPath (const std::string& path) override
        {
            return path == "/dev/hidraw-knob" ? reinterpret_cast<Device*> (this) : nullptr;
        }
        int SetNonblocking (Device*, int) override { return 0; }
        int Write (Device*, const uint8_t*, size_t) override { return -1; }
        int ReadTimeout (Device*, uint8_t* out, size_t length, int) override
        {
            ++reads;
            if (pos >= size)
                return 0;
            const uint8_t n = data[pos++];
            if (n == 0xFF)
                return -1;
            if (n == 0xFE)
                return 0;
            // hidapi never hands over more than the buffer holds.
            const size_t taken = std::min ({ (size_t) n, length, size - pos });
            std::copy (data + pos, data + pos + taken, out);
            pos += taken;
            return (int) taken;
        }
        void Close (Device*) override {}

        bool Exhausted() const { return pos >= size; }
        int reads = 0;

    private:
        const uint8_t* data;
        size_t size;
        size_t pos = 0;
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto hid = std::make_unique<FuzzedKnob> (data + 1, size - 1);
    auto* device = hid.get();
    kesPowerMateUSB knob (std::move (hid), false);

    // A knob whose first poll is missed, or that is reopened halfway, must
    // behave the same from then on.
    const bool pollBeforeOpen = (data[0] & 1) != 0;
    const bool reopen = (data[0] & 2) != 0;

    int rotation = 0;
    bool pressed = false, longPressed = false;
    if (pollBeforeOpen)
        Check (! knob.Poll (rotation, pressed, longPressed), "a knob never opened reported events");

    knob.Open();
    Check (knob.IsConnected(), "the knob was not found among the devices");

    // Reports since the last poll that delivered events: events drained
    // before a read error stay pending until the knob is polled again.
    int reports = 0;
    for (int drain = 0; drain < 64 && ! device->Exhausted(); ++drain)
    {
        const int readsBefore = device->reads;
        const bool wasConnected = knob.IsConnected();
        knob.Drain();
        if (wasConnected)
            reports += device->reads - readsBefore - 1;

        if (! knob.Poll (rotation, pressed, longPressed))
        {
            Check (! knob.IsConnected(), "a connected knob refused its poll");
            if (! reopen)
                break;
            knob.Open();
            Check (knob.IsConnected(), "the knob could not be opened again");
            continue;
        }
        Check (wasConnected, "a disconnected knob delivered events");
        Check (std::abs (rotation) <= reports, "more rotation steps than reports");
        reports = 0;
        Check (! knob.Poll (rotation, pressed, longPressed) || (rotation == 0 && ! pressed && ! longPressed),
               "events were not cleared by the poll");
    }
    knob.Close();
    Check (! knob.IsConnected(), "a closed knob still counts as connected");
    return 0;
}

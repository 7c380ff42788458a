#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

// A Griffin PowerMate on the simulated USB bus: the knob turns and is
// pressed by the test (or the scenario), and its input reports wait until
// the program reads them. Reports carry the button state, then the signed
// rotation byte, as the real knob sends them.
class VirtualPowerMate
{
public:
    static constexpr uint16_t kVendorId = 0x077D;
    static constexpr uint16_t kProductId = 0x0410;
    static constexpr const char* kPath = "/dev/hidraw-sim-powermate";
    static constexpr int kReportLength = 6;
    // Button-down reports a held button sends in one 200 ms period.
    static constexpr int kHeldReports = 8;

    // Plugged in: listed and openable. Pulling it out makes reads fail.
    void SetAttached (bool attached);
    bool IsAttached() const;

    // Each step one report, +1 or -1 in the rotation byte (magnitude as given).
    void Turn (int steps, int magnitude = 1);
    // One button-down report, then the release.
    void Press();
    // A button held down: many button-down reports, then the release.
    void Hold (int reports = kHeldReports);
    void QueueReport (std::vector<uint8_t> report);

    size_t GetPendingReportCount() const;
    int GetOpenCount() const;
    bool IsOpen() const;

    // The HID side, for the simulated hidapi. As with a real device, each
    // open is a handle of its own: closing one leaves the others reading
    // (a setup replaced opens the knob before the old one lets it go).
    bool Open();
    void Close();
    // Like hid_read_timeout in non-blocking mode: 0 when nothing waits, -1
    // when the knob is gone or not open.
    int Read (uint8_t* data, size_t length);
    // hid_exit closes every handle.
    void LibraryTornDown();

private:
    mutable std::mutex lock;
    bool attached = true;
    int openHandles = 0;
    int openCount = 0;
    std::deque<std::vector<uint8_t>> reports;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The narrow seam between the adapter link and the USB HID library: exactly
// the hidapi calls the link makes. The program uses the system hidapi; tests
// and the demo use the simulated KNet network behind the same interface.
class HidApi
{
public:
    // Opaque handle of an open device (hid_device in hidapi).
    struct Device;

    struct DeviceInfo
    {
        std::string path;
        uint16_t vendorId = 0;
        uint16_t productId = 0;
        std::wstring serialNumber;
    };

    virtual ~HidApi() = default;

    virtual int Init() = 0;                                                        // hid_init
    virtual int Exit() = 0;                                                        // hid_exit
    // hid_enumerate; the list is freed by the backend (hid_free_enumeration).
    virtual std::vector<DeviceInfo> Enumerate (uint16_t vendorId, uint16_t productId) = 0;
    virtual Device* OpenPath (const std::string& path) = 0;                        // hid_open_path
    virtual int SetNonblocking (Device* device, int nonblock) = 0;                 // hid_set_nonblocking
    virtual int Write (Device* device, const uint8_t* data, size_t length) = 0;    // hid_write
    virtual int ReadTimeout (Device* device, uint8_t* data, size_t length, int milliseconds) = 0; // hid_read_timeout
    virtual void Close (Device* device) = 0;                                       // hid_close
};

// The system's hidapi (hidraw backend).
std::unique_ptr<HidApi> CreateSystemHidApi();

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

// hid_init and hid_exit act on the whole library: hid_exit closes what every
// user in the process still has open. The adapter's link and the USB knob
// both use it, so it is initialised for the first user and released by the
// last; every HidApi backend goes through one of these.
class HidLibraryUsers
{
public:
    // Runs init for the first user only; its failure adds no user.
    int Acquire (const std::function<int()>& init)
    {
        std::lock_guard<std::mutex> g (lock);
        if (users == 0)
            if (const int result = init(); result != 0)
                return result;
        ++users;
        return 0;
    }

    // Runs exit when the last user leaves.
    int Release (const std::function<int()>& exit)
    {
        std::lock_guard<std::mutex> g (lock);
        if (users == 0)
            return 0;
        return --users == 0 ? exit() : 0;
    }

    int GetUsers() const
    {
        std::lock_guard<std::mutex> g (lock);
        return users;
    }

private:
    mutable std::mutex lock;
    int users = 0;
};

// The system's hidapi (hidraw backend).
std::unique_ptr<HidApi> CreateSystemHidApi();

/*
 * Passes the HidApi calls on to hidapi and turns its device list into C++ values that outlive it.
 * Each backend object counts its own successful Init calls, while one count shared by the whole
 * process decides when hid_init and hid_exit really run. Init comes before the device calls, and
 * devices are closed before the last Exit.
 */
#include "HidApi.h"

#include <hidapi.h>

namespace
{
    // Device is only a name for the hid_device pointer that OpenPath cast, so casting back gives
    // the same pointer.
    hid_device* ToNative (HidApi::Device* device) { return reinterpret_cast<hid_device*> (device); }

    HidLibraryUsers& LibraryUsers()
    {
        static HidLibraryUsers users;
        return users;
    }

    class SystemHidApi final : public HidApi
    {
    public:
        ~SystemHidApi() override
        {
            // Gives back what is still held: after two Inits and one Exit, one more Exit runs
            // here. Otherwise the shared count would never reach 0.
            while (initialised > 0)
                Exit();
        }

        int Init() override
        {
            const int result = LibraryUsers().Acquire ([] { return hid_init(); });
            if (result == 0)
                ++initialised;
            return result;
        }

        // Only as often as this user initialised it.
        int Exit() override
        {
            if (initialised == 0)
                return 0;
            // Counted down before the release, so the destructor's loop ends even when hid_exit
            // reports a failure.
            --initialised;
            return LibraryUsers().Release ([] { return hid_exit(); });
        }

        std::vector<DeviceInfo> Enumerate (uint16_t vendorId, uint16_t productId) override
        {
            std::vector<DeviceInfo> result;
            hid_device_info* list = hid_enumerate (vendorId, productId);
            for (auto* entry = list; entry != nullptr; entry = entry->next)
            {
                DeviceInfo info;
                // A std::string must not be built from a null pointer, so a missing path becomes
                // empty.
                info.path = entry->path != nullptr ? entry->path : "";
                info.vendorId = entry->vendor_id;
                info.productId = entry->product_id;
                info.serialNumber = entry->serial_number != nullptr ? entry->serial_number : L"";
                result.push_back (std::move (info));
            }
            // The entries own their strings; result already holds copies.
            hid_free_enumeration (list);
            return result;
        }

        Device* OpenPath (const std::string& path) override
        {
            return reinterpret_cast<Device*> (hid_open_path (path.c_str()));
        }

        int SetNonblocking (Device* device, int nonblock) override { return hid_set_nonblocking (ToNative (device), nonblock); }

        int Write (Device* device, const uint8_t* data, size_t length) override
        {
            return hid_write (ToNative (device), data, length);
        }

        int ReadTimeout (Device* device, uint8_t* data, size_t length, int milliseconds) override
        {
            return hid_read_timeout (ToNative (device), data, length, milliseconds);
        }

        void Close (Device* device) override { hid_close (ToNative (device)); }

    private:
        // Successful Inits of this object not yet matched by an Exit; a plain int outside the
        // shared lock.
        int initialised = 0;
    };
}

std::unique_ptr<HidApi> CreateSystemHidApi()
{
    return std::make_unique<SystemHidApi>();
}

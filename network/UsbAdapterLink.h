#pragma once

#include "HidApi.h"
#include "KNetMessage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

// The connection to the TQX Adapter: finds and opens it through hidapi, cuts
// framed requests into 65-byte output reports and reads the reply back from
// input reports. Only the bus master calls it, under the bus-master lock.
class UsbAdapterLink
{
public:
    // USB ids of the TQX Adapter (pid.codes test range; see the README).
    static constexpr uint16_t kAdapterVendorId = 0x1209;
    static constexpr uint16_t kAdapterProductId = 0x7E44;

    static constexpr int kReportSize = 65;
    static constexpr int kFrameBytesPerReport = 63;
    static constexpr uint8_t kMoreReportsFollow = 0x3F;
    static constexpr uint8_t kLastReportFlag = 0x80;
    static constexpr int kReplyTimeoutMs = 60;
    static constexpr int kServiceReplyTimeoutMs = 300;
    static constexpr uint8_t kServiceCommand = 0x15;

    explicit UsbAdapterLink (std::unique_ptr<HidApi> hid);
    ~UsbAdapterLink();

    bool Open();
    bool IsOpen() const noexcept { return open; }
    void Close();

    // Writes the framed request and reads its reply (raw, still escaped) into
    // the message's response. Does nothing while the link is closed.
    void Transact (KNetMessage& message);

    HidApi& GetHidApi() noexcept { return *hid; }

private:
    void WriteFrame (KNetMessage& message);
    void ReadReply (KNetMessage& message, int timeoutMs);
    void CloseDevice();
    void DiscardStaleInput();

    // Bounds the discard so a device that never stops sending cannot hold the bus.
    static constexpr int kMaxStaleReports = 64;

    std::unique_ptr<HidApi> hid;
    HidApi::Device* device = nullptr;
    bool open = false;
    bool libraryInitialised = false;

    std::array<uint8_t, kReportSize> inputReport {};
    std::array<uint8_t, kReportSize> outputReport {};

    std::mutex linkLock;

    UsbAdapterLink (const UsbAdapterLink&) = delete;
    UsbAdapterLink& operator= (const UsbAdapterLink&) = delete;
};

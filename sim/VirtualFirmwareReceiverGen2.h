#pragma once

#include "VirtualDevice.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The device end of a generation-2 firmware update, as the generation-2
// loudspeakers and the TQX Adapter run it:
//   [a 15 2F 02 S3 S2 S1 S0 C3 C2 C1 C0 00 00 00 00]  announces size S and
//       checksum C (sum of the image bytes); the device then prepares its
//       flash and refuses data until it is ready;
//   [a 15 2F 03 bytes...]  carries the image in order, at most 116 bytes as
//       escaped on the wire (115 and one more when the last byte is escaped).
// When the announced number of bytes has arrived the device checks size,
// checksum and the image container (tools/make_synthetic_firmware.py), and
// installs it: the owner adopts model, software version and build through
// onInstalled. The reply to the last packet says whether that worked. Each
// stage can be made to fail through the fault knobs.
class VirtualFirmwareReceiverGen2
{
public:
    static constexpr uint8_t kServiceCommand = 0x15;
    static constexpr uint8_t kFirmwareSelector = 0x2F;
    static constexpr uint8_t kHeaderStage = 0x02;
    static constexpr uint8_t kDataStage = 0x03;
    static constexpr uint8_t kRefusedStatus = 0x0A;
    static constexpr size_t kHeaderPayloadBytes = 14;
    static constexpr int kMaxEscapedPacketBytes = 116;
    static constexpr uint32_t kFlashBytes = 1u << 20;
    static constexpr double kDefaultPreparationMs = 3000.0;

    // The synthetic image container.
    static constexpr size_t kImageHeaderBytes = 64;
    static constexpr size_t kImageTrailerBytes = 8;

    struct Faults
    {
        bool refusesHeader = false;
        int refusesPacket = -1;          // this data packet (counted from 0) is refused
        long corruptsByteAt = -1;        // this image byte arrives changed: noise the frame CRC missed
        bool failsFlashing = false;      // the image checks out but writing it to flash fails
    };

    // What an image says about itself.
    struct ImageInfo
    {
        std::string model;
        std::string softwareVersion;     // "1.4.5"
        std::string hardwareVersion;     // "0.2.0"
        int build = 0;
    };

    struct InstalledImage
    {
        ImageInfo info;
        std::vector<uint8_t> bytes;
    };

    enum class Stage { idle, receiving, installed, failed };

    // deviceModel: the Model the device reports; an image made for another
    // model is not installed.
    explicit VirtualFirmwareReceiverGen2 (std::string deviceModel = {});
    void SetDeviceModel (std::string deviceModel) { model = std::move (deviceModel); }

    static bool IsUpdateRequest (const KNetRequestFrame& request) noexcept;
    // Answers one update request; nowMs is the bus's time.
    KNetReplyFrame Handle (const KNetRequestFrame& request, double nowMs);

    // Called with the image just installed.
    std::function<void (const InstalledImage&)> onInstalled;

    Faults faults;
    double preparationMs = kDefaultPreparationMs;

    Stage GetStage() const noexcept { return stage; }
    const std::optional<InstalledImage>& GetInstalledImage() const noexcept { return installed; }
    int GetInstallCount() const noexcept { return installCount; }
    int GetHeadersReceived() const noexcept { return headersReceived; }
    // Of the update in progress or the last one.
    int GetPacketsReceived() const noexcept { return packetsReceived; }
    size_t GetBytesReceived() const noexcept { return received.size(); }
    uint32_t GetAnnouncedSize() const noexcept { return announcedSize; }
    uint32_t GetAnnouncedChecksum() const noexcept { return announcedChecksum; }
    // Why the last refused request was refused.
    const std::string& GetLastRefusal() const noexcept { return lastRefusal; }

    // Reads a synthetic image container; nullopt with the reason in problem
    // when it is not one or is damaged.
    static std::optional<ImageInfo> ParseImage (const std::vector<uint8_t>& bytes, std::string& problem);
    static uint32_t Crc32 (const uint8_t* data, size_t size) noexcept;

private:
    KNetReplyFrame HandleHeader (const KNetRequestFrame& request, double nowMs);
    KNetReplyFrame HandleData (const KNetRequestFrame& request, double nowMs);
    KNetReplyFrame Install();
    KNetReplyFrame Refuse (std::string why, bool updateFails);

    std::string model;
    Stage stage = Stage::idle;
    uint32_t announcedSize = 0;
    uint32_t announcedChecksum = 0;
    double readyAtMs = 0.0;
    std::vector<uint8_t> received;
    int packetsReceived = 0;
    int headersReceived = 0;
    int installCount = 0;
    std::optional<InstalledImage> installed;
    std::string lastRefusal;
};

/*
 * Takes a firmware image in over the bus: a header announces size and checksum, data packets
 * append to one buffer, and the packet that completes it triggers the checks and the installation
 * within the same call. The stage ties these steps together, since data counts only after an
 * accepted header and once the preparation time has passed. Refusals go through one helper, which
 * records the reason and decides whether the update is over or may continue.
 */
#include "VirtualFirmwareReceiverGen2.h"

#include "../network/KNetFrame.h"

#include <cstring>

namespace
{
    constexpr uint8_t kImageMagic[] { 'K', 'F', 'W', '2' };
    constexpr uint8_t kTrailerMagic[] { 'K', 'E', 'N', 'D' };
    constexpr uint16_t kContainerVersion = 1;
    constexpr size_t kModelAt = 8, kModelBytes = 24;
    constexpr size_t kSoftwareAt = 32, kSoftwareBytes = 12;
    constexpr size_t kBuildAt = 44;
    constexpr size_t kHardwareAt = 48, kHardwareBytes = 8;
    constexpr size_t kPayloadLengthAt = 56;

    uint32_t Big32 (const uint8_t* p) noexcept
    {
        return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3];
    }

    // A field filled to its last byte has no terminating zero, so the scan also stops at size.
    std::string PaddedText (const uint8_t* p, size_t size)
    {
        size_t n = 0;
        while (n < size && p[n] != 0)
            ++n;
        return std::string (reinterpret_cast<const char*> (p), n);
    }
}

VirtualFirmwareReceiverGen2::VirtualFirmwareReceiverGen2 (std::string deviceModel)
    : model (std::move (deviceModel))
{
}

bool VirtualFirmwareReceiverGen2::IsUpdateRequest (const KNetRequestFrame& request) noexcept
{
    // A payload too short to hold a stage reads as stage 0, which matches neither, so it is not
    // taken for an update request.
    return request.command == kServiceCommand && request.PayloadByte (0) == kFirmwareSelector
        && (request.PayloadByte (1) == kHeaderStage || request.PayloadByte (1) == kDataStage);
}

KNetReplyFrame VirtualFirmwareReceiverGen2::Handle (const KNetRequestFrame& request, double nowMs)
{
    if (request.PayloadByte (1) == kHeaderStage)
        return HandleHeader (request, nowMs);
    return HandleData (request, nowMs);
}

// With updateFails false the stage stays as it was, so a bad header does not disturb an update in
// progress. With true, further data is refused until a new header is accepted.
KNetReplyFrame VirtualFirmwareReceiverGen2::Refuse (std::string why, bool updateFails)
{
    lastRefusal = std::move (why);
    if (updateFails)
        stage = Stage::failed;
    return KNetReplyFrame { kRefusedStatus, {} };
}

KNetReplyFrame VirtualFirmwareReceiverGen2::HandleHeader (const KNetRequestFrame& request, double nowMs)
{
    ++headersReceived;
    // The exact length also covers the direct reads of payload bytes 2 to 9 below, which have no
    // bounds check of their own.
    if (request.payload.size() != kHeaderPayloadBytes)
        return Refuse ("malformed header", false);
    if (faults.refusesHeader)
        return Refuse ("header refused", false);

    const uint32_t size = Big32 (request.payload.data() + 2);
    const uint32_t checksum = Big32 (request.payload.data() + 6);
    // This bound also limits the reserve below to the flash size.
    if (size == 0 || size > kFlashBytes)
        return Refuse ("announced size does not fit the flash", false);

    // A header is accepted in any stage and starts over: bytes of an unfinished image are dropped,
    // while an image installed earlier stays recorded.
    stage = Stage::receiving;
    announcedSize = size;
    announcedChecksum = checksum;
    readyAtMs = nowMs + preparationMs;
    received.clear();
    received.reserve (size);
    packetsReceived = 0;
    return KNetReplyFrame { 0x09, {} };
}

KNetReplyFrame VirtualFirmwareReceiverGen2::HandleData (const KNetRequestFrame& request, double nowMs)
{
    if (stage != Stage::receiving)
        return Refuse ("data without an announced image", false);
    // Data that comes too early ends the whole update, not just this packet, so the host has to
    // announce the image again.
    if (nowMs < readyAtMs)
        return Refuse ("data before the flash was prepared", true);

    // Counted before the fault test, so the first packet is number 0 and a refused packet counts
    // too.
    const int packet = packetsReceived++;
    if (packet == faults.refusesPacket)
        return Refuse ("packet refused", true);

    // Bytes 0 and 1 are selector and stage. A byte that needs escaping takes two on the wire: 114
    // plain bytes and one escaped make 116 and pass, 115 plain and one escaped make 117 and do
    // not.
    int escapedBytes = 0;
    for (size_t i = 2; i < request.payload.size(); ++i)
        escapedBytes += (request.payload[i] == KNetFrame::kEscape || request.payload[i] == KNetFrame::kEndFlag) ? 2 : 1;
    if (escapedBytes > kMaxEscapedPacketBytes)
        return Refuse ("packet larger than the receive buffer", true);

    for (size_t i = 2; i < request.payload.size(); ++i)
    {
        uint8_t b = request.payload[i];
        // Flipping the lowest bit shifts the byte sum by one, so a checksum that fitted the intact
        // image no longer matches.
        if ((long) received.size() == faults.corruptsByteAt)
            b ^= 0x01;
        received.push_back (b);
    }

    if (received.size() > announcedSize)
        return Refuse ("more bytes than announced", true);
    if (received.size() < announcedSize)
        return KNetReplyFrame { 0x09, {} };

    // The sum cannot wrap: 1048576 bytes of 255 add up to 267386880, well within 32 bits.
    uint32_t sum = 0;
    for (auto b : received)
        sum += b;
    if (sum != announcedChecksum)
        return Refuse ("checksum differs from the announced one", true);

    return Install();
}

KNetReplyFrame VirtualFirmwareReceiverGen2::Install()
{
    // Container, model and flash fault are checked in turn before anything is recorded, so a
    // failure keeps the previously installed image and its count.
    std::string problem;
    const auto info = ParseImage (received, problem);
    if (! info.has_value())
        return Refuse ("not an image: " + problem, true);
    if (info->model != model)
        return Refuse ("image for " + info->model + ", not for " + model, true);
    if (faults.failsFlashing)
        return Refuse ("flash write failed", true);

    stage = Stage::installed;
    // Image and count are set before the callback runs, so the owner already sees the new state
    // from inside it.
    installed = InstalledImage { *info, received };
    ++installCount;
    if (onInstalled)
        onInstalled (*installed);
    return KNetReplyFrame { 0x09, {} };
}

std::optional<VirtualFirmwareReceiverGen2::ImageInfo> VirtualFirmwareReceiverGen2::ParseImage (const std::vector<uint8_t>& bytes,
                                                                                             std::string& problem)
{
    // At least 72 bytes are required, which makes the reads at fixed offsets below valid and keeps
    // the subtraction for the payload length from wrapping.
    if (bytes.size() < kImageHeaderBytes + kImageTrailerBytes)
    {
        problem = "shorter than header and trailer";
        return std::nullopt;
    }
    const uint8_t* p = bytes.data();
    if (std::memcmp (p, kImageMagic, sizeof (kImageMagic)) != 0)
    {
        problem = "no image magic";
        return std::nullopt;
    }
    if ((uint16_t) ((p[4] << 8) | p[5]) != kContainerVersion || (size_t) ((p[6] << 8) | p[7]) != kImageHeaderBytes)
    {
        problem = "unknown container version";
        return std::nullopt;
    }
    // An image of 100 bytes has to state a payload of 28.
    if ((size_t) Big32 (p + kPayloadLengthAt) != bytes.size() - kImageHeaderBytes - kImageTrailerBytes)
    {
        problem = "payload length does not match";
        return std::nullopt;
    }
    const size_t crcAt = bytes.size() - kImageTrailerBytes;
    if (std::memcmp (p + crcAt + 4, kTrailerMagic, sizeof (kTrailerMagic)) != 0)
    {
        problem = "no trailer";
        return std::nullopt;
    }
    // The CRC covers header and payload; it is stored in the first four trailer bytes, ahead of
    // the trailer magic.
    if (Crc32 (p, crcAt) != Big32 (p + crcAt))
    {
        problem = "CRC differs";
        return std::nullopt;
    }

    ImageInfo info;
    info.model = PaddedText (p + kModelAt, kModelBytes);
    info.softwareVersion = PaddedText (p + kSoftwareAt, kSoftwareBytes);
    info.build = (int) Big32 (p + kBuildAt);
    info.hardwareVersion = PaddedText (p + kHardwareAt, kHardwareBytes);
    return info;
}

uint32_t VirtualFirmwareReceiverGen2::Crc32 (const uint8_t* data, size_t size) noexcept
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        // Reflected CRC-32, lowest bit first: 0 - (crc & 1) is all ones when the outgoing bit is
        // set and zero otherwise, so the polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

#pragma once

#include "KNetMessage.h"

#include <cstddef>
#include <cstdint>

// The KNet frame: [address][command][payload][CRC high][CRC low][0x7E], with
// 0x7D and 0x7E escaped from the payload on as 0x7D, byte ^ 0x20.
namespace KNetFrame
{
    constexpr uint8_t kEndFlag = 0x7E;
    constexpr uint8_t kEscape = 0x7D;
    constexpr uint8_t kEscapeXor = 0x20;
    constexpr uint8_t kBroadcastAddress = 0xFF;
    constexpr uint8_t kUnaddressedDevices = 0xF0;
    constexpr uint8_t kAdapterAddress = 0x01;
    constexpr uint8_t kFirstSpeakerAddress = 0x02;
    constexpr uint8_t kLastSpeakerAddress = 0x7C;
    constexpr uint8_t kIdentityBroadcastCommand = 0xFE;

    // CRC-16/GSM: polynomial 0x1021, initial 0, not reflected, final XOR 0xFFFF.
    uint16_t Crc16 (const uint8_t* bytes, size_t count) noexcept;

    // A reply is read for every addressed request and for the identity broadcast.
    bool ExpectsReply (uint8_t address, uint8_t command) noexcept;

    // Completes and escapes the request in place: fills the CRC and the end
    // flag behind the payload and escapes from index 2 on. Returns false and
    // leaves the request untouched when the framed request would not fit in
    // 256 bytes or the request is shorter than address, command and trailer.
    bool FrameRequest (KNetBuffer& request) noexcept;

    // Removes the escaping of a raw reply in place, from index 2 to its length.
    // A trailing 0x7D with nothing behind it is dropped.
    void UnescapeReply (KNetBuffer& response) noexcept;
}

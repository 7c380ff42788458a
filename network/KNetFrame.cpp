/*
 * Puts a built request into its wire form and takes the escaping out of a raw reply, both inside
 * the caller's buffer. FrameRequest expects a length that already counts the three trailer bytes;
 * it computes the CRC over the plain bytes and escapes afterwards. A second pass over the same
 * buffer would escape it again, so a framed request has to be remembered as such by its owner.
 */
#include "KNetFrame.h"

#include <array>

namespace
{
    constexpr uint16_t kPolynomial = 0x1021;
    constexpr uint16_t kFinalXor = 0xFFFF;

    // Entry i is the remainder of i << 8 after eight shifts, which lets Crc16 take a whole byte
    // per step. Entry 1 reaches 0x8000 after seven shifts, and the eighth leaves 0x1021.
    constexpr std::array<uint16_t, 256> MakeCrcTable()
    {
        std::array<uint16_t, 256> table {};
        for (int i = 0; i < 256; ++i)
        {
            uint16_t value = (uint16_t) (i << 8);
            for (int bit = 0; bit < 8; ++bit)
                value = (uint16_t) ((value & 0x8000) ? (value << 1) ^ kPolynomial : (value << 1));
            table[(size_t) i] = value;
        }
        return table;
    }

    constexpr auto kCrcTable = MakeCrcTable();

    bool NeedsEscape (uint8_t b) noexcept { return b == KNetFrame::kEndFlag || b == KNetFrame::kEscape; }
}

uint16_t KNetFrame::Crc16 (const uint8_t* bytes, size_t count) noexcept
{
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i)
        crc = (uint16_t) ((crc << 8) ^ kCrcTable[(size_t) (((crc >> 8) ^ bytes[i]) & 0xFF)]);
    return (uint16_t) (crc ^ kFinalXor);
}

bool KNetFrame::ExpectsReply (uint8_t address, uint8_t command) noexcept
{
    return address != kBroadcastAddress || command == kIdentityBroadcastCommand;
}

bool KNetFrame::FrameRequest (KNetBuffer& request) noexcept
{
    const int unframedLength = request.length;
    if (unframedLength < 5 || unframedLength > KNetBuffer::kCapacity)
        return false;

    const int crcIndex = unframedLength - 3;
    const uint16_t crc = Crc16 (request.data.data(), (size_t) crcIndex);

    // Escapes are counted before anything is written, so a refusal leaves the buffer as it was.
    // The CRC bytes count too, since either may equal 0x7D or 0x7E.
    int escapes = 0;
    for (int i = 2; i < crcIndex; ++i)
        escapes += NeedsEscape (request.data[(size_t) i]) ? 1 : 0;
    escapes += NeedsEscape ((uint8_t) (crc >> 8)) ? 1 : 0;
    escapes += NeedsEscape ((uint8_t) (crc & 0xFF)) ? 1 : 0;

    const int framedLength = unframedLength + escapes;
    if (framedLength > KNetBuffer::kCapacity)
        return false;

    request.data[(size_t) crcIndex] = (uint8_t) (crc >> 8);
    request.data[(size_t) crcIndex + 1] = (uint8_t) (crc & 0xFF);

    // Escape from the back so every byte moves only once.
    int out = framedLength - 1;
    request.data[(size_t) out--] = kEndFlag;
    // out stays ahead of in by the escapes still to be placed, so no unread byte is overwritten.
    for (int in = unframedLength - 2; in >= 2; --in)
    {
        const uint8_t b = request.data[(size_t) in];
        if (NeedsEscape (b))
        {
            request.data[(size_t) out--] = (uint8_t) (b ^ kEscapeXor);
            request.data[(size_t) out--] = kEscape;
        }
        else
        {
            request.data[(size_t) out--] = b;
        }
    }

    request.length = framedLength;
    return true;
}

void KNetFrame::UnescapeReply (KNetBuffer& response) noexcept
{
    const int length = response.length < KNetBuffer::kCapacity ? response.length : KNetBuffer::kCapacity;
    int out = length < 2 ? length : 2;
    for (int in = out; in < length; ++in)
    {
        uint8_t b = response.data[(size_t) in];
        if (b == kEscape)
        {
            if (in + 1 >= length)
                break;
            b = (uint8_t) (response.data[(size_t) ++in] ^ kEscapeXor);
        }
        response.data[(size_t) out++] = b;
    }
    // A reply 02 09 7D 5E becomes 02 09 7E with length 3, and the freed fourth byte is zeroed.
    for (int i = out; i < length; ++i)
        response.data[(size_t) i] = 0;
    response.length = out;
}

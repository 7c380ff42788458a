/*
 * Turns a scrambled firmware blob into a flat flash image in two separate steps.
 * DescrambleFirmwareHex works in place and leaves the HEX text in the first length / 2 bytes; that
 * shorter length is what Parse must then be given. Parse walks the text record by record through a
 * RecordReader, which holds the only reading position, and stops at the first error code. Only a
 * valid end-of-file record yields kOk, and Describe turns the other codes into log text.
 */
#include "FirmwareUpdaterGen1Hex.h"

#include <array>
#include <vector>

namespace
{
    constexpr size_t kKeyBytes = 24;
    constexpr size_t kKeyHalfBytes = 12;

    // The key is put together when it is needed, from a seed and a step: two
    // rounds of the same twelve bytes.
    std::array<uint8_t, kKeyBytes> BuildKey() noexcept
    {
        constexpr uint8_t kSeed = 0x6B;
        constexpr uint8_t kStep = 0x3D;
        constexpr uint8_t kTwist = 0xA5;
        std::array<uint8_t, kKeyBytes> key {};
        for (size_t i = 0; i < kKeyHalfBytes; ++i)
        {
            // The sum is cut to eight bits before the XOR: at i = 3 it is 107 + 183 = 290, which
            // keeps 34. The shift cycles through 0, 1 and 2.
            const auto b = (uint8_t) ((uint8_t) (kSeed + kStep * i) ^ (uint8_t) (kTwist >> (i % 3)));
            key[i] = b;
            key[i + kKeyHalfBytes] = b;
        }
        return key;
    }

    // Intel HEX record types.
    constexpr int kDataRecord = 0;
    constexpr int kEndOfFileRecord = 1;
    constexpr uint8_t kEndOfFileChecksum = 0xFF;
    constexpr uint8_t kRecordMark = ':';
    constexpr uint8_t kCarriageReturn = '\r';

    // Returns -1 for anything but a digit, so that ReadByte can test both digits by their sign.
    int DigitValue (uint8_t c) noexcept
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }

    // Reads the bytes of a record, never past the text's end.
    class RecordReader
    {
    public:
        RecordReader (const uint8_t* t, size_t n) : text (t), length (n) {}

        // Two digits, high first; an error code when they are not there.
        int ReadByte (uint8_t& value) noexcept
        {
            // The subtraction cannot wrap below zero: position moves by two only after this test,
            // and Skip stops at length.
            if (length - position < 2)
                return FirmwareUpdaterGen1Hex::kTruncated;
            const int high = DigitValue (text[position]);
            const int low = DigitValue (text[position + 1]);
            if (high < 0 || low < 0)
                return FirmwareUpdaterGen1Hex::kBadDigit;
            position += 2;
            // "1A" gives 1 * 16 + 10 = 26. On an error neither value nor position has changed.
            value = (uint8_t) (high * 16 + low);
            return FirmwareUpdaterGen1Hex::kOk;
        }

        bool AtEnd() const noexcept { return position >= length; }
        // Has no bounds check of its own, so AtEnd must have returned false just before.
        uint8_t Peek() const noexcept { return text[position]; }
        // Moves on by count characters, at most to the end.
        void Skip (size_t count) noexcept { position += count < length - position ? count : length - position; }

    private:
        const uint8_t* text;
        size_t length;
        size_t position = 0;
    };
}

namespace Utils
{
    void DescrambleFirmwareHex (uint8_t* bytes, size_t length)
    {
        if (bytes == nullptr || length < 2)
            return;

        const auto key = BuildKey();
        // The key follows the scrambled positions, so this has to run before the bytes are
        // rearranged below.
        for (size_t i = 0; i < length; ++i)
            bytes[i] ^= key[i % kKeyBytes];

        // The even bytes form the first half, the odd ones the second; each
        // result byte is woven from the bits of two neighbours there.
        const size_t half = length / 2;
        // A separate buffer is needed because the results overwrite bytes from the front. With an
        // odd length the last byte is left out.
        std::vector<uint8_t> halves (2 * half);
        for (size_t i = 0; i < half; ++i)
        {
            halves[i] = bytes[2 * i];
            halves[half + i] = bytes[2 * i + 1];
        }
        // With eight bytes b0..b7, halves holds b0 b2 b4 b6 b1 b3 b5 b7, and the four results come
        // from the pairs b0/b2, b4/b6, b1/b3 and b5/b7.
        for (size_t j = 0; j < half; ++j)
        {
            const bool even = j % 2 == 0;
            // The two masks complement each other, so each result bit has exactly one source; odd
            // results swap the roles.
            const uint8_t first = even ? 0x55 : 0xAA;
            const uint8_t second = even ? 0xAA : 0x55;
            bytes[j] = (uint8_t) ((halves[2 * j] & first) | (halves[2 * j + 1] & second));
        }
    }
}

namespace FirmwareUpdaterGen1Hex
{
    int Parse (const uint8_t* text, size_t length, uint8_t* image)
    {
        if (text == nullptr || image == nullptr)
            return kTruncated;

        RecordReader reader (text, length);
        while (! reader.AtEnd())
        {
            if (reader.Peek() != kRecordMark)
                return kNoRecordMark;
            reader.Skip (1);

            uint8_t count = 0, high = 0, low = 0, type = 0;
            for (auto* field : { &count, &high, &low, &type })
                if (const int error = reader.ReadByte (*field); error != kOk)
                    return error;
            uint8_t sum = (uint8_t) (count + high + low + type);

            // Extended address records are refused here too, so the 16-bit address of a record is
            // its whole address.
            if (type != kDataRecord && type != kEndOfFileRecord)
                return kUnknownRecordType;

            if (type == kEndOfFileRecord)
            {
                uint8_t checksum = 0;
                if (const int error = reader.ReadByte (checksum); error != kOk)
                    return error;
                // Success returns at once; text after this record is not read.
                return checksum == kEndOfFileChecksum ? kOk : kBadChecksum;
            }

            const size_t address = ((size_t) high << 8) | low;
            // Checked before the first write. 16 bytes at 0x7FF0 end exactly at 0x8000 and pass;
            // 17 do not.
            if (address + count > kImageBytes)
                return kOutsideImage;
            for (size_t i = 0; i < count; ++i)
            {
                uint8_t value = 0;
                if (const int error = reader.ReadByte (value); error != kOk)
                    return error;
                // Stored before the checksum is known, so the image may be used only when Parse
                // returns kOk.
                image[address + i] = value;
                sum = (uint8_t) (sum + value);
            }

            uint8_t checksum = 0;
            if (const int error = reader.ReadByte (checksum); error != kOk)
                return error;
            // For ":0100000041BE" the sum is 0x42, and 0x42 + 0xBE = 0x100 is 0 in eight bits.
            if ((uint8_t) (sum + checksum) != 0)
                return kBadChecksum;

            // Must come before Peek; ending after a data record leads to kTruncated below.
            if (reader.AtEnd())
                break;
            if (reader.Peek() != kCarriageReturn)
                return kBadLineEnd;
            // CR and the character after it (the LF).
            reader.Skip (2);
        }

        // Without its end-of-file record the text was cut short: part of
        // the image would be missing.
        return kTruncated;
    }

    const char* Describe (int error) noexcept
    {
        switch (error)
        {
            case kOk:                return "no error";
            case kNoRecordMark:      return "a record does not start with ':'";
            case kUnknownRecordType: return "a record of an unknown type";
            case kBadChecksum:       return "a record's checksum does not match";
            case kBadLineEnd:        return "a record is not followed by a line end";
            case kTruncated:         return "the text ends before its end record";
            case kBadDigit:          return "a character that is no hexadecimal digit";
            case kOutsideImage:      return "data outside the 32 KB image";
            default:                 return "unknown error";
        }
    }
}

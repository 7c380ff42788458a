#pragma once

#include <cstddef>
#include <cstdint>

// The embedded generation-1 firmware images: Intel HEX text, scrambled.
namespace Utils
{
    // Removes the scrambling of an image in place: the first length / 2
    // bytes then hold the Intel HEX text; the bytes after them are no longer
    // meaningful. Any length (0 and odd ones included) is safe.
    void DescrambleFirmwareHex (uint8_t* bytes, size_t length);
}

namespace FirmwareUpdaterGen1Hex
{
    // The flash image the loudspeakers take: addresses 0000..7FFF.
    constexpr size_t kImageBytes = 0x8000;

    // What went wrong with a HEX text. The loader stops at the first fault.
    enum Error
    {
        kOk = 0,
        kNoRecordMark = 2,      // a record does not start with ':'
        kUnknownRecordType = 3, // a type other than data (0) or end of file (1)
        kBadChecksum = 4,       // the record's bytes and checksum do not add up to 0, or a bad end record
        kBadLineEnd = 5,        // a record followed by something other than CR or the end of the text
        kTruncated = 6,         // the text ends inside a record, or before the end-of-file record
        kBadDigit = 7,          // a character that is no hexadecimal digit where a byte belongs
        kOutsideImage = 8,      // data for addresses outside 0000..7FFF
    };

    // Parses text (length bytes, not NUL-terminated) into image, which holds
    // kImageBytes; bytes no record names keep what image held. Never reads
    // past length or writes past the image. On an error, image may hold the
    // records before the faulty one.
    int Parse (const uint8_t* text, size_t length, uint8_t* image);

    // A short description of an error code, for the log.
    const char* Describe (int error) noexcept;
}

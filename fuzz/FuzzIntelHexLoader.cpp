// Arbitrary bytes as a generation-1 firmware image: the descrambler must
// stay inside the bytes it is given, and the Intel HEX loader inside its
// text and the 32 KB image, answering every text with one of its codes.
//
// The first byte chooses the road: even bytes give the rest to the loader
// as plain HEX text, odd bytes descramble it first as an embedded image is.
#include "network/FirmwareUpdaterGen1Hex.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    using Image = std::array<uint8_t, FirmwareUpdaterGen1Hex::kImageBytes>;

    bool IsKnownCode (int code)
    {
        switch (code)
        {
            case FirmwareUpdaterGen1Hex::kOk:
            case FirmwareUpdaterGen1Hex::kNoRecordMark:
            case FirmwareUpdaterGen1Hex::kUnknownRecordType:
            case FirmwareUpdaterGen1Hex::kBadChecksum:
            case FirmwareUpdaterGen1Hex::kBadLineEnd:
            case FirmwareUpdaterGen1Hex::kTruncated:
            case FirmwareUpdaterGen1Hex::kBadDigit:
            case FirmwareUpdaterGen1Hex::kOutsideImage:
                return true;
            default:
                return false;
        }
    }

    void Check (const std::vector<uint8_t>& text)
    {
        // Exactly the text's bytes on the heap, so a read past them is caught.
        auto* copy = new uint8_t[text.empty() ? 1 : text.size()];
        std::copy (text.begin(), text.end(), copy);

        Image first, second;
        first.fill (0xFF);
        second.fill (0xFF);
        const int code = FirmwareUpdaterGen1Hex::Parse (copy, text.size(), first.data());
        const int again = FirmwareUpdaterGen1Hex::Parse (copy, text.size(), second.data());
        delete[] copy;

        if (! IsKnownCode (code))
        {
            std::fprintf (stderr, "unknown loader code %d\n", code);
            std::abort();
        }
        if (code != again || first != second)
        {
            std::fprintf (stderr, "the same text loaded differently (%d, %d)\n", code, again);
            std::abort();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    std::vector<uint8_t> bytes (data + 1, data + size);
    if ((data[0] & 1) == 0)
    {
        Check (bytes);
        return 0;
    }

    auto* scrambled = new uint8_t[bytes.empty() ? 1 : bytes.size()];
    std::copy (bytes.begin(), bytes.end(), scrambled);
    Utils::DescrambleFirmwareHex (scrambled, bytes.size());
    const std::vector<uint8_t> text (scrambled, scrambled + bytes.size() / 2);
    delete[] scrambled;
    Check (text);
    return 0;
}

// Choosing, descrambling and parsing the generation-1 firmware images.
#include "FirmwareUpdaterGen1TestSupport.h"

#include "network/FirmwareUpdaterGen1Hex.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

// ---- choosing --------------------------------------------------------------------------------

struct ChoiceCase
{
    // Five fields separated by single blanks: model, type, hardware, a fourth field that does not
    // affect the choice, and the DSP version.
    const char* descriptor;
    const char* image;   // nullptr: none
};

class Gen1ImageChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P (Gen1ImageChoice, ByModelTypeHardwareAndDspVersion)
{
    const auto& c = GetParam();
    // Starts as the no-image name, so a miss passes whether ChooseImage leaves the name alone or
    // sets it, but fails if it leaves a half-built name behind.
    juce::String name = FirmwareUpdaterGen1::kNoImageName;
    EXPECT_EQ (FirmwareUpdaterGen1::ChooseImage (c.descriptor, name), c.image != nullptr);
    EXPECT_EQ (name, c.image != nullptr ? c.image : FirmwareUpdaterGen1::kNoImageName);
}

// The rows pin down how strict the match is. K211A takes any DSP version shown here (0307 still
// gives the 0300 image), while K212A has images for 0300 and 0301 only. The model may be in lower
// case, K222AC with hardware 0014 shares the K222A image, and a doubled blank, a missing field or
// an extra field finds nothing. Rows are named by index because descriptors contain blanks, which
// test names may not.
INSTANTIATE_TEST_SUITE_P (
    Descriptors, Gen1ImageChoice,
    ::testing::Values (ChoiceCase { "K211A 2 0008 0300 0300", "_K211A_2_0008_0300_0300_bin" },
                       ChoiceCase { "K211A 2 0008 0300 0307", "_K211A_2_0008_0300_0300_bin" },
                       ChoiceCase { "K212A 2 0008 0300 0300", "_K212A_2_0008_0300_0300_bin" },
                       ChoiceCase { "K212A 2 0008 0300 0301", "_K212A_2_0008_0300_0301_bin" },
                       ChoiceCase { "K212A 2 0008 0300 0302", nullptr },
                       ChoiceCase { "K212A 2 0008 0300 030", nullptr },
                       ChoiceCase { "K214A 3 0010 0300 0302", "_K214A_3_0010_0300_0302_bin" },
                       ChoiceCase { "k222cf 3 0010 0300 0301", "_K222CF_3_0010_0300_0301_bin" },
                       ChoiceCase { "K222CF 3 0010 0300 0302", nullptr },
                       ChoiceCase { "K205A 3 0013 0300 0300", "_K205A_3_0013_0300_0300_bin" },
                       ChoiceCase { "K205A 3 0015 0300 0300", "_K205A_3_0015_0300_0300_bin" },
                       ChoiceCase { "K205A 3 0014 0300 0300", nullptr },
                       ChoiceCase { "K222A 3 0016 0300 0300", "_K222A_3_0016_0300_0300_bin" },
                       ChoiceCase { "K222AC 3 0014 0300 0300", "_K222A_3_0014_0300_0300_bin" },
                       ChoiceCase { "K222AC 3 0016 0300 0300", "_K222AC_3_0016_0300_0300_bin" },
                       ChoiceCase { "K222DF 3 0016 0300 0300", "_K222DF_3_0016_0300_0300_bin" },
                       ChoiceCase { "K218AC 3 0014 0300 0300", "_K218AC_3_0014_0300_0300_bin" },
                       ChoiceCase { "K220A 3 0014 0300 0300", "_K220A_3_0014_0300_0300_bin" },
                       ChoiceCase { "K212A 2 0008  0300 0301", nullptr },
                       ChoiceCase { "K212A 2 0008 0300 0301 x", nullptr },
                       ChoiceCase { "K212A 2 0008 0300", nullptr },
                       ChoiceCase { "", nullptr },
                       ChoiceCase { "K203A 2 020 1452831 2831", nullptr }),
    [] (const auto& info) { return "Row" + std::to_string (info.index); });

// ---- embedded images ------------------------------------------------------------------------------

TEST (FirmwareUpdaterGen1Image, EveryImageOfTheTableIsEmbeddedAndParsesToItsOwnImage)
{
    // The fourth field is 0 throughout, which shows that it takes no part in the choice. K222AC
    // 0014 leads to the same image as K222A 0014, so the 21 descriptors reach 20 images.
    const char* descriptors[] = {
        "K211A 2 0008 0 0", "K212A 2 0008 0 0000", "K212A 2 0008 0 0001", "K214A 3 0010 0 0000", "K214A 3 0010 0 0001",
        "K214A 3 0010 0 0002", "K222CF 3 0010 0 0000", "K222CF 3 0010 0 0001", "K205A 3 0013 0 0", "K205A 3 0015 0 0",
        "K221A 3 0014 0 0", "K221A 3 0016 0 0", "K222A 3 0014 0 0", "K222A 3 0016 0 0", "K222AC 3 0014 0 0",
        "K222AC 3 0016 0 0", "K222DF 3 0014 0 0", "K222DF 3 0016 0 0", "K218A 3 0014 0 0", "K218AC 3 0014 0 0",
        "K220A 3 0014 0 0",
    };
    // Each image carries this text followed by its own name, so an image stored under another's
    // name is found out.
    const std::string marker = "SYNTHETIC TEST IMAGE - NOT FIRMWARE - ";
    for (const char* descriptor : descriptors)
    {
        juce::String name;
        ASSERT_TRUE (FirmwareUpdaterGen1::ChooseImage (descriptor, name)) << descriptor;
        // A new updater for each image, so no bytes of the previous one can make a check pass.
        FirmwareUpdaterGen1 updater;
        EXPECT_TRUE (updater.ImageExists (name)) << name;
        ASSERT_TRUE (updater.OpenImage (name)) << name;
        ASSERT_TRUE (updater.LoadHexImage()) << name << ": error " << updater.GetHexError();

        const auto& image = updater.GetFlashImage();
        // The microcontroller part starts at 0x0000 of the image and the DSP part at 0x4000. Both
        // carry their text 0x10 bytes in, the DSP one with " DSP" after the name, hence the 4
        // extra characters below.
        const std::string micro (image.begin() + 0x10, image.begin() + 0x10 + (long) (marker.size() + (size_t) name.length()));
        EXPECT_EQ (micro, marker + name.toStdString());
        const std::string dsp (image.begin() + 0x4010, image.begin() + 0x4010 + (long) (marker.size() + (size_t) name.length() + 4));
        EXPECT_EQ (dsp, marker + name.toStdString() + " DSP");
        // The bytes the loudspeaker marks during an update, and its settings, stay erased.
        EXPECT_EQ (image[0x0002], 0xFF);
        EXPECT_EQ (image[0x7BFF], 0xFF);
        // These 1024 bytes are the settings area, two sectors of 512 bytes. The image blocks sent
        // during an update run across it, so image data here would end up in the settings sectors.
        EXPECT_TRUE (std::all_of (image.begin() + 0x7600, image.begin() + 0x7A00, [] (uint8_t b) { return b == 0xFF; }));
        // The handler sector is the first one an update erases and writes, so it must hold more
        // than erased bytes.
        EXPECT_FALSE (std::all_of (image.begin() + 0x3C00, image.begin() + 0x3E00, [] (uint8_t b) { return b == 0xFF; }))
            << "a handler sector to write";
    }
}

TEST (FirmwareUpdaterGen1Image, MissingImageIsNotOpened)
{
    FirmwareUpdaterGen1 updater;
    LogCapture log;
    EXPECT_FALSE (updater.ImageExists ("_K299A_3_0010_0300_0300_bin"));
    EXPECT_FALSE (updater.OpenImage ("_K299A_3_0010_0300_0300_bin"));
    // With no image opened there is nothing to parse, and loading has to report that instead of
    // succeeding with an empty image.
    EXPECT_FALSE (updater.LoadHexImage());
    EXPECT_TRUE (log.Contains ("no firmware image named _K299A_3_0010_0300_0300_bin"));
    EXPECT_FALSE (updater.OpenImage (FirmwareUpdaterGen1::kNoImageName));
}

TEST (FirmwareUpdaterGen1Image, ImageThatDoesNotParseIsRefusedAndRunSendsNothing)
{
    // The plain HEX text without the scrambling: it descrambles into noise.
    const std::string plain = ":0100000055AA\r\n:00000001FF\r\n";
    // Stands in for the embedded resources through the updater's image lookup, so a damaged image
    // can be tried without building one in.
    TestImages images;
    images.Add ("plain", std::vector<uint8_t> (plain.begin(), plain.end()));

    Gen1UpdateBench bench;
    bench.updater.SetImageLookup (images.Lookup());
    LogCapture log;
    EXPECT_FALSE (bench.Init ("plain"));
    EXPECT_NE (bench.updater.GetHexError(), 0);
    EXPECT_TRUE (log.Contains ("image plain does not parse"));
    // Run is called although Init failed: the updater itself must refuse to start without a parsed
    // image, and not rely on its caller to check.
    EXPECT_FALSE (bench.updater.Run());
    EXPECT_TRUE (bench.ToDevice().empty());
}

// ---- descrambling -------------------------------------------------------------------------------

TEST (FirmwareUpdaterGen1Image, DescramblingTouchesOnlyTheBytesGivenWhateverTheLength)
{
    // Covers nothing at all, odd lengths, where the last byte has no partner, and lengths on both
    // sides of 48.
    for (size_t length : { 0u, 1u, 2u, 3u, 47u, 48u, 49u })
    {
        // Four guard bytes stand on each side of the range. For length 3 the buffer has 11 bytes,
        // indices 4 to 6 are descrambled, and 0 to 3 and 7 to 10 must keep 0xC3.
        std::vector<uint8_t> buffer (length + 8, 0xC3);
        Utils::DescrambleFirmwareHex (buffer.data() + 4, length);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (buffer[i], 0xC3) << length;
            EXPECT_EQ (buffer[length + 4 + i], 0xC3) << length;
        }
    }
    // A null buffer must be ignored even when the length is not zero.
    Utils::DescrambleFirmwareHex (nullptr, 10);
}

TEST (FirmwareUpdaterGen1Image, EachResultByteComesFromTwoScrambledBytes)
{
    // Changing one scrambled byte changes at most one result byte, and only
    // in the bits that byte carries.
    auto base = EmbeddedBytes ("_K211A_2_0008_0300_0300_bin");
    ASSERT_GT (base.size(), 100u);
    auto reference = base;
    Utils::DescrambleFirmwareHex (reference.data(), reference.size());
    // Two scrambled bytes make one result byte, so the result fills only the first half of the
    // buffer, which is descrambled in place.
    const size_t half = base.size() / 2;

    // Both bytes of the first two pairs, one from the middle and the very last one, so an error at
    // either end of the image shows.
    for (size_t changed : { (size_t) 0, (size_t) 1, (size_t) 2, (size_t) 3, half, base.size() - 1 })
    {
        auto altered = base;
        // Flips all eight bits, so every bit this byte carries into the result must change.
        altered[changed] ^= 0xFF;
        Utils::DescrambleFirmwareHex (altered.data(), altered.size());
        int differing = 0;
        // Only the first half is result text. What the second half holds afterwards does not
        // matter and is not compared.
        for (size_t j = 0; j < half; ++j)
            if (altered[j] != reference[j])
            {
                ++differing;
                const auto bits = (uint8_t) (altered[j] ^ reference[j]);
                // A scrambled byte supplies four alternate bits of its result byte: either the
                // even ones (0x55) or the odd ones (0xAA), never a mixture.
                EXPECT_TRUE (bits == 0x55 || bits == 0xAA) << changed;
            }
        EXPECT_EQ (differing, 1) << changed;
    }
}

// ---- Intel HEX ----------------------------------------------------------------------------------

struct HexCase
{
    const char* name;
    const char* text;
    // 0 when the text parses. The rows below show the others: 2 no record mark, 3 record type not
    // taken, 4 checksum, 5 line end, 6 text ends too early, 7 not a hex digit, 8 address outside
    // the image.
    int error;
};

class Gen1HexText : public ::testing::TestWithParam<HexCase> {};

TEST_P (Gen1HexText, ParsesOrNamesTheFault)
{
    const auto& c = GetParam();
    const std::string text = c.text;
    std::array<uint8_t, FirmwareUpdaterGen1Hex::kImageBytes> image;
    image.fill (0xFF);
    EXPECT_EQ (FirmwareUpdaterGen1Hex::Parse (reinterpret_cast<const uint8_t*> (text.data()), text.size(), image.data()), c.error);
    // Every code used in the table, 0 included, must have a text of its own, because the code is
    // what a failed load reports.
    EXPECT_NE (std::string (FirmwareUpdaterGen1Hex::Describe (c.error)), "unknown error");
}

// A record's bytes, checksum included, add up to 0 modulo 256: 02 + 00 + 14 + 00 + AA + BB = 17B,
// and 7B + 85 = 100. The rows for a wrong address or record type have correct checksums, so they
// reach the check they are meant for. PastTheLastByte puts its second byte at 0x8000, one beyond
// the image. After a record the parser wants CR and skips one character, so a lone line feed gives
// 5.
INSTANTIATE_TEST_SUITE_P (
    Texts, Gen1HexText,
    ::testing::Values (HexCase { "TwoRecords", ":0400100001020304E2\r\n:02001400AABB85\r\n:00000001FF\r\n", 0 },
                       HexCase { "LowerCaseDigits", ":02001400aabb85\r\n:00000001ff\r\n", 0 },
                       HexCase { "EndRecordAtTheVeryEnd", ":00000001FF", 0 },
                       HexCase { "AnythingAfterTheEndRecord", ":00000001FF\r\ngarbage", 0 },
                       HexCase { "CharacterAfterCrNotExamined", ":02001400AABB85\rX:00000001FF", 0 },
                       HexCase { "BlankInsideARecord", ":02 7FFE 00 1122 4E\r\n:00000001FF\r\n", 7 },
                       HexCase { "UpToTheLastByte", ":027FFE0011224E\r\n:00000001FF\r\n", 0 },
                       HexCase { "PastTheLastByte", ":027FFF0011224D\r\n:00000001FF\r\n", 8 },
                       HexCase { "AboveTheImage", ":01800000AAD5\r\n:00000001FF\r\n", 8 },
                       HexCase { "WrongChecksum", ":02001400AABB86\r\n:00000001FF\r\n", 4 },
                       HexCase { "WrongEndRecordChecksum", ":00000001FE\r\n", 4 },
                       HexCase { "NoRecordMark", "02001400AABB85\r\n", 2 },
                       HexCase { "BlankLineBetweenRecords", ":02001400AABB85\r\n\r\n:00000001FF\r\n", 2 },
                       HexCase { "ExtendedAddressRecord", ":020000040001F9\r\n:00000001FF\r\n", 3 },
                       HexCase { "LineFeedOnly", ":02001400AABB85\n:00000001FF\n", 5 },
                       HexCase { "BlankBeforeLineEnd", ":02001400AABB85 \r\n:00000001FF\r\n", 5 },
                       HexCase { "CutInsideTheData", ":04001000010203", 6 },
                       HexCase { "CutInsideAByte", ":0400100001020304E", 6 },
                       HexCase { "CutAfterTheMark", ":", 6 },
                       HexCase { "CutInTheEndRecord", ":00000001F", 6 },
                       HexCase { "NoEndRecord", ":02001400AABB85\r\n", 6 },
                       HexCase { "Empty", "", 6 },
                       HexCase { "NoDigit", ":0G001400AABB85\r\n:00000001FF\r\n", 7 },
                       HexCase { "NoDigitInTheData", ":02001400AXBB85\r\n:00000001FF\r\n", 7 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (FirmwareUpdaterGen1Image, RecordsLandAtTheirAddresses)
{
    const std::string text = ":0400100001020304E2\r\n:02001400aabb85\r\n:027FFE0011224E\r\n:00000001FF\r\n";
    std::array<uint8_t, FirmwareUpdaterGen1Hex::kImageBytes> image;
    image.fill (0xFF);
    ASSERT_EQ (FirmwareUpdaterGen1Hex::Parse (reinterpret_cast<const uint8_t*> (text.data()), text.size(), image.data()), 0);
    // Shows one byte more on each side of the two adjoining records, 0x10 to 0x13 and 0x14 to
    // 0x15, so a record shifted by one would be seen.
    EXPECT_EQ (ToHex (std::vector<uint8_t> (image.begin() + 0x0F, image.begin() + 0x17)), "FF 01 02 03 04 AA BB FF");
    EXPECT_EQ (image[0x7FFE], 0x11);
    EXPECT_EQ (image[0x7FFF], 0x22);
    // The records carry 4 + 2 + 2 = 8 bytes, none of them FF, so all other bytes must still have
    // the fill value.
    EXPECT_EQ (std::count (image.begin(), image.end(), 0xFF), 0x8000 - 8);
}

TEST (FirmwareUpdaterGen1Image, ParserStopsAtTheTextsLength)
{
    // The bytes after the length given look like a valid end: they must not be read.
    const std::string text = ":02001400AABB85\r\n:00000001FF\r\n";
    std::array<uint8_t, FirmwareUpdaterGen1Hex::kImageBytes> image {};
    // 17 characters are the 15 of the first record plus CR and LF. The parser has a complete
    // record and then no more text, which is the early end, code 6.
    EXPECT_EQ (FirmwareUpdaterGen1Hex::Parse (reinterpret_cast<const uint8_t*> (text.data()), 17, image.data()), 6);
    // Null is accepted with length 0 and counts as an empty text.
    EXPECT_EQ (FirmwareUpdaterGen1Hex::Parse (nullptr, 0, image.data()), 6);
}

}

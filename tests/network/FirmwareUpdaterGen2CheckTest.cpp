/*
 * Checks how a device's descriptor text leads to an update verdict and an image name, without a
 * bus or a device. The first tests cover the parts: splitting the descriptor and reading a build
 * number from text. The later ones run CheckForUpdate and FindImage, first over the images the
 * program carries, then over images supplied by the test through SetImageLookup. That replacement
 * lets a test decide whether an image is present, empty or missing.
 */
#include "FirmwareUpdaterGen2TestSupport.h"

#include <gtest/gtest.h>

#include <climits>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

struct DescriptorCase
{
    // The text a device is identified by: model, a type word, hardware version, software version
    // and, in most rows, a build.
    const char* descriptor;
    bool parsed;
    const char* model;
    const char* hardware;
    const char* build;
};

class DescriptorParsing : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P (DescriptorParsing, GivesModelHardwareAndBuild)
{
    // The outputs start as "unset" so that the failing rows can show that a rejected descriptor
    // leaves all three untouched.
    juce::String model = "unset", hardware = "unset", build = "unset";
    EXPECT_EQ (FirmwareUpdaterGen2::ParseDescriptor (GetParam().descriptor, model, hardware, build), GetParam().parsed);
    EXPECT_EQ (model, GetParam().model);
    EXPECT_EQ (hardware, GetParam().hardware);
    EXPECT_EQ (build, GetParam().build);
}

// An ordinary descriptor needs five words, and the fifth is the build: "K201A B 1.0.0 1.2.3 2830"
// gives 2830, and without the last word parsing fails. The adapter's model has two words and its
// build is the fourth part of the version, so "1.2.1.4166 x" gives 4166. With "1.2.1" it still
// parses, but the build is empty.
INSTANTIATE_TEST_SUITE_P (Descriptors, DescriptorParsing, ::testing::Values (
    DescriptorCase { "K201A B 1.0.0 1.2.3 2830", true, "K201A", "1.0.0", "2830" },
    DescriptorCase { "TQX Adapter T 0.0.0 1.2.1.4166 x", true, "TQX Adapter", "0.0.0", "4166" },
    DescriptorCase { "TQX Adapter T 0.0.0 1.2.1", true, "TQX Adapter", "0.0.0", "" },           // no build field
    DescriptorCase { "\"K2 01A\" 2 0.2.0 1.4.5.2831 2831", true, "K2 01A", "0.2.0", "2831" },    // quoted words stay whole
    DescriptorCase { "K201A 2 0.2.0 1.4.5.2831 2831 extra", true, "K201A", "0.2.0", "2831" },
    DescriptorCase { "K201A B 1.0.0 1.2.3", false, "unset", "unset", "unset" },
    DescriptorCase { "", false, "unset", "unset", "unset" }),
    [] (const auto& info) { return "descriptor" + std::to_string (info.index); });

TEST (FirmwareBuildNumber, ReadsLeadingDigits)
{
    // Digits count up to the first other character, so "12ab" gives 12 and "-5" gives 0 because it
    // starts with none. Leading zeros do not make the number octal: "0022" is 22. A number too
    // large for an int is held at INT_MAX.
    struct { const char* text; int build; } cases[] {
        { "2831", 2831 }, { "0022", 22 }, { "12ab", 12 }, { "x", 0 }, { "", 0 }, { "-5", 0 },
        { "99999999999999", INT_MAX },
    };
    for (const auto& c : cases)
        EXPECT_EQ (FirmwareUpdaterGen2::BuildNumber (c.text), c.build) << c.text;
}

//==============================================================================
struct CheckCase
{
    const char* descriptor;
    // 1 when the image is newer than the device, 0 when the builds are equal, -1 when there is
    // nothing to offer.
    int result;
    // The full stop matters: "Up-to-date." belongs to result 0, "Up-to-date" without it to -1.
    const char* status;
    const char* image;     // the name FindImage hands out; "keep" when it keeps the caller's
};

class ImageCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P (ImageCheck, OverTheEmbeddedImages)
{
    FirmwareUpdaterGen2 updater;
    juce::String status;
    EXPECT_EQ (updater.CheckForUpdate (GetParam().descriptor, status), GetParam().result);
    EXPECT_EQ (status, GetParam().status);

    // Stays "keep" when FindImage knows no row for the descriptor. For a row whose image is not
    // shipped, the name is still written although the check gives -1.
    juce::String image = "keep";
    updater.FindImage (GetParam().descriptor, image);
    EXPECT_EQ (image, GetParam().image);
}

// The first three rows show the comparison against image build 2831: 2830 gives 1, 2831 gives 0
// and 2832 gives -1. Hardware need not equal the one in the image name: K207A with 0.0.0 gets the
// hw0_1_0 image, whereas K202A with 0.0.0 gets none. Test names use the index, since descriptors
// contain spaces and dots, which GoogleTest does not accept in names.
INSTANTIATE_TEST_SUITE_P (Table, ImageCheck, ::testing::Values (
    CheckCase { "K201A B 1.0.0 1.2.3 2830", 1, "Update available.", "_K201A_sw1_4_5_2831_hw0_2_0_bin" },
    CheckCase { "K201A B 1.0.0 1.2.3 2831", 0, "Up-to-date.", "_K201A_sw1_4_5_2831_hw0_2_0_bin" },
    CheckCase { "K201A B 1.0.0 1.2.3 2832", -1, "Up-to-date", "_K201A_sw1_4_5_2831_hw0_2_0_bin" },
    CheckCase { "TQX Adapter T 0.0.0 1.2.1.4166 x", 1, "Update available.", "TQXAdapter_sw1_2_1_4167_hw0_0_0_bin" },
    CheckCase { "TQX Adapter T 0.0.0 1.2.1.4167 4167", 0, "Up-to-date.", "TQXAdapter_sw1_2_1_4167_hw0_0_0_bin" },
    CheckCase { "K201A B 1.0.0 1.2.3", -1, "Up-to-date", "keep" },                              // four words
    CheckCase { "K202A 2 0.0.0 1.4.5.2000 2000", -1, "Up-to-date", "keep" },                     // hardware without image
    CheckCase { "K202A 2 0.2.0 1.4.5.2000 2000", 1, "Update available.", "_K202A_sw1_4_5_2831_hw0_2_0_bin" },
    CheckCase { "K207A 3 0.0.0 1.12.2.3645 3645", 1, "Update available.", "_K207A_sw1_18_5_4311_hw0_1_0_bin" },
    CheckCase { "K230A 1 0.1.0 1.12.2.3645 3645", 0, "Up-to-date.", "_K230A_sw1_12_2_3645_hw0_1_0_bin" },
    CheckCase { "K238A 4 0.1.0 1.4.8.3000 3000", 1, "Update available.", "K238A_sw1_4_8_3033_hw0_1_0_bin" },
    CheckCase { "K238A 4 0.2.0 1.4.8.3000 3000", -1, "Up-to-date", "keep" },                     // no row for this hardware
    CheckCase { "K236A 4 0.1.0 1.12.2.3000 3000", 1, "Update available.", "K236A_sw1_12_2_3645_hw0_1_0_bin" },
    CheckCase { "K239R 1 0.0.0 1.4.5.2000 2000", -1, "Up-to-date", "_K239B_sw1_4_5_2831_hw0_0_0_bin" },  // not shipped
    CheckCase { "K240A 9 0.0.0 1.0.1.2000 2000", -1, "Up-to-date", "sw1_0_1_2220" },                    // not shipped
    CheckCase { "K230A 1 0.0.0 1.8.1.0022 0022", -1, "Up-to-date", "sw1_8_1_0022" },                    // not shipped
    CheckCase { "K999Z 2 0.0.0 1.0.0.1 1", -1, "Up-to-date", "keep" },
    CheckCase { "k201a B 1.0.0 1.2.3 2830", -1, "Up-to-date", "keep" }),                        // models compare exactly
    [] (const auto& info) { return "row" + std::to_string (info.index); });

// The table row decides the status; only the lookup of the image differs
// between a shipped and a missing image.
TEST (ImageCheckWithImages, RowWithHardwareKeyAndItsImage)
{
    TestImages images;
    // Filler bytes; the image has to be non-empty, because an empty one counts as missing.
    images.Add ("sw1_8_1_0022", std::vector<uint8_t> (64, 0x5A));
    FirmwareUpdaterGen2 updater;
    updater.SetImageLookup (images.Lookup());

    // The first descriptor gives -1 in the table above, where its image is missing; here the image
    // exists and build 22 equals 22, so the result is 0.
    struct { const char* descriptor; int result; const char* status; } cases[] {
        { "K230A 1 0.0.0 1.8.1.0022 0022", 0, "Up-to-date." },
        { "K230A 1 0.0.0 1.8.1.0021 0021", 1, "Update available." },
        { "K230A 1 0000 1.8.1.0021 0021", 1, "Update available." },     // "hw0000" is "hw0_0_0"
        { "K230A 1 0.0.0 1.8.1.0023 0023", -1, "Up-to-date" },
    };
    for (const auto& c : cases)
    {
        juce::String status, image;
        EXPECT_EQ (updater.CheckForUpdate (c.descriptor, status), c.result) << c.descriptor;
        EXPECT_EQ (status, c.status) << c.descriptor;
        // FindImage succeeds in all four cases, also for build 23, which is newer than the image:
        // the lookup does not depend on the device's build.
        EXPECT_TRUE (updater.FindImage (c.descriptor, image)) << c.descriptor;
        EXPECT_EQ (image, "sw1_8_1_0022");
    }
}

TEST (ImageCheckWithImages, AnEmptyImageIsNoImage)
{
    TestImages images;
    // The name is the one this descriptor resolves to in the table above, where the same check
    // gives 1. Only the empty content turns it into -1.
    images.Add ("_K201A_sw1_4_5_2831_hw0_2_0_bin", {});
    FirmwareUpdaterGen2 updater;
    updater.SetImageLookup (images.Lookup());

    juce::String status;
    EXPECT_EQ (updater.CheckForUpdate ("K201A B 1.0.0 1.2.3 2830", status), -1);
    EXPECT_EQ (status, "Up-to-date");
}

TEST (ImageCheckWithImages, EveryShippedImageTheTableNamesIsFound)
{
    // One descriptor per table row whose image the program carries.
    const char* descriptors[] {
        "K201A 2 0.2.0 1.4.5.1 1", "K202A 2 0.2.0 1.4.5.1 1", "K203A 2 0.0.0 1.4.5.1 1", "K204A 2 0.0.0 1.4.5.1 1",
        "K207A 3 0.1.0 1.4.5.1 1", "K208A 3 0.0.0 1.4.5.1 1", "K205B 1 0.0.0 1.4.5.1 1", "K206A 1 0.0.0 1.4.5.1 1",
        "K210A 2 0.0.0 1.4.5.1 1", "K225A 1 0.0.0 1.4.5.1 1", "K226A 1 0.0.0 1.4.5.1 1", "K227A 1 0.1.0 1.4.5.1 1",
        "K229A 1 0.0.0 1.4.5.1 1", "K230A 1 0.1.0 1.4.5.1 1", "TQX Adapter T 0.0.0 1.2.1.1 1",
        "K216C 2 0.0.0 1.4.5.1 1", "K238A 4 0.1.0 1.4.5.1 1", "K236A 4 0.1.0 1.4.5.1 1",
    };
    // Build 1 is below the build of each image, so a result of 1 proves that the row was matched
    // and its image found; a missing image would give -1.
    for (const char* d : descriptors)
    {
        FirmwareUpdaterGen2 updater;
        juce::String status;
        EXPECT_EQ (updater.CheckForUpdate (d, status), 1) << d;
    }
}

}

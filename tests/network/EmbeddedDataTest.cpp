#include "resources/EmbeddedData.h"
#include "sim/VirtualFirmwareReceiverGen2.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

constexpr const char* kAdapterImage = "TQXAdapter_sw1_2_1_4167_hw0_0_0_bin";

juce::File SourceTree()
{
    // The fixtures folder is tests/fixtures of the source tree.
    return juce::File (TQX_TEST_FIXTURES).getParentDirectory().getParentDirectory();
}

TEST (EmbeddedData, NamedResourceIsTheFileBuiltIn)
{
    int size = -1;
    const char* data = EmbeddedData::GetNamedResource (kAdapterImage, size);
    ASSERT_NE (data, nullptr);

    juce::MemoryBlock file;
    ASSERT_TRUE (SourceTree().getChildFile ("resources/firmware/TQXAdapter_sw1_2_1_4167_hw0_0_0.bin").loadFileAsData (file));
    ASSERT_EQ ((size_t) size, file.getSize());
    EXPECT_EQ (std::memcmp (data, file.getData(), file.getSize()), 0);

    int again = 0;
    EXPECT_EQ (EmbeddedData::GetNamedResource (kAdapterImage, again), data) << "the same bytes every time, never a copy";
}

// The adapter image's name with its first two letters changed so that the
// hash stays the same ("TQ" -> "U2", as "Aa" -> "BB").
std::string CollidingName (std::string name)
{
    name[0] = (char) (name[0] + 1);
    name[1] = (char) (name[1] - 31);
    return name;
}

TEST (EmbeddedData, ANameSharingAResourcesHashIsNotThatResource)
{
    EXPECT_EQ (EmbeddedData::HashName ("Aa"), EmbeddedData::HashName ("BB"));
    const auto colliding = CollidingName (kAdapterImage);
    ASSERT_EQ (colliding.substr (0, 2), "U2");
    ASSERT_EQ (EmbeddedData::HashName (colliding.c_str()), EmbeddedData::HashName (kAdapterImage))
        << "the probe must really collide";

    int size = -1;
    EXPECT_EQ (EmbeddedData::GetNamedResource (colliding.c_str(), size), nullptr);
    EXPECT_EQ (size, 0);
}

struct MissCase
{
    const char* what;
    const char* name;
};

class EmbeddedDataMiss : public ::testing::TestWithParam<MissCase> {};

TEST_P (EmbeddedDataMiss, GivesNullAndSizeZero)
{
    int size = -1;
    EXPECT_EQ (EmbeddedData::GetNamedResource (GetParam().name, size), nullptr);
    EXPECT_EQ (size, 0);
}

INSTANTIATE_TEST_SUITE_P (Names, EmbeddedDataMiss, ::testing::Values (
    MissCase { "null", nullptr },
    MissCase { "empty", "" },
    MissCase { "file name with its dot", "TQXAdapter_sw1_2_1_4167_hw0_0_0.bin" },
    MissCase { "other case", "tqxadapter_sw1_2_1_4167_hw0_0_0_bin" },
    MissCase { "one letter case", "TQXAdapter_sw1_2_1_4167_hw0_0_0_Bin" },
    MissCase { "prefix of a name", "TQXAdapter_sw1_2_1_4167" },
    MissCase { "longer than a name", "TQXAdapter_sw1_2_1_4167_hw0_0_0_bin_" },
    MissCase { "unknown", "sw1_8_1_0022" }),
    [] (const auto& info) { return juce::String (info.param.what).replaceCharacter (' ', '_').toStdString(); });

TEST (EmbeddedData, HashTakesBytesAsSigned)
{
    // 0xC3 0xA9 ("é" in UTF-8) as signed bytes: -61 * 31 + -87.
    EXPECT_EQ (EmbeddedData::HashName ("\xC3\xA9"), (uint32_t) (-61 * 31 - 87));
    EXPECT_EQ (EmbeddedData::HashName (""), 0u);
    EXPECT_EQ (EmbeddedData::HashName (nullptr), 0u);
}

// Every firmware image of a device with a "_sw" and "_hw" name is a well-formed
// synthetic image that says what its name says: a damaged, stale or swapped
// file fails here rather than in a device.
TEST (EmbeddedData, EveryGeneration2ImageMatchesItsName)
{
    const std::regex pattern ("^_?([A-Za-z0-9]+)_sw(\\d+)_(\\d+)_(\\d+)_(\\d+)_hw(\\d+)_(\\d+)_(\\d+)_bin$");
    int images = 0;
    for (int i = 0; i < EmbeddedData::GetResourceCount(); ++i)
    {
        const std::string name = EmbeddedData::GetResourceName (i);
        std::smatch m;
        if (! std::regex_match (name, m, pattern))
            continue;
        ++images;

        int size = 0;
        const char* data = EmbeddedData::GetNamedResource (name.c_str(), size);
        ASSERT_NE (data, nullptr) << name;
        std::string problem;
        const auto info = VirtualFirmwareReceiverGen2::ParseImage (std::vector<uint8_t> (data, data + size), problem);
        ASSERT_TRUE (info.has_value()) << name << ": " << problem;

        const std::string model = m[1] == "TQXAdapter" ? "TQX Adapter" : m[1].str();
        EXPECT_EQ (info->model, model) << name;
        EXPECT_EQ (info->softwareVersion, m[2].str() + "." + m[3].str() + "." + m[4].str()) << name;
        EXPECT_EQ (info->build, std::stoi (m[5].str())) << name;
        EXPECT_EQ (info->hardwareVersion, m[6].str() + "." + m[7].str() + "." + m[8].str()) << name;
    }
    EXPECT_EQ (images, 26);
}

TEST (EmbeddedData, ListsEveryResourceOnce)
{
    std::set<std::string> names;
    for (int i = 0; i < EmbeddedData::GetResourceCount(); ++i)
    {
        ASSERT_NE (EmbeddedData::GetResourceName (i), nullptr);
        names.insert (EmbeddedData::GetResourceName (i));
        int size = 0;
        EXPECT_NE (EmbeddedData::GetNamedResource (EmbeddedData::GetResourceName (i), size), nullptr);
    }
    EXPECT_EQ ((int) names.size(), EmbeddedData::GetResourceCount());
    EXPECT_EQ (EmbeddedData::GetResourceName (-1), nullptr);
    EXPECT_EQ (EmbeddedData::GetResourceName (EmbeddedData::GetResourceCount()), nullptr);
}

}

// Setups of the previous program generation: their square-grid layout moved
// onto the hexagonal rings.
#include "SetupFileTestSupport.h"

#include "controller/setupfiles/SetupFileImportV3.h"

#include <limits>
#include <map>
#include <tuple>

namespace
{
using namespace SetupFileTest;

// Places are keyed by serial, so the comparison does not depend on the order of the nodes in the
// setup or in the expected file. A file without a grid line leaves gridSize at 0 and the template
// empty, and the test then compares the setup with those.
struct ExpectedLayout
{
    std::map<int64_t, std::tuple<int, int, int>> places;   // serial -> ring, index, layer
    int gridSize = 0;
    juce::String layoutTemplate;
};

// "<serial> <ring> <index> <layer>" per node, then "grid <size> <template>".
ExpectedLayout ReadExpected (const juce::File& file)
{
    ExpectedLayout e;
    juce::StringArray lines;
    file.readLines (lines);
    for (auto& line : lines)
    {
        auto words = juce::StringArray::fromTokens (line, " ", {});
        // The word count tells the two kinds of line apart: three words starting with "grid", or
        // four for a node. Other lines, such as blank ones, are skipped without a message, so a
        // mistyped node line shows only through the node count.
        if (words.size() == 3 && words[0] == "grid")
        {
            e.gridSize = words[1].getIntValue();
            e.layoutTemplate = words[2];
        }
        else if (words.size() == 4)
        {
            // Serials are read as 64-bit numbers, as the map's key is. A serial listed twice keeps
            // the place of its later line.
            e.places[words[0].getLargeIntValue()] = { words[1].getIntValue(), words[2].getIntValue(), words[3].getIntValue() };
        }
    }
    return e;
}

class OlderGrid : public ::testing::TestWithParam<const char*> {};

TEST_P (OlderGrid, EveryCellMovesToItsRing)
{
    const auto fixture = FixtureFolder().getChildFile (juce::String (GetParam()) + ".kjv");
    const auto expected = ReadExpected (fixture.withFileExtension ("expected"));
    // An expected file that is absent or has no node lines gives an empty map, and the test stops
    // here.
    ASSERT_FALSE (expected.places.empty());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (fixture.loadFileAsData (bytes));
    bool ok = false;
    auto setup = Read (bytes.toString().toStdString(), ok);
    ASSERT_TRUE (ok);
    // With equal counts and distinct serials, the lookups below use up every expected place. A
    // serial the expected file lacks makes at() throw, which fails the test as well.
    ASSERT_EQ (setup->GetNodeCount(), (int) expected.places.size());

    ASSERT_TRUE (setup->ConvertOldLayout());

    for (auto node : setup->Nodes())
    {
        const auto want = expected.places.at (node->GetSerial());
        EXPECT_EQ (std::make_tuple (node->GetRing(), node->GetIndex(), node->GetLayer()), want)
            << "node " << node->GetSerial();
    }
    EXPECT_EQ (setup->GetGridSize(), expected.gridSize);
    EXPECT_EQ (setup->GetLayoutTemplate(), expected.layoutTemplate);
    EXPECT_FALSE (setup->ConvertOldLayout()) << "once converted, the setup is one of this generation";
}

INSTANTIATE_TEST_SUITE_P (Fixtures, OlderGrid, ::testing::Values ("older_grid9", "older_grid7", "older_grid5", "older_grid8"));

// Older setups with a few loudspeakers, and where they end.
struct SmallCase
{
    const char* name;
    int gridSize;
    std::vector<std::tuple<int, int, int>> oldPlaces;    // XPos, YPos, ZPos
    std::vector<std::tuple<int, int, int>> newPlaces;    // ring, index, layer
    int newGridSize;
    const char* layoutTemplate;
};

class OlderSetup : public ::testing::TestWithParam<SmallCase> {};

// Builds an older file from the old places, converts it and compares node by node. The lists
// oldPlaces and newPlaces must have the same length and order, since nodes are matched by their
// position in the file.
TEST_P (OlderSetup, EndsOnTheHexagonalGrid)
{
    const auto& c = GetParam();
    // The Magic line marks the text as an older setup, and Devices is taken from the list so that
    // it agrees with the node blocks appended below.
    std::string text = Header ({ "Magic: TQXv3", "GridSize: " + std::to_string (c.gridSize),
                                 "Devices: " + std::to_string (c.oldPlaces.size()) });
    int64_t serial = 100;
    // The serial is raised before it is used, so the nodes get 101, 102 and so on. The group's
    // only member, 101, is therefore the first node.
    for (auto& [x, y, z] : c.oldPlaces)
        text += NodeBlock ("K203A", ++serial, x, y, z);
    text += GroupBlock ("Mix", { 101 });

    bool ok = false;
    auto setup = Read (text, ok);
    ASSERT_TRUE (ok);
    ASSERT_TRUE (setup->ConvertOldLayout());
    for (size_t i = 0; i < c.newPlaces.size(); ++i)
    {
        auto* node = setup->GetNode ((int) i);
        EXPECT_EQ (std::make_tuple (node->GetRing(), node->GetIndex(), node->GetLayer()), c.newPlaces[i]) << "node " << i;
    }
    EXPECT_EQ (setup->GetGridSize(), c.newGridSize);
    EXPECT_EQ (setup->GetLayoutTemplate(), c.layoutTemplate);
}

// In the cases of grid 5, 7 and 9 the new size is the highest ring plus one and at least 3: ring 4
// gives 5, ring 12 gives 13, an unplaced node at -1 gives 3. For the largest int, adding one would
// overflow, so the size stops at that value. The grid 8 case keeps its places and ends at size 3
// although a node is on ring 7. The template goes with the size: 3 small, 4 medium, 5 large, 6 and
// above huge.
INSTANTIATE_TEST_SUITE_P (Layouts, OlderSetup, ::testing::Values (
    SmallCase { "Grid7FrontCentre", 7, { { 3, 0, 1 } }, { { 3, 0, 0 } }, 4, "medium" },
    SmallCase { "Grid7ReachingRing4", 7, { { 3, 0, 1 }, { 0, 0, 1 } }, { { 3, 0, 0 }, { 4, 20, 20 } }, 5, "large" },
    SmallCase { "Grid5CentreKeepsItsPlace", 5, { { 2, 2, 1 }, { 1, 1, 0 } }, { { 2, 2, 1 }, { 1, 5, 5 } }, 3, "small" },
    SmallCase { "Grid5UnplacedStays", 5, { { -1, -1, 1 } }, { { -1, -1, 1 } }, 3, "small" },
    SmallCase { "Grid9CornerIsOuterRing", 9, { { 8, 8, 1 } }, { { 5, 12, 12 } }, 6, "huge" },
    SmallCase { "Grid8KeepsEveryPlace", 8, { { 0, 0, 1 }, { 7, 7, 2 } }, { { 0, 0, 1 }, { 7, 7, 2 } }, 3, "small" },
    // A place off the old grid keeps its values, and its ring still widens the grid.
    SmallCase { "Grid9OffTheOldGridWidensTheGrid", 9, { { 12, 3, 1 } }, { { 12, 3, 1 } }, 13, "huge" },
    // A damaged file's largest position: the grid ends at the largest size there is.
    SmallCase { "Grid9LargestPositionDoesNotOverflow", 9, { { std::numeric_limits<int>::max(), 0, 1 } },
                { { std::numeric_limits<int>::max(), 0, 1 } }, std::numeric_limits<int>::max(), "huge" },
    SmallCase { "Grid7LargestPositionDoesNotOverflow", 7, { { std::numeric_limits<int>::max(), 3, 1 } },
                { { std::numeric_limits<int>::max(), 3, 1 } }, std::numeric_limits<int>::max(), "huge" }),
    [] (const auto& info) { return std::string (info.param.name); });

// GridSize 9 is also a size of the older layouts, so the size alone must not cause a conversion.
// This plain TEST does not use the OlderSetup class; the parameterised cases are registered under
// the prefix Layouts/, which keeps the two suites apart.
TEST (OlderSetup, SetupOfThisGenerationIsLeftAlone)
{
    bool ok = false;
    auto setup = Read (Header ({ "GridSize: 9", "Devices: 1" }) + NodeBlock ("K203A", 101, 0, 0) + GroupBlock ("Mix", { 101 }), ok);
    ASSERT_TRUE (ok);
    EXPECT_FALSE (setup->ConvertOldLayout());
    EXPECT_EQ (setup->GetNode (0)->GetRing(), 0);
    EXPECT_EQ (setup->GetNode (0)->GetIndex(), 0);
    EXPECT_EQ (setup->GetGridSize(), 9);
}

TEST (OlderSetup, OldFileReadsWithItsOwnConventions)
{
    // The grid-7 fixture ends its lines with CR alone, writes reals with a
    // comma and has no delay compensation line in its group.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (FixtureFolder().getChildFile ("older_grid7.kjv").loadFileAsData (bytes));
    bool ok = false;
    auto setup = Read (bytes.toString().toStdString(), ok);
    ASSERT_TRUE (ok);
    // The values checked here, such as -12.5 and -1.5, are exact in binary, so they can be
    // compared without a tolerance. A reader that stopped at the comma would give -12.
    EXPECT_EQ (setup->GetVolume(), -12.5f);
    // Groups are counted from 1, members and nodes from 0.
    auto* group = setup->GetGroup (1);
    EXPECT_EQ (group->GetSensitivity(), -3.0f);
    EXPECT_EQ (group->GetGroupDelayCompensation(), DeviceModel::kGroupDelayCompensationOff);
    FilterRecord low, high;
    group->GetProfileShelves (low, high);
    EXPECT_EQ (high.gain, -1.5);
    EXPECT_EQ (group->GetMember (0)->GetLevel(), -2.5);
}

}

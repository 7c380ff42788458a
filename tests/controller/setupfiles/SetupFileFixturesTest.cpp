// The setup files in tests/fixtures/setups: files the program wrote (one per
// family of loudspeaker it knows) and setups of the previous generation made
// by hand. Files on users' disks and in their cloud accounts look like these,
// so the program must keep reading them and writing them the same way.
//
// After a deliberate change of the format, or when a family of loudspeakers
// is added, write the program's fixtures anew with
//     TQX_WRITE_SETUP_FIXTURES=1 ./tqx_core_tests --gtest_filter='SetupFileFixtures.*'
// and check the new files in.
#include "SetupFileTestSupport.h"

namespace
{
using namespace SetupFileTest;

bool ShouldWriteFixtures()
{
    return juce::SystemStats::getEnvironmentVariable ("TQX_WRITE_SETUP_FIXTURES", {}) == "1";
}

juce::Array<juce::File> AllFixtures()
{
    auto files = FixtureFolder().findChildFiles (juce::File::findFiles, false, "*.kjv");
    files.sort();
    return files;
}

std::string Bytes (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString().toStdString();
}

std::string Rewritten (const std::string& text, bool& ok)
{
    auto setup = Read (text, ok);
    return ok ? Write (*setup) : std::string();
}

TEST (SetupFileFixtures, EveryFamilyHasAFileAsTheWriterWritesItToday)
{
    const auto families = KnownFamilies();
    ASSERT_FALSE (families.empty());
    std::vector<std::pair<juce::String, std::unique_ptr<SystemSetup>>> setups;
    for (auto& family : families)
        setups.emplace_back (FixtureNameFor (family), MakeFamilySetup (family));
    setups.emplace_back (kAllFamiliesFixture, MakeAllFamiliesSetup());

    for (auto& [name, setup] : setups)
    {
        const auto written = Write (*setup);
        const auto file = FixtureFolder().getChildFile (name);
        if (ShouldWriteFixtures())
        {
            ASSERT_TRUE (file.replaceWithData (written.data(), written.size()));
        }

        ASSERT_TRUE (file.existsAsFile()) << name << " is missing; see the top of this file";
        EXPECT_EQ (Bytes (file), written) << file.getFileName() << ": the file format changed";
    }
}

TEST (SetupFileFixtures, EveryFixtureReads)
{
    const auto files = AllFixtures();
    ASSERT_GE (files.size(), 5);
    for (auto& file : files)
    {
        bool ok = false;
        auto setup = Read (Bytes (file), ok);
        EXPECT_TRUE (ok) << file.getFileName();
        EXPECT_GT (setup->GetNodeCount(), 0) << file.getFileName();
        EXPECT_EQ (setup->GetNodeCount(), setup->GetDeviceCount()) << file.getFileName();
    }
}

TEST (SetupFileFixtures, WriteReadWriteGivesTheSameBytes)
{
    for (auto& file : AllFixtures())
    {
        const auto original = Bytes (file);
        bool ok = false;
        const auto first = Rewritten (original, ok);
        ASSERT_TRUE (ok) << file.getFileName();
        const auto second = Rewritten (first, ok);
        ASSERT_TRUE (ok) << file.getFileName();
        EXPECT_EQ (first, second) << file.getFileName();

        // What the program wrote comes back byte for byte.
        if (file.getFileName().startsWith ("written_"))
        {
            EXPECT_EQ (first, original) << file.getFileName();
        }
    }
}

TEST (SetupFileFixtures, EveryFixtureOpensInTheProgram)
{
    SimController sim;
    for (auto& file : AllFixtures())
    {
        // A copy in the user's setup folder: an older setup is converted and
        // written beside it.
        const auto copy = sim->GetFolders().GetSetupFilesDir().getChildFile ("opened_" + file.getFileName());
        ASSERT_TRUE (file.copyFileTo (copy));
        ASSERT_TRUE (sim->OpenSetup (copy.getFullPathName())) << file.getFileName();
        EXPECT_TRUE (sim->IsSetupLoaded());
        EXPECT_GT (sim.Setup().GetNodeCount(), 0);
        sim.TicksThroughDiscovery();
        EXPECT_TRUE (sim->WriteSetup (sim->GetCurrentSetupPath(), false)) << file.getFileName();
    }
}

}

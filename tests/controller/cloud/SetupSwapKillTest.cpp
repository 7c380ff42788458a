// A setup from the cloud takes the place of the local one of that name, and
// the program is killed after every single file operation of that swap (and
// again after every operation of the recovery at the next start): the user
// then has the old setup with its data folder or the new one with its own,
// never a mix, and nothing is left behind.
#include "controller/cloud/CloudSetupArchive.h"
#include "controller/cloud/SetupSwap.h"

#include "support/KilledSwap.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
juce::File Archive (const juce::File& at, const Tree& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, content] : entries)
        builder.addEntry (new juce::MemoryInputStream (content.data(), content.size(), true), 0, name, juce::Time::getCurrentTime());
    juce::FileOutputStream out (at);
    builder.writeToStream (out, nullptr);
    return at;
}

struct SwapCase
{
    const char* name;
    Tree local;   // the setup folder before the swap
    Tree cloud;   // the archive's entries
    Tree after;   // the setup folder after a complete swap
};

void PrintTo (const SwapCase& c, std::ostream* out)
{
    *out << c.name;
}

class SetupSwapKill : public ::testing::TestWithParam<SwapCase>
{
protected:
    // A fresh setup folder with the local side, and the swap run until it is
    // killed after `allowed` operations.
    juce::File SwapKilledAfter (int allowed, int* operations = nullptr)
    {
        const auto run = temp.folder.getChildFile ("run-" + juce::String (++runs));
        const auto setups = run.getChildFile ("Setup Files");
        setups.createDirectory();
        Write (setups, GetParam().local);
        const auto archive = Archive (run.getChildFile ("download.zip"), GetParam().cloud);

        KilledAfter files (allowed);
        CloudSetupArchive::Extract (archive, setups, "Studio", "Studio", {}, {}, files);
        if (operations != nullptr)
            *operations = files.done;
        return setups;
    }

    ::testing::AssertionResult IsOldOrNewPair (const juce::File& setups, const juce::String& when)
    {
        const auto tree = Snapshot (setups);
        if (tree == GetParam().local || tree == GetParam().after)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << when << ": neither the old pair nor the new one:";
        for (const auto& [path, content] : tree)
            failure << "\n  " << path << " = " << content;
        return failure;
    }

    TempFolder temp;
    int runs = 0;
};

TEST_P (SetupSwapKill, LeavesTheOldPairOrTheNewOneAfterEveryStep)
{
    int operations = 0;
    const auto whole = SwapKilledAfter (INT_MAX, &operations);
    ASSERT_EQ (Snapshot (whole), GetParam().after) << "the swap itself";
    ASSERT_GT (operations, 3);

    bool oldSeen = false, newSeen = false;
    for (int kill = 0; kill <= operations; ++kill)
    {
        const auto setups = SwapKilledAfter (kill);
        const bool leftovers = ! setups.findChildFiles (juce::File::findFilesAndDirectories, false, ".tqx-*").isEmpty();

        LogCapture log;
        CloudSetupArchive::RecoverInterruptedSwaps (setups);
        const auto when = "killed after " + juce::String (kill) + " of " + juce::String (operations) + " operations";
        ASSERT_TRUE (IsOldOrNewPair (setups, when));
        // What the recovery changed, it says.
        if (leftovers)
        {
            EXPECT_TRUE (log.Contains (setups.getFullPathName())) << when;
        }
        oldSeen = oldSeen || Snapshot (setups) == GetParam().local;
        newSeen = newSeen || Snapshot (setups) == GetParam().after;
    }
    EXPECT_TRUE (oldSeen && newSeen) << "kills before and after the setup file's rename";
}

TEST_P (SetupSwapKill, ARecoveryKilledInItsTurnIsFinishedAtTheNextStart)
{
    int operations = 0;
    SwapKilledAfter (INT_MAX, &operations);
    for (int kill = 0; kill < operations; ++kill)
    {
        int recoverySteps = 0;
        {
            const auto setups = SwapKilledAfter (kill);
            KilledAfter counting (INT_MAX);
            SetupSwap::Recover (setups, counting);
            recoverySteps = counting.done;
        }
        for (int second = 0; second < recoverySteps; ++second)
        {
            const auto setups = SwapKilledAfter (kill);
            KilledAfter killedAgain (second);
            SetupSwap::Recover (setups, killedAgain);
            CloudSetupArchive::RecoverInterruptedSwaps (setups);
            ASSERT_TRUE (IsOldOrNewPair (setups, "swap killed after " + juce::String (kill) + ", recovery after "
                                                     + juce::String (second) + " operations"));
        }
    }
}

const Tree kLocalPair { { "Studio.kjv", "local setup" },
                        { "_Studio", "<folder>" },
                        { "_Studio/Group 1", "<folder>" },
                        { "_Studio/Group 1/result.txt", "local result" },
                        { "_Studio/Group 1/local only.txt", "kept by the user" },
                        { "Other.kjv", "another setup" } };
const Tree kCloudPair { { "Studio.kjv", "cloud setup" },
                        { "_Studio/Group 1/result.txt", "cloud result" },
                        { "_Studio/Group 2/12345.txt", "cloud second group" },
                        { "tqx4.log", "the other computer's log" } };
const Tree kCloudPairOnDisk { { "Studio.kjv", "cloud setup" },
                              { "_Studio", "<folder>" },
                              { "_Studio/Group 1", "<folder>" },
                              { "_Studio/Group 1/result.txt", "cloud result" },
                              { "_Studio/Group 2", "<folder>" },
                              { "_Studio/Group 2/12345.txt", "cloud second group" },
                              { "Other.kjv", "another setup" } };

INSTANTIATE_TEST_SUITE_P (Pairs, SetupSwapKill, ::testing::Values (
    SwapCase { "bothWithDataFolders", kLocalPair, kCloudPair, kCloudPairOnDisk },
    SwapCase { "localWithoutDataFolder",
               { { "Studio.kjv", "local setup" }, { "Other.kjv", "another setup" } },
               kCloudPair, kCloudPairOnDisk },
    SwapCase { "cloudWithoutDataFolder", kLocalPair, { { "Studio.kjv", "cloud setup" } },
               { { "Studio.kjv", "cloud setup" }, { "Other.kjv", "another setup" } } },
    SwapCase { "noLocalSetupOfThatName", { { "Other.kjv", "another setup" } }, kCloudPair, kCloudPairOnDisk }),
    [] (const auto& info) { return std::string (info.param.name); });

// A folder that an older program's interrupted swap left, without a journal:
// what is missing goes back, nothing of the user's is deleted.
TEST (SetupSwapRecovery, AnUnjournalledLeftoverPutsBackWhatIsMissingAndDeletesNothing)
{
    TempFolder temp;
    const auto setups = temp / "Setup Files";
    Write (setups, { { "Studio.kjv", "cloud setup" },
                     { "_Studio/Group 1/result.txt", "cloud result" },
                     { ".tqx-replaced-0123/_Studio/Group 1/result.txt", "local result" },
                     { ".tqx-replaced-0123/Other.kjv", "another setup" } });
    LogCapture log;
    CloudSetupArchive::RecoverInterruptedSwaps (setups);
    const auto tree = Snapshot (setups);
    EXPECT_EQ (tree.at ("Other.kjv"), "another setup");
    EXPECT_EQ (tree.at ("_Studio/Group 1/result.txt"), "cloud result");
    EXPECT_EQ (tree.at (".tqx-replaced-0123/_Studio/Group 1/result.txt"), "local result") << "kept, not deleted";
    EXPECT_TRUE (log.Contains ("Put back after an interrupted replacement: " + setups.getChildFile ("Other.kjv").getFullPathName()));
    EXPECT_TRUE (log.Contains ("Kept after an interrupted replacement"));
}

// Downloads a crash cut short, with the temporary files beside them in both
// spellings older and newer versions gave them.
TEST (SetupSwapRecovery, RemovesTheDownloadsLeftBehind)
{
    TempFolder temp;
    const auto setups = temp / "Setup Files";
    Write (setups, { { "Studio.kjv", "local setup" },
                     { ".tqx-download-Studio.zip", "zip" },
                     { ".tqx-download-Studio_temp1a2b3c.zip", "part" },
                     { "..tqx-download-Studio_temp4d5e6f.zip", "part" },
                     { ".hidden-of-the-user", "keep" } });
    CloudSetupArchive::RecoverInterruptedSwaps (setups);
    EXPECT_EQ (Snapshot (setups), (Tree { { "Studio.kjv", "local setup" }, { ".hidden-of-the-user", "keep" } }));
}
}

// A kill while the journal was being written: the replacement's folder holds
// its draft and the files its writing made, and nothing of a setup. None of
// them is put back beside the setups; the folder goes.
TEST (SetupSwapRecovery, TheJournalsDraftIsNeverPutBackBesideTheSetups)
{
    for (auto* draft : { "swap.tmp", ".swap_temp5e0c9a1f.tmp", ".swap_temp5e0c9a1f_2.tmp", ".swap.tmp-.tmp" })
    {
        SCOPED_TRACE (draft);
        TempFolder temp;
        const auto setups = temp / "Setup Files";
        const Tree before { { "Studio.kjv", "local setup" }, { "_Studio/Group 1/result.txt", "local result" } };
        Write (setups, before);
        Write (setups, { { std::string (".tqx-replaced-0123/") + draft, "name=Studio\n" } });
        LogCapture log;
        CloudSetupArchive::RecoverInterruptedSwaps (setups);
        auto after = before;
        after["_Studio"] = after["_Studio/Group 1"] = "<folder>";
        EXPECT_EQ (Snapshot (setups), after);
        EXPECT_TRUE (log.Contains ("Removed what an interrupted replacement left"));
    }
}

// Save As onto the name of another setup replaces that setup's file and data
// folder whole: the replaced setup's results never stay in the new setup's
// group folders. The program is killed after every single file operation of
// the save (and again after every operation of the recovery at the next
// start): the user then finds the old pair or the new pair, never a mix,
// and the next start says what it did. A save to a new name killed halfway
// leaves no data folder that a later save of that name would take in.
#include "controller/setupfiles/SetupSaveAs.h"

#include "controller/ControllerTestSupport.h"
#include "controller/cloud/CloudSetupArchive.h"
#include "support/KilledSwap.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include "controller/core/SystemSetup.h"

namespace
{
// The open setup "Studio" with its data folder, and the setup "Studio A"
// that Save As replaces.
const Tree kOpenPair { { "Studio.kjv", "open setup as last written" },
                       { "_Studio", "<folder>" },
                       { "_Studio/Group 1", "<folder>" },
                       { "_Studio/Group 1/2000101.tt", "open curve" },
                       { "_Studio/Group 1/2000101.wav", "open recording" },
                       { "_Studio/Group 2", "<folder>" },
                       { "_Studio/Group 2/2000102.txt", "open result" } };
const Tree kReplacedPair { { "Studio A.kjv", "replaced setup" },
                           { "_Studio A", "<folder>" },
                           { "_Studio A/Group 1", "<folder>" },
                           { "_Studio A/Group 1/2000101.tt", "replaced curve" },
                           { "_Studio A/Group 1/9999.txt", "replaced result of a loudspeaker gone" },
                           { "_Studio A/Old Group", "<folder>" },
                           { "_Studio A/Old Group/1.wav", "replaced recording" } };
constexpr const char* kSaved = "the open setup, saved as";

Tree Merged (Tree a, const Tree& b)
{
    a.insert (b.begin(), b.end());
    return a;
}

// The open pair copied under the new name.
Tree NewPairAs (const std::string& name)
{
    Tree tree { { name + ".kjv", kSaved } };
    for (const auto& [path, content] : kOpenPair)
        if (path.rfind ("_Studio/", 0) == 0 || path == "_Studio")
            tree["_" + name + path.substr (std::string ("_Studio").size())] = content;
    return tree;
}

struct SaveCase
{
    const char* name;
    Tree before;        // the setup folder before the save
    std::string target; // the name saved as
    bool withData;      // the open setup's data folder goes along
    Tree after;         // the setup folder after a complete save
};

void PrintTo (const SaveCase& c, std::ostream* out)
{
    *out << c.name;
}

class SaveAsKill : public ::testing::TestWithParam<SaveCase>
{
protected:
    struct Run
    {
        juce::File setups, pendingList;
    };

    // A fresh folder with the setups, and the save run until it is killed
    // after `allowed` operations.
    Run SaveKilledAfter (int allowed, int* operations = nullptr, juce::Result* result = nullptr)
    {
        const auto run = temp.folder.getChildFile ("run-" + juce::String (++runs));
        Run r { run.getChildFile ("Setup Files"), run.getChildFile ("System").getChildFile (SetupSaveAs::kPendingListName) };
        r.setups.createDirectory();
        r.pendingList.getParentDirectory().createDirectory();
        Write (r.setups, GetParam().before);

        KilledAfter files (allowed);
        const auto target = r.setups.getChildFile (GetParam().target + ".kjv");
        const auto outcome = SetupSaveAs::Save (target, juce::MemoryBlock (kSaved, std::strlen (kSaved)),
                                                GetParam().withData ? r.setups.getChildFile ("_Studio") : juce::File(), r.pendingList,
                                                files);
        if (operations != nullptr)
            *operations = files.done;
        if (result != nullptr)
            *result = outcome;
        return r;
    }

    // What the next start does with the folders of saves under way.
    static void Start (const Run& r) { SetupSaveAs::RecoverPending (r.pendingList); }

    ::testing::AssertionResult IsOldOrNewPair (const juce::File& setups, const juce::String& when)
    {
        const auto tree = Snapshot (setups);
        if (tree == GetParam().before || tree == GetParam().after)
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << when << ": neither the old pair nor the new one:";
        for (const auto& [path, content] : tree)
            failure << "\n  " << path << " = " << content;
        return failure;
    }

    TempFolder temp;
    int runs = 0;
};

TEST_P (SaveAsKill, TheSaveReplacesThePairWhole)
{
    int operations = 0;
    auto result = juce::Result::ok();
    const auto whole = SaveKilledAfter (INT_MAX, &operations, &result);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (Snapshot (whole.setups), GetParam().after) << "nothing of the replaced setup stays, nothing is left aside";
    EXPECT_FALSE (whole.pendingList.exists()) << "no save under way any more";
}

TEST_P (SaveAsKill, LeavesTheOldPairOrTheNewOneAfterEveryStep)
{
    int operations = 0;
    SaveKilledAfter (INT_MAX, &operations);
    ASSERT_GT (operations, 3);

    bool oldSeen = false, newSeen = false;
    for (int kill = 0; kill <= operations; ++kill)
    {
        const auto r = SaveKilledAfter (kill);
        const bool leftovers = ! r.setups.findChildFiles (juce::File::findFilesAndDirectories, false, ".tqx-*").isEmpty();

        LogCapture log;
        Start (r);
        const auto when = "killed after " + juce::String (kill) + " of " + juce::String (operations) + " operations";
        ASSERT_TRUE (IsOldOrNewPair (r.setups, when));
        // What the recovery changed, it says.
        if (leftovers)
        {
            EXPECT_TRUE (log.Contains (r.setups.getFullPathName())) << when;
        }
        EXPECT_TRUE (SetupSaveAs::PendingFolders (r.pendingList).isEmpty()) << when;
        oldSeen = oldSeen || Snapshot (r.setups) == GetParam().before;
        newSeen = newSeen || Snapshot (r.setups) == GetParam().after;
    }
    EXPECT_TRUE (oldSeen && newSeen) << "kills before and after the setup file's rename";
}

TEST_P (SaveAsKill, ARecoveryKilledInItsTurnIsFinishedAtTheNextStart)
{
    int operations = 0;
    SaveKilledAfter (INT_MAX, &operations);
    for (int kill = 0; kill < operations; ++kill)
    {
        int recoverySteps = 0;
        {
            const auto r = SaveKilledAfter (kill);
            KilledAfter counting (INT_MAX);
            SetupSaveAs::RecoverPending (r.pendingList, counting);
            recoverySteps = counting.done;
        }
        for (int second = 0; second < recoverySteps; ++second)
        {
            const auto r = SaveKilledAfter (kill);
            KilledAfter killedAgain (second);
            SetupSaveAs::RecoverPending (r.pendingList, killedAgain);
            Start (r);
            // The setup folder is the program's own: the start's clean-up
            // of Open from Cloud's swaps looks there as well.
            CloudSetupArchive::RecoverInterruptedSwaps (r.setups);
            ASSERT_TRUE (IsOldOrNewPair (r.setups, "save killed after " + juce::String (kill) + ", recovery after "
                                                       + juce::String (second) + " operations"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Pairs, SaveAsKill, ::testing::Values (
    SaveCase { "overAPairWithItsResults", Merged (kOpenPair, kReplacedPair), "Studio A", true,
               Merged (kOpenPair, NewPairAs ("Studio A")) },
    SaveCase { "overAPairWithoutDataOfItsOwn", Merged (kOpenPair, { { "Studio A.kjv", "replaced setup" } }), "Studio A", true,
               Merged (kOpenPair, NewPairAs ("Studio A")) },
    // A setup never saved brings no data folder: the replaced one goes all the same.
    SaveCase { "aSetupWithoutDataOverAPairWithResults", kReplacedPair, "Studio A", false,
               { { "Studio A.kjv", kSaved } } },
    SaveCase { "toANewName", kOpenPair, "Studio 2", true, Merged (kOpenPair, NewPairAs ("Studio 2")) }),
    [] (const auto& info) { return std::string (info.param.name); });

// A save to a new name killed while it copied the data folder, and a later
// save of that name: the later save holds exactly its own setup's data.
TEST (SaveAs, AKilledSaveLeavesNothingALaterSaveOfThatNameTakesIn)
{
    TempFolder temp;
    const auto setups = temp / "Setup Files";
    const auto pending = (temp / "System").getChildFile (SetupSaveAs::kPendingListName);
    Write (setups, kOpenPair);
    pending.getParentDirectory().createDirectory();
    const auto target = setups.getChildFile ("Studio 2.kjv");
    const juce::MemoryBlock content (kSaved, std::strlen (kSaved));

    // Killed after its note in the list, its folder, the setup file and the
    // first folders of the copy.
    KilledAfter killed (5);
    EXPECT_TRUE (SetupSaveAs::Save (target, content, setups.getChildFile ("_Studio"), pending, killed).failed());
    EXPECT_FALSE (setups.getChildFile ("_Studio 2").exists()) << "no data folder under the new name before the save is done";
    EXPECT_FALSE (target.exists());

    // The next start, then a save of that name from a setup with other data.
    SetupSaveAs::RecoverPending (pending);
    EXPECT_EQ (Snapshot (setups), kOpenPair);
    Write (setups, { { "_Other/Group 1/1.tt", "other curve" } });
    ASSERT_TRUE (SetupSaveAs::Save (target, content, setups.getChildFile ("_Other"), pending).wasOk());
    EXPECT_EQ (Snapshot (setups.getChildFile ("_Studio 2")),
               (Tree { { "Group 1", "<folder>" }, { "Group 1/1.tt", "other curve" } }));
}

// The user saves where they like: a save killed outside the Setup Files
// folder is found again at the next start through the list of saves under
// way.
TEST (SaveAs, AnInterruptedSaveElsewhereIsSettledAtTheNextStart)
{
    SimController sim;
    sim.Setup().SetVersion ("4.1.0");
    const auto elsewhere = sim.home.folder.getChildFile ("Music").getChildFile ("Studios");
    ASSERT_TRUE (elsewhere.createDirectory());
    Write (elsewhere, kReplacedPair);
    const auto pending = juce::File (sim->GetFolders().GetSystemDir()).getChildFile (SetupSaveAs::kPendingListName);

    // Killed once the old data folder went aside (its note in the list, its
    // folder, the setup file, the replacement's folder, the journal's draft
    // and rename, the data folder's rename): "Studio A.kjv" without its data.
    KilledAfter killed (7);
    ASSERT_TRUE (SetupSaveAs::Save (elsewhere.getChildFile ("Studio A.kjv"), juce::MemoryBlock (kSaved, std::strlen (kSaved)), {},
                                    pending, killed).failed());
    ASSERT_EQ (elsewhere.getChildFile ("Studio A.kjv").loadFileAsString(), "replaced setup");
    ASSERT_FALSE (elsewhere.getChildFile ("_Studio A").exists()) << "the kill left the pair torn";

    LogCapture log;
    auto restarted = sim.MakeController();
    restarted->Initialise ("4.1.0");
    EXPECT_EQ (Snapshot (elsewhere), kReplacedPair);
    EXPECT_TRUE (log.Contains ("A save was under way in " + elsewhere.getFullPathName()));
    EXPECT_TRUE (log.Contains ("was undone"));
    EXPECT_FALSE (pending.exists());
}

// Through the controller: File > Save As onto another setup's name.
TEST (SaveAs, TheControllersSaveAsReplacesTheOtherSetupWhole)
{
    SimController sim;
    sim.Setup().SetVersion ("4.1.0");
    const juce::File setups (sim->GetFolders().GetSetupFilesDir());
    ASSERT_TRUE (setups.createDirectory());
    Write (setups, kReplacedPair);
    ASSERT_TRUE (sim->WriteSetup (setups.getChildFile ("Studio.kjv").getFullPathName(), false));
    const juce::File group (sim->GetGroupFolder());
    Write (group, { { "2000101.tt", "open curve" } });
    const auto groupName = group.getFileName().toStdString();

    ASSERT_TRUE (sim->WriteSetup (setups.getChildFile ("Studio A.kjv").getFullPathName(), true));

    EXPECT_EQ (sim->GetCurrentSetupPath(), setups.getChildFile ("Studio A.kjv").getFullPathName());
    EXPECT_EQ (Snapshot (setups.getChildFile ("_Studio A")),
               (Tree { { groupName, "<folder>" }, { groupName + "/2000101.tt", "open curve" } }));
    EXPECT_EQ (setups.getChildFile ("Studio A.kjv").loadFileAsString(), setups.getChildFile ("Studio.kjv").loadFileAsString());
    EXPECT_TRUE (setups.findChildFiles (juce::File::findFilesAndDirectories, false, ".*").isEmpty()) << "nothing left aside";
}
}

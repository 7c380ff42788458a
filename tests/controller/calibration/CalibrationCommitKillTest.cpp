// "Calibration Completed", Yes: the calibration's files go into the group's
// folder and the setup file gets the group's new stamp, as one. The program
// is killed after every single file operation of that step (and again after
// every operation of the recovery at the next start): the user then finds
// the old calibration with the old setup file or the new one with the new
// file, never the files of two calibrations side by side, never the new
// files beside a setup file that says "Not calibrated!", and the setup's
// other groups as they were.
#include "controller/calibration/CalibrationResultFiles.h"

#include "controller/cloud/CloudSetupArchive.h"
#include "controller/setupfiles/ProgramLeftovers.h"
#include "controller/setupfiles/SetupSaveAs.h"
#include "support/KilledSwap.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
constexpr const char* kOldSetup = "Group_Name:LCR with Sub\r\nGroup_Calibrated:Not calibrated!\r\n";
constexpr const char* kNewSetup = "Group_Name:LCR with Sub\r\nGroup_Calibrated:Calibrated 2024-05-06\r\n";
const juce::StringArray kSerials { "2000101", "2000102", "2000103", "2500201" };

// The setup folder as the earlier calibration left it: twelve files of the
// group, a cloud result of an earlier cloud calibration, a result of a
// loudspeaker that left the group, a recording this calibration could not
// keep (its name was skipped), and another group's folder.
Tree Before()
{
    Tree tree { { "Studio.kjv", kOldSetup },
                { "_Studio", "<folder>" },
                { "_Studio/LCR with Sub", "<folder>" },
                { "_Studio/LCR with Sub/totqx.json", "an earlier cloud result" },
                { "_Studio/LCR with Sub/9999.txt", "a result of a loudspeaker gone" },
                { "_Studio/Stereo", "<folder>" },
                { "_Studio/Stereo/2000101.tt", "the other group's curve" } };
    for (const auto& serial : kSerials)
        for (const auto& extension : { ".tt", ".txt", ".wav" })
            tree["_Studio/LCR with Sub/" + (serial + extension).toStdString()] = ("old " + serial + extension).toStdString();
    return tree;
}

// The staged copies: this calibration's thirteen files, of which the centre's
// recording could not be kept.
Tree Staged()
{
    Tree tree { { "trimora_levels.txt", "new levels" } };
    for (const auto& serial : kSerials)
        for (const auto& extension : { ".tt", ".txt", ".wav" })
            if (serial + extension != "2000103.wav")
                tree[(serial + extension).toStdString()] = ("new " + serial + extension).toStdString();
    tree["2000101.gtd"] = "new 2000101.gtd";
    return tree;
}

// What a complete step leaves: the new files, what the group held that this
// calibration does not replace, the new stamp.
Tree After()
{
    auto tree = Before();
    tree["Studio.kjv"] = kNewSetup;
    tree.erase ("_Studio/LCR with Sub/totqx.json");
    tree.erase ("_Studio/LCR with Sub/2000103.wav");
    for (const auto& [name, content] : Staged())
        tree["_Studio/LCR with Sub/" + name] = content;
    return tree;
}

class CalibrationCommitKill : public ::testing::Test
{
protected:
    struct Run
    {
        juce::File setups, pendingList;
        CalibrationResultFiles::KeptFiles kept;
    };

    // A fresh setup folder with the staged copies beside the group's folder,
    // and the step run until it is killed after `allowed` operations.
    Run CommitKilledAfter (int allowed, int* operations = nullptr, juce::Result* result = nullptr)
    {
        const auto run = temp.folder.getChildFile ("run-" + juce::String (++runs));
        Run r;
        r.setups = run.getChildFile ("Setup Files");
        r.pendingList = run.getChildFile ("System").getChildFile (SetupSaveAs::kPendingListName);
        r.setups.createDirectory();
        r.pendingList.getParentDirectory().createDirectory();
        Write (r.setups, Before());

        auto& kept = r.kept;
        kept.dsp = run.getChildFile ("DSP");
        kept.groupFolder = r.setups.getChildFile ("_Studio").getChildFile ("LCR with Sub");
        kept.staging = r.setups.getChildFile ("_Studio").getChildFile (juce::String (ProgramLeftovers::kStagingPrefix) + "0123");
        kept.skipped.add ("2000103.wav: not a regular file");
        Write (kept.staging, Staged());
        for (const auto& [name, content] : Staged())
            kept.staged.add (name);

        KilledAfter files (allowed);
        const auto outcome = CalibrationResultFiles::Commit (kept, r.setups.getChildFile ("Studio.kjv"),
                                                             juce::MemoryBlock (kNewSetup, std::strlen (kNewSetup)), r.pendingList, files);
        if (operations != nullptr)
            *operations = files.done;
        if (result != nullptr)
            *result = outcome;
        return r;
    }

    // What the next start does: the saves under way settled, the setup
    // folder's swaps, then the program's leftovers.
    static void Start (const Run& r)
    {
        SetupSaveAs::RecoverPending (r.pendingList);
        CloudSetupArchive::RecoverInterruptedSwaps (r.setups);
        ProgramLeftovers::Places places;
        places.setupFolders.add (r.setups);
        ProgramLeftovers::Remove (places);
    }

    ::testing::AssertionResult IsOldOrNewCalibration (const juce::File& setups, const juce::String& when)
    {
        const auto tree = Snapshot (setups);
        if (tree == Before() || tree == After())
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << when << ": neither the old calibration nor the new one:";
        for (const auto& [path, content] : tree)
            failure << "\n  " << path << " = " << content;
        return failure;
    }

    TempFolder temp;
    int runs = 0;
};
}

TEST_F (CalibrationCommitKill, TheStepPutsTheNewCalibrationAndItsStampInPlace)
{
    int operations = 0;
    auto result = juce::Result::ok();
    const auto whole = CommitKilledAfter (INT_MAX, &operations, &result);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (Snapshot (whole.setups), After()) << "nothing of the earlier calibration stays that this one replaces; nothing is left aside";
    EXPECT_FALSE (whole.pendingList.exists()) << "no save under way any more";
    EXPECT_EQ (whole.kept.staging, juce::File());
}

TEST_F (CalibrationCommitKill, LeavesTheOldCalibrationOrTheNewOneAfterEveryStep)
{
    int operations = 0;
    CommitKilledAfter (INT_MAX, &operations);
    ASSERT_GT (operations, 10) << "every file the group keeps is copied through the seam";

    bool oldSeen = false, newSeen = false;
    for (int kill = 0; kill <= operations; ++kill)
    {
        const auto r = CommitKilledAfter (kill);
        const bool swapLeft = ! r.setups.findChildFiles (juce::File::findFilesAndDirectories, false, ".tqx-*").isEmpty();

        LogCapture log;
        Start (r);
        const auto when = "killed after " + juce::String (kill) + " of " + juce::String (operations) + " operations";
        ASSERT_TRUE (IsOldOrNewCalibration (r.setups, when));
        // What the recovery changed, it says.
        if (swapLeft)
        {
            EXPECT_TRUE (log.Contains (r.setups.getFullPathName())) << when;
        }
        EXPECT_TRUE (SetupSaveAs::PendingFolders (r.pendingList).isEmpty()) << when;
        oldSeen = oldSeen || Snapshot (r.setups) == Before();
        newSeen = newSeen || Snapshot (r.setups) == After();
    }
    EXPECT_TRUE (oldSeen && newSeen) << "kills before and after the setup file's rename";
}

TEST_F (CalibrationCommitKill, ARecoveryKilledInItsTurnIsFinishedAtTheNextStart)
{
    int operations = 0;
    CommitKilledAfter (INT_MAX, &operations);
    int leftUnderWay = 0;
    for (int kill = 0; kill < operations; ++kill)
    {
        int recoverySteps = 0;
        {
            const auto r = CommitKilledAfter (kill);
            // A kill that left a save under way leaves its note on the disk:
            // the recovery has at least that note to take away.
            const bool underWay = r.pendingList.existsAsFile();
            leftUnderWay += underWay ? 1 : 0;
            KilledAfter counting (INT_MAX);
            SetupSaveAs::RecoverPending (r.pendingList, counting);
            recoverySteps = counting.done;
            if (underWay)
                EXPECT_GT (recoverySteps, 0) << "killed after " << kill << ": a save left under way, and the recovery did nothing";
            else
                EXPECT_EQ (recoverySteps, 0) << "killed after " << kill << ": nothing under way, yet the recovery changed the disk";
        }
        for (int second = 0; second < recoverySteps; ++second)
        {
            const auto r = CommitKilledAfter (kill);
            KilledAfter killedAgain (second);
            SetupSaveAs::RecoverPending (r.pendingList, killedAgain);
            Start (r);
            ASSERT_TRUE (IsOldOrNewCalibration (r.setups, "step killed after " + juce::String (kill) + ", recovery after "
                                                              + juce::String (second) + " operations"));
        }
    }
    // Every kill between the note and its removal leaves a recovery to kill.
    EXPECT_GT (leftUnderWay, 0) << "no kill left a save under way: no recovery was killed";
}

// A step that fails (the group's folder is not in the setup's data folder)
// changes nothing and leaves nothing aside.
TEST_F (CalibrationCommitKill, AFailedStepLeavesTheOldCalibration)
{
    const auto run = temp.folder.getChildFile ("failed");
    const auto setups = run.getChildFile ("Setup Files");
    Write (setups, Before());
    CalibrationResultFiles::KeptFiles kept;
    kept.dsp = run.getChildFile ("DSP");
    kept.groupFolder = setups.getChildFile ("_Studio").getChildFile ("LCR with Sub");
    kept.staging = setups.getChildFile ("_Studio").getChildFile (juce::String (ProgramLeftovers::kStagingPrefix) + "4567");
    Write (kept.staging, Staged());
    for (const auto& [name, content] : Staged())
        kept.staged.add (name);

    // Not the data folder of this setup file: the group's folder lies elsewhere.
    const auto outcome = CalibrationResultFiles::Commit (kept, setups.getChildFile ("Other.kjv"),
                                                         juce::MemoryBlock (kNewSetup, std::strlen (kNewSetup)), {});
    EXPECT_TRUE (outcome.failed());
    EXPECT_FALSE (kept.failure.isEmpty());
    EXPECT_EQ (Snapshot (setups), Before());
}

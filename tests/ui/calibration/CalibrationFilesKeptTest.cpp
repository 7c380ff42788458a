// "Calibration Completed", Yes: the calibration's files go into the group's
// folder around the import, and the two agree. A pipe or a folder named
// like a curve file, or a recording linked to a device, is skipped and
// named, never opened; a copy the user cancels, or one that fails, applies nothing: no
// loudspeaker plays the new calibration, the group is not stamped, the
// setup file and the group's folder stay as they were.

#include "ui/ScriptedUi.h"

#include "controller/DiscoveredNetwork.h"
#include "network/UsbAdapterLink.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/FileSizeLimit.h"
#include "support/KilledSwap.h"
#include "support/PipeWatchdog.h"
#include "support/WaitFor.h"
#include "ui/calibration/CalibrationFileKeeping.h"
#include "ui/calibration/OptimisationCompletion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include "controller/core/SystemSetup.h"

namespace
{
constexpr double kDelayBeforeMs = 1.5, kLevelBeforeDb = -4.0;

// Answers as ScriptedUi does; the progress window of one title is cancelled
// by the user as soon as it shows.
struct CancellingUi final : public ControllerUi
{
    ScriptedUi& script;
    juce::String cancelled;

    explicit CancellingUi (ScriptedUi& s) : script (s) {}

    struct Cancelled final : public Progress
    {
        void SetProgress (double) override {}
        void SetStatus (const juce::String&) override {}
        bool ShouldExit() const override { return true; }
    };

    void ShowMessage (const juce::String& title, const juce::String& text, Icon icon) override { script.ShowMessage (title, text, icon); }
    bool AskYesNo (const juce::String& title, const juce::String& text) override { return script.AskYesNo (title, text); }
    bool RunWithProgress (const juce::String& title, Task task) override
    {
        if (title != cancelled)
            return script.RunWithProgress (title, std::move (task));
        Cancelled progress;
        task (progress);
        return false;
    }
    void CloseAllWindows() override {}
};

class KeepingFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        for (uint32_t serial : { 1001u, 1002u })
            speakers[serial] = &net.Add<VirtualTwowayGen2> ("K203A", serial);
        net.Discover();
        for (uint32_t serial : { 1001u, 1002u })
        {
            net.MemberOf (serial).SetDelay (kDelayBeforeMs, false);
            net.MemberOf (serial).SetLevel (kLevelBeforeDb, false);
            net.MemberOf (serial).SendAllSettings();
        }
        net.sim.Setup().GetActiveGroup()->SetCalibrationTexts ("", "before");
        setupFile = net.sim.home.folder.getChildFile ("studio.kjv");
        ASSERT_TRUE (net.sim->WriteSetup (setupFile.getFullPathName(), true));
        group = juce::File (net.sim->GetGroupFolder());
        // An earlier calibration's files.
        Write (group, { { "1001.tt", "earlier curve" }, { "1001.txt", "earlier result" } });
        groupBefore = Snapshot (group);
        fileBefore = setupFile.loadFileAsString();

        // What the optimiser left.
        dsp = juce::File (net.sim->GetDspDir());
        ASSERT_TRUE (dsp.createDirectory());
        for (uint32_t serial : { 1001u, 1002u })
        {
            const auto uid = net.NodeOf (serial).GetUniqueName();
            ASSERT_TRUE (dsp.getChildFile (uid + ".txt").replaceWithText ("[Time_of_Flight_s] 0.00" + juce::String (serial - 996)
                                                                          + "\n[Level_dB] -3\n"));
            ASSERT_TRUE (dsp.getChildFile (uid + ".tt").replaceWithText (uid + ".gtd\n20\t1\t0\t1\n"));
            ASSERT_TRUE (dsp.getChildFile (uid + ".wav").replaceWithText ("a recording"));
        }
        net.sim->SetCloudCalibrated (false);
        net.sim->SetUi (&ui);
    }

    void TearDown() override { net.sim->SetUi (nullptr); }

    // Nothing applied: on the loudspeakers, in the models, the group, its
    // file and its folder.
    void ExpectNothingApplied()
    {
        // The loudspeakers measured get their settings back by requests of
        // their own (the completion's end): read once they have gone out.
        ASSERT_TRUE (PumpUntilTrue ([this] { return ! net.sim->IsSendingUserActions(); }, "the measured loudspeakers restored"));
        for (uint32_t serial : { 1001u, 1002u })
        {
            EXPECT_NEAR (speakers[serial]->DelayMs(), kDelayBeforeMs, 1.0 / 48.0) << serial;
            EXPECT_NEAR (net.MemberOf (serial).GetDelay(), kDelayBeforeMs, 1e-6) << serial;
            EXPECT_NEAR (net.MemberOf (serial).GetLevel(), kLevelBeforeDb, 1e-6) << serial;
        }
        EXPECT_EQ (net.sim.Setup().GetActiveGroup()->GetCalibrated(), "before");
        EXPECT_EQ (setupFile.loadFileAsString(), fileBefore);
        EXPECT_EQ (Snapshot (group), groupBefore);
        EXPECT_TRUE (group.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, ".*").isEmpty())
            << "no copy left aside";
    }

    // The completion, bounded: a copy that waits on the pipe is given a
    // writer at the deadline, and the test fails.
    OptimisationCompletion::Outcome FinishBounded (const juce::File& pipe = {})
    {
        PipeWatchdog watchdog (pipe);
        const auto outcome = OptimisationCompletion::Finish (*net.sim, false, OptimisationCompletion::LocalRoad(), {});
        EXPECT_TRUE (watchdog.Finished()) << "the completion waited on " << pipe.getFullPathName();
        return outcome;
    }

    DiscoveredNetwork net;
    std::map<uint32_t, VirtualTwowayGen2*> speakers;
    juce::File setupFile, group, dsp;
    Tree groupBefore;
    juce::String fileBefore;
    ScriptedUi ui;
};

TEST_F (KeepingFiles, APipeAndADeviceAreSkippedAndNamedTheRestIsKeptWithTheCalibration)
{
    const auto uid = net.NodeOf (1001).GetUniqueName(), other = net.NodeOf (1002).GetUniqueName();
    const auto pipe = dsp.getChildFile (uid + ".tt");
    ASSERT_TRUE (pipe.deleteFile());
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto device = dsp.getChildFile (other + ".wav");
    ASSERT_TRUE (device.deleteFile());
    ASSERT_EQ (::symlink ("/dev/zero", device.getFullPathName().toRawUTF8()), 0);
    // A folder named like a curve file, with a file inside it.
    const auto folder = dsp.getChildFile (other + ".gra");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("inside.txt").replaceWithText ("not a curve"));
    ui.answers = { true };   // "Save acoustic settings to the Group preset?"

    EXPECT_EQ (FinishBounded (pipe), OptimisationCompletion::Outcome::applied);

    // Applied and written, and the files that are files kept.
    EXPECT_TRUE (net.sim.Setup().GetActiveGroup()->GetCalibrated().startsWith ("Calibrated "));
    EXPECT_TRUE (setupFile.loadFileAsString().contains ("Group_Calibrated:" + net.sim.Setup().GetActiveGroup()->GetCalibrated()));
    for (const auto& name : { uid + ".txt", other + ".txt", other + ".tt", uid + ".wav", juce::String ("trimora_levels.txt") })
        EXPECT_EQ (group.getChildFile (name).loadFileAsString(), dsp.getChildFile (name).loadFileAsString()) << name;
    EXPECT_FALSE (group.getChildFile (uid + ".tt").exists()) << "the earlier calibration's curve does not pass for this one's";
    EXPECT_FALSE (group.getChildFile (other + ".wav").exists());
    EXPECT_FALSE (group.getChildFile (other + ".gra").exists());

    // The user is told which files were not kept.
    const auto told = ui.messages.joinIntoString ("\n");
    EXPECT_TRUE (told.contains (CalibrationPageSupport::kSkippedFilesMessage)) << told;
    EXPECT_TRUE (told.contains (uid + ".tt: not a regular file")) << told;
    EXPECT_TRUE (told.contains (other + ".wav: not a regular file")) << told;
    EXPECT_TRUE (told.contains (other + ".gra: not a regular file")) << told;
}

TEST_F (KeepingFiles, ARecordingHeavierThanAnyCaptureIsNotKept)
{
    const auto uid = net.NodeOf (1001).GetUniqueName();
    {
        // One byte past the largest capture, left sparse.
        juce::FileOutputStream out (dsp.getChildFile (uid + ".wav"));
        ASSERT_TRUE (out.openedOk() && out.setPosition (UsbAdapterLink::kLargestCaptureFileBytes) && out.writeByte ('x'));
    }
    ui.answers = { true };
    EXPECT_EQ (FinishBounded(), OptimisationCompletion::Outcome::applied);
    EXPECT_FALSE (group.getChildFile (uid + ".wav").exists());
    EXPECT_TRUE (ui.messages.joinIntoString ("\n").contains (uid + ".wav: larger than")) << ui.messages.joinIntoString ("\n");
}

TEST_F (KeepingFiles, ACancelledCopyAppliesNothing)
{
    CancellingUi cancelling (ui);
    cancelling.cancelled = CalibrationPageSupport::kKeepingFilesTitle;
    net.sim->SetUi (&cancelling);
    ui.answers = { true };

    EXPECT_NE (FinishBounded(), OptimisationCompletion::Outcome::applied);
    ExpectNothingApplied();
    EXPECT_TRUE (ui.messages.contains (CalibrationPageSupport::kKeepingStoppedMessage)) << ui.messages.joinIntoString ("\n");
}

TEST_F (KeepingFiles, ACopyThatFailsAppliesNothing)
{
    // A recording the disk has no room for (a size limit fails the write as
    // a full disk would).
    const auto uid = net.NodeOf (1001).GetUniqueName();
    ASSERT_TRUE (dsp.getChildFile (uid + ".wav").replaceWithData (juce::HeapBlock<char> (512 * 1024, true).get(), 512 * 1024));
    ui.answers = { true };

    OptimisationCompletion::Outcome outcome;
    {
        FileSizeLimit disk (256 * 1024);
        ASSERT_TRUE (disk.IsActive());
        outcome = FinishBounded();
    }
    EXPECT_NE (outcome, OptimisationCompletion::Outcome::applied);
    ExpectNothingApplied();
    EXPECT_TRUE (ui.messages.joinIntoString ("\n").contains (CalibrationPageSupport::kKeepingFailedMessage))
        << ui.messages.joinIntoString ("\n");
}
}

// What a kill leaves of the program's own writes is removed at the next
// start, with a log line each: the temporary files of setup files, ZIP
// files, data files and the swap's journal, wherever the program writes
// them. A user's file that merely looks like one stays: not hidden, another
// ending, no number where the writer puts one, a folder, a link, a pipe, or
// in a folder the program does not write.
#include "controller/setupfiles/ProgramLeftovers.h"

#include "controller/ControllerTestSupport.h"
#include "controller/setupfiles/SafeFileWriter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "controller/core/SystemSetup.h"

namespace
{
using Writer = ProgramLeftovers::Temporary::Writer;

TEST (ProgramLeftovers, TheWritersTemporaryNames)
{
    const struct { const char* name; Writer writer; const char* target; } cases[] = {
        { ".Studio A.kjv-.tmp", Writer::safeFileWriter, "Studio A.kjv" },
        { ".setup.zip-2.tmp", Writer::safeFileWriter, "setup.zip" },
        { ".2000101.tt-.tmp", Writer::safeFileWriter, "2000101.tt" },
        { ".swap.tmp-.tmp", Writer::safeFileWriter, "swap.tmp" },
        { ".swap_temp1a2b3c.tmp", Writer::framework, "swap.tmp" },
        { ".2000101_tempffffffff.wav", Writer::framework, "2000101.wav" },
        { ".2000101_temp1a2b3c_2.wav", Writer::framework, "2000101.wav" },
        { ".2000101_temp1a2b3cd2.wav", Writer::framework, "2000101.wav" },
        { "KestrovK241A204711_temp9f.txt", Writer::framework, "KestrovK241A204711.txt" },
        // Look-alikes.
        { "Studio.kjv-.tmp", Writer::none, "" },           // not hidden: not the writer's
        { ".notes-x.tmp", Writer::none, "" },              // no number
        { ".notes-.tmp.bak", Writer::none, "" },
        { ".swap_temp.tmp", Writer::none, "" },            // no hex
        { ".swap_tempXYZ.tmp", Writer::none, "" },
        { ".plan_temp12_x.txt", Writer::none, "" },
        { "Studio.kjv", Writer::none, "" },
        { ".hidden", Writer::none, "" },
    };
    for (const auto& c : cases)
    {
        const auto t = ProgramLeftovers::Classify (c.name);
        EXPECT_EQ (t.writer, c.writer) << c.name;
        if (c.writer != Writer::none)
        {
            EXPECT_EQ (t.target, c.target) << c.name;
        }
    }
}

class StartUpLeftovers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim.Setup().SetVersion ("4.1.0");
        setups = juce::File (sim->GetFolders().GetSetupFilesDir());
        ASSERT_TRUE (sim->WriteSetup (setups.getChildFile ("Studio.kjv").getFullPathName(), false));
        group = juce::File (sim->GetGroupFolder());
        ASSERT_TRUE (group.createDirectory());
        ASSERT_TRUE (group.getChildFile ("2000101.tt").replaceWithText ("curve"));
        dsp = juce::File (sim->GetDspDir());
        system = juce::File (sim->GetFolders().GetSystemDir());
        appData = sim->GetFolders().GetLogFile().getParentDirectory();
        desktop = sim->GetFolders().GetLocations().desktop;
        microphones = juce::File (sim->GetMicrophonesDir());
        for (const auto& f : { dsp, system, appData, desktop, microphones })
            ASSERT_TRUE (f.createDirectory());
    }

    // A file as a kill leaves it.
    static juce::File Leave (const juce::File& file, const juce::String& content = "cut short")
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithText (content)) << file.getFullPathName();
        return file;
    }

    // The program started again on the same folders.
    void Restart()
    {
        restarted = sim.MakeController();
        restarted->Initialise ("4.1.0");
    }

    SimController sim;
    std::unique_ptr<MainController> restarted;
    juce::File setups, group, dsp, system, appData, desktop, microphones;
};

TEST_F (StartUpLeftovers, TheProgramsOwnAreRemovedWithALogLineEach)
{
    const juce::File leftovers[] = {
        Leave (setups.getChildFile (".Studio.kjv-.tmp")),
        Leave (setups.getChildFile (".Studio A.kjv-2.tmp")),
        Leave (setups.getChildFile (".setup.zip-.tmp")),
        Leave (setups.getChildFile (".swap_temp5e0c9a1f.tmp"), "name=Studio\n"),   // put back by an older recovery
        Leave (group.getChildFile (".2000101.tt-.tmp")),
        Leave (group.getChildFile (".2000101_temp3fa0.wav")),
        Leave (group.getParentDirectory().getChildFile (".readme.txt-.tmp")),
        Leave (dsp.getChildFile (".2000101_temp77aa01.wav")),
        Leave (dsp.getChildFile (".zelbor-.tmp")),
        Leave (system.getChildFile (".recentfileslist.txt-.tmp")),
        Leave (appData.getChildFile (".TQXv4.cfg-.tmp")),
        Leave (desktop.getChildFile (".Studio.zip-.tmp")),
        Leave (microphones.getChildFile ("KestrovK241A204711_temp1bc.txt")),
    };
    const auto staging = group.getParentDirectory().getChildFile (".tqx-keeping-0123");
    Leave (staging.getChildFile ("2000101.tt"));

    LogCapture log;
    Restart();
    for (const auto& f : leftovers)
    {
        EXPECT_FALSE (f.exists()) << f.getFullPathName();
        EXPECT_TRUE (log.Contains ("Removed what an interrupted write left: " + f.getFullPathName())) << f.getFullPathName();
    }
    EXPECT_FALSE (staging.exists());
    EXPECT_TRUE (log.Contains (staging.getFullPathName()));
    EXPECT_EQ (group.getChildFile ("2000101.tt").loadFileAsString(), "curve") << "the setup's own files stay";
}

TEST_F (StartUpLeftovers, AUsersFileThatMerelyLooksLikeOneStays)
{
    const auto elsewhere = sim.home.folder.getChildFile ("Music");
    const juce::File kept[] = {
        Leave (setups.getChildFile ("Studio.kjv-.tmp")),                  // not hidden
        Leave (setups.getChildFile (".notes-x.tmp")),                     // no number
        Leave (setups.getChildFile (".notes.txt-.tmp")),                  // no setup's file
        Leave (setups.getChildFile (".swap_temp.tmp")),                   // no hex
        Leave (setups.getChildFile (".Studio_temp1a2b.kjv")),             // the framework's, but no writer of it here
        Leave (setups.getChildFile ("_Orphan/.x.tt-.tmp")),               // a data folder without its setup file
        Leave (dsp.getChildFile ("2000101_temp1a2b.wav")),                // not hidden
        Leave (dsp.getChildFile (".plan_tempXYZ.txt")),                   // no hex
        Leave (microphones.getChildFile ("other_temp1a.txt")),            // not a correction file
        Leave (system.getChildFile ("notes_temp1a.txt")),
        Leave (desktop.getChildFile (".holiday.jpg-.tmp")),               // no ZIP of a setup
        Leave (elsewhere.getChildFile (".Studio.kjv-.tmp")),              // a folder the program does not write
        Leave (sim.home.folder.getChildFile (".profile-.tmp")),
    };
    // A folder, a link and a pipe of a leftover's name.
    ASSERT_TRUE (setups.getChildFile (".Folder.kjv-.tmp").createDirectory());
    const auto link = dsp.getChildFile (".linked-.tmp");
    ASSERT_EQ (::symlink (kept[0].getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const auto pipe = dsp.getChildFile (".pipe-.tmp");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    Restart();
    for (const auto& f : kept)
        EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();
    EXPECT_TRUE (setups.getChildFile (".Folder.kjv-.tmp").isDirectory());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (pipe.exists());
    EXPECT_TRUE (kept[0].existsAsFile()) << "the link's target";
}

// Where the user saved a setup the program used, its leftovers go too; the
// same names beside a setup the program never touched stay.
TEST_F (StartUpLeftovers, TheFoldersOfTheSetupsInUseAreSearchedToo)
{
    const auto studios = sim.home.folder.getChildFile ("Studios");
    ASSERT_TRUE (studios.createDirectory());
    ASSERT_TRUE (sim->WriteSetup (studios.getChildFile ("Room.kjv").getFullPathName(), true));
    const auto inUse = Leave (studios.getChildFile (".Room.kjv-.tmp"));
    const auto data = Leave (studios.getChildFile ("_Room").getChildFile ("Group 9").getChildFile (".1.wav-.tmp"));
    const auto untouched = sim.home.folder.getChildFile ("Other");
    const auto notInUse = Leave (untouched.getChildFile (".Room.kjv-.tmp"));
    Leave (untouched.getChildFile ("Room.kjv"), "a setup");

    Restart();
    EXPECT_FALSE (inUse.exists());
    EXPECT_FALSE (data.exists());
    EXPECT_TRUE (notInUse.exists());
}

// Another program's hidden files that read like the writer's temporaries
// stay through a start and a save, however old they are: the program
// removes its own leftovers only, the start and every write by one rule.
TEST_F (StartUpLeftovers, AStrangersTemporaryFilesStayThroughAStartAndASave)
{
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    const auto leaveOld = [&] (const juce::File& file, const juce::String& content)
    {
        Leave (file, content);
        EXPECT_TRUE (file.setLastModificationTime (anHourAgo));
        return file;
    };
    juce::Array<juce::File> strangers;
    for (auto* name : { ".x-1.tmp", ".other-1.tmp", ".report-2024.tmp", ".notes.txt-3.tmp" })
        strangers.add (leaveOld (setups.getChildFile (name), juce::String ("someone else's ") + name));
    const auto ownAtStart = leaveOld (setups.getChildFile (".Studio.kjv-7.tmp"), "cut short");

    Restart();
    EXPECT_FALSE (ownAtStart.exists()) << "the program's own goes at the start";
    ASSERT_NE (restarted->GetSetup(), nullptr);
    ASSERT_EQ (restarted->GetCurrentSetupPath(), setups.getChildFile ("Studio.kjv").getFullPathName());

    // File > Save: the write sweeps the stale temporaries of its own file.
    const auto ownAtSave = leaveOld (setups.getChildFile (".Studio.kjv-8.tmp"), "cut short");
    ASSERT_TRUE (restarted->WriteSetup (restarted->GetCurrentSetupPath(), false));
    EXPECT_FALSE (ownAtSave.exists());
    for (const auto& f : strangers)
        EXPECT_EQ (f.loadFileAsString(), "someone else's " + f.getFileName()) << f.getFullPathName();
}
}

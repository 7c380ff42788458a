// The controller's setup file operations on a temporary home folder: save,
// save as, open (also of damaged and older files), the last used setup at
// start, ZIP files, and group data folders following the groups.
#include "SetupFileTestSupport.h"

#include "controller/setupfiles/FileOperations.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace SetupFileTest;

// Each test has its own simulated program. The arrow on sim reaches the controller under test, the
// dot reaches what surrounds it: home folder, settings, network and the open setup. What the
// controller tells the user collects in ui.messages, so a test can check that something was said,
// or that nothing was.
struct SetupFiles : public ::testing::Test
{
    SimController sim;
    RecordingUi ui;

    SetupFiles() { sim->SetUi (&ui); }

    juce::File SetupDir() { return sim->GetFolders().GetSetupFilesDir(); }
    juce::File InSetupDir (const juce::String& name) { return SetupDir().getChildFile (name); }

    // Saves the open setup as the named file in the Setup Files folder.
    juce::File Save (const juce::String& name)
    {
        // The second argument of WriteSetup is false for a plain save and true for Save As, which
        // also copies the data folder. Saving makes the file the open setup, puts it first in the
        // recent list and records it as the last used one, and many tests below rely on that.
        const auto file = InSetupDir (name);
        EXPECT_TRUE (sim->WriteSetup (file.getFullPathName(), false));
        return file;
    }

    // Makes the parent folders as needed and replaces what the file held. The bytes are written by
    // length, so line ends stay as given. Returning the file lets a call be used inside a larger
    // expression, as the FolderIsAFile case does.
    juce::File Put (const juce::File& file, const std::string& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (text.data(), text.size());
        return file;
    }

    juce::StringArray RecentFiles() { return sim->GetRecentFiles(); }
    juce::String LastUsed() { return sim.settings.getValue ("lastUsedSetup"); }
};

// Keeps every byte, including NULs and both characters of a CR LF, so that files can be compared
// exactly.
std::string BytesOf (const juce::File& f)
{
    const auto bytes = TempFolder::ReadBytes (f);
    return std::string (bytes.begin(), bytes.end());
}

// Names below the folder, relative, sorted; hidden temporary files included.
juce::StringArray Tree (const juce::File& folder)
{
    juce::StringArray names;
    // The search is recursive and lists folders as well as files, so an empty folder left behind
    // shows up too.
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"))
        names.add (f.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

// ---- start ------------------------------------------------------------------------------------

TEST_F (SetupFiles, StartMakesTheFoldersAndTheVersionFile)
{
    const auto root = sim.home.folder.getChildFile ("Documents/Kestrov/TQX4");
    EXPECT_EQ (sim->GetRootDir(), root.getFullPathName());
    EXPECT_EQ (sim->GetSetupFilesDir(), root.getChildFile ("Setup Files").getFullPathName());
    EXPECT_EQ (sim->GetDspDir(), root.getChildFile ("DSP").getFullPathName());
    EXPECT_EQ (Tree (root), juce::StringArray ("DSP", "DSP/Microphones", "Setup Files", "System", "System/version.txt"));
    // The length is passed because a string made from the literal alone would end before the NUL.
    // The file holds the five characters of the version and one NUL, six bytes in all.
    EXPECT_EQ (BytesOf (root.getChildFile ("System/version.txt")), std::string ("4.1.0\0", 6));
    EXPECT_EQ (sim->GetOlderSetupsDir(), sim.home.folder.getChildFile ("Kestrov/TQXv3/Setup Files").getFullPathName());
}

TEST_F (SetupFiles, RestartReopensTheLastUsedSetupWithItsVolumeWithinTheMaximum)
{
    // The volume of -20 lies above the maximum of -30 set next, so after the restart the setup,
    // the controller and the engine must all stand at -30.
    sim.Setup().SetVolume (-20.0f);
    sim.Setup().SetVolumeMaxLimit (-30.0f);
    sim.Setup().AddGroup();
    const auto file = Save ("Studio.kjv");
    InSetupDir ("Other.kjv").replaceWithText ("x");
    sim->OpenSetup (InSetupDir ("Other.kjv").getFullPathName());   // fails: the list keeps Studio only
    // The old controller is gone before the new one is made, while the home folder and the
    // settings live on in sim. That makes this a restart and not a second program beside the
    // first.
    sim.controller.reset();

    sim.controller = sim.MakeController();
    CountingFeedback feedback;
    // The feedback is attached before Initialise so that the report sent during the start is
    // counted. Exactly one is expected.
    sim->SetRemoteFeedback (&feedback);
    sim->Initialise ("4.1.0");

    EXPECT_TRUE (sim->IsSetupLoaded());
    EXPECT_EQ (sim->GetCurrentSetupPath(), file.getFullPathName());
    // A new setup has one group and the test added one, so two groups show that the file was read
    // and not replaced by a new setup.
    EXPECT_EQ (sim.Setup().GetGroupCount(), 2);
    EXPECT_EQ (sim->GetVolume(), -30.0f);
    EXPECT_EQ (sim.Setup().GetVolume(), -30.0f);
    EXPECT_EQ (feedback.volume, 1);
    EXPECT_EQ (sim->GetEngine()->GetMasterLevel(), -30.0f) << "sent to the loudspeakers once the adapter is there";
    EXPECT_EQ (RecentFiles(), juce::StringArray (file.getFullPathName()));
}

struct BrokenLastSetup
{
    const char* name;
    std::string content;    // empty: no file at all
};

class LastUsedSetupBroken : public ::testing::TestWithParam<BrokenLastSetup> {};

// Covers a last used setup that is absent or cannot be read. In both cases the program starts with
// a new setup of one group, no path and silence; a file that is there keeps its bytes.
TEST_P (LastUsedSetupBroken, StartsWithANewSetupAndLeavesTheFile)
{
    // With false the start is left to the test, so the file and the setting can be put in place
    // before Initialise looks for them.
    SimController sim (false);
    RecordingUi ui;
    sim->SetUi (&ui);
    const auto file = sim.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files/Studio.kjv");
    if (! GetParam().content.empty())
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (GetParam().content.data(), GetParam().content.size());
    }
    sim.settings.setValue ("lastUsedSetup", file.getFullPathName());

    sim->Initialise ("4.1.0");

    EXPECT_FALSE (sim->IsSetupLoaded());
    EXPECT_EQ (sim.Setup().GetGroupCount(), 1);
    EXPECT_TRUE (sim->GetCurrentSetupPath().isEmpty());
    EXPECT_EQ (sim->GetVolume(), MainController::kSilenceDb);
    if (GetParam().content.empty())
    {
        EXPECT_TRUE (ui.messages.isEmpty()) << "a setup deleted since is no error";
    }
    else
    {
        EXPECT_EQ (BytesOf (file), GetParam().content);
    }
}

// Damaged announces two groups and holds one. NoGroups agrees with its own count, but a setup
// without a group is not accepted either.
INSTANTIATE_TEST_SUITE_P (Files, LastUsedSetupBroken, ::testing::Values (
    BrokenLastSetup { "Missing", "" },
    BrokenLastSetup { "Damaged", Header ({ "Groups: 2" }) + GroupBlock ("A", {}) },
    BrokenLastSetup { "NoGroups", Header ({ "Groups: 0" }) }),
    [] (const auto& info) { return std::string (info.param.name); });

// Something is at the last used setup's path, but no setup file: a folder,
// a link round in a loop, a link to nothing, a pipe. The program starts with
// a new setup, as for a damaged file, and says why in a box and the log;
// the thing at the path stays as it was.
TEST (LastUsedSetupNoFile, StartsWithANewSetupAndSaysWhy)
{
    // Each case gives a function that puts something at the path and the sentence expected in the
    // message box and in the log.
    const struct
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        const char* why;
    } cases[] = {
        { "folder", [] (const juce::File& f) { ASSERT_TRUE (f.getChildFile ("inside.kjv").create().wasOk()); },
          "The setup file is a folder and was not opened:" },
        { "link loop", [] (const juce::File& f)
          {
              // Studio.kjv leads to B.kjv and B.kjv leads back. The first link can be made before
              // B.kjv exists, because symlink does not check its target.
              ASSERT_EQ (::symlink (f.getSiblingFile ("B.kjv").getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()), 0);
              ASSERT_EQ (::symlink (f.getFullPathName().toRawUTF8(), f.getSiblingFile ("B.kjv").getFullPathName().toRawUTF8()), 0);
          },
          "The setup file is a link that leads to no file and was not opened:" },
        { "link to nothing", [] (const juce::File& f)
          { ASSERT_EQ (::symlink (f.getSiblingFile ("gone.kjv").getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()), 0); },
          "The setup file is a link that leads to no file and was not opened:" },
        { "pipe", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); },
          "The setup file is not a regular file and was not opened:" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimController sim (false);
        RecordingUi ui;
        sim->SetUi (&ui);
        const auto file = sim.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files/Studio.kjv");
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        // A failed ASSERT inside make leaves only that function. The test goes on and the checks
        // below then fail as well.
        c.make (file);
        sim.settings.setValue ("lastUsedSetup", file.getFullPathName());

        LogCapture log;
        // Opening a pipe for reading normally waits until something writes to it, so the kind of
        // entry has to be known before the file is opened. Otherwise the pipe case would hang
        // here.
        sim->Initialise ("4.1.0");

        EXPECT_FALSE (sim->IsSetupLoaded());
        EXPECT_TRUE (sim->GetCurrentSetupPath().isEmpty());
        EXPECT_EQ (sim.Setup().GetGroupCount(), 1);
        // The box shows the sentence with "Error: " in front, the log has it without. Both end
        // with the full path.
        const auto told = juce::String ("Error: ") + c.why + " " + file.getFullPathName();
        EXPECT_EQ (ui.messages, juce::StringArray (told));
        EXPECT_TRUE (log.Contains (juce::String (c.why) + " " + file.getFullPathName())) << log.Lines().joinIntoString ("\n");
        EXPECT_FALSE (log.Contains ("Last used setup not found")) << "something is there";
        EXPECT_EQ (sim.settings.getValue ("lastUsedSetup"), file.getFullPathName()) << "kept for when it is mended";
        const juce::String name (c.name);
        // KindOf must report the link itself and not what it leads to: the loop and the link to
        // nothing both count as link, although neither reaches a file.
        EXPECT_EQ (FileOperations::KindOf (file), name == "folder" ? FileOperations::EntryKind::folder
                                                 : name == "pipe"   ? FileOperations::EntryKind::other
                                                                    : FileOperations::EntryKind::link);
    }
}

TEST_F (SetupFiles, RecentListAtStartDropsFilesDeletedSince)
{
    const auto a = Save ("A.kjv");
    const auto b = Save ("B.kjv");
    // The newest file comes first, so B stands before A.
    ASSERT_EQ (RecentFiles(), juce::StringArray (b.getFullPathName(), a.getFullPathName()));
    a.deleteFile();
    sim.controller.reset();

    sim.controller = sim.MakeController();
    sim->Initialise ("4.1.0");
    EXPECT_EQ (RecentFiles(), juce::StringArray (b.getFullPathName()));
    juce::String path;
    // Positions count from 0. With A dropped, B is at 0 and a request for position 1 returns
    // false.
    EXPECT_TRUE (sim->GetRecentFile (0, path));
    EXPECT_EQ (path, b.getFullPathName());
    EXPECT_FALSE (sim->GetRecentFile (1, path));
}

// ---- writing --------------------------------------------------------------------------------

TEST_F (SetupFiles, SaveTrimsTheNameAndRemembersTheFile)
{
    LogCapture log;
    // The blanks stand on both sides of the name but inside the file name as a whole, one pair of
    // them just before the extension. The name has to be trimmed apart from its extension to give
    // "Studio A.kjv".
    const auto path = SetupDir().getFullPathName() + "/  Studio A  .kjv";
    ASSERT_TRUE (sim->WriteSetup (path, false));

    const auto file = InSetupDir ("Studio A.kjv");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (sim->GetCurrentSetupPath(), file.getFullPathName());
    EXPECT_EQ (sim->GetSetupFileName(), "Studio A.kjv");
    EXPECT_EQ (sim->GetCurrentSetupDir(), SetupDir().getFullPathName());
    EXPECT_TRUE (sim->IsSetupLoaded());
    EXPECT_EQ (LastUsed(), file.getFullPathName());
    EXPECT_EQ (RecentFiles(), juce::StringArray (file.getFullPathName()));
    // The recent list is a text file with one path per line, each ended by CR LF.
    EXPECT_EQ (BytesOf (sim->GetFolders().GetSystemDir().getChildFile ("recentfileslist.txt")), (file.getFullPathName() + "\r\n").toStdString());
    EXPECT_TRUE (log.Contains ("WriteSetup START"));
    // The log text is matched letter for letter, so the message and this line have to change
    // together.
    EXPECT_TRUE (log.Contains ("\tWriting compeleted."));
    EXPECT_EQ (Tree (SetupDir()), juce::StringArray ("Studio A.kjv")) << "no temporary file is left";

    bool ok = false;
    auto back = Read (BytesOf (file), ok);
    EXPECT_TRUE (ok);
}

TEST_F (SetupFiles, SaveTakesTheVersionOfTheAdapterThere)
{
    // The version is known only once the adapter is online, which takes a few passes of the
    // controller.
    sim.Ticks (3);
    ASSERT_TRUE (sim->GetAdapter()->IsOnline());
    const auto version = sim->GetAdapter()->GetDspVersion();
    ASSERT_TRUE (version.isNotEmpty());
    const auto file = Save ("Studio.kjv");
    // The line ends on both sides belong to the search, so the whole line has to match and not
    // just a part of it.
    EXPECT_NE (BytesOf (file).find (("\r\nAdapter_SW_Version: " + version + "\r\n").toStdString()), std::string::npos);
}

TEST_F (SetupFiles, SaveWithoutAPathWritesNothing)
{
    LogCapture log;
    // An empty path means there is no file to save to. The call returns false before any log line
    // or message, unlike a name that is refused, which gives a message.
    EXPECT_FALSE (sim->WriteSetup ({}, false));
    EXPECT_FALSE (log.Contains ("WriteSetup START"));
    EXPECT_TRUE (ui.messages.isEmpty());
    EXPECT_TRUE (Tree (SetupDir()).isEmpty());
}

TEST_F (SetupFiles, SaveRefusesNamesThatAreNone)
{
    // After trimming, the first name is empty; the second has nothing before its extension; the
    // third holds a control character. The hex escape ends after 01 because n is not a hex digit.
    // Each refusal gives one message, so three are expected.
    for (const auto* name : { "/   .kjv", "/.kjv", "/bad\x01name.kjv" })
    {
        EXPECT_FALSE (sim->WriteSetup (SetupDir().getFullPathName() + name, false)) << name;
    }
    EXPECT_EQ (ui.messages.size(), 3);
    EXPECT_TRUE (Tree (SetupDir()).isEmpty());
}

TEST_F (SetupFiles, SaveAsCopiesTheDataFolder)
{
    Save ("Studio.kjv");
    // The data folder stands beside the setup file and is named after it with an underscore in
    // front, so Studio.kjv has _Studio.
    Put (InSetupDir ("_Studio/Group_1/result.txt"), "calibration");
    ASSERT_TRUE (sim->WriteSetup (InSetupDir ("Copy.kjv").getFullPathName(), true));

    EXPECT_EQ (InSetupDir ("_Copy/Group_1/result.txt").loadFileAsString(), "calibration");
    EXPECT_TRUE (InSetupDir ("_Studio/Group_1/result.txt").existsAsFile());
    EXPECT_EQ (sim->GetCurrentSetupPath(), InSetupDir ("Copy.kjv").getFullPathName());
    EXPECT_EQ (RecentFiles()[0], InSetupDir ("Copy.kjv").getFullPathName());

    // Onto its own name: the folders are the same and nothing is copied.
    LogCapture log;
    ASSERT_TRUE (sim->WriteSetup (InSetupDir ("Copy.kjv").getFullPathName(), true));
    EXPECT_FALSE (log.Contains ("Cannot doublicate"));
    EXPECT_EQ (Tree (InSetupDir ("_Copy")), juce::StringArray ("Group_1", "Group_1/result.txt"));
}

// A save that cannot complete, and how it is brought about.
struct FailedSave
{
    // The target function may first build the obstacle, such as a folder with the target's name,
    // and then returns the path to save to. It is called after the good save, so Studio.kjv
    // already exists.
    const char* name;
    std::function<juce::File (SetupFiles&)> target;   // where the save goes
    rlim_t fileSizeLimit;                             // 0: none
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one SetupFiles already has.
class SaveFailure : public SetupFiles, public ::testing::WithParamInterface<FailedSave> {};

TEST_P (SaveFailure, LeavesTheOldFileWholeAndTheSetupWhereItWas)
{
    const auto studio = Save ("Studio.kjv");
    const auto before = BytesOf (studio);
    const auto recentBefore = RecentFiles();
    sim.Setup().AddGroup();   // a change the failed save would have carried

    const auto target = GetParam().target (*this);
    bool saved = true;
    {
        // The limit is lifted at the end of this block, so it covers the save and not the checks
        // that follow.
        std::unique_ptr<FileSizeLimit> full;
        if (GetParam().fileSizeLimit > 0)
        {
            full = std::make_unique<FileSizeLimit> (GetParam().fileSizeLimit);
            ASSERT_TRUE (full->IsActive());
        }
        saved = sim->WriteSetup (target.getFullPathName(), false);
    }

    EXPECT_FALSE (saved);
    // The old bytes must survive even when the save was aimed at this very file, as in
    // DiskFullOverTheOpenFile. Path, recent list and setting must also still name the last save
    // that worked.
    EXPECT_EQ (BytesOf (studio), before);
    EXPECT_EQ (sim->GetCurrentSetupPath(), studio.getFullPathName());
    EXPECT_EQ (RecentFiles(), recentBefore);
    EXPECT_EQ (LastUsed(), studio.getFullPathName());
    ASSERT_EQ (ui.messages.size(), 1);
    EXPECT_TRUE (ui.messages[0].startsWith ("Error: "));
    // The whole tree is searched, so a temporary file in a subfolder would be found too.
    for (auto& name : Tree (SetupDir()))
    {
        EXPECT_FALSE (name.endsWith (".tmp")) << name;
    }
}

// A limit of 200 bytes is less than a setup file needs, so writing stops part of the way as on a
// full disk. The two cases without a limit fail because the target's folder is a file or the
// target itself is a folder.
INSTANTIATE_TEST_SUITE_P (Causes, SaveFailure, ::testing::Values (
    FailedSave { "DiskFullOverTheOpenFile", [] (SetupFiles& f) { return f.InSetupDir ("Studio.kjv"); }, 200 },
    FailedSave { "DiskFullSavingAs", [] (SetupFiles& f) { return f.InSetupDir ("Other.kjv"); }, 200 },
    FailedSave { "FolderIsAFile", [] (SetupFiles& f) { return f.Put (f.InSetupDir ("plain"), "x").getChildFile ("Other.kjv"); }, 0 },
    FailedSave { "TargetIsAFolder", [] (SetupFiles& f) { f.InSetupDir ("Busy.kjv").createDirectory(); return f.InSetupDir ("Busy.kjv"); }, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// ---- opening -----------------------------------------------------------------------------------

TEST_F (SetupFiles, OpenReplacesTheSetup)
{
    sim.Setup().AddGroup();
    sim.Setup().AddGroup();
    const auto file = Save ("Three.kjv");
    sim->NewSetup();
    Save ("One.kjv");
    // Only the address is kept for comparison. It must not be used to reach the setup after
    // OpenSetup has put another in its place.
    auto* before = sim->GetSetup();

    ASSERT_TRUE (sim->OpenSetup (file.getFullPathName()));
    EXPECT_NE (sim->GetSetup(), before);
    EXPECT_EQ (sim.Setup().GetGroupCount(), 3);
    EXPECT_EQ (sim->GetCurrentSetupPath(), file.getFullPathName());
    EXPECT_EQ (LastUsed(), file.getFullPathName());
    // Opening counts as use: One.kjv was saved last, but Three.kjv moves to the front when it is
    // opened.
    EXPECT_EQ (RecentFiles(), juce::StringArray (file.getFullPathName(), InSetupDir ("One.kjv").getFullPathName()));
    EXPECT_TRUE (sim->IsSetupLoaded());
    EXPECT_TRUE (sim->IsRunning());
    EXPECT_FALSE (sim->GetAdapter()->IsOnline()) << "the next pass handshakes the adapter anew";
}

TEST_F (SetupFiles, SetupSavedBeforeAnyLoudspeakerWasFoundOpensEmpty)
{
    const auto file = Save ("Empty.kjv");
    // The file must really say that there are no devices, or the test would not cover reading an
    // empty node list.
    ASSERT_NE (BytesOf (file).find ("Devices: 0\r\n"), std::string::npos);
    sim->NewSetup();

    ASSERT_TRUE (sim->OpenSetup (file.getFullPathName()));
    EXPECT_EQ (sim.Setup().GetNodeCount(), 0);
    EXPECT_EQ (sim.Setup().GetGroupCount(), 1);
    EXPECT_TRUE (sim->IsSetupLoaded());
}

TEST_F (SetupFiles, OpenedSetupMeetsItsLoudspeakers)
{
    // The loudspeaker is added to the simulated network only. The node in the setup comes from the
    // discovery passes that follow.
    sim.AddLoudspeaker (2000101);
    sim.TicksThroughDiscovery();
    ASSERT_EQ (sim.Setup().GetNodeCount(), 1);
    const auto file = Save ("One.kjv");
    sim->NewSetup();

    ASSERT_TRUE (sim->OpenSetup (file.getFullPathName()));
    ASSERT_EQ (sim.Setup().GetNodeCount(), 1);
    // The group's member is a device model that belongs to the node. After reading, the node must
    // point to this same object and not to an equal one.
    auto* member = sim.Setup().GetActiveGroup()->FindMemberFor (*sim.Setup().GetNode (0));
    ASSERT_NE (member, nullptr);
    EXPECT_EQ (sim.Setup().GetNode (0)->GetDeviceModel(), member) << "the active group is activated on reading";
    sim.TicksThroughDiscovery();
    EXPECT_EQ (sim.Setup().GetNodeCount(), 1) << "the loudspeaker is bound to its node, not added again";
    EXPECT_TRUE (sim.Setup().GetNode (0)->IsOnline());
    ASSERT_NE (sim->FindNodeByBarcode (sim.Setup().GetNode (0)->GetBarcode()), nullptr);
    EXPECT_EQ (sim->FindNodeByBarcode ("no such barcode"), nullptr);
}

struct FailedOpen
{
    const char* name;
    std::function<juce::File (SetupFiles&)> file;
};

class OpenFailure : public SetupFiles, public ::testing::WithParamInterface<FailedOpen> {};

// A failed open must change nothing: the same setup object, path, recent list and setting, with
// the controller still running and one message that names the file.
TEST_P (OpenFailure, KeepsTheOpenSetupAndItsPath)
{
    sim.Setup().AddGroup();
    const auto studio = Save ("Studio.kjv");
    const auto recentBefore = RecentFiles();
    auto* open = sim->GetSetup();
    const auto failing = GetParam().file (*this);
    // For the Missing and Folder cases there are no bytes to read, so the string stays empty and
    // the check at the end is skipped.
    const auto failingBytes = failing.existsAsFile() ? BytesOf (failing) : std::string();

    EXPECT_FALSE (sim->OpenSetup (failing.getFullPathName()));
    EXPECT_EQ (sim->GetSetup(), open);
    EXPECT_EQ (sim.Setup().GetGroupCount(), 2);
    EXPECT_EQ (sim->GetCurrentSetupPath(), studio.getFullPathName());
    EXPECT_EQ (RecentFiles(), recentBefore);
    EXPECT_EQ (LastUsed(), studio.getFullPathName());
    EXPECT_TRUE (sim->IsRunning());
    EXPECT_TRUE (sim->IsSetupLoaded());
    // A file chosen by the user that does not exist is reported, whereas at start a last used
    // setup deleted since is passed over without a message.
    ASSERT_EQ (ui.messages.size(), 1);
    EXPECT_TRUE (ui.messages[0].contains (failing.getFileName()));

    // The next save goes to the open setup's own file, never to the one that failed.
    ASSERT_TRUE (sim->WriteSetup (sim->GetCurrentSetupPath(), false));
    if (failing.existsAsFile())
    {
        EXPECT_EQ (BytesOf (failing), failingBytes);
    }
}

// Besides a path without a file and a folder, the cases are a file of no bytes, a setup that ends
// within its second group, and plain text that is no setup.
INSTANTIATE_TEST_SUITE_P (Files, OpenFailure, ::testing::Values (
    FailedOpen { "Missing", [] (SetupFiles& f) { return f.InSetupDir ("Missing.kjv"); } },
    FailedOpen { "Folder", [] (SetupFiles& f) { f.InSetupDir ("Folder.kjv").createDirectory(); return f.InSetupDir ("Folder.kjv"); } },
    FailedOpen { "Empty", [] (SetupFiles& f) { return f.Put (f.InSetupDir ("Empty.kjv"), ""); } },
    FailedOpen { "CutInAGroup", [] (SetupFiles& f) {
        return f.Put (f.InSetupDir ("Cut.kjv"), Header ({ "Groups: 2" }) + GroupBlock ("A", {}) + GroupBlock ("B", {}, {}, false)); } },
    FailedOpen { "NotASetup", [] (SetupFiles& f) { return f.Put (f.InSetupDir ("Notes.kjv"), "Dear diary,\r\ntoday: nothing\r\n"); } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (SetupFiles, OpenWithAnEmptyPathDoesNothing)
{
    auto* open = sim->GetSetup();
    // An empty path returns false without a message, as it does for saving.
    EXPECT_FALSE (sim->OpenSetup ({}));
    EXPECT_EQ (sim->GetSetup(), open);
    EXPECT_TRUE (ui.messages.isEmpty());
}

// ---- setups of the previous generation ------------------------------------------------------------

struct OlderSetupFiles : public SetupFiles
{
    // The order of these two members matters, because older is made from olderFolder. Both may use
    // the home folder of sim, since the base class is constructed first.
    juce::File olderFolder = sim.home.folder.getChildFile ("Kestrov/TQXv3/Setup Files");
    juce::File older = olderFolder.getChildFile ("Studio.kjv");

    OlderSetupFiles()
    {
        olderFolder.createDirectory();
        EXPECT_TRUE (FixtureFolder().getChildFile ("older_grid7.kjv").copyFileTo (older));
        // The older setup has a data folder too, so the tests can follow whether it goes along
        // with the conversion.
        Put (olderFolder.getChildFile ("_Studio/Mix/result.txt"), "older calibration");
    }
};

TEST_F (SetupFiles, SettingsAreWrittenAtOnceWhenTheLastUsedSetupChanges)
{
    Save ("Studio.kjv");
    ASSERT_TRUE (sim->WriteSetup (InSetupDir ("Studio B.kjv").getFullPathName(), true));   // Save As
    // The list gets an entry each time the settings are written at once, holding the last used
    // setup of that moment. Two different files give two entries in the order of saving.
    EXPECT_EQ (sim.settingsWrittenAtOnce,
               juce::StringArray (InSetupDir ("Studio.kjv").getFullPathName(), InSetupDir ("Studio B.kjv").getFullPathName()));

    // Saving the same file again changes nothing in the settings.
    ASSERT_TRUE (sim->WriteSetup (sim->GetCurrentSetupPath(), false));
    EXPECT_EQ (sim.settingsWrittenAtOnce.size(), 2);
}

// Opening an older file reads it, moves its layout, saves the result under the same name in the
// Setup Files folder and copies the data folder. From then on the new file is the open setup, and
// the older one is only a source.
TEST_F (OlderSetupFiles, AreConvertedIntoTheSetupFolder)
{
    const auto olderBytes = BytesOf (older);
    ASSERT_TRUE (sim->OpenSetup (older.getFullPathName()));

    const auto converted = InSetupDir ("Studio.kjv");
    EXPECT_EQ (sim->GetCurrentSetupPath(), converted.getFullPathName());
    EXPECT_EQ (BytesOf (older), olderBytes) << "the older file stays as it was";
    EXPECT_NE (BytesOf (converted).find ("Magic: TQX4_v2\r\n"), std::string::npos);
    EXPECT_EQ (InSetupDir ("_Studio/Mix/result.txt").loadFileAsString(), "older calibration");
    EXPECT_EQ (RecentFiles()[0], converted.getFullPathName());
    EXPECT_EQ (LastUsed(), converted.getFullPathName());
    EXPECT_EQ (sim.Setup().GetGridSize(), 8);
    // The user is told once, as information and not as an error.
    EXPECT_TRUE (ui.messages.size() == 1 && ui.messages[0].startsWith ("Info: "));
    EXPECT_EQ (sim.settingsWrittenAtOnce, juce::StringArray (converted.getFullPathName())) << "a crash now must not convert it again";

    bool ok = false;
    auto reread = Read (BytesOf (converted), ok);
    ASSERT_TRUE (ok);
    // Reading the saved file again shows that it carries the new format, so opening it later does
    // not convert it a second time.
    EXPECT_FALSE (reread->ConvertOldLayout());
}

TEST_F (OlderSetupFiles, NeverOverwriteASetupOfTheSameName)
{
    // The name is taken before the older setup is opened, and its data folder already holds
    // something. Neither may be changed.
    Save ("Studio.kjv");
    Put (InSetupDir ("_Studio/Group_1/result.txt"), "this generation's calibration");
    const auto existing = BytesOf (InSetupDir ("Studio.kjv"));

    ASSERT_TRUE (sim->OpenSetup (older.getFullPathName()));

    // The number goes into the file name and the data folder alike: "Studio (2).kjv" has "_Studio
    // (2)". The two calibrations therefore stay apart.
    EXPECT_EQ (sim->GetCurrentSetupPath(), InSetupDir ("Studio (2).kjv").getFullPathName());
    EXPECT_EQ (BytesOf (InSetupDir ("Studio.kjv")), existing);
    EXPECT_EQ (Tree (InSetupDir ("_Studio")), juce::StringArray ("Group_1", "Group_1/result.txt"));
    EXPECT_EQ (InSetupDir ("_Studio (2)/Mix/result.txt").loadFileAsString(), "older calibration");
}

TEST_F (OlderSetupFiles, OneInTheSetupFolderItselfGetsASiblingCopy)
{
    const auto inPlace = InSetupDir ("Studio.kjv");
    ASSERT_TRUE (older.copyFileTo (inPlace));
    const auto olderBytes = BytesOf (inPlace);

    // The older file itself holds the name in the target folder, so the converted one gets the
    // next free name and the older bytes stay as they are.
    ASSERT_TRUE (sim->OpenSetup (inPlace.getFullPathName()));
    EXPECT_EQ (BytesOf (inPlace), olderBytes);
    EXPECT_EQ (sim->GetCurrentSetupPath(), InSetupDir ("Studio (2).kjv").getFullPathName());
}

TEST_F (OlderSetupFiles, ThatCannotBeSavedAreNotSavedOverTheOlderFile)
{
    // The Setup Files folder is gone and a file is in its way.
    SetupDir().deleteRecursively();
    SetupDir().replaceWithText ("in the way");
    const auto olderBytes = BytesOf (older);

    // Opening still succeeds when the converted copy cannot be written, but the setup then has no
    // path. The plain save below gets that empty path and returns false, so it cannot reach the
    // older file.
    ASSERT_TRUE (sim->OpenSetup (older.getFullPathName())) << "the setup itself read fine";
    EXPECT_TRUE (sim->GetCurrentSetupPath().isEmpty());
    ASSERT_FALSE (sim->WriteSetup (sim->GetCurrentSetupPath(), false));
    EXPECT_EQ (BytesOf (older), olderBytes);
}

// ---- ZIP files ----------------------------------------------------------------------------------------

juce::StringArray ZipEntries (const juce::File& zip)
{
    juce::ZipFile z (zip);
    juce::StringArray names;
    for (int i = 0; i < z.getNumEntries(); ++i)
        names.add (z.getEntry (i)->filename);
    // The order takes account of case: capital letters come before the underscore and the
    // underscore before small letters. "Studio.kjv" therefore stands before "_Studio/..." and
    // "tqx4.log" comes last.
    names.sort (false);
    return names;
}

TEST_F (SetupFiles, ZipOfASavedSetupHoldsFileDataAndLog)
{
    Put (sim->GetFolders().GetLogFile(), "TQX4 starting...");
    Save ("Studio.kjv");
    Put (InSetupDir ("_Studio/Group_1/result.txt"), "r");
    Put (InSetupDir ("_Studio/Group_1/curves/c.txt"), "c");
    // An archive of the same name is already there. The new one must replace it, so the entry list
    // below may hold nothing of it.
    Put (InSetupDir ("setup.zip"), "an older archive");

    ASSERT_TRUE (sim->ZipSetup ("SetupDir"));
    const auto zip = InSetupDir ("setup.zip");
    EXPECT_EQ (ZipEntries (zip), juce::StringArray ("Studio.kjv", "_Studio/Group_1/curves/c.txt", "_Studio/Group_1/result.txt", "tqx4.log"));

    juce::ZipFile z (zip);
    // The caller owns the stream. It is declared after z, so it is destroyed before the archive it
    // reads from.
    std::unique_ptr<juce::InputStream> in (z.createStreamForEntry (*z.getEntry ("_Studio/Group_1/result.txt")));
    ASSERT_NE (in, nullptr);
    EXPECT_EQ (in->readEntireStreamAsString(), "r");

    // Entries are stored as they are, not compressed.
    EXPECT_NE (BytesOf (zip).find ("TQX4 starting..."), std::string::npos);

    // On the desktop the archive takes the name of the setup, Studio.zip, while in the setup
    // folder it is called setup.zip. The contents are the same.
    ASSERT_TRUE (sim->ZipSetup ("Desktop"));
    EXPECT_EQ (ZipEntries (sim.home.folder.getChildFile ("Desktop/Studio.zip")), ZipEntries (zip));
}

TEST_F (SetupFiles, ZipSkipsLinksInTheDataFolderAsTheFolderCopyDoes)
{
    Put (sim->GetFolders().GetLogFile(), "TQX4 starting...");
    Save ("Studio.kjv");
    Put (InSetupDir ("_Studio/Group_1/result.txt"), "r");
    // Files outside the setup that links in its data folder lead to.
    const auto outside = sim.home.folder.getChildFile ("private");
    Put (outside.getChildFile ("secret.txt"), "not for support");
    // The file the call is made on is the target and the argument is the link to create. One link
    // leads to a file and the other to a whole folder, and neither may appear in the archive.
    ASSERT_TRUE (outside.getChildFile ("secret.txt").createSymbolicLink (InSetupDir ("_Studio/Group_1/linked.txt"), true));
    ASSERT_TRUE (outside.createSymbolicLink (InSetupDir ("_Studio/Group_1/linkedFolder"), true));

    ASSERT_TRUE (sim->ZipSetup ("SetupDir"));
    EXPECT_EQ (ZipEntries (InSetupDir ("setup.zip")), juce::StringArray ("Studio.kjv", "_Studio/Group_1/result.txt", "tqx4.log"));
    // Entries are stored uncompressed, so the text would be found in the archive's bytes if the
    // file had been packed under any name.
    EXPECT_EQ (BytesOf (InSetupDir ("setup.zip")).find ("not for support"), std::string::npos);
}

TEST_F (SetupFiles, ZipDoesNotFollowADataFolderThatIsItselfALink)
{
    Put (sim->GetFolders().GetLogFile(), "TQX4 starting...");
    Save ("Studio.kjv");
    const auto dataFolder = InSetupDir ("_Studio");
    // The path has to be free before the link can take the place of the data folder.
    dataFolder.deleteRecursively();
    const auto outside = sim.home.folder.getChildFile ("private");
    Put (outside.getChildFile ("Group_1/secret.txt"), "not for support");
    ASSERT_TRUE (outside.createSymbolicLink (dataFolder, true));
    ASSERT_TRUE (dataFolder.isSymbolicLink());

    ASSERT_TRUE (sim->ZipSetup ("SetupDir"));
    // Checking the entries inside the folder is not enough here: the files behind this link are
    // ordinary files, so the folder itself has to be tested before it is searched.
    EXPECT_EQ (ZipEntries (InSetupDir ("setup.zip")), juce::StringArray ("Studio.kjv", "tqx4.log"));
    EXPECT_EQ (BytesOf (InSetupDir ("setup.zip")).find ("not for support"), std::string::npos);
}

TEST_F (SetupFiles, ZipOfAnUnsavedSetupHoldsOnlyTheLog)
{
    Put (sim->GetFolders().GetLogFile(), "TQX4 starting...");
    LogCapture log;
    // Without a setup file the archive is still made and the call succeeds. What could not be
    // included is written to the log.
    ASSERT_TRUE (sim->ZipSetup ("SetupDir"));
    EXPECT_EQ (ZipEntries (InSetupDir ("setup.zip")), juce::StringArray ("tqx4.log"));
    EXPECT_TRUE (log.Contains ("Could not find setup file (.kjv) for zipping!"));
    EXPECT_TRUE (log.Contains ("_currentSetupDir folder does not exist in Setup Files."));
}

TEST_F (SetupFiles, ZipWithAnUnknownTargetIsNotMade)
{
    EXPECT_FALSE (sim->ZipSetup ("Elsewhere"));
    EXPECT_FALSE (InSetupDir ("setup.zip").exists());
}

// ---- group data folders ----------------------------------------------------------------------------

struct GroupFolders : public SetupFiles
{
    GroupFolders()
    {
        // The added group becomes the active one, so the tests that follow work on Group_2. Saving
        // matters as well: without a setup file there is no group folder to work with.
        sim.Setup().AddGroup();       // "Group_2" beside the first, "Group"; active
        Save ("Studio.kjv");
        Put (GroupFolder ("Group").getChildFile ("result.txt"), "one");
        Put (GroupFolder ("Group_2").getChildFile ("result.txt"), "two");
    }

    juce::File GroupFolder (const juce::String& name) { return InSetupDir ("_Studio").getChildFile (name); }
};

TEST_F (GroupFolders, TheActiveGroupsFolderIsInsideTheDataFolder)
{
    EXPECT_EQ (sim->GetGroupFolder(), GroupFolder ("Group_2").getFullPathName());
    juce::String data = InSetupDir ("Studio.kjv").getFullPathName();
    // The function changes the string it is given: the path of the setup file goes in and the path
    // of its data folder comes out.
    MainController::GetSetupDataFolder (data);
    EXPECT_EQ (data, InSetupDir ("_Studio").getFullPathName());
}

TEST_F (GroupFolders, DeleteTakesTheFolderWithTheGroup)
{
    BroadcastCounter state (sim->stateBroadcaster);
    sim->DeleteGroup();
    EXPECT_EQ (sim.Setup().GetGroupCount(), 1);
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 1) << "the group before the last becomes active";
    EXPECT_FALSE (GroupFolder ("Group_2").exists());
    EXPECT_TRUE (GroupFolder ("Group").isDirectory());
    EXPECT_EQ (state.Take(), 1);

    // Only one group is left now. The call must leave both the group and its folder, since a setup
    // needs at least one group.
    sim->DeleteGroup();
    EXPECT_EQ (sim.Setup().GetGroupCount(), 1) << "the last group stays";
    EXPECT_TRUE (GroupFolder ("Group").isDirectory());
}

TEST_F (GroupFolders, DuplicateCopiesTheFolder)
{
    sim->DuplicateGroup();
    EXPECT_EQ (sim.Setup().GetGroupCount(), 3);
    // The name for index 0 is that of the copy here. The added number goes on from the names in
    // use, so the copy of Group_2 is Group_3 and not Group_2_2.
    EXPECT_EQ (sim.Setup().GetGroupName (0), "Group_3");
    EXPECT_EQ (GroupFolder ("Group_3").getChildFile ("result.txt").loadFileAsString(), "two");
    EXPECT_EQ (GroupFolder ("Group_2").getChildFile ("result.txt").loadFileAsString(), "two");
}

TEST_F (GroupFolders, RenameCopiesTheFolderToTheNewName)
{
    // The blanks at both ends are removed before the name is used, for the folder as well.
    juce::String name = " Near field ";
    EXPECT_EQ (sim->RenameGroup (name), 0);
    EXPECT_EQ (GroupFolder ("Near field").getChildFile ("result.txt").loadFileAsString(), "two");
    EXPECT_TRUE (GroupFolder ("Group_2").isDirectory()) << "nothing of a calibration is lost by a rename";

    // No group carries this name any more, so renaming back is allowed even though the folder
    // Group_2 still exists.
    juce::String same = "Group_2";
    EXPECT_EQ (sim->RenameGroup (same), 0);

    const auto before = Tree (SetupDir());
    juce::String taken = "Group";
    EXPECT_EQ (sim->RenameGroup (taken), MainController::kRenameNameTaken);
    // The argument is also a result: after a refusal it holds the group's present name again, and
    // no folder has been made or changed.
    EXPECT_EQ (taken, "Group_2");
    EXPECT_EQ (Tree (SetupDir()), before);
}

class RenameRefused : public GroupFolders, public ::testing::WithParamInterface<const char*> {};

// The name would become part of a path, so names that lead elsewhere or are blank are refused as a
// whole. The caller gets the present name back and the folder tree stays as it was.
TEST_P (RenameRefused, NamesThatCannotNameAFolder)
{
    const auto before = Tree (SetupDir());
    juce::String name = GetParam();
    EXPECT_EQ (sim->RenameGroup (name), MainController::kRenameNameRefused);
    EXPECT_EQ (name, "Group_2");
    EXPECT_EQ (Tree (SetupDir()), before);
}

INSTANTIATE_TEST_SUITE_P (Names, RenameRefused, ::testing::Values ("..", ".", "", "   ", "a/b", "../../Kestrov", "tab\tname"));

class UnsafeGroupName : public SetupFiles, public ::testing::WithParamInterface<const char*> {};

TEST_P (UnsafeGroupName, FromAFileNeverReachesOutsideTheDataFolder)
{
    // A setup file whose second group carries a name that is no folder name.
    const auto file = Put (InSetupDir ("Studio.kjv"), Header ({ "Groups: 2", "Active_Group: 2" }) + GroupBlock ("Mix", {})
                                                          + GroupBlock (GetParam(), {}));
    // These files are what a wrong delete could take: under _Studio the name ".." means the Setup
    // Files folder with keep.txt, and "." or "Mix/.." means the data folder with the result of
    // Mix.
    Put (InSetupDir ("_Studio/Mix/result.txt"), "mix");
    Put (InSetupDir ("keep.txt"), "keep");
    ASSERT_TRUE (sim->OpenSetup (file.getFullPathName()));
    const auto before = Tree (SetupDir());

    // Active_Group is 2, so the group with the unusable name is active. Its folder comes back as
    // an empty path, which leaves the folder operations with nothing to act on.
    EXPECT_TRUE (sim->GetGroupFolder().isEmpty());
    sim->DuplicateGroup();
    // Duplicating may have made another group active, so the second group is chosen again before
    // the delete. Otherwise the delete could miss the name under test.
    sim->ActivateGroup (2, false);
    sim->DeleteGroup();

    const auto after = Tree (SetupDir());
    // Only names that were there before are looked for, because duplicating may add some. The
    // setup file itself is left out of the comparison.
    for (auto& name : before)
    {
        if (! name.startsWith ("Studio.kjv"))
        {
            EXPECT_TRUE (after.contains (name)) << name.toStdString() << " was deleted";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Names, UnsafeGroupName, ::testing::Values ("..", ".", "../..", "Mix/..", "a\tb"));

TEST_F (SetupFiles, GroupFolderOperationsWithoutASetupFileTouchNothing)
{
    sim.Setup().AddGroup();
    EXPECT_TRUE (sim->GetGroupFolder().isEmpty());
    juce::String name = "Renamed";
    // The groups in memory are still renamed, copied and deleted. Only the folder part is skipped,
    // as there is no setup file to place a data folder beside.
    EXPECT_EQ (sim->RenameGroup (name), 0);
    sim->DuplicateGroup();
    sim->DeleteGroup();
    EXPECT_TRUE (Tree (SetupDir()).isEmpty());
}

struct DataFolderCase
{
    const char* path;
    const char* dataFolder;
};

class SetupDataFolder : public ::testing::TestWithParam<DataFolderCase> {};

TEST_P (SetupDataFolder, IsUnderscoreAndNameBesideTheFile)
{
    juce::String path = GetParam().path;
    MainController::GetSetupDataFolder (path);
    EXPECT_EQ (path, GetParam().dataFolder);
}

// Only the last extension is cut, so Studio.old.kjv gives _Studio.old. A dot in a folder name such
// as v1.2 is not an extension, and the file without one keeps its whole name.
INSTANTIATE_TEST_SUITE_P (Paths, SetupDataFolder, ::testing::Values (
    DataFolderCase { "/home/u/Setup Files/Studio.kjv", "/home/u/Setup Files/_Studio" },
    DataFolderCase { "/home/u/v1.2/Studio", "/home/u/v1.2/_Studio" },
    DataFolderCase { "/home/u/Studio.old.kjv", "/home/u/_Studio.old" },
    DataFolderCase { "/Studio.kjv", "/_Studio" },
    DataFolderCase { "Studio.kjv", "Studio.kjv/_Studio" }));

// ---- nodes ---------------------------------------------------------------------------------------------

TEST_F (SetupFiles, UnplaceAndResetBeforeANewSetup)
{
    sim.AddLoudspeaker (2000101);
    sim.TicksThroughDiscovery();
    auto* node = sim.Setup().GetNode (0);
    // The node gets a place first, so the values of -1 below come from UnplaceAllNodes and not
    // from a node that had no place yet.
    node->SetLayoutPosition (7, 1, 0, 0, false);
    BroadcastCounter state (sim->stateBroadcaster);

    sim->UnplaceAllNodes();
    EXPECT_EQ (node->GetRing(), -1);
    EXPECT_EQ (node->GetIndex(), -1);
    EXPECT_EQ (node->GetLayer(), -1);
    EXPECT_EQ (node->GetImageState(), SpeakerNode::kImageNotPlaced);
    EXPECT_EQ (state.Take(), 1);

    // With the logs cleared, the first request in the list is the first one the reset sends.
    sim.network.ClearLogs();
    EXPECT_TRUE (sim->ResetNodesForNewSetup());
    EXPECT_EQ (node->GetImageState(), SpeakerNode::kImageLayout);
    EXPECT_EQ (node->GetDeviceModel()->GetInput(), 0);
    EXPECT_EQ (sim.Requests().front(), MasterLevelRequest (MainController::kMuteDb)) << "silence goes out as the mute level";
    // The two levels differ in use: the volume is kept as kSilenceDb, while the request to the
    // loudspeakers carries kMuteDb.
    EXPECT_EQ (sim->GetVolume(), MainController::kSilenceDb);
}

}

// ---- work that no file holds yet --------------------------------------------------------------------

TEST (UnsavedWork, IsAGroupOrAPlacedLoudspeakerOfASetupWithoutAFile)
{
    // Each case brings a new controller into one state and says whether closing it would lose
    // work. A loudspeaker that was merely found does not count, since discovery finds it again;
    // placing it does. Once the setup is saved, the same placement no longer counts.
    const struct { const char* what; std::function<void (SimController&)> act; bool work; } cases[] = {
        { "a new setup", [] (SimController&) {}, false },
        { "a loudspeaker found, not placed", [] (SimController& s) { s.AddLoudspeaker (2000101); s.TicksThroughDiscovery(); }, false },
        { "a loudspeaker placed", [] (SimController& s)
          {
              s.AddLoudspeaker (2000101);
              s.TicksThroughDiscovery();
              s.Setup().GetNode (0)->SetLayoutPosition (7, 1, 0, 1, false);
          }, true },
        { "a second group", [] (SimController& s) { s.Setup().AddGroup(); }, true },
        { "the group defined", [] (SimController& s) { s.Setup().MarkActiveGroupDefined(); }, true },
        { "a placed loudspeaker in a saved setup", [] (SimController& s)
          {
              s.AddLoudspeaker (2000101);
              s.TicksThroughDiscovery();
              s.Setup().GetNode (0)->SetLayoutPosition (7, 1, 0, 1, false);
              EXPECT_TRUE (s->WriteSetup (s->GetFolders().GetSetupFilesDir().getChildFile ("Studio.kjv").getFullPathName(), false));
          }, false },
    };
    for (auto& c : cases)
    {
        // Every case has its own controller and home folder, so a file saved by one cannot change
        // the answer of another.
        SimController sim;
        c.act (sim);
        EXPECT_EQ (sim->HasWorkWithoutFile(), c.work) << c.what;
    }
}

// Setups in the cloud against the stand-in: the list as the user sees it,
// opening a setup from the cloud, saving the open setup there and replacing
// one of the account's setups, each also with the server failing a step,
// and no local file lost on the way.
#include "CloudAccountTestSupport.h"

#include "controller/cloud/CloudSetupList.h"
#include "controller/core/SystemSetup.h"

namespace
{
// ---- the list -----------------------------------------------------------------------------------

struct ListCase
{
    // Becomes part of the test's name through the lambda at the end of the table, so it has to be
    // unique and made of letters and digits.
    const char* name;
    const char* reply;
    // The rows expected, in the order of the reply and with their extension.
    std::vector<const char*> rows;
};

class SetupListRows : public ::testing::TestWithParam<ListCase> {};

TEST_P (SetupListRows, ShowAtMostThreeSetupFiles)
{
    juce::StringArray expected;
    for (auto* r : GetParam().rows)
        expected.add (r);
    EXPECT_EQ (CloudSetupList::RowsOfReply (GetParam().reply), expected);
}

// Stars separate the pieces, one as well as three: "Mix*A.kjv" splits into "Mix", dropped for want
// of the extension, and "A.kjv". The extension counts in lower case, so "A.KJV" gives no row.
// "NoSetupFound" needs no special treatment to give an empty list, as it does not end in ".kjv"
// either.
INSTANTIATE_TEST_SUITE_P (Table, SetupListRows, ::testing::Values (
    ListCase { "fourShowThree", "A.kjv***B.kjv***C.kjv***D.kjv", { "A.kjv", "B.kjv", "C.kjv" } },
    ListCase { "textFileSkipped", "A.kjv***notes.txt***B.kjv", { "A.kjv", "B.kjv" } },
    ListCase { "capitalExtension", "A.KJV***B.kjv", { "B.kjv" } },
    ListCase { "singleStar", "Mix*A.kjv", { "A.kjv" } },
    ListCase { "blankPieces", " \t***A.kjv***\r\n", { "A.kjv" } },
    ListCase { "noSetup", "NoSetupFound", {} },
    ListCase { "empty", "", {} }),
    [] (const auto& info) { return std::string (info.param.name); });

struct NameCase
{
    const char* row;
    const char* name;
    bool usable;
};

class SetupNames : public ::testing::TestWithParam<NameCase> {};

// Turning a row into a name and judging that name are two steps. NameOfRow hands back
// "../../etc/passwd" unchanged, so a caller has to ask IsUsableSetupName before it builds a path
// from the result.
TEST_P (SetupNames, RowsBecomeNamesOnlyWhenTheyCanBeFileNames)
{
    const auto name = CloudSetupList::NameOfRow (GetParam().row);
    EXPECT_EQ (name, GetParam().name);
    EXPECT_EQ (CloudSetupList::IsUsableSetupName (name), GetParam().usable) << GetParam().row;
}

// "Mix.KJV.kjv" gives "Mix": both endings go, whatever their case, unlike in the list, where a
// capital extension is not accepted. "...kjv" loses its last four characters and leaves "..", the
// parent folder, which is unusable. A leading blank and an empty name are refused too.
INSTANTIATE_TEST_SUITE_P (Table, SetupNames, ::testing::Values (
    NameCase { "Studio.kjv", "Studio", true },
    NameCase { "Studio A.kjv", "Studio A", true },
    NameCase { "Mix.KJV.kjv", "Mix", true },
    NameCase { "../../etc/passwd.kjv", "../../etc/passwd", false },
    NameCase { "..\\..\\x.kjv", "..\\..\\x", false },
    NameCase { "/abs.kjv", "/abs", false },
    NameCase { "...kjv", "..", false },
    NameCase { " Studio.kjv", " Studio", false },
    NameCase { ".kjv", "", false },
    NameCase { "a:b.kjv", "a:b", false },
    NameCase { "tab\there.kjv", "tab\there", false }));

// ---- open from the cloud ------------------------------------------------------------------------

class CloudOpen : public CloudAccountFixture
{
protected:
    // The order matters: the cloud archive is made from the local setup, so that one is saved
    // first, and the snapshot comes last so that it holds the finished local state. The two result
    // texts differ to show later which version lies in the folder.
    void SetUp() override
    {
        CloudAccountFixture::SetUp();
        LogIn();
        // The cloud keeps "Studio" as another computer saved it.
        localSetup = SaveOpenSetup ("Studio", "local result");
        standIn.AddStoredSetup (kUserId, "Studio", CloudArchiveOf ("Studio", localSetup, "cloud result"));
        localBefore = Snapshot (SetupDir());
    }

    juce::File localSetup;
    // The setup folder as it was before the test's own steps. Comparing a later snapshot with it
    // finds a changed or lost file as well as one left behind.
    std::map<std::string, std::string> localBefore;
};

TEST_F (CloudOpen, TheCloudSetupTakesThePlaceOfTheLocalOneAndIsOpened)
{
    // The same steps as from the menu: PrepareOpen checks that a list can be shown, FetchSetupList
    // brings the raw reply, and the row chosen from it goes to the open with its extension still
    // on.
    ASSERT_EQ (operations->PrepareOpen(), CloudOperations::MenuStep::showList);
    ASSERT_EQ (CloudSetupList::RowsOfReply (operations->FetchSetupList()), juce::StringArray ("Studio.kjv"));

    EXPECT_TRUE (OpenFromCloudAndWait (*operations, "Studio.kjv"));
    EXPECT_EQ (Read (SetupDir().getChildFile ("_Studio/Group 1/result.txt")), "cloud result");
    EXPECT_FALSE (SetupDir().getChildFile ("tqx4.log").exists()) << "the other computer's log stays out";
    EXPECT_FALSE (SetupDir().getChildFile ("Studio.zip").exists());
    // The path is the one from before, since the cloud setup has the same name; the result text
    // above is what proves that the content changed.
    EXPECT_EQ (sim->GetCurrentSetupPath(), localSetup.getFullPathName());
    EXPECT_TRUE (ui.messages.contains (": Setup file downloaded from Kestrov Cloud."));

    // Nothing of the unpacking is left behind.
    for (auto& entry : Snapshot (SetupDir()))
        EXPECT_NE (entry.first[0], '.') << entry.first;
}

// The stand-in's demo account, as a user meets it from the README.
class DemoAccountOpen : public CloudAccountFixture
{
protected:
    void SetUp() override
    {
        standIn.AddDemoContent();
        CloudAccountFixture::SetUp();
        LogIn();
    }
};

TEST_F (DemoAccountOpen, ItsStoredSetupOpensAsTheDemoNetworksSetup)
{
    ASSERT_EQ (operations->PrepareOpen(), CloudOperations::MenuStep::showList);
    ASSERT_TRUE (CloudSetupList::RowsOfReply (operations->FetchSetupList()).contains ("Studio A.kjv"));

    ASSERT_TRUE (OpenFromCloudAndWait (*operations, "Studio A.kjv"));
    const auto opened = SetupDir().getChildFile ("Studio A.kjv");
    // Ties the stored demo archive to the scenario file: the unpacked setup must equal "demo.kjv",
    // though it is stored under the name "Studio A". Changing one without the other fails here.
    EXPECT_EQ (Read (opened), Read (juce::File (TQX_SCENARIO_DIR).getChildFile ("demo.kjv")));
    EXPECT_EQ (sim->GetCurrentSetupPath(), opened.getFullPathName());
    // Has to stop the test on null, because the next line reads the group count through this
    // pointer.
    ASSERT_NE (sim->GetSetup(), nullptr);
    EXPECT_EQ (sim->GetSetup()->GetGroupCount(), 2) << "the demo's groups \"Stereo\" and \"LCR with Sub\"";
}

struct DownloadFault
{
    const char* name;
    // A function rather than a string, so the archive is built when its test runs and not while
    // the table is set up.
    std::function<std::string (CloudAccountFixture&)> archive;   // what the download answers, status 200
    int status;
    // When true the script does not answer at all, and the archive and status of the row are not
    // used.
    bool silent;
    // The text after "Open from Cloud Error: ", which the test puts in front.
    const char* message;
};

class CloudOpenFailures : public CloudOpen, public ::testing::WithParamInterface<DownloadFault> {};

// Each fault has to end in exactly one message and an unchanged folder. The comparison with
// localBefore also covers downloads and unpacking folders that a failed open could leave.
TEST_P (CloudOpenFailures, LeaveTheLocalSetupAndItsDataFolderAsTheyWere)
{
    const auto& fault = GetParam();
    if (fault.silent)
        standIn.SetScriptSilent ("setupDownload.php");
    else
        standIn.SetScriptReply ("setupDownload.php", fault.archive (*this), fault.status);

    EXPECT_FALSE (OpenFromCloudAndWait (*operations, "Studio.kjv"));
    EXPECT_EQ (Snapshot (SetupDir()), localBefore);
    EXPECT_EQ (ui.messages, juce::StringArray (juce::String ("Open from Cloud Error: ") + fault.message));
    // Ends the silence before the fixture is taken down; for the rows that set a reply there is
    // none to end.
    standIn.SetScriptSilent ("setupDownload.php", false);
}

// The two messages divide the faults by where they show: this one when no answer with status 200
// came, the next when one came but its content could not be used as the setup.
const char* kNoDownload = "Could not download the setup file from Cloud!";
const char* kNoExtract = "Could not extract setup.zip downloaded from Cloud!";

// An archive with the right setup file in it, for the rows where the status or the silence alone
// has to cause the failure.
std::string Valid (CloudAccountFixture&)
{
    return CloudAccountFixture::MakeArchive ({ { "Studio.kjv", "x" } });
}

// A zip file keeps its directory at the end, so half of "truncated" has none. "climbsOut" begins
// in the right data folder but leaves it: the first ".." leads to the setup folder and the other
// two go above it. "setupTheProgramCannotRead" passes the checks on names and fails when the setup
// is loaded, so by then the local files may have been moved and have to come back, data folder
// included.
INSTANTIATE_TEST_SUITE_P (Table, CloudOpenFailures, ::testing::Values (
    DownloadFault { "htmlErrorPage", [] (auto&) { return std::string ("<html><h1>Not Found</h1></html>"); }, 404, false, kNoDownload },
    DownloadFault { "validArchiveWithStatus500", Valid, 500, false, kNoDownload },
    DownloadFault { "silence", Valid, 200, true, kNoDownload },
    DownloadFault { "htmlAt200", [] (auto&) { return std::string ("<html>Maintenance</html>"); }, 200, false, kNoExtract },
    DownloadFault { "emptyBody", [] (auto&) { return std::string(); }, 200, false, kNoExtract },
    DownloadFault { "truncated", [] (auto&)
    {
        auto zip = CloudAccountFixture::MakeArchive ({ { "Studio.kjv", std::string (5000, 'k') }, { "_Studio/Group 1/r.txt", "r" } });
        return zip.substr (0, zip.size() / 2);
    }, 200, false, kNoExtract },
    DownloadFault { "withoutSetupFile", [] (auto&) { return CloudAccountFixture::MakeArchive ({ { "_Studio/Group 1/r.txt", "r" } }); },
                    200, false, kNoExtract },
    DownloadFault { "anotherSetupName", [] (auto&) { return CloudAccountFixture::MakeArchive ({ { "Other.kjv", "x" } }); }, 200, false, kNoExtract },
    DownloadFault { "climbsOut", [] (auto&)
    {
        return CloudAccountFixture::MakeArchive ({ { "Studio.kjv", "x" }, { "_Studio/../../../evil.txt", "evil" } });
    }, 200, false, kNoExtract },
    DownloadFault { "absolutePath", [] (auto&)
    {
        return CloudAccountFixture::MakeArchive ({ { "Studio.kjv", "x" }, { "/tmp/evil.txt", "evil" } });
    }, 200, false, kNoExtract },
    DownloadFault { "backslashPath", [] (auto&)
    {
        return CloudAccountFixture::MakeArchive ({ { "Studio.kjv", "x" }, { "_Studio\\..\\..\\evil.txt", "evil" } });
    }, 200, false, kNoExtract },
    DownloadFault { "foreignFile", [] (auto&)
    {
        return CloudAccountFixture::MakeArchive ({ { "Studio.kjv", "x" }, { "Other.kjv", "x" } });
    }, 200, false, kNoExtract },
    DownloadFault { "emptySetupFile", [] (auto&) { return CloudAccountFixture::MakeArchive ({ { "Studio.kjv", "" } }); }, 200, false, kNoExtract },
    DownloadFault { "setupTheProgramCannotRead", [] (auto&)
    {
        return CloudAccountFixture::MakeArchive ({ { "Studio.kjv", "not a setup\r\n" }, { "_Studio/Group 1/result.txt", "cloud" } });
    }, 200, false, kNoExtract }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (CloudOpen, AReplacementCutShortByACrashIsPutBackAtTheNextStart)
{
    // As a kill between the two renames of a replacement left it: the setup
    // moved aside, the unpacking and the download still there.
    const auto aside = SetupDir().getChildFile (".tqx-replaced-0123");
    // The folder with the "replaced" prefix holds the original, which makes it the one leftover
    // that has to be moved back and not just deleted.
    ASSERT_TRUE (aside.createDirectory());
    ASSERT_TRUE (localSetup.moveFileTo (aside.getChildFile (localSetup.getFileName())));
    ASSERT_TRUE (SetupDir().getChildFile (".tqx-unpacking-4567/_Studio").createDirectory());
    // A half unpacked setup lies under the same file name as the original. The start must not take
    // this one for the setup to restore.
    ASSERT_TRUE (SetupDir().getChildFile (".tqx-unpacking-4567/Studio.kjv").replaceWithText ("half"));
    ASSERT_TRUE (SetupDir().getChildFile (".tqx-download-Studio.zip").replaceWithText ("zip"));
    ASSERT_FALSE (localSetup.exists());

    // The last used setup is the one missing from its place, so the recovery has to run before the
    // file is looked for. Equality with localBefore then shows the setup back and the three
    // leftovers gone.
    sim->LoadLastUsedSetup();

    EXPECT_TRUE (sim->IsSetupLoaded());
    EXPECT_EQ (sim->GetCurrentSetupPath(), localSetup.getFullPathName());
    EXPECT_EQ (Snapshot (SetupDir()), localBefore);
}

TEST_F (CloudOpen, ADownloadUnderWayIsWrittenUnderTheNameTheStartUpCleanUpRemoves)
{
    // What a kill in the middle of the download would leave: the file being
    // written beside the download.
    standIn.SetScriptSilent ("setupDownload.php");
    CloudAccount account (sim->GetCloud()->GetAddresses());
    // The script stays silent, so the download would otherwise wait for the full time limit; the
    // short one bounds the test even if no file is ever seen.
    account.SetTimeoutLimitMs (kShortTimeoutMs);
    const auto target = SetupDir().getChildFile (juce::String (CloudSetupArchive::kDownloadPrefix) + "Studio.zip");
    juce::StringArray beingWritten;
    // The callback is asked while the download waits, and its result says whether to go on. It
    // returns true until a file has been seen and false from then on, so the download ends by
    // being stopped and must report failure.
    EXPECT_FALSE (account.DownloadSetup (kUserId, kLoginId, "Studio", target, [&]
    {
        // The pattern is looser than the clean-up's prefix on purpose: a file with something
        // before ".tqx-download" is found here too, and then fails the check of its name below.
        for (const auto& f : SetupDir().findChildFiles (juce::File::findFiles, false, "*tqx-download*"))
            beingWritten.addIfNotAlreadyThere (f.getFileName());
        return beingWritten.isEmpty();
    }));
    standIn.SetScriptSilent ("setupDownload.php", false);
    ASSERT_EQ (beingWritten.size(), 1);
    EXPECT_TRUE (beingWritten[0].startsWith (".tqx-download-Studio")) << beingWritten[0];

    // Puts a file under the seen name whether or not the stopped download removed its own, so the
    // start that follows has something to clean up.
    SetupDir().getChildFile (beingWritten[0]).replaceWithText ("cut short");
    sim->LoadLastUsedSetup();
    EXPECT_FALSE (SetupDir().getChildFile (beingWritten[0]).exists());
    EXPECT_EQ (Snapshot (SetupDir()), localBefore);
}

TEST_F (CloudOpen, AListedNameThatCannotBeAFileNameIsRefusedBeforeAnyPathIsMade)
{
    EXPECT_FALSE (OpenFromCloudAndWait (*operations, "../../Escape.kjv"));
    // No request may go out either: the name is refused before the download, and the result tells
    // this apart from a failed one.
    EXPECT_TRUE (standIn.GetRequests ("setupDownload.php").empty());
    EXPECT_EQ (Snapshot (SetupDir()), localBefore);
    EXPECT_EQ (operations->GetLastResult(), CloudOperations::kNameRefused);
}

TEST_F (CloudOpen, TheMenuSaysWhatIsMissing)
{
    // Each half takes away one condition and keeps the other: first the user is logged in without
    // a connection, then the connection is back and the login is missing. The messages collect
    // over both halves, so their order is checked too.
    standIn.SetBehaviour (CloudStandIn::Behaviour::refusing);
    EXPECT_EQ (operations->PrepareOpen(), CloudOperations::MenuStep::noConnection);
    standIn.SetBehaviour (CloudStandIn::Behaviour::answering);

    sim.settings.setValue ("LoginID", "");
    // Changing the stored setting alone is not enough; the program has to read the user data again
    // to see the empty login.
    sim->LoadUserData();
    EXPECT_EQ (operations->PrepareOpen(), CloudOperations::MenuStep::notLoggedIn);
    EXPECT_EQ (ui.messages, juce::StringArray ({
        "Open from Cloud Error: Cannot connect to the Kestrov Cloud, please check your Internet connection and try again!",
        "Action Required: Please log in to the Kestrov Cloud and try again!" }));
}

// ---- save and replace -------------------------------------------------------------------------

class CloudSave : public CloudAccountFixture
{
protected:
    void SetUp() override
    {
        CloudAccountFixture::SetUp();
        LogIn();
    }

    // The entries of the archive the cloud keeps for the setup.
    juce::StringArray CloudEntries (const std::string& name)
    {
        const auto bytes = standIn.GetSetupArchive (kUserId, name);
        // The false means that the stream reads from "bytes" without copying it, and the zip in
        // turn reads from the stream. The three have to stay declared in this order, so that each
        // outlives the one that uses it.
        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        juce::ZipFile zip (in);
        juce::StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add (zip.getEntry (i)->filename);
        return names;
    }
};

TEST_F (CloudSave, TheOpenSetupGoesToTheCloudUnderItsName)
{
    SaveOpenSetup ("Studio");
    // PrepareSave does more than check: when the account has room it packs and uploads the open
    // setup itself, and "save" tells that this way was taken.
    EXPECT_EQ (operations->PrepareSave(), CloudOperations::MenuStep::save);
    EXPECT_EQ (standIn.GetSetupNames (kUserId), std::vector<std::string> { "Studio" });
    EXPECT_TRUE (CloudEntries ("Studio").contains ("Studio.kjv"));
    EXPECT_TRUE (CloudEntries ("Studio").contains ("_Studio/Group 1/result.txt"));
    // The archive made for the upload is a work file in the setup folder and has to be gone
    // afterwards.
    EXPECT_FALSE (SetupDir().getChildFile ("setup.zip").exists());
    EXPECT_EQ (ui.messages, juce::StringArray (": Setup file saved to Kestrov Cloud."));

    // The stand-in took it only with its fields in the service's order.
    const auto uploads = standIn.GetRequests ("setupUpload.php");
    ASSERT_EQ (uploads.size(), 1u);
    std::vector<std::string> order;
    // Collects the part names in the order they were sent; a comparison of sets would miss two
    // fields that changed places.
    for (auto& p : uploads[0].parts)
        order.push_back (p.name);
    EXPECT_EQ (order, (std::vector<std::string> { "user_id", "login_id", "setup_name", "file" }));
}

// SaveOpenSetup is not called here, so the open setup has no file and therefore no name to store
// it under. The save stops before it asks the service for space.
TEST_F (CloudSave, ASetupNeverSavedIsNotUploadedUnderAnEmptyName)
{
    EXPECT_EQ (operations->PrepareSave(), CloudOperations::MenuStep::nothing);
    EXPECT_TRUE (standIn.GetRequests ("checkuserspace.php").empty());
    EXPECT_TRUE (standIn.GetRequests ("setupUpload.php").empty());
    EXPECT_EQ (ui.messages, juce::StringArray ("Action Required: Please save the setup to a file first, then save it to the Cloud."));
}

struct SaveFault
{
    const char* name;
    // Applied after the setup has been saved locally, so it affects just the step that goes to the
    // cloud.
    std::function<void (CloudStandIn&)> fault;
    // The way PrepareSave took and not its success: a failed upload still gives "save", and the
    // message alone tells of the failure.
    CloudOperations::MenuStep step;
    const char* message;
};

class CloudSaveFailures : public CloudSave, public ::testing::WithParamInterface<SaveFault> {};

TEST_P (CloudSaveFailures, SayWhatFailedAndKeepTheLocalSetup)
{
    SaveOpenSetup ("Studio");
    // Taken after the local save and before the fault, so a "setup.zip" left by the failed upload
    // would show as a difference.
    const auto before = Snapshot (SetupDir());
    GetParam().fault (standIn);
    EXPECT_EQ (operations->PrepareSave(), GetParam().step);
    EXPECT_EQ (ui.messages, juce::StringArray (GetParam().message));
    EXPECT_EQ (Snapshot (SetupDir()), before);
    standIn.SetScriptSilent ("setupUpload.php", false);
}

// The reply word has to match to the last character: "FileUploaded" with a line break after it
// counts as a failed upload, like an error page or silence.
INSTANTIATE_TEST_SUITE_P (Table, CloudSaveFailures, ::testing::Values (
    SaveFault { "noConnection", [] (CloudStandIn& s) { s.SetBehaviour (CloudStandIn::Behaviour::refusing); },
                CloudOperations::MenuStep::noConnection,
                "Save to Cloud Error: Cannot connect to the Kestrov Cloud, please check your Internet connection and try again!" },
    SaveFault { "uploadErrorPage", [] (CloudStandIn& s) { s.SetScriptReply ("setupUpload.php", "<html>500</html>", 500); },
                CloudOperations::MenuStep::save, "Save to Cloud Error: Could not upload setup file to the Cloud!" },
    SaveFault { "uploadSilent", [] (CloudStandIn& s) { s.SetScriptSilent ("setupUpload.php"); },
                CloudOperations::MenuStep::save, "Save to Cloud Error: Could not upload setup file to the Cloud!" },
    SaveFault { "uploadWordWithLineBreak", [] (CloudStandIn& s) { s.SetScriptReply ("setupUpload.php", "FileUploaded\n"); },
                CloudOperations::MenuStep::save, "Save to Cloud Error: Could not upload setup file to the Cloud!" }),
    [] (const auto& info) { return std::string (info.param.name); });

// "NotFull" with a line break is neither of the known answers. It must not be read as room, which
// would upload, nor as a full account, which would offer to replace a setup.
TEST_F (CloudSave, AnUnknownSpaceReplyChangesNothing)
{
    SaveOpenSetup ("Studio");
    standIn.SetScriptReply ("checkuserspace.php", "NotFull\n");
    EXPECT_EQ (operations->PrepareSave(), CloudOperations::MenuStep::nothing);
    EXPECT_TRUE (ui.messages.isEmpty());
    EXPECT_TRUE (standIn.GetRequests ("setupUpload.php").empty());
}

class CloudReplace : public CloudSave
{
protected:
    // Three stored setups make the account full. "Cloud B" is made from a really saved setup and
    // its local files are removed again, so the cloud has the one copy left. "Studio" is saved
    // last, which makes it the open setup that needs the room.
    void SetUp() override
    {
        CloudSave::SetUp();
        const auto other = SaveOpenSetup ("Cloud B", "B from the cloud");
        const auto archiveB = CloudArchiveOf ("Cloud B", other, "B from the cloud");
        other.deleteFile();
        SetupDir().getChildFile ("_Cloud B").deleteRecursively();
        standIn.AddStoredSetup (kUserId, "Cloud A", MakeArchive ({ { "Cloud A.kjv", "a" } }));
        standIn.AddStoredSetup (kUserId, "Cloud B", archiveB);
        standIn.AddStoredSetup (kUserId, "Cloud C", MakeArchive ({ { "Cloud C.kjv", "c" } }));
        open = SaveOpenSetup ("Studio", "studio result");
    }

    juce::File open;
};

TEST_F (CloudReplace, AFullAccountShowsTheReplacePageAndTheChosenSetupMakesRoom)
{
    ASSERT_EQ (operations->PrepareSave(), CloudOperations::MenuStep::showReplace);
    // The false asks for no local copy, so nothing is downloaded before the deletion and "Cloud
    // B.kjv" does not appear in the setup folder.
    EXPECT_TRUE (operations->ReplaceInCloud ("Cloud B.kjv", false));
    EXPECT_EQ (standIn.GetSetupNames (kUserId), (std::vector<std::string> { "Cloud A", "Cloud C", "Studio" }));
    const auto deletions = standIn.GetRequests ("deletesetup.php");
    ASSERT_EQ (deletions.size(), 1u);
    // The service gets the name without the extension, although the row chosen was "Cloud B.kjv".
    EXPECT_EQ (deletions[0].parameters.find ("setup_name")->second, "Cloud B");
    EXPECT_FALSE (SetupDir().getChildFile ("Cloud B.kjv").exists());
    EXPECT_EQ (ui.messages, juce::StringArray (": Setup file saved to the Kestrov Cloud."));
}

// The set-up removed the local "Cloud B", so its name is free and the copy keeps it without an
// addition. The result text can come from the cloud archive alone.
TEST_F (CloudReplace, ALocalCopyIsKeptBeforeTheCloudSetupGoes)
{
    EXPECT_TRUE (operations->ReplaceInCloud ("Cloud B.kjv", true));
    EXPECT_EQ (Read (SetupDir().getChildFile ("_Cloud B/Group 1/result.txt")), "B from the cloud");
    EXPECT_TRUE (SetupDir().getChildFile ("Cloud B.kjv").existsAsFile());
}

// Here the setup to be replaced has the name of the open one. Unpacking its copy in the usual
// place would overwrite the very files that are about to be uploaded.
TEST_F (CloudSave, ALocalCopyWithTheOpenSetupsNameGoesBesideIt)
{
    // The account keeps an older "Studio" among its three.
    standIn.AddStoredSetup (kUserId, "Cloud A", MakeArchive ({ { "Cloud A.kjv", "a" } }));
    standIn.AddStoredSetup (kUserId, "Studio", MakeArchive ({ { "Studio.kjv", "older studio" }, { "_Studio/Group 1/result.txt", "older result" } }));
    standIn.AddStoredSetup (kUserId, "Cloud C", MakeArchive ({ { "Cloud C.kjv", "c" } }));
    const auto open = SaveOpenSetup ("Studio", "studio result");
    const auto openBytes = Read (open);

    ASSERT_EQ (operations->PrepareSave(), CloudOperations::MenuStep::showReplace);
    EXPECT_TRUE (operations->ReplaceInCloud ("Studio.kjv", true));
    EXPECT_EQ (Read (open), openBytes);
    EXPECT_EQ (Read (SetupDir().getChildFile ("_Studio/Group 1/result.txt")), "studio result");
    // The addition goes into both names, file and data folder, so that the two still belong
    // together. "older studio" is no readable setup: a copy is kept as it came and not loaded,
    // while an open refuses such a file.
    EXPECT_EQ (Read (SetupDir().getChildFile ("Studio (cloud copy).kjv")), "older studio");
    EXPECT_EQ (Read (SetupDir().getChildFile ("_Studio (cloud copy)/Group 1/result.txt")), "older result");
    // The cloud now keeps the open setup under its name.
    EXPECT_TRUE (CloudEntries ("Studio").contains ("_Studio/Group 1/result.txt"));
    EXPECT_EQ (ui.messages, juce::StringArray (": Setup file saved to the Kestrov Cloud.\r\n"
                                               "A copy of the replaced setup was kept in the Setup Files folder as: Studio (cloud copy).kjv\r\n"
                                               "The local setup of the same name was left as it was: Studio.kjv"));
}

TEST_F (CloudReplace, ALocalCopyNeverTakesThePlaceOfALocalSetupOfTheSameName)
{
    const auto local = SaveOpenSetup ("Cloud B", "the local B");
    // Saving "Cloud B" made that the open setup; saving "Studio" again makes it the one to upload.
    open = SaveOpenSetup ("Studio", "studio result");
    const auto localBytes = Read (local);

    EXPECT_TRUE (operations->ReplaceInCloud ("Cloud B.kjv", true));
    // The local "Cloud B" is not open, unlike "Studio" in the test before, and is kept all the
    // same. What counts is that the name is taken.
    EXPECT_EQ (Read (local), localBytes);
    EXPECT_EQ (Read (SetupDir().getChildFile ("_Cloud B/Group 1/result.txt")), "the local B");
    EXPECT_EQ (Read (SetupDir().getChildFile ("_Cloud B (cloud copy)/Group 1/result.txt")), "B from the cloud");
    EXPECT_TRUE (SetupDir().getChildFile ("Cloud B (cloud copy).kjv").existsAsFile());
    EXPECT_EQ (ui.messages, juce::StringArray (": Setup file saved to the Kestrov Cloud.\r\n"
                                               "A copy of the replaced setup was kept in the Setup Files folder as: Cloud B (cloud copy).kjv\r\n"
                                               "The local setup of the same name was left as it was: Cloud B.kjv"));
}

// The account is full, so the deletion has to come before the upload and cannot be undone when the
// upload fails. Two setups remain, and the message has to name the lost one, since the user may
// have no other copy.
TEST_F (CloudReplace, AFailedUploadAfterTheDeletionSaysTheOldSetupIsGone)
{
    standIn.SetScriptReply ("setupUpload.php", "<html>503</html>", 503);
    EXPECT_FALSE (operations->ReplaceInCloud ("Cloud B.kjv", false));
    EXPECT_EQ (standIn.GetSetupNames (kUserId), (std::vector<std::string> { "Cloud A", "Cloud C" }));
    ASSERT_EQ (ui.messages.size(), 1);
    EXPECT_TRUE (ui.messages[0].startsWith ("Error: Could not replace the setup file in the Cloud!"));
    EXPECT_TRUE (ui.messages[0].contains ("already deleted from the Cloud: Cloud B.kjv"));
    EXPECT_TRUE (open.existsAsFile());
}

struct ReplaceFault
{
    const char* name;
    std::function<void (CloudStandIn&)> fault;
    // Whether a local copy is asked for. It adds a download and an unpacking before the deletion,
    // each of which can stop the replacement.
    bool copyLocally;
};

class CloudReplaceStops : public CloudReplace, public ::testing::WithParamInterface<ReplaceFault> {};

// The counterpart of the failed upload: what goes wrong up to and including the deletion leaves
// all three cloud setups, sends no upload and gives the short message, without a word about a
// deleted setup.
TEST_P (CloudReplaceStops, BeforeTheAccountLosesASetup)
{
    const auto before = Snapshot (SetupDir());
    GetParam().fault (standIn);
    EXPECT_FALSE (operations->ReplaceInCloud ("Cloud B.kjv", GetParam().copyLocally));
    EXPECT_EQ (standIn.GetSetupNames (kUserId), (std::vector<std::string> { "Cloud A", "Cloud B", "Cloud C" }));
    EXPECT_TRUE (standIn.GetRequests ("setupUpload.php").empty());
    EXPECT_EQ (Snapshot (SetupDir()), before);
    EXPECT_EQ (ui.messages, juce::StringArray ("Error: Could not replace the setup file in the Cloud!"));
    standIn.SetScriptSilent ("deletesetup.php", false);
}

// The copy faults need true, as the download script is not asked otherwise. In
// "copyArchiveHostile" the setup file itself is fine, yet the one entry "../x" refuses the whole
// archive, and with it the deletion. The deletion faults use false so that no earlier step can
// fail.
INSTANTIATE_TEST_SUITE_P (Table, CloudReplaceStops, ::testing::Values (
    ReplaceFault { "copyDownloadFails", [] (CloudStandIn& s) { s.SetScriptReply ("setupDownload.php", "<html>404</html>", 404); }, true },
    ReplaceFault { "copyArchiveHostile", [] (CloudStandIn& s)
    {
        s.SetScriptReply ("setupDownload.php", CloudAccountFixture::MakeArchive ({ { "Cloud B.kjv", "b" }, { "../x", "x" } }));
    }, true },
    ReplaceFault { "deletionRefused", [] (CloudStandIn& s) { s.SetScriptReply ("deletesetup.php", "error"); }, false },
    ReplaceFault { "deletionSilent", [] (CloudStandIn& s) { s.SetScriptSilent ("deletesetup.php"); }, false }),
    [] (const auto& info) { return std::string (info.param.name); });
}

namespace
{
// The user cancels every progress window at once.
struct CancellingUi final : public ControllerUi
{
    struct Cancelled final : public Progress
    {
        void SetProgress (double) override {}
        void SetStatus (const juce::String&) override {}
        // True from the first question on, so a task is cancelled before it has made any progress.
        bool ShouldExit() const override { return true; }
    };
    juce::StringArray messages;
    void ShowMessage (const juce::String& title, const juce::String& text, Icon) override { messages.add (title + ": " + text); }
    bool AskYesNo (const juce::String&, const juce::String&) override { return false; }
    // The task still runs, on the calling thread, and finds out by itself that it should stop;
    // that way its own tidying up is tested too. The false tells the caller that it was cancelled.
    bool RunWithProgress (const juce::String&, Task task) override
    {
        Cancelled progress;
        task (progress);
        return false;
    }
    void CloseAllWindows() override {}
};

TEST_F (CloudOpen, ACancelledOpenLeavesTheLocalSetup)
{
    CancellingUi cancelling;
    sim->SetUi (&cancelling);
    EXPECT_FALSE (OpenFromCloudAndWait (*operations, "Studio.kjv"));
    EXPECT_EQ (Snapshot (SetupDir()), localBefore);
    // Nothing failed: the user stopped it.
    EXPECT_EQ (cancelling.messages, juce::StringArray (juce::String ("Open from Cloud: ") + CloudAccount::kRequestCancelled));
    // The program holds a pointer to the local object, which ends with this test, so the fixture's
    // own has to be back before the tear-down.
    sim->SetUi (&ui);
}

TEST_F (CloudSave, TheStandInRefusesAnUploadWhoseFieldsAreOutOfOrder)
{
    const auto archive = SetupDir().getChildFile ("setup.zip");
    archive.replaceWithText ("zip");
    CloudRequest request;
    request.address = sim->GetCloud()->GetAddresses().backupServiceUrl + "setupUpload.php";
    // The fields are sent in the order they are added; login before user is the mistake here,
    // while the file and its type are right.
    request.With ("login_id", kLoginId).With ("user_id", kUserId).With ("setup_name", "Studio");
    request.files.push_back ({ "file", archive, "application/zip" });
    EXPECT_EQ (CloudConnection().Send (request).Text(), "UploadFailed");

    request.parameters = { { "user_id", kUserId }, { "login_id", kLoginId }, { "setup_name", "Studio" } };
    // With the fields now in order, the type is the one thing wrong.
    request.files[0].mimeType = "text/plain";
    EXPECT_EQ (CloudConnection().Send (request).Text(), "UploadFailed");

    request.files[0].mimeType = "application/zip";
    EXPECT_EQ (CloudConnection().Send (request).Text(), "FileUploaded");
    EXPECT_EQ (standIn.GetSetupArchive (kUserId, "Studio"), "zip");
}
}

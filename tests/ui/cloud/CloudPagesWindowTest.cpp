// The cloud account's pages in a real window (under Xvfb when there is no
// display), inside the main component, on the simulated demo network and
// against the cloud stand-in: the user logs in, saves the demo setup to the
// cloud, changes it here, opens it back from the cloud, replaces a setup of
// the full account and sends a support request with a picture; then the
// same with the server failing each step, and no local file is lost. The
// test looks at what the stand-in received and what is on disk. Pictures of
// the pages go to build/screenshots/.

#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/cloud/CloudSetupList.h"
#include "controller/ControllerTestSupport.h"
#include "controller/HeldCapture.h"
#include "sim/VirtualTwowayGen2.h"
#include "support/WaitFor.h"
#include "ui/main/MonitorControllerComponent.h"
#include "sim/SimulatedScenario.h"
#include "sim/cloud/CloudStandIn.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/cloud/CloudSetupPages.h"
#include "ui/cloud/CloudSupport.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

namespace
{
constexpr const char* kEmail = "demo.engineer@example.com";
constexpr const char* kPassword = "demo-password";
constexpr const char* kLoginId = "demo-login-0001";
constexpr const char* kUserId = "1001";

// Reads raw bytes, so archives and pictures can be compared as well as text. The result of
// loadFileAsData() is not looked at: a missing file reads as an empty string, which then fails a
// comparison with expected content.
std::string Read (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

// Every file below the folder (relative path -> content).
std::map<std::string, std::string> Snapshot (const juce::File& folder)
{
    // Two snapshots are equal only when the same files exist with the same bytes, so one
    // comparison finds a changed, added or lost file. Empty folders do not show, because only
    // files are listed.
    std::map<std::string, std::string> files;
    for (auto& f : folder.findChildFiles (juce::File::findFiles, true, "*"))
        files[f.getRelativePathFrom (folder).toStdString()] = Read (f);
    return files;
}

// Builds a zip in memory from pairs of path and content and returns its bytes. The builder takes
// over each stream, and the stream keeps its own copy of the content (the true). Level 0 stores
// the entries uncompressed, which the truncated archive further down relies on.
std::string Archive (const std::vector<std::pair<juce::String, std::string>>& entries)
{
    juce::ZipFile::Builder builder;
    for (auto& e : entries)
        builder.addEntry (new juce::MemoryInputStream (e.second.data(), e.second.size(), true), 0, e.first, juce::Time::getCurrentTime());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

class CloudPagesWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        standIn.AddUser (kLoginId, { kUserId, "Demo Engineer", kEmail, "", "" });
        standIn.AddCommunityAccount (kEmail, kPassword, kLoginId);
        standIn.SetLocation ("Finland", "Iisalmi");
        // Started before the lines below ask for its base address, which goes into both the
        // location lookup and the cloud setting.
        ASSERT_TRUE (standIn.Start());
        setenv ("TQX4_GEOLOCATION_URL", (standIn.GetBaseUrl() + "json/").c_str(), 1);
        // Stored before SetCloudUrls() is called further down, so the setting is in place by then.
        sim.settings.setValue (CloudAddresses::kBaseUrlSettingKey, juce::String (standIn.GetBaseUrl()));

        const juce::File scenarios (TQX_SCENARIO_DIR);
        // Load() answers with a text, and the empty one means that the scenario was loaded.
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;
        sim->SetUi (&gui);
        sim->SetCloudUrls();
        sim->LoadUserData();

        // The demo setup as the user keeps it, with a calibration result.
        setupFile = SetupDir().getChildFile ("Demo.kjv");
        // The tests work on a copy in the setup folder, so the scenario's own demo.kjv stays as it
        // is for the next test.
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (setupFile));
        // A setup's results live beside it in a folder named with an underscore and the setup's
        // name: Demo.kjv goes with _Demo. The archives the tests build have the same layout.
        resultFile = SetupDir().getChildFile ("_Demo/Studio/calibration.txt");
        resultFile.getParentDirectory().createDirectory();
        resultFile.replaceWithText ("calibrated in the studio");
        sim.settings.setValue ("lastUsedSetup", setupFile.getFullPathName());
        sim->LoadLastUsedSetup();
        ASSERT_TRUE (sim->IsSetupLoaded());
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();

        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        // The window does not own the component, the fixture's unique_ptr does. The true makes the
        // window take the content's size.
        window.setContentNonOwned (main.get(), true);
        window.setVisible (true);
        RunPostedMessages();

        // A picture of the listening room.
        juce::Image picture (juce::Image::RGB, 40, 30, true);
        juce::Graphics (picture).fillAll (juce::Colours::darkorange);
        picture.setPixelAt (0, 0, juce::Colours::white);
        // The stream is a local of SetUp(), so it is flushed and closed before a test body reads
        // the picture.
        juce::FileOutputStream out (imageFile);
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }

    void TearDown() override
    {
        // The window must let go of the component before it is deleted, as it holds only a plain
        // pointer to it.
        window.clearContentComponent();
        main.reset();
        unsetenv ("TQX4_GEOLOCATION_URL");
    }

    juce::File SetupDir() { return sim->GetFolders().GetSetupFilesDir(); }

    // Gives null when another kind of page is showing, which is how the tests tell where the user
    // is. The pointer is good only as long as that page stays: a language change, for one, puts a
    // new page object in its place.
    template <typename Page>
    Page* Shown() { return dynamic_cast<Page*> (main->GetContent()); }

    bool MainPageShown() { return main->IsShowingMainPage(); }

    // Sends mouse events to the window's peer at the component's centre, so JUCE itself finds what
    // lies under the pointer. A component that is hidden or covered there does not get the click,
    // as for a real user. The window has to be visible, or it has no peer.
    void Click (juce::Component& c)
    {
        const auto at = window.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        auto send = [this, at] (bool down)
        {
            // The global modifiers are set along with the event, so code that asks for the current
            // mouse buttons sees the same state as the event carries.
            juce::ModifierKeys::currentModifiers = down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
            window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::currentModifiers,
                                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                                juce::Time::currentTimeMillis());
        };
        // The first event, with no button down, moves the pointer onto the component; the press
        // and the release then make the click.
        send (false);
        send (true);
        send (false);
        RunPostedMessages();
    }

    // Clicks into the editor for the focus, then inserts at the caret. The text is added to what
    // the editor holds, so a test that wants to start afresh empties it first.
    void Type (juce::TextEditor& editor, const juce::String& text)
    {
        Click (editor);
        editor.insertTextAtCaret (text);
        RunPostedMessages();
    }

    // The box with this title, closed; fails the test when none showed.
    juce::String BoxSaying (const juce::String& title)
    {
        const auto box = WaitForBoxAndClose (title);
        // A failing ASSERT can only leave a function that returns void, so this is an EXPECT: the
        // test goes on with whatever message came back.
        EXPECT_TRUE (box.shown) << "no box \"" << title << "\"";
        return box.message;
    }

    void Screenshot (const juce::String& name)
    {
        // Messages still waiting are handled first, so the picture shows the page after its
        // pending updates.
        RunPostedMessages();
        SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f), name);
    }

    // Opens a new login page, types the address and password and presses the button. With
    // expectSuccess false the answer's box is left open for the caller, who knows which one to
    // expect. A failing ASSERT in here ends only this helper, not the test that called it.
    void LogIn (const juce::String& password, bool expectSuccess, const juce::String& screenshot = {})
    {
        main->ShowLogin();
        auto* page = Shown<CloudLogin>();
        ASSERT_NE (page, nullptr);
        // Holds also after a failed login has left a filled page behind: ShowLogin() must bring an
        // empty one, because Type() would add to the old text.
        EXPECT_TRUE (page->IsEmailHintShown());
        // Two blanks before the address and one after it: the login only works when the page trims
        // them.
        Type (page->GetEmailEditor(), juce::String ("  ") + kEmail + " ");
        EXPECT_FALSE (page->IsEmailHintShown());
        Type (page->GetPasswordEditor(), password);
        if (screenshot.isNotEmpty())
            Screenshot (screenshot);
        Click (page->GetLoginButton());
        if (expectSuccess)
        {
            EXPECT_EQ (BoxSaying ("Logged in"), "You are now logged in to the Kestrov Cloud.");
            EXPECT_TRUE (MainPageShown());
        }
    }

    // Declared first and so destroyed last: the server is still there while the pages and the
    // controller go.
    CloudStandIn standIn;
    GuiControllerUi gui;   // outlives the controller that shows through it
    SimController sim;
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
    juce::File setupFile, resultFile;
    TempFolder pictures;
    // Built from the pictures folder, so it must stay declared after it.
    juce::File imageFile = pictures.folder.getChildFile ("room.png");
};

// The steps build on each other: the Demo archive saved first is the one opened back, and it is
// also one of the three setups that later make the account full.
TEST_F (CloudPagesWindow, TheUserKeepsTheSetupInTheCloudOpensItBackReplacesOneAndAsksForSupport)
{
    // ---- log in -----------------------------------------------------------------------------
    LogIn (kPassword, true, "cloud-login");
    EXPECT_EQ (sim.settings.getValue ("LoginID"), kLoginId);
    EXPECT_TRUE (sim->GetLoginState().IsLoggedIn());

    // ---- save the demo setup to the cloud's first slot --------------------------------------
    main->ShowCloudSave();
    // With nothing stored in the account yet, the save goes straight through without a page to
    // choose on; the only sign is a box with an empty title.
    EXPECT_EQ (BoxSaying (""), "Setup file saved to Kestrov Cloud.");
    ASSERT_EQ (standIn.GetSetupNames (kUserId), std::vector<std::string> { "Demo" });
    // Kept as the reference for the whole test: neither opening from the cloud nor replacing a
    // setup may alter a byte of the local file.
    const auto savedSetup = Read (setupFile);
    {
        // The stream reads from these bytes without copying them (the false), and the zip reads
        // from the stream, so the three must be declared in this order.
        const auto bytes = standIn.GetSetupArchive (kUserId, "Demo");
        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        juce::ZipFile zip (in);
        ASSERT_NE (zip.getEntry ("Demo.kjv"), nullptr);
        ASSERT_NE (zip.getEntry ("_Demo/Studio/calibration.txt"), nullptr);
    }
    // The upload must not leave its archive among the user's setups.
    EXPECT_FALSE (SetupDir().getChildFile ("setup.zip").exists());

    // ---- change it here, then open it back from the cloud -----------------------------------
    resultFile.replaceWithText ("changed here");
    // One result is changed and one file is new since the save. The open has to bring back the
    // first and remove the second, so the setup's folder must be replaced, not just written over.
    SetupDir().getChildFile ("_Demo/Studio/extra.txt").replaceWithText ("made after the save");
    main->ShowCloudOpen();
    auto* open = Shown<CloudOpen>();
    ASSERT_NE (open, nullptr);
    ASSERT_EQ (open->GetRows().GetNumRows(), 1);
    EXPECT_EQ (open->GetRows().GetName (0).getText(), "Demo.kjv");
    Click (open->GetRows().GetName (0));   // a click on the name ticks its row
    EXPECT_TRUE (open->GetRows().GetTick (0).getToggleState());
    Screenshot ("cloud-open");
    Click (open->GetOpenButton());
    EXPECT_EQ (BoxSaying (""), "Setup file downloaded from Kestrov Cloud.");
    // Opened on the bus side, after what was asked before.
    ASSERT_TRUE (PumpUntilTrue ([this] { return MainPageShown(); }, "the main page once the setup is open"));
    EXPECT_EQ (Read (resultFile), "calibrated in the studio");
    EXPECT_FALSE (SetupDir().getChildFile ("_Demo/Studio/extra.txt").exists());
    EXPECT_EQ (Read (setupFile), savedSetup);
    EXPECT_EQ (sim->GetCurrentSetupPath(), setupFile.getFullPathName());

    // ---- the account is full: replace one of its setups, keeping a copy here -----------------
    standIn.AddStoredSetup (kUserId, "Mix A", Archive ({ { "Mix A.kjv", savedSetup }, { "_Mix A/Studio/calibration.txt", "mix a" } }));
    // Mix B comes without a result folder. With Demo and Mix A the account now holds three setups,
    // so the save below leads to the replace page instead of uploading at once.
    standIn.AddStoredSetup (kUserId, "Mix B", Archive ({ { "Mix B.kjv", savedSetup } }));
    main->ShowCloudSave();
    auto* space = Shown<CloudUserSpace>();
    ASSERT_NE (space, nullptr);
    ASSERT_EQ (space->GetRows().GetNumRows(), 3);
    // Pressed with no row ticked: the user is asked to choose, and the page stays for the clicks
    // that follow.
    Click (space->GetReplaceButton());
    EXPECT_EQ (BoxSaying ("Action Required"), "Please select one setup to replace.");
    // Rows count from 0 in the order Demo, Mix A, Mix B, so this ticks Mix A.
    Click (space->GetRows().GetTick (1));
    // Asks for a local copy of the setup that is about to be replaced.
    Click (space->GetCopyToggle());
    Screenshot ("cloud-replace");
    Click (space->GetReplaceButton());
    EXPECT_TRUE (BoxSaying ("").startsWith ("Setup file saved to the Kestrov Cloud."));
    EXPECT_TRUE (MainPageShown());
    // The open setup is Demo, which the account already holds. Three setups less Mix A, with Demo
    // saved over its own entry, leave two: the name must not appear twice.
    EXPECT_EQ (standIn.GetSetupNames (kUserId), (std::vector<std::string> { "Demo", "Mix B" }));
    // The copy brings the result folder too, not just the setup file.
    EXPECT_EQ (Read (SetupDir().getChildFile ("_Mix A/Studio/calibration.txt")), "mix a");
    EXPECT_EQ (Read (setupFile), savedSetup);

    // ---- a support request with the setup and a picture ---------------------------------------
    main->ShowSupportRequest();
    auto* support = Shown<CloudSupport>();
    ASSERT_NE (support, nullptr);
    // Takes the place of the file chooser, so it has to be set before the image area is clicked.
    support->chooseImage = [this] { return imageFile; };
    Click (support->GetSendButton());
    EXPECT_EQ (BoxSaying ("Error"), "Problem description is empty. Describe the problem in the text box and then press send!");
    Type (support->GetProblemEditor(), "The left monitor hums after a power cut.");
    // The sentence has 40 characters, counted with its blanks and the full stop.
    EXPECT_EQ (support->GetCounterText(), "40/1000");
    Click (support->GetImageArea());
    EXPECT_TRUE (support->IsImageAttached());
    EXPECT_TRUE (support->GetRemoveImageButton().isVisible());
    Screenshot ("cloud-support");
    Click (support->GetSendButton());
    EXPECT_EQ (BoxSaying ("Support Request Sent"),
               juce::String ("Kestrov support team will contact you through this email address:\r\n") + kEmail);
    EXPECT_TRUE (MainPageShown());

    const auto requests = standIn.GetSupportRequests();
    ASSERT_EQ (requests.size(), 1u);
    // Put into a map for lookup by name. A field that was not sent reads as an empty string there
    // and so fails its comparison below.
    std::map<std::string, std::string> fields (requests[0].fields.begin(), requests[0].fields.end());
    EXPECT_EQ (fields["message"], "The left monitor hums after a power cut.");
    EXPECT_EQ (fields["attachment"], "AttachSetupAndImage");
    EXPECT_EQ (fields["setup_kjv"], "Demo.kjv");
    EXPECT_EQ (fields["image_with_extension"], "room.png");
    EXPECT_EQ (fields["user_location"], "Finland/Iisalmi");
    EXPECT_NE (fields["devices_info"].find ("<br/>"), std::string::npos) << "the demo's loudspeakers are described";
    ASSERT_EQ (requests[0].attachments.size(), 2u);
    EXPECT_EQ (requests[0].attachments[0].name, "setupfile");
    EXPECT_EQ (requests[0].attachments[1].name, "imagefile");
    EXPECT_EQ (requests[0].attachments[1].contentType, "image/png");
    // The picture travels as the file's own bytes and is not encoded anew.
    EXPECT_EQ (requests[0].attachments[1].content, Read (imageFile));
    EXPECT_FALSE (SetupDir().getChildFile ("setup.zip").exists());

    // ---- log out ----------------------------------------------------------------------------
    main->LogOut();
    EXPECT_EQ (BoxSaying ("Logged out"), "You logged out from your Cloud account!");
    EXPECT_FALSE (sim->GetLoginState().IsLoggedIn());
    // A setting that was removed also reads as empty, so this holds whether the id is blanked or
    // deleted.
    EXPECT_EQ (sim.settings.getValue ("LoginID"), "");
}

// The active group's lines of a setup file: from its "Group_Name:" line to
// the next group's.
juce::StringArray ActiveGroupLines (const juce::File& setup)
{
    // Walks the file once, counting "Group_Name:" lines. With "Active_Group:2" the first such line
    // makes the count 1 and nothing is kept, the second makes it 2 and its lines are kept from the
    // name on, and the third ends that.
    juce::StringArray lines;
    lines.addLines (setup.loadFileAsString());
    // Groups count from 1, and the first is taken when the file names none. The count starts at 0,
    // so the lines ahead of the first group are left out. "Active_Group:" must come before the
    // groups to take effect on them.
    int active = 1, group = 0;
    juce::StringArray found;
    for (const auto& line : lines)
    {
        if (line.startsWith ("Active_Group:"))
            active = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();
        if (line.startsWith ("Group_Name:"))
            ++group;
        // Tested after the count has moved on, so the "Group_Name:" line itself belongs to its
        // group.
        if (group == active)
            found.add (line.trim());
    }
    return found;
}

// A mute the user asks on the main page just before Open from Cloud, while a
// slow link holds the bus: it is the setup left's, which keeps it in its
// file, and never reaches the setup opened, which plays as its own file says.
TEST_F (CloudPagesWindow, AMuteAskedJustBeforeOpenFromCloudLandsOnTheSetupLeft)
{
    LogIn (kPassword, true);
    // The cloud's setup has the same content as the local one, so a difference between the two
    // files afterwards can only come from what the program wrote.
    const auto cloudSetup = Read (setupFile);
    // The starting point matters: were the group muted already, the check for the mute at the end
    // would prove nothing.
    ASSERT_TRUE (ActiveGroupLines (setupFile).contains ("VolumeMute:0"));
    standIn.AddStoredSetup (kUserId, "Other", Archive ({ { "Other.kjv", cloudSetup } }));
    const auto opened = SetupDir().getChildFile ("Other.kjv");

    auto* mainPage = dynamic_cast<MonitorControllerComponent*> (main->GetContent());
    ASSERT_NE (mainPage, nullptr);
    // Holds the bus from Start() to Release(), so the mute asked in between is still waiting when
    // the user opens the other setup.
    HeldCapture capture (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture.Start());
    Click (mainPage->GetMuteButton());
    EXPECT_TRUE (sim->IsMuted()) << "the page shows the mute at once";

    main->ShowCloudOpen();
    auto* open = Shown<CloudOpen>();
    ASSERT_NE (open, nullptr);
    // Only "Other" is listed, as Demo was never saved to the cloud in this test.
    ASSERT_EQ (open->GetRows().GetNumRows(), 1);
    Click (open->GetRows().GetTick (0));
    Click (open->GetOpenButton());
    // The box comes while the bus is still held, so the download does not wait for the
    // loudspeakers.
    EXPECT_EQ (BoxSaying (""), "Setup file downloaded from Kestrov Cloud.");
    // Let go only now, with both the mute and the open already asked for.
    capture.Release();
    // The page alone is not enough to wait for: the path tells that the new setup is the current
    // one.
    ASSERT_TRUE (PumpUntilTrue ([&] { return MainPageShown() && sim->GetCurrentSetupPath() == opened.getFullPathName(); },
                                "the cloud's setup open"));
    // The files and the loudspeakers are looked at once nothing is left to send; before that a
    // late mute could still arrive unseen.
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "everything asked sent"));

    EXPECT_TRUE (ActiveGroupLines (setupFile).contains ("VolumeMute:1")) << "the setup left keeps the mute asked for it";
    EXPECT_EQ (Read (opened), cloudSetup) << "the setup opened is not written with it";
    EXPECT_FALSE (sim->IsMuted()) << "the setup opened plays as its file says";
    const auto view = sim->View();
    ASSERT_NE (view->ActiveGroup(), nullptr);
    EXPECT_FALSE (view->ActiveGroup()->volumeMute);
    for (auto* device : sim.network.GetDevices())
        if (auto* monitor = dynamic_cast<VirtualTwowayGen2*> (device))
            EXPECT_NE (monitor->GetMasterGainWord(), kesKNetEngine::MasterGainWord (MainController::kMuteDb))
                << "loudspeaker " << monitor->GetSerial() << " plays the opened setup, not at the mute level";
}

TEST_F (CloudPagesWindow, WhenTheServerFailsEachStepTheUserIsToldAndNoLocalFileIsLost)
{
    // Not logged in: every cloud road leads to the login page first.
    main->ShowCloudOpen();
    EXPECT_EQ (BoxSaying ("Action Required"), "Please log in to the Kestrov Cloud and try again!");
    EXPECT_NE (Shown<CloudLogin>(), nullptr);

    // ---- the login fails, then the password is wrong, then it works --------------------------
    standIn.SetForcedStatus (500);
    LogIn (kPassword, false);
    EXPECT_EQ (BoxSaying ("Login failed"), "Database connection error occurred in cloud.");
    ASSERT_NE (Shown<CloudLogin>(), nullptr) << "the page stays for another try";
    EXPECT_EQ (Shown<CloudLogin>()->GetEmailEditor().getText(), kEmail) << "the typed address is kept, trimmed";
    // Status 0 takes the forced failure away, so the next answer is the server's own about the
    // password.
    standIn.SetForcedStatus (0);
    LogIn ("wrong", false);
    EXPECT_EQ (BoxSaying ("Login failed"), "Please check your email address and password and try again.");
    // A refused login must leave no id behind in the settings.
    EXPECT_EQ (sim.settings.getValue ("LoginID"), "");
    LogIn (kPassword, true);

    // Taken after the login and compared after each failed upload and download below: a failed
    // step may not change, add or remove a file in the setup folder.
    const auto before = Snapshot (SetupDir());

    // ---- the upload fails --------------------------------------------------------------------
    standIn.SetScriptReply ("setupUpload.php", "<html><h1>Service Unavailable</h1></html>", 503);
    main->ShowCloudSave();
    EXPECT_EQ (BoxSaying ("Save to Cloud Error"), "Could not upload setup file to the Cloud!");
    EXPECT_TRUE (standIn.GetSetupNames (kUserId).empty());
    EXPECT_EQ (Snapshot (SetupDir()), before);
    // A scripted reply stays in force until it is cleared or set anew, so it is removed before the
    // next step.
    standIn.ClearScriptReplies();

    // ---- the download answers an error page, then a truncated archive -----------------------
    const auto good = Archive ({ { "Demo.kjv", std::string (4000, 'x') }, { "_Demo/Studio/calibration.txt", "from the cloud" } });
    // This archive's Demo.kjv is 4000 x's, unlike the local one, so writing even a part of it over
    // the user's file would show in the snapshot.
    standIn.AddStoredSetup (kUserId, "Demo", good);
    main->ShowCloudOpen();
    auto* open = Shown<CloudOpen>();
    ASSERT_NE (open, nullptr);
    Click (open->GetOpenButton());
    EXPECT_EQ (BoxSaying ("Action Required"), "Please select a setup from the Cloud, then press Open.");
    // This tick serves all three failing downloads below, because the page stays as it is after
    // each of them.
    Click (open->GetRows().GetTick (0));

    standIn.SetScriptReply ("setupDownload.php", "<html><h1>Not Found</h1></html>", 404);
    Click (open->GetOpenButton());
    EXPECT_EQ (BoxSaying ("Open from Cloud Error"), "Could not download the setup file from Cloud!");
    // The pointer is compared with the one from before: the very same page stays, with its ticked
    // row, so the user can simply press Open again.
    ASSERT_EQ (Shown<CloudOpen>(), open) << "the page stays";
    EXPECT_EQ (Snapshot (SetupDir()), before);

    // The entries are stored uncompressed, so half the bytes end among the 4000 x's of Demo.kjv.
    // The zip's directory, which lies at the end of an archive, is missing altogether.
    standIn.SetScriptReply ("setupDownload.php", good.substr (0, good.size() / 2));
    Click (open->GetOpenButton());
    EXPECT_EQ (BoxSaying ("Open from Cloud Error"), "Could not extract setup.zip downloaded from Cloud!");
    EXPECT_EQ (Snapshot (SetupDir()), before);

    // From the setup folder the second path goes into _Demo and then up twice, which ends in the
    // folder above the setups. The whole archive has to be refused for it: the ordinary Demo.kjv
    // that comes first may not be written either.
    standIn.SetScriptReply ("setupDownload.php", Archive ({ { "Demo.kjv", "x" }, { "_Demo/../../escaped.txt", "x" } }));
    Click (open->GetOpenButton());
    EXPECT_EQ (BoxSaying ("Open from Cloud Error"), "Could not extract setup.zip downloaded from Cloud!");
    EXPECT_EQ (Snapshot (SetupDir()), before);
    // Looked for separately, because the snapshot covers only the setup folder and not its parent.
    EXPECT_FALSE (SetupDir().getParentDirectory().getChildFile ("escaped.txt").exists());
    standIn.ClearScriptReplies();
    Click (open->GetCancelButton());
    EXPECT_TRUE (MainPageShown());

    // ---- the account is full and the upload fails after the deletion ------------------------
    standIn.AddStoredSetup (kUserId, "Mix A", Archive ({ { "Mix A.kjv", "a" } }));
    // With Demo, Mix A and Mix B the account is full again, and row 1 is Mix A.
    standIn.AddStoredSetup (kUserId, "Mix B", Archive ({ { "Mix B.kjv", "b" } }));
    const auto beforeReplace = Snapshot (SetupDir());
    main->ShowCloudSave();
    auto* space = Shown<CloudUserSpace>();
    ASSERT_NE (space, nullptr);
    Click (space->GetRows().GetName (1));
    // Only the upload is made to fail. The deletion before it is carried out for real, so the step
    // breaks off with the old setup gone and the new one not yet there.
    standIn.SetScriptReply ("setupUpload.php", "<html>Bad Gateway</html>", 502);
    Click (space->GetReplaceButton());
    const auto replaceMessage = BoxSaying ("Error");
    EXPECT_TRUE (replaceMessage.startsWith ("Could not replace the setup file in the Cloud!")) << replaceMessage;
    // The box must name the setup that was deleted, since the cloud no longer lists it.
    EXPECT_TRUE (replaceMessage.contains ("Mix A.kjv")) << replaceMessage;
    EXPECT_EQ (standIn.GetSetupNames (kUserId), (std::vector<std::string> { "Demo", "Mix B" }));
    EXPECT_EQ (Snapshot (SetupDir()), beforeReplace);
    standIn.ClearScriptReplies();
    Click (space->GetCancelButton());

    // ---- the support request fails: the page keeps what the user wrote ----------------------
    main->ShowSupportRequest();
    auto* support = Shown<CloudSupport>();
    ASSERT_NE (support, nullptr);
    support->chooseImage = [this] { return imageFile; };
    Type (support->GetProblemEditor(), "No sound");
    Click (support->GetImageArea());
    standIn.SetScriptReply ("SendRequest.php", "<html>Internal Server Error</html>", 500);
    Click (support->GetSendButton());
    EXPECT_EQ (BoxSaying ("Request Failed"), "An exception occurred in server while sending your request to Kestrov Support Team!");
    // Again the same page object and not a new one, so the next press sends the same text and
    // picture.
    ASSERT_EQ (Shown<CloudSupport>(), support);
    EXPECT_EQ (support->GetProblemEditor().getText(), "No sound");
    EXPECT_TRUE (support->IsImageAttached());

    // A failed attachment has its own message, so the user can tell it from a failure of the
    // request itself.
    standIn.SetScriptReply ("attachmentUpload.php", "Error");
    Click (support->GetSendButton());
    EXPECT_EQ (BoxSaying ("Request Failed"), "An exception occurred while uploading attachment(s) to the Cloud!");
    // Neither try may leave a request at the server, not even one without its attachments.
    EXPECT_TRUE (standIn.GetSupportRequests().empty());
    EXPECT_EQ (Snapshot (SetupDir()).count ("Demo.kjv"), 1u);
    EXPECT_EQ (Read (resultFile), "calibrated in the studio");
}

TEST_F (CloudPagesWindow, APictureAboveFifteenMebibytesIsRefused)
{
    LogIn (kPassword, true);
    main->ShowSupportRequest();
    auto* support = Shown<CloudSupport>();
    ASSERT_NE (support, nullptr);
    const auto big = pictures.folder.getChildFile ("big.jpg");
    {
        juce::FileOutputStream out (big);
        // The limit is 15 x 1024 x 1024 = 15728640 bytes, and this file is one byte longer. The
        // block closes the stream, so the file has its full size when the page looks at it.
        out.writeRepeatedByte (0, 15728641);
    }
    // The hook captures the path, not the content, so the same one delivers the smaller file
    // written below.
    support->chooseImage = [big] { return big; };
    Click (support->GetImageArea());
    EXPECT_EQ (BoxSaying ("Image Size Error"), "Image size is too large, please select a smaller image!");
    EXPECT_FALSE (support->IsImageAttached());

    {
        // FileOutputStream appends to a file that exists. Without the deletion the file would grow
        // to 31457281 bytes and be refused again.
        big.deleteFile();
        juce::FileOutputStream out (big);
        out.writeRepeatedByte (0, 15728640);
    }
    Click (support->GetImageArea());
    EXPECT_TRUE (support->IsImageAttached()) << "exactly 15 MiB is accepted, even a file that shows no picture";
    Click (support->GetRemoveImageButton());
    EXPECT_FALSE (support->IsImageAttached());
    EXPECT_FALSE (support->GetRemoveImageButton().isVisible());
}
}

namespace
{
TEST_F (CloudPagesWindow, TheLoginPageHintsActAsPlaceholdersAndAnUntickedBoxEndsTheLoginWithTheProgram)
{
    main->ShowLogin();
    auto* page = Shown<CloudLogin>();
    ASSERT_NE (page, nullptr);
    RunPostedMessages();

    // The hints are placeholders: typing hides one, emptying shows it again.
    EXPECT_TRUE (page->IsPasswordHintShown());
    // Inserted without a click first: the hint has to follow the text and not the focus.
    page->GetPasswordEditor().insertTextAtCaret ("x");
    RunPostedMessages();
    EXPECT_FALSE (page->IsPasswordHintShown());
    // The true asks for the change to be notified, as if the user had emptied the editor.
    page->GetPasswordEditor().setText ({}, true);
    RunPostedMessages();
    EXPECT_TRUE (page->IsPasswordHintShown());

    // Blanks alone count as empty.
    Type (page->GetEmailEditor(), "   ");
    Click (page->GetLoginButton());
    EXPECT_EQ (BoxSaying ("Error"), "Email Address and Password cannot be empty!");
    // The blanks are also cleared away, so the address typed next starts in an empty editor.
    EXPECT_EQ (page->GetEmailEditor().getText(), "");
    // The check is made before anything is sent: the server has not been asked at all.
    EXPECT_TRUE (standIn.GetRequests ("userlogin.php").empty());

    Type (page->GetEmailEditor(), kEmail);
    Type (page->GetPasswordEditor(), kPassword);
    // The box starts ticked, so this click takes the tick away.
    Click (page->GetKeepLoggedIn());
    Click (page->GetLoginButton());
    EXPECT_EQ (BoxSaying ("Logged in"), "You are now logged in to the Kestrov Cloud.");
    // The login itself works as usual; the choice is only remembered for when the program ends.
    EXPECT_TRUE (sim->GetLoginState().ShouldLogOutAtShutdown());
}

TEST_F (CloudPagesWindow, TheDescriptionStopsAtAThousandCharactersAndBlanksAloneAreNoDescription)
{
    LogIn (kPassword, true);
    main->ShowSupportRequest();
    auto* support = Shown<CloudSupport>();
    ASSERT_NE (support, nullptr);
    EXPECT_EQ (support->GetCounterText(), "0/1000");
    EXPECT_TRUE (support->IsPlaceholderShown());

    // Inserted in one go, so the limit has to cut within a single insertion: the first 1000
    // characters stay and 200 are dropped.
    Type (support->GetProblemEditor(), juce::String::repeatedString ("a", 1200));
    EXPECT_EQ (support->GetProblemEditor().getTotalNumChars(), 1000);
    EXPECT_EQ (support->GetCounterText(), "1000/1000");
    EXPECT_FALSE (support->IsPlaceholderShown());

    // Emptied first, as the editor is full and would take nothing more.
    support->GetProblemEditor().setText ({}, true);
    // Blanks, line breaks and a tab: each must count as blank for the description to be refused.
    Type (support->GetProblemEditor(), " \n\n \t");
    Click (support->GetSendButton());
    EXPECT_EQ (BoxSaying ("Error"), "Problem description is empty. Describe the problem in the text box and then press send!");
    // The refused blanks are removed, which brings the counter back to 0 and the placeholder back
    // into view.
    EXPECT_EQ (support->GetProblemEditor().getText(), "");
    EXPECT_EQ (support->GetCounterText(), "0/1000");
    EXPECT_TRUE (support->IsPlaceholderShown());
    EXPECT_TRUE (standIn.GetSupportRequests().empty());

    Click (support->GetCancelButton());
    EXPECT_TRUE (MainPageShown());
}
}

// A slow server holds the login's reply back: the window goes on answering
// (a message posted just before the click is handled while the login still
// waits), and the login then goes through.
TEST_F (CloudPagesWindow, TheWindowAnswersWhileTheLoginWaitsForASlowServer)
{
    main->ShowLogin();
    auto* page = Shown<CloudLogin>();
    ASSERT_NE (page, nullptr);
    Type (page->GetEmailEditor(), kEmail);
    Type (page->GetPasswordEditor(), kPassword);

    // A timer of the message thread looks once the login's request is at the
    // server, and the server holds its reply until it has: a message thread
    // that waited for the server would look only after the login, logged in.
    auto lookedAt = std::make_shared<std::atomic<bool>> (false);
    standIn.SetReplyGate ([lookedAt] (const std::string& path)
    {
        if (path.find ("userlogin") != std::string::npos)
            WaitUntilTrue ([&] { return lookedAt->load(); }, "a look during the login");
    });
    // Asks its check every 10 ms on the message thread, until there is an answer. No value means
    // that the request has not reached the server yet; true means that the login was still waiting
    // when the look was taken.
    struct DuringTheLogin final : private juce::Timer
    {
        DuringTheLogin (std::function<std::optional<bool>()> c, std::shared_ptr<std::atomic<bool>> l)
            : check (std::move (c)), lookedAt (std::move (l))
        {
            startTimer (10);
        }
        void timerCallback() override
        {
            if (auto answer = check(); answer.has_value())
            {
                // The answer is stored before the flag lets the server reply, so the login cannot
                // finish in between and change it. Only lookedAt is shared with the gate and needs
                // to be atomic; the two plain flags stay on the message thread.
                handled = *answer;
                looked = true;
                *lookedAt = true;
                stopTimer();
            }
        }
        std::function<std::optional<bool>()> check;
        std::shared_ptr<std::atomic<bool>> lookedAt;
        bool looked = false, handled = false;
    } during ([&]() -> std::optional<bool>
    {
        if (standIn.GetRequests ("userlogin.php").empty())
            return std::nullopt;
        return ! sim->GetLoginState().IsLoggedIn();
    }, lookedAt);
    Click (page->GetLoginButton());
    // Pumping the messages is what lets the timer run. This waits for the look only, and the
    // login's own box is awaited after it.
    ASSERT_TRUE (PumpUntilTrue ([&] { return during.looked; }, "a look during the login"));
    EXPECT_TRUE (during.handled) << "the message thread waited for the server";
    EXPECT_EQ (BoxSaying ("Logged in"), "You are now logged in to the Kestrov Cloud.");
    EXPECT_EQ (sim.settings.getValue ("LoginID"), kLoginId);
    // Takes the gate off again, so that no later reply passes through it.
    standIn.SetReplyGate ({});
}

namespace
{
// A language change on Open from Cloud or on the page that replaces a
// setup of a full account: the page comes back in the new language with the
// list it was shown, the row the user ticked and the copy choice; the server
// is not asked again and nothing on disk changes.
TEST_F (CloudPagesWindow, ALanguageChangeKeepsTheCloudListAndTheUsersChoice)
{
    // The translations are global to the process. A destructor resets them even when a failing
    // ASSERT leaves the test early; null means no mappings, which shows the texts as written in
    // the code, in English.
    struct EnglishAfterwards { ~EnglishAfterwards() { juce::LocalisedStrings::setCurrentMappings (nullptr); } } englishAfterwards;
    auto changeLanguage = [this] (int language)
    {
        // Goes through the menu as the user would: a language's item id is the first language's id
        // plus its index, so German is firstLanguage + 4.
        main->menuItemSelected (MainMenu::SettingsItem::firstLanguage + language, MainMenu::settingsMenu);
        RunPostedMessages();
    };
    constexpr int german = 4, english = 1;

    // The login page keeps what was typed into it.
    main->ShowLogin();
    ASSERT_NE (Shown<CloudLogin>(), nullptr);
    Type (Shown<CloudLogin>()->GetEmailEditor(), kEmail);
    Type (Shown<CloudLogin>()->GetPasswordEditor(), kPassword);
    // German first, then back to English: what was typed has to survive a page being built from
    // one that was itself rebuilt.
    for (int language : { german, english })
    {
        // Kept only to compare the address with the new page's, and not to be used after the
        // change.
        auto* before = Shown<CloudLogin>();
        changeLanguage (language);
        auto* login = Shown<CloudLogin>();
        ASSERT_NE (login, nullptr);
        EXPECT_NE (login, before);
        EXPECT_EQ (login->GetLoginButton().getButtonText(), language == german ? "Anmelden" : "Login");
        EXPECT_EQ (login->GetEmailEditor().getText(), kEmail);
        EXPECT_EQ (login->GetPasswordEditor().getText(), kPassword);
        EXPECT_FALSE (login->IsEmailHintShown());
        EXPECT_FALSE (login->IsPasswordHintShown());
    }
    Click (Shown<CloudLogin>()->GetLoginButton());
    EXPECT_EQ (BoxSaying ("Logged in"), "You are now logged in to the Kestrov Cloud.");

    const auto savedSetup = Read (setupFile);
    // Three setups fill the account, so the save further down shows the replace page.
    for (auto* name : { "Mix A", "Mix B", "Mix C" })
        standIn.AddStoredSetup (kUserId, name, Archive ({ { juce::String (name) + ".kjv", savedSetup } }));

    main->ShowCloudOpen();
    auto* open = Shown<CloudOpen>();
    ASSERT_NE (open, nullptr);
    ASSERT_EQ (open->GetRows().GetNumRows(), 3);
    Click (open->GetRows().GetName (1));
    ASSERT_EQ (open->GetRows().GetSelectedRow(), "Mix B.kjv");
    // Forgets the requests so far, so that a single one made by the language change would show.
    standIn.ClearRequests();
    auto onDisk = Snapshot (SetupDir());

    changeLanguage (german);
    auto* rebuilt = Shown<CloudOpen>();
    ASSERT_NE (rebuilt, nullptr) << "Open from Cloud is still shown";
    // The literal is split after \x96 because a hex escape takes in every hex digit that follows,
    // and the f's of "ffnen" are hex digits.
    EXPECT_EQ (rebuilt->GetOpenButton().getButtonText(), juce::String::fromUTF8 ("\xc3\x96""ffnen"));
    EXPECT_EQ (rebuilt->GetRows().GetNumRows(), 3);
    EXPECT_EQ (rebuilt->GetRows().GetName (2).getText(), "Mix C.kjv");
    EXPECT_EQ (rebuilt->GetRows().GetSelectedRow(), "Mix B.kjv") << "the ticked row stays ticked";
    EXPECT_TRUE (standIn.GetRequests().empty()) << "the list is not fetched again";
    EXPECT_EQ (Snapshot (SetupDir()), onDisk) << "nothing on disk changes";
    Screenshot ("cloud-open-german");
    Click (rebuilt->GetCancelButton());
    EXPECT_TRUE (MainPageShown());

    main->ShowCloudSave();
    auto* space = Shown<CloudUserSpace>();
    ASSERT_NE (space, nullptr);
    // Row 2 is Mix C, another row than the one ticked on the open page, so a choice carried over
    // from there would be noticed.
    Click (space->GetRows().GetTick (2));
    Click (space->GetCopyToggle());
    ASSERT_TRUE (space->GetCopyToggle().getToggleState());
    standIn.ClearRequests();
    // Taken anew as the state just before the second change of language.
    onDisk = Snapshot (SetupDir());

    changeLanguage (english);
    auto* again = Shown<CloudUserSpace>();
    ASSERT_NE (again, nullptr) << "the replace page is still shown";
    EXPECT_EQ (again->GetReplaceButton().getButtonText(), "Replace");
    EXPECT_EQ (again->GetRows().GetSelectedRow(), "Mix C.kjv");
    EXPECT_TRUE (again->GetCopyToggle().getToggleState());
    EXPECT_TRUE (standIn.GetRequests().empty());
    EXPECT_EQ (standIn.GetSetupNames (kUserId), (std::vector<std::string> { "Mix A", "Mix B", "Mix C" }));
    EXPECT_EQ (Snapshot (SetupDir()), onDisk) << "nothing on disk changes";

    // The kept choice is the one the next press acts on.
    Click (again->GetReplaceButton());
    EXPECT_TRUE (BoxSaying ("").startsWith ("Setup file saved to the Kestrov Cloud."));
    // Mix C is gone and Demo stands last, as a new entry: this account held no Demo before.
    EXPECT_EQ (standIn.GetSetupNames (kUserId), (std::vector<std::string> { "Mix A", "Mix B", "Demo" }));
    EXPECT_TRUE (SetupDir().getChildFile ("Mix C.kjv").existsAsFile()) << "the copy was kept here first";

    // The support request keeps its description, its picture and the choice
    // not to attach the setup.
    main->ShowSupportRequest();
    ASSERT_NE (Shown<CloudSupport>(), nullptr);
    // The hook is set on this one page object. The pages built later do not have it from here, but
    // no image is chosen on them either.
    Shown<CloudSupport>()->chooseImage = [this] { return imageFile; };
    Type (Shown<CloudSupport>()->GetProblemEditor(), "The left monitor hums after a power cut.");
    Click (Shown<CloudSupport>()->GetImageArea());
    // Attaching the setup is on at first, so this click turns it off: a rebuilt page that fell
    // back to its defaults would be caught.
    Click (Shown<CloudSupport>()->GetAttachSetupToggle());
    ASSERT_TRUE (Shown<CloudSupport>()->IsImageAttached());
    ASSERT_FALSE (Shown<CloudSupport>()->GetAttachSetupToggle().getToggleState());
    for (int language : { german, english })
    {
        changeLanguage (language);
        auto* support = Shown<CloudSupport>();
        ASSERT_NE (support, nullptr);
        EXPECT_EQ (support->GetProblemEditor().getText(), "The left monitor hums after a power cut.");
        EXPECT_EQ (support->GetCounterText(), "40/1000");
        EXPECT_FALSE (support->IsPlaceholderShown());
        EXPECT_TRUE (support->IsImageAttached());
        EXPECT_TRUE (support->GetRemoveImageButton().isVisible());
        EXPECT_FALSE (support->GetAttachSetupToggle().getToggleState());
    }
    // Checked after the loop, whose last language is English.
    EXPECT_EQ (Shown<CloudSupport>()->GetSendButton().getButtonText(), "Send");
    Click (Shown<CloudSupport>()->GetSendButton());
    EXPECT_TRUE (BoxSaying ("Support Request Sent").isNotEmpty());
    const auto requests = standIn.GetSupportRequests();
    ASSERT_EQ (requests.size(), 1u);
    std::map<std::string, std::string> fields (requests[0].fields.begin(), requests[0].fields.end());
    EXPECT_EQ (fields["message"], "The left monitor hums after a power cut.");
    EXPECT_EQ (fields["image_with_extension"], "room.png");
    // In the first test the same request carried two attachments; with the setup left out, the
    // picture moves up to index 0.
    ASSERT_EQ (requests[0].attachments.size(), 1u) << "the picture only";
    EXPECT_EQ (requests[0].attachments[0].content, Read (imageFile));
}
}

// The level the user chose comes back on every way that leaves a new setup,
// an opened setup or a page, in a real window on the simulated demo network
// with its setup: File > New then a setup opened (Open Recent, Open...), the
// reference-level page left after a finished search without its Confirm
// (its Cancel, Logout), Group Preset > Add then Cancel, and Logout while
// the group page holds an edit. The user's level is the one the user set:
// the main page's slider, or a wired potentiometer's position. The test
// looks at the master level the virtual loudspeakers received and at the
// setup file's "Volume:" line. Pictures go to build/screenshots/.

#include "network/ThreadRules.h"
#include "support/ViewNow.h"
#include "ui/GuiTestSupport.h"
#include "ui/support/ScriptedUser.h"

#include "controller/ControllerTestSupport.h"
#include "controller/cloud/CloudAddresses.h"
#include "network/kesKNetEngine.h"
#include "sim/SimulatedCalibrationRoom.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualTwowayGen2.h"
#include "sim/cloud/CloudStandIn.h"
#include "support/WaitFor.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/main/LeavingRules.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainMenuModel.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/SetupOnQuit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace
{
using namespace MainMenu;
using Choice = ControllerUi::SaveChoice;

constexpr uint32_t kLeft = 2000101, kRight = 2000102, kSubwoofer = 2500201;
// The level the user sets on the main page's slider, and the position of
// the wired potentiometer: neither is a level the program plays by itself
// (silence, a measurement's level, a setup's default) nor the demo file's.
constexpr float kSliderDb = -27.0f;
constexpr double kPotentiometerDb = -25.0;

// The setup file's "Volume:" line.
juce::String VolumeLine (const juce::File& setupFile)
{
    for (auto& line : juce::StringArray::fromLines (setupFile.loadFileAsString()))
        if (line.startsWith ("Volume:"))
            return line;
    return {};
}

juce::String VolumeLineFor (float dB)
{
    return "Volume: " + juce::String (dB);
}

class UsersLevelWindow : public ::testing::Test
{
public:
    void SetUp() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.adapter.potentiometer.present = Potentiometer();
        sim.adapter.potentiometer.levelDb = kPotentiometerDb;
        sim->SetUi (&user);
        setupsDir = sim->GetFolders().GetSetupFilesDir();
        setupsDir.createDirectory();
        studio = setupsDir.getChildFile ("Studio.kjv");
        other = setupsDir.getChildFile ("Other.kjv");
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (other));
        ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (studio));
        // Studio.kjv open, Other.kjv the second of the recent files.
        ASSERT_TRUE (sim->OpenSetup (other.getFullPathName()));
        ASSERT_TRUE (sim->OpenSetup (studio.getFullPathName()));
        ASSERT_TRUE (VolumeLine (other).isNotEmpty());
        ASSERT_NE (VolumeLine (other), VolumeLineFor (UsersDb())) << "the file's own level is another one";
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();

        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim), [this] { ++quits; });
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setSize (1000, 720);
        window.setVisible (true);
        RunPostedMessages();
        ASSERT_TRUE (main->IsShowingMainPage());

        // The user's level: the slider moved on the main page, or the
        // potentiometer's position, which its first report sets.
        if (! Potentiometer())
        {
            auto* page = dynamic_cast<MonitorControllerComponent*> (main->GetContent());
            ASSERT_NE (page, nullptr);
            ASSERT_TRUE (page->GetVolumeSlider().isEnabled());
            page->GetVolumeSlider().setValue (kSliderDb, juce::sendNotificationSync);
        }
        Settle();
        ASSERT_TRUE (PlaysAtTheUsersLevel());
    }

    void TearDown() override
    {
        Utils::CloseAllWindows();
        window.clearContentComponent();
        main.reset();
        sim->SetUi (nullptr);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    // The user's level comes from a wired potentiometer, else from the slider.
    virtual bool Potentiometer() const { return false; }
    float UsersDb() const { return Potentiometer() ? (float) kPotentiometerDb : kSliderDb; }

    // The demo account of the cloud stand-in, logged in.
    void LogIn()
    {
        cloud.AddUser ("login-1", { "1001", "Demo Engineer", "demo.engineer@example.com", "", "" });
        ASSERT_TRUE (cloud.Start());
        sim.settings.setValue (CloudAddresses::kBaseUrlSettingKey, juce::String (cloud.GetBaseUrl()));
        sim.settings.setValue ("LoginID", "login-1");
        sim->SetCloudUrls();
        sim->LoadUserData();
        ASSERT_TRUE (sim->GetLoginState().IsLoggedIn());
    }

    // What was asked behind the window has gone out, and what it told the
    // window on its way back (which may ask for more) has run.
    void Settle() { ASSERT_TRUE (AllSent (*sim)); }

    void Choose (int menu, int id)
    {
        main->menuItemSelected (id, menu);
        RunPostedMessages();
        Settle();
    }

    void Click (juce::Component& c)
    {
        ClickThroughPeer (window, c);
        RunPostedMessages();
        Settle();
    }

    template <typename Page>
    Page* Shown()
    {
        PumpUntilTrue ([this] { return dynamic_cast<Page*> (main->GetContent()) != nullptr; }, "the page");
        return dynamic_cast<Page*> (main->GetContent());
    }

    // The network's passes after a setup was opened: the adapter is greeted
    // anew (a wired potentiometer reports again), the loudspeakers bound.
    void ThroughDiscovery()
    {
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        Settle();
    }

    VirtualLoudspeaker& Speaker (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        throw std::runtime_error ("no loudspeaker " + std::to_string (serial));
    }

    VirtualTwowayGen2& Monitor (uint32_t serial) { return dynamic_cast<VirtualTwowayGen2&> (Speaker (serial)); }

    // Every loudspeaker was last sent the master level of the user's level,
    // and the main page (the controller) shows it.
    ::testing::AssertionResult PlaysAtTheUsersLevel()
    {
        const auto word = kesKNetEngine::MasterGainWord (UsersDb());
        for (auto serial : { kLeft, kRight, kSubwoofer })
            if (Speaker (serial).GetMasterGainWord() != word)
                return ::testing::AssertionFailure() << serial << " plays at gain word " << Speaker (serial).GetMasterGainWord()
                                                     << ", the user's level " << UsersDb() << " dB is " << word;
        if (sim->GetVolume() != UsersDb())
            return ::testing::AssertionFailure() << "the level shown is " << sim->GetVolume() << " dB, the user's " << UsersDb();
        return ::testing::AssertionSuccess();
    }

    // The program ends as File > Exit ends it: asked, then the shutdown
    // stops the bus threads, closes the windows and writes the setup.
    bool FileExit()
    {
        const int before = quits;
        Choose (file, FileItem::exitProgram);
        if (quits == before)
            return false;
        sim->BeginEnd();
        sim->StopNetworkService();
        {
            // The bus threads have stopped: the end's write is the message thread's, as in the program.
            ThreadRules::BusSide busThreadsStopped;
            Utils::CloseWindowsAndWriteSetup (*sim, main.get());
        }
        return true;
    }

    void Screenshot (const juce::String& name)
    {
        SaveScreenshot (window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f),
                        name + (Potentiometer() ? "-potentiometer" : ""));
    }

    CloudStandIn cloud;
    ScriptedUser user;   // outlives the controller that asks through it
    SimController sim;
    juce::File setupsDir, studio, other;
    std::unique_ptr<MainComponent> main;
    int quits = 0;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons, true };
};

// The same road with the level set on the slider and by a potentiometer.
class EitherLevel : public UsersLevelWindow, public ::testing::WithParamInterface<bool>
{
public:
    bool Potentiometer() const override { return GetParam(); }
};

std::string WithOrWithoutPotentiometer (const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Potentiometer" : "Slider";
}

// ---- File > New, then another setup opened ---------------------------------------------------

enum class Opening { recentFile, chooser };

class NewThenOpen : public EitherLevel
{
protected:
    void NewThenOpenBy (Opening how)
    {
        Choose (file, FileItem::newSetup);
        ThroughDiscovery();
        ASSERT_NE (Shown<CreateLayoutComponent>(), nullptr);

        if (how == Opening::recentFile)
        {
            juce::String second;
            ASSERT_TRUE (sim->GetRecentFile (1, second));
            ASSERT_EQ (second, other.getFullPathName());
            Choose (file, FileItem::firstRecent + 1);
        }
        else
        {
            user.files = { other };
            Choose (file, FileItem::open);
        }
        ASSERT_EQ (sim->GetCurrentSetupPath(), other.getFullPathName());
        ThroughDiscovery();
        ASSERT_NE (Shown<MonitorControllerComponent>(), nullptr);
    }
};

TEST_P (NewThenOpen, ARecentFilePlaysAtTheUsersLevelAndKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE (NewThenOpenBy (Opening::recentFile));
    EXPECT_TRUE (PlaysAtTheUsersLevel());
    Screenshot ("users-level-new-then-recent-file");

    ASSERT_TRUE (FileExit());
    EXPECT_EQ (VolumeLine (other), VolumeLineFor (UsersDb()));
}

TEST_P (NewThenOpen, AChosenFilePlaysAtTheUsersLevelAndKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE (NewThenOpenBy (Opening::chooser));
    EXPECT_TRUE (PlaysAtTheUsersLevel());

    ASSERT_TRUE (FileExit());
    EXPECT_EQ (VolumeLine (other), VolumeLineFor (UsersDb()));
}

INSTANTIATE_TEST_SUITE_P (Level, NewThenOpen, ::testing::Bool(), WithOrWithoutPotentiometer);

// ---- the reference-level page left after a finished search --------------------------------------

// Holds the user-action thread in a change of the test's own until let go.
struct HeldQueue
{
    std::atomic<bool> holding { false }, letGo { false };

    ~HeldQueue() { letGo = true; }

    void Hold (MainController& controller)
    {
        controller.RequestSetupChange (controller.CurrentSetupId(), SetupChange { "a test's hold", [this] (SystemSetup&)
        {
            holding = true;
            WaitUntilTrue ([this] { return letGo.load(); }, "the queue let go");
            return true;
        } });
        WaitUntilTrue ([this] { return holding.load(); }, "the queue held");
    }
};

class ReferenceLevelLeft : public EitherLevel
{
protected:
    void SetUp() override
    {
        EitherLevel::SetUp();
        if (HasFatalFailure())
            return;
        // The room: the Left monitor's level reaches the listening place.
        SimulatedCalibrationRoom::Scenario s;
        s.calibratedVolumeDb = -9.0f;   // the search then finds -17 dB for the default standard
        room = std::make_unique<SimulatedCalibrationRoom> (s);
        sim.adapter.microphone.room = true;
        sim.adapter.microphone.calibrationSound = [this] (double nowMs) -> std::optional<double>
        {
            const auto gain = Monitor (kLeft).GetMasterGain();
            if (gain <= 0.0)
                return std::nullopt;
            const auto volume = (float) std::round (20.0 * std::log10 (gain) * 10.0) / 10.0f;
            return room->ReferenceAtTheAdapterDbFs (volume, nowMs);
        };
        ASSERT_NO_FATAL_FAILURE (LogIn());
    }

    // Group Preset > Standard Loudness SPL Calibration, Start: the search
    // ends with a level found, which nobody has confirmed yet.
    void FinishASearch()
    {
        Choose (groupPreset, GroupItem::referenceLevel);
        auto* page = Shown<RefCalComponent>();
        ASSERT_NE (page, nullptr);
        Click (page->GetStartButton());
        ASSERT_TRUE (page->IsConfirmEnabled()) << user.said.joinIntoString ("\n");
        ASSERT_NE (Speaker (kLeft).GetMasterGainWord(), kesKNetEngine::MasterGainWord (UsersDb()))
            << "the search left the system at a level of its own";
    }

    std::unique_ptr<SimulatedCalibrationRoom> room;
};

TEST_P (ReferenceLevelLeft, CancelPlaysAtTheUsersLevelAndTheFileKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE (FinishASearch());
    // The bus side is still busy with an earlier request (as over a slow
    // link) while the page is left: the main page comes before the
    // confirmed setup is put back behind it.
    HeldQueue queue;
    queue.Hold (*sim);
    ClickThroughPeer (window, Shown<RefCalComponent>()->GetCancelButton());
    ASSERT_TRUE (PumpUntilTrue ([this] { return main->IsShowingMainPage(); }, "the main page"));
    RunPostedMessages();
    queue.letGo = true;
    Settle();
    ThroughDiscovery();
    EXPECT_TRUE (PlaysAtTheUsersLevel());
    Screenshot ("users-level-reference-level-cancelled");

    ASSERT_TRUE (FileExit());
    EXPECT_EQ (VolumeLine (studio), VolumeLineFor (UsersDb()));
    EXPECT_FALSE (studio.loadFileAsString().contains ("Loudness_Calibrated_Level:-17")) << "Cancel dropped the search";
}

TEST_P (ReferenceLevelLeft, LogoutWithSavePlaysAtTheUsersLevelAndTheFileKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE (FinishASearch());
    user.choices = { Choice::save };
    Choose (MainMenu::user, UserItem::loginOrLogout);
    EXPECT_FALSE (sim->GetLoginState().IsLoggedIn());
    EXPECT_EQ (user.Count ("save? Standard Loudness SPL Calibration"), 1) << user.said.joinIntoString ("\n");
    ASSERT_NE (Shown<MonitorControllerComponent>(), nullptr);
    ThroughDiscovery();
    EXPECT_TRUE (PlaysAtTheUsersLevel());

    ASSERT_TRUE (FileExit());
    EXPECT_EQ (VolumeLine (studio), VolumeLineFor (UsersDb()));
    EXPECT_TRUE (studio.loadFileAsString().contains ("Loudness_Calibrated_Level:-17")) << "Save kept the search";
}

TEST_P (ReferenceLevelLeft, LogoutWithDontSavePlaysAtTheUsersLevelAndTheFileKeepsIt)
{
    ASSERT_NO_FATAL_FAILURE (FinishASearch());
    user.choices = { Choice::dontSave };
    Choose (MainMenu::user, UserItem::loginOrLogout);
    EXPECT_FALSE (sim->GetLoginState().IsLoggedIn());
    ASSERT_NE (Shown<MonitorControllerComponent>(), nullptr);
    ThroughDiscovery();
    EXPECT_TRUE (PlaysAtTheUsersLevel());

    ASSERT_TRUE (FileExit());
    EXPECT_EQ (VolumeLine (studio), VolumeLineFor (UsersDb()));
    EXPECT_FALSE (studio.loadFileAsString().contains ("Loudness_Calibrated_Level:-17"));
}

// Another setup opened from the page: the setup left is written with the
// user's level, not the search's, and the one opened plays at it.
TEST_P (ReferenceLevelLeft, ARecentFileOpenedWritesTheSetupLeftWithTheUsersLevel)
{
    ASSERT_NO_FATAL_FAILURE (FinishASearch());
    user.choices = { Choice::dontSave };
    Choose (file, FileItem::firstRecent + 1);
    ASSERT_EQ (sim->GetCurrentSetupPath(), other.getFullPathName()) << user.said.joinIntoString ("\n");
    ThroughDiscovery();
    ASSERT_NE (Shown<MonitorControllerComponent>(), nullptr);
    EXPECT_TRUE (PlaysAtTheUsersLevel());
    EXPECT_EQ (VolumeLine (studio), VolumeLineFor (UsersDb())) << "the setup left";
    EXPECT_FALSE (studio.loadFileAsString().contains ("Loudness_Calibrated_Level:-17"));

    ASSERT_TRUE (FileExit());
    EXPECT_EQ (VolumeLine (other), VolumeLineFor (UsersDb()));
}

INSTANTIATE_TEST_SUITE_P (Level, ReferenceLevelLeft, ::testing::Bool(), WithOrWithoutPotentiometer);

// ---- Group Preset > Add, then the group page's Cancel --------------------------------------------

class AddedGroupCancelled : public EitherLevel
{
};

TEST_P (AddedGroupCancelled, DropsTheGroupAndPlaysAtTheUsersLevel)
{
    ASSERT_EQ (ViewNow (*sim)->GroupCount(), 2);
    const auto activeBefore = ViewNow (*sim)->ActiveGroup()->name;
    Choose (groupPreset, GroupItem::add);
    auto* page = Shown<EditGroupComponent>();
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (ViewNow (*sim)->GroupCount(), 3) << "the group being added";

    Click (page->GetCancelButton());
    ASSERT_NE (Shown<MonitorControllerComponent>(), nullptr);
    ThroughDiscovery();
    EXPECT_EQ (ViewNow (*sim)->GroupCount(), 2) << "Cancel dropped the added group";
    ASSERT_NE (ViewNow (*sim)->ActiveGroup(), nullptr);
    EXPECT_EQ (ViewNow (*sim)->ActiveGroup()->name, activeBefore);
    EXPECT_TRUE (PlaysAtTheUsersLevel());

    ASSERT_TRUE (FileExit());
    int groups = 0;
    for (auto& line : juce::StringArray::fromLines (studio.loadFileAsString()))
        groups += line.startsWith ("Group_Name:") ? 1 : 0;
    EXPECT_EQ (groups, 2) << "the file holds the two groups the user confirmed";
    EXPECT_EQ (VolumeLine (studio), VolumeLineFor (UsersDb()));
}

INSTANTIATE_TEST_SUITE_P (Level, AddedGroupCancelled, ::testing::Bool(), WithOrWithoutPotentiometer);

// ---- Logout while the group page holds an edit --------------------------------------------------

// The "+" of a number box with increment and decrement buttons.
juce::Button* IncrementOf (juce::Slider& box)
{
    for (auto* child : box.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "+")
            return b;
    return nullptr;
}

struct LogoutCase
{
    const char* name;
    bool edited;                    // the System Delay raised on the group page first
    std::vector<Choice> answers;    // to "Changes not confirmed", when it is asked
    bool asked, loggedOut, kept;    // kept: the edit plays on and reaches the file
};

class LogoutFromTheGroupPage : public UsersLevelWindow, public ::testing::WithParamInterface<LogoutCase>
{
};

TEST_P (LogoutFromTheGroupPage, AsksBeforeAnEditIsLost)
{
    const auto& c = GetParam();
    ASSERT_NO_FATAL_FAILURE (LogIn());
    Choose (groupPreset, GroupItem::edit);
    auto* page = Shown<EditGroupComponent>();
    ASSERT_NE (page, nullptr);
    ASSERT_TRUE (studio.loadFileAsString().contains ("Video_Delay:0"));
    if (c.edited)
    {
        auto* plus = IncrementOf (page->GetDelaySlider());
        ASSERT_NE (plus, nullptr);
        for (int i = 0; i < 5; ++i)
            Click (*plus);
        ASSERT_NEAR (Monitor (kLeft).DelayMs(), 5.0, 0.01) << "the page's edit plays";
    }

    user.choices = c.answers;
    Choose (MainMenu::user, UserItem::loginOrLogout);
    ThroughDiscovery();

    EXPECT_EQ (user.Count ("save? Changes not confirmed"), c.asked ? 1 : 0) << user.said.joinIntoString ("\n");
    EXPECT_EQ (sim->GetLoginState().IsLoggedIn(), ! c.loggedOut);
    if (c.loggedOut)
        EXPECT_TRUE (main->IsShowingMainPage());
    else
        EXPECT_EQ (main->GetContent(), page) << "Cancel stays on the page";
    const double delayMs = c.edited && c.kept ? 5.0 : 0.0;
    EXPECT_NEAR (Monitor (kLeft).DelayMs(), delayMs, 0.01) << "what the loudspeakers play";
    EXPECT_TRUE (PlaysAtTheUsersLevel());
    Screenshot (juce::String ("users-level-logout-group-page-") + c.name);

    if (! c.loggedOut)
        return;
    ASSERT_TRUE (FileExit());
    const auto text = studio.loadFileAsString();
    EXPECT_EQ (text.contains ("Video_Delay:5"), c.edited && c.kept) << text.substring (0, 900);
    EXPECT_EQ (VolumeLine (studio), VolumeLineFor (UsersDb()));
}

INSTANTIATE_TEST_SUITE_P (Answers, LogoutFromTheGroupPage, ::testing::Values (
    LogoutCase { "Cancel", true, { Choice::cancel }, true, false, true },
    LogoutCase { "DontSave", true, { Choice::dontSave }, true, true, false },
    LogoutCase { "Save", true, { Choice::save }, true, true, true },
    LogoutCase { "NothingEdited", false, {}, false, true, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// ---- the rule ----------------------------------------------------------------------------------

// The page's edits are asked about only on a way that asks about them
// (logging out) when the controller found some, in a setup with a file
// (one without a file keeps its page on that way), where someone can
// answer, and not twice: a finished run's question covers them.
TEST (LeavingRules, ThePagesEditsAreAskedAboutOnAWayThatAsksAboutThem)
{
    struct Row
    {
        bool edits, run, file, editsToAskAbout, canAnswer;
        bool askEdits, askRun, readAgain;
    };
    const Row rows[] = {
        { true, false, true, true, true, true, false, true },     // logging out from an edited page
        { true, false, true, false, true, false, false, true },   // other ways: dropped unasked
        { true, true, true, true, true, false, true, true },      // a finished run: its own question
        { true, false, true, true, false, false, false, true },   // nobody to answer: dropped
        { false, false, true, true, true, false, false, false },  // the main page: nothing
        { true, false, false, true, true, false, false, false },  // no file: the page and setup stay
    };
    for (const auto& r : rows)
    {
        LeavingRules::Situation s;
        s.pageHoldsSetupEdits = r.edits;
        s.pageHasFinishedRun = r.run;
        s.setupHasFile = r.file;
        s.pageEditsToAskAbout = r.editsToAskAbout;
        s.userCanAnswer = r.canAnswer;
        const auto steps = LeavingRules::Decide (s);
        const auto row = &r - rows;
        EXPECT_EQ (steps.askToKeepEdits, r.askEdits) << row;
        EXPECT_EQ (steps.askToKeepRun, r.askRun) << row;
        EXPECT_EQ (steps.readSetupAgain, r.readAgain) << row;
        EXPECT_FALSE (steps.askToSaveSetup) << row;
    }
}
}

// The menu bar in a real window (under Xvfb when there is no display), on
// the simulated demo network with the demo setup open, used as a person
// would: every menu opened and photographed; items chosen with the keyboard
// in the open menu; files picked in the program's own file chooser by typing
// a name and pressing its button; questions answered by pressing "Yes".
// The test looks at the setup files on disk, the settings, the virtual
// loudspeakers and the pages shown. Pictures go to build/screenshots/.

#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualLoudspeaker.h"
#include "sim/cloud/CloudStandIn.h"
#include "ui/layout/CreateLayoutComponent.h"
#include "ui/main/AboutComponent.h"
#include "ui/main/GuiControllerUi.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/ShellCommands.h"
#include "shell/SetupFileChoice.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include "controller/core/SystemSetup.h"

namespace
{
using namespace MainMenu;

constexpr uint32_t kLeft = 2000101;

// Runs the message loop for a while: only for what must not happen (a tip
// before its delay, a tip while tips are off), where no state says that
// the program had its chance. Everything else waits for its state.
void GiveTheProgramTime (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// The whole screen, menus included (they are windows of their own).
void PhotographScreen (const juce::String& name)
{
    // Without a compositor what a closed menu covered is drawn only when
    // the windows below paint again.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        desktop.getComponent (i)->repaint();
    RunPostedMessages();
    const juce::File folder (TQX_SCREENSHOT_DIR);
    folder.createDirectory();
    juce::ChildProcess import;
    ASSERT_TRUE (import.start (juce::StringArray { "import", "-window", "root", folder.getChildFile (name + ".png").getFullPathName() }));
    // The picture is taken while the message loop keeps the windows drawn.
    PumpUntilTrue ([&] { return ! import.isRunning(); }, "the picture taken");
    EXPECT_EQ (import.getExitCode(), 0u) << name;
}

// The pop-up menu windows on the screen, oldest first.
std::vector<juce::Component*> MenuWindows()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c->isVisible() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            windows.push_back (c);
    return windows;
}

// The place an item takes when the cursor keys walk the menu: separators,
// headers, disabled items and empty sub-menus are passed over.
int KeyPosition (const juce::PopupMenu& menu, const juce::String& text, const juce::PopupMenu** subMenu = nullptr)
{
    int position = 0;
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        auto& item = it.getItem();
        const bool reachable = item.isEnabled && ! item.isSectionHeader && ! item.isSeparator
                            && (item.subMenu != nullptr ? item.subMenu->getNumItems() > 0 : item.itemID != 0);
        if (item.text == text)
        {
            if (subMenu != nullptr)
                *subMenu = item.subMenu.get();
            return reachable ? position : -1;
        }
        position += reachable ? 1 : 0;
    }
    return -1;
}

// The user's own file choice: types the name into the chooser that opens and
// presses its button.
class FileChooserUser : private juce::Timer
{
public:
    FileChooserUser (juce::String fileNameToType, juce::String buttonToPress)
        : name (std::move (fileNameToType)), button (std::move (buttonToPress))
    {
        startTimer (20);
    }

    bool done = false;
    juce::String title;
    juce::File folder;
    // A folder the user opens in the chooser's list before typing (none: stays).
    juce::File openFirst;

private:
    void timerCallback() override
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
        {
            auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i));
            if (dialog == nullptr || ! dialog->isVisible())
                continue;
            auto* browser = FindBrowser (*dialog);
            auto* b = FindButton (*dialog, button);
            if (browser == nullptr || b == nullptr)
                return;
            stopTimer();
            title = dialog->getName();
            folder = browser->getRoot();
            if (openFirst != juce::File())
                browser->setRoot (openFirst);
            browser->setFileName (name);
            b->triggerClick();
            done = true;
            return;
        }
    }

    static juce::FileBrowserComponent* FindBrowser (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (child))
                return browser;
            if (auto* inner = FindBrowser (*child))
                return inner;
        }
        return nullptr;
    }

    juce::String name, button;
};

// The application's command target as far as the keys reach it.
struct KeyTarget final : public juce::ApplicationCommandTarget,
                         public ShellCommands::WindowControl
{
    KeyTarget (MainController& c, juce::PropertySet& s, juce::ApplicationCommandManager& m) : controller (c), settings (s), manager (m) {}
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        ShellCommands::GetAllCommands (ids, settings.getBoolValue ("keyboardshortcutsenabled", false));
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { ShellCommands::GetCommandInfo (id, info); }
    bool perform (const InvocationInfo& info) override { return ShellCommands::Perform (info.commandID, &controller.Door(), *this); }
    void HideMainWindow() override {}
    void ResumeMainWindow() override {}
    void RegisterCommands() override { manager.registerAllCommandsForTarget (this); }

    MainController& controller;
    juce::PropertySet& settings;
    juce::ApplicationCommandManager& manager;
};

class MenuBarWindow : public ::testing::Test
{
protected:
    MenuBarWindow()
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        EXPECT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        sim.adapter.potentiometer.present = false;
        sim->SetUi (&gui);

        setupsDir = sim->GetFolders().GetSetupFilesDir();
        setupsDir.createDirectory();
        studio = setupsDir.getChildFile ("Studio.kjv");
        EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (studio));
        sim.settings.setValue ("lastUsedSetup", studio.getFullPathName());
        sim->LoadLastUsedSetup();
        EXPECT_TRUE (sim->IsSetupLoaded());
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();

        commands.setFirstCommandTarget (&keys);
        commands.registerAllCommandsForTarget (&keys);

        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim, &commands), std::function<void()>());
        // The real pointer stays where an earlier test left it; over an
        // opening menu it would highlight an item the cursor keys count from.
        juce::Desktop::setMousePosition ({ 1270, 790 });
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        RunPostedMessages();
    }

    ~MenuBarWindow() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        Utils::CloseAllWindows();
        RunPostedMessages();
        window.clearContentComponent();
        main.reset();
        sim->SetUi (nullptr);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    MonitorControllerComponent* Page() { return dynamic_cast<MonitorControllerComponent*> (main->GetContent()); }

    void Key (int code)
    {
        auto menus = MenuWindows();
        ASSERT_FALSE (menus.empty()) << "no menu open";
        menus.back()->getPeer()->handleKeyPress (juce::KeyPress (code));
        RunPostedMessages();
    }

    void OpenMenu (int index)
    {
        main->GetMenuBar().showMenu (index);
        ASSERT_TRUE (PumpUntilTrue ([] { return ! MenuWindows().empty(); }, "a menu open")) << "menu " << index << " did not open";
    }

    // Opens the menu and walks to the item with the cursor keys, through its
    // sub-menus, and presses return on it.
    void Choose (int index, const juce::StringArray& path)
    {
        const auto model = main->getMenuForIndex (index, {});
        OpenMenu (index);
        const juce::PopupMenu* menu = &model;
        for (int level = 0; level < path.size(); ++level)
        {
            const juce::PopupMenu* sub = nullptr;
            const int position = KeyPosition (*menu, path[level], &sub);
            ASSERT_GE (position, 0) << path[level].toStdString() << " cannot be reached";
            // At the top nothing is highlighted yet; a sub-menu opens on its first item.
            for (int i = 0; i < position + (level == 0 ? 1 : 0); ++i)
                Key (juce::KeyPress::downKey);
            if (level + 1 < path.size())
            {
                ASSERT_NE (sub, nullptr);
                const auto before = MenuWindows().size();
                Key (juce::KeyPress::rightKey);
                ASSERT_TRUE (PumpUntilTrue ([&] { return MenuWindows().size() > before; }, "the sub-menu open"));
                menu = sub;
            }
        }
        Key (juce::KeyPress::returnKey);
        PumpUntilTrue ([] { return MenuWindows().empty(); }, "the menus closed");
        RunPostedMessages();
        // What the item asked goes out behind the window; what it tells
        // the window on its way back runs after.
        ASSERT_TRUE (AllSent (*sim));
    }

    // As the window system delivers it: the space bar also types a blank.
    void PressKey (int code)
    {
        window.getPeer()->handleKeyPress (juce::KeyPress (code, {}, code == juce::KeyPress::spaceKey ? ' ' : 0));
        RunPostedMessages();
    }

    void ClickOn (juce::Component& c)
    {
        const auto at = window.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        auto* peer = window.getPeer();
        const auto send = [&] (juce::ModifierKeys mods)
        {
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        };
        send ({});
        send (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send ({});
        RunPostedMessages();
    }

    VirtualLoudspeaker& Speaker (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        ADD_FAILURE() << "no loudspeaker " << serial;
        return *dynamic_cast<VirtualLoudspeaker*> (sim.network.GetDevices().back());
    }

    // A master level of -130 dB went to every loudspeaker after the first n requests.
    bool SilenceWasBroadcast (size_t n)
    {
        const auto word = kesKNetEngine::MasterGainWord (-130.0f);
        const auto log = sim.network.GetRequestLog();
        for (size_t i = n; i < log.size(); ++i)
        {
            auto& r = log[i].request;
            if (r.address == 0xFF && r.command == 0x1F && r.payload.size() == 3
                && (((uint32_t) r.payload[0] << 16) | ((uint32_t) r.payload[1] << 8) | r.payload[2]) == word)
                return true;
        }
        return false;
    }

    SimController sim;
    GuiControllerUi gui;
    juce::File setupsDir, studio;
    juce::ApplicationCommandManager commands;
    KeyTarget keys { *sim, sim.settings, commands };
    std::unique_ptr<MainComponent> main;
    juce::DocumentWindow window { "TQX4  4.1.0", juce::Colours::black, juce::DocumentWindow::allButtons };
};

TEST_F (MenuBarWindow, EveryMenuOpensAndIsPhotographed)
{
    const juce::StringArray names { "file", "group-preset", "setup", "settings", "user", "help" };
    for (int i = 0; i < MainMenu::menuCount; ++i)
    {
        OpenMenu (i);
        EXPECT_EQ (MenuWindows().size(), 1u);
        PhotographScreen ("menu-" + names[i]);
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (PumpUntilTrue ([] { return MenuWindows().empty(); }, "the menus closed"));
        // Without a compositor the place the menu leaves is drawn again by the window below.
        window.repaint();
        RunPostedMessages();
    }
    // A sub-menu: Settings > Level Panel > Position.
    OpenMenu (settingsMenu);
    const auto model = main->getMenuForIndex (settingsMenu, {});
    for (int i = 0; i <= KeyPosition (model, "Level Panel"); ++i)
        Key (juce::KeyPress::downKey);
    Key (juce::KeyPress::rightKey);
    Key (juce::KeyPress::downKey);
    Key (juce::KeyPress::rightKey);
    EXPECT_EQ (MenuWindows().size(), 3u);
    PhotographScreen ("menu-settings-level-panel-position");
}

TEST_F (MenuBarWindow, OpenSaveAsAndTheRecentList)
{
    // A setup file of the test fixtures, opened through the file chooser.
    const auto fixture = juce::File (TQX_SCENARIO_DIR).getParentDirectory().getParentDirectory()
                             .getChildFile ("tests/fixtures/setups/written_all_families.kjv");
    ASSERT_TRUE (fixture.existsAsFile());
    const auto opened = setupsDir.getChildFile ("Fixture.kjv");
    ASSERT_TRUE (fixture.copyFileTo (opened));
    // The page shown before: gone once a new one takes its place, whatever
    // address the new one gets.
    juce::Component::SafePointer<juce::Component> oldPage (main->GetContent());
    ASSERT_NE (oldPage, nullptr);

    {
        FileChooserUser user ("Fixture.kjv", "Open");
        Choose (file, { "Open..." });
        ASSERT_TRUE (user.done);
        EXPECT_EQ (user.title, "TQX4 - Open the KJV File...");
        EXPECT_EQ (user.folder, setupsDir);
    }
    EXPECT_EQ (sim->GetCurrentSetupPath(), opened.getFullPathName());
    ASSERT_NE (Page(), nullptr);
    EXPECT_EQ (oldPage, nullptr) << "a new main page for the new setup";
    EXPECT_TRUE (Page()->GetSetupNameLabel().getText().isNotEmpty());
    PhotographScreen ("menu-opened-fixture");

    // Save As under the name of the demo's file: asked, answered Yes, replaced.
    const auto before = studio.loadFileAsString();
    {
        FileChooserUser user ("Studio.kjv", "Save");
        BoxAnswerer yes ("TQX4 - Save As...", "Yes");
        Choose (file, { "Save As..." });
        ASSERT_TRUE (user.done);
        EXPECT_TRUE (yes.pressed) << "asked before replacing";
        EXPECT_TRUE (yes.message.contains ("Studio.kjv"));
    }
    EXPECT_EQ (sim->GetCurrentSetupPath(), studio.getFullPathName());
    EXPECT_NE (studio.loadFileAsString(), before);
    EXPECT_EQ (studio.loadFileAsString().contains ("Group_Name:Stereo"), opened.loadFileAsString().contains ("Group_Name:Stereo"));
    EXPECT_TRUE (setupsDir.getChildFile ("_Studio").isDirectory() || ! setupsDir.getChildFile ("_Fixture").isDirectory());

    // Save As a new name: no question.
    {
        FileChooserUser user ("Copy", "Save");
        Choose (file, { "Save As..." });
        ASSERT_TRUE (user.done);
    }
    EXPECT_TRUE (setupsDir.getChildFile ("Copy.kjv").existsAsFile());

    // The recent list, newest first; its second entry opens Studio again.
    const auto recent = main->GetMenuState().recentFiles;
    ASSERT_GE (recent.size(), 3);
    EXPECT_EQ (recent[0], setupsDir.getChildFile ("Copy.kjv").getFullPathName());
    EXPECT_EQ (recent[1], studio.getFullPathName());
    OpenMenu (file);
    Key (juce::KeyPress::downKey);   // New
    Key (juce::KeyPress::downKey);   // Open...
    Key (juce::KeyPress::downKey);   // Open Recent
    Key (juce::KeyPress::rightKey);
    PhotographScreen ("menu-open-recent");
    Key (juce::KeyPress::downKey);
    Key (juce::KeyPress::returnKey);
    PumpUntilTrue ([] { return MenuWindows().empty(); }, "the menus closed");
    // The open goes out behind the window, after what was asked before it.
    ASSERT_TRUE (AllSent (*sim));
    EXPECT_EQ (sim->GetCurrentSetupPath(), studio.getFullPathName());
    EXPECT_NE (Page(), nullptr);
}

// Save As with a path typed for a name in the file chooser: into a folder
// of the Setup Files folder, out of it, anywhere, with the other separator.
// Each is refused in a box that says why, as a Cancel; no file or folder is
// made anywhere, and the setup stays the one open, with its file.
TEST_F (MenuBarWindow, SaveAsTakesANameNeverAPath)
{
    const auto documents = setupsDir.getParentDirectory();
    const auto elsewhere = sim.home.folder.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto tree = [] (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getRelativePathFrom (folder));
        names.sort (false);
        return names;
    };
    const auto setupsBefore = tree (setupsDir);
    const auto documentsBefore = documents.findChildFiles (juce::File::findFilesAndDirectories, false).size();
    const auto pathBefore = sim->GetCurrentSetupPath();

    const struct { juce::String typed, message; } cases[] = {
        { "a/b", SetupFileChoice::kTypedPathMessage },
        { "../x", SetupFileChoice::kTypedPathMessage },
        { elsewhere.getChildFile ("x").getFullPathName(), SetupFileChoice::kTypedPathMessage },
        { "a\\b", SetupFileChoice::kInvalidNameMessage },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        FileChooserUser user (c.typed, "Save");
        BoxAnswerer ok ("Error", "OK");
        ok.beforePress = [&c]
        {
            if (c.typed != "../x")
                return;
            if (auto* alert = FindAlertWindow ("Error"))
                SaveScreenshot (alert->createComponentSnapshot (alert->getLocalBounds(), true, 1.0f), "save-as-path-refused");
        };
        Choose (file, { "Save As..." });
        ASSERT_TRUE (user.done);
        ASSERT_TRUE (PumpUntilTrue ([&] { return ok.pressed.load(); }, "the refusal"));
        EXPECT_EQ (ok.message, c.message);
        RunPostedMessages();
        EXPECT_EQ (tree (setupsDir), setupsBefore);
        EXPECT_EQ (documents.findChildFiles (juce::File::findFilesAndDirectories, false).size(), documentsBefore);
        EXPECT_EQ (tree (elsewhere), juce::StringArray());
        EXPECT_EQ (sim->GetCurrentSetupPath(), pathBefore);
    }

    // A name is taken: the file is the Setup Files folder's.
    {
        FileChooserUser user ("Studio B", "Save");
        Choose (file, { "Save As..." });
        ASSERT_TRUE (user.done);
    }
    EXPECT_TRUE (setupsDir.getChildFile ("Studio B.kjv").existsAsFile());
    EXPECT_EQ (sim->GetCurrentSetupPath(), setupsDir.getChildFile ("Studio B.kjv").getFullPathName());

    // A folder the user opens in the chooser's list is the user's choice:
    // the name typed there is saved in it.
    {
        FileChooserUser user ("Studio C", "Save");
        user.openFirst = elsewhere;
        Choose (file, { "Save As..." });
        ASSERT_TRUE (user.done);
    }
    EXPECT_TRUE (elsewhere.getChildFile ("Studio C.kjv").existsAsFile());
    EXPECT_EQ (sim->GetCurrentSetupPath(), elsewhere.getChildFile ("Studio C.kjv").getFullPathName());
}

TEST_F (MenuBarWindow, NewStartsTheLayoutWizardAndSilencesTheLoudspeakers)
{
    const auto sentBefore = sim.network.GetRequestLog().size();
    Choose (file, { "New" });
    auto* wizard = dynamic_cast<CreateLayoutComponent*> (main->GetContent());
    ASSERT_NE (wizard, nullptr);
    EXPECT_FALSE (wizard->IsEditMode());
    EXPECT_FALSE (sim->IsSetupLoaded());
    EXPECT_TRUE (SilenceWasBroadcast (sentBefore)) << "the loudspeakers were silenced before the new setup";
    PhotographScreen ("menu-new-wizard");

    // On the wizard the main-page items cannot be chosen.
    auto items = main->getMenuForIndex (file, {});
    EXPECT_EQ (KeyPosition (items, "Save"), -1);
    EXPECT_EQ (KeyPosition (items, "Open..."), 0);
}

TEST_F (MenuBarWindow, ThemeAndLanguage)
{
    Choose (settingsMenu, { "Theme", "Use Light Theme" });
    EXPECT_EQ (sim.settings.getValue ("theme"), "light");
    EXPECT_EQ (&main->getLookAndFeel(), &main->GetLightLookAndFeel());
    PhotographScreen ("menu-light-theme");

    ASSERT_NE (Page(), nullptr);
    const auto englishMute = Page()->GetMuteButton().getButtonText();
    Choose (settingsMenu, { "Language", "German" });
    EXPECT_EQ (sim.settings.getValue ("language"), "German");
    EXPECT_EQ (main->getMenuBarNames()[0], "Datei");
    ASSERT_NE (Page(), nullptr);
    EXPECT_NE (Page()->GetMuteButton().getButtonText(), englishMute) << "the page was built anew in German";
    OpenMenu (file);
    PhotographScreen ("menu-file-german");
    juce::PopupMenu::dismissAllActiveMenus();
    PumpUntilTrue ([] { return MenuWindows().empty(); }, "the menus closed");

    // Back, in the German menus.
    Choose (settingsMenu, { juce::translate ("Theme"), juce::translate ("Use Dark Theme") });
    Choose (settingsMenu, { juce::translate ("Language"), "English" });
    EXPECT_EQ (main->getMenuBarNames()[0], "File");
    EXPECT_EQ (sim.settings.getValue ("theme"), "dark");
    ASSERT_NE (Page(), nullptr);
    EXPECT_EQ (Page()->GetMuteButton().getButtonText(), englishMute);
    OpenMenu (file);
    PhotographScreen ("menu-file-english");
}

TEST_F (MenuBarWindow, KeyboardShortcutsOnAndOff)
{
    ASSERT_NE (Page(), nullptr);
    ClickOn (Page()->GetSetupNameLabel());   // the user's hand on the page
    ASSERT_FALSE (sim->IsMuted());

    // Off (the default): the space bar does nothing.
    PressKey (juce::KeyPress::spaceKey);
    EXPECT_FALSE (sim->IsMuted());

    Choose (settingsMenu, { "Keyboard shortcuts", "Enabled" });
    EXPECT_TRUE (sim.settings.getBoolValue ("keyboardshortcutsenabled", false));
    ClickOn (Page()->GetSetupNameLabel());
    PressKey (juce::KeyPress::spaceKey);
    EXPECT_TRUE (sim->IsMuted());
    sim.Ticks (2);
    EXPECT_EQ (Speaker (kLeft).GetMasterGainWord(), kesKNetEngine::MasterGainWord (-120.0f));
    PressKey (juce::KeyPress::spaceKey);
    EXPECT_FALSE (sim->IsMuted());

    const float level = sim->GetVolume();
    PressKey (juce::KeyPress::downKey);
    EXPECT_FLOAT_EQ (sim->GetVolume(), level - 0.5f);

    // Typing in a text box: the keys are the box's.
    auto& readout = Page()->GetVolumeReadout();
    readout.showEditor();
    ASSERT_NE (readout.getCurrentTextEditor(), nullptr);
    readout.getCurrentTextEditor()->grabKeyboardFocus();
    RunPostedMessages();
    PressKey (juce::KeyPress::spaceKey);
    EXPECT_FALSE (sim->IsMuted());
    readout.hideEditor (true);
    RunPostedMessages();

    // Disabled: written at once; the keys stay until the next start.
    Choose (settingsMenu, { "Keyboard shortcuts", "Disabled" });
    EXPECT_EQ (sim.settings.getValue ("keyboardshortcutsenabled", "x"), "");
    EXPECT_TRUE (main->getMenuForIndex (settingsMenu, {}).containsAnyActiveItems());
}

TEST_F (MenuBarWindow, AboutWithTheCloudAnsweringAndSilent)
{
    CloudStandIn standIn;
    ASSERT_TRUE (standIn.Start());
    standIn.SetNewestVersion ("4.0.0");
    sim.settings.setValue ("CloudBaseUrl", juce::String (standIn.GetBaseUrl()));
    sim->SetCloudUrls();

    const auto findBox = []() -> AboutComponent*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)); dialog != nullptr && dialog->isVisible())
                if (auto* about = dynamic_cast<AboutComponent*> (dialog->getContentComponent()))
                    return about;
        return nullptr;
    };
    const auto closeBox = [&]
    {
        if (auto* box = findBox())
            if (auto* dialog = box->findParentComponentOfClass<juce::DialogWindow>())
                dialog->exitModalState (0);
        PumpUntilTrue ([&] { return findBox() == nullptr; }, "the box closed");
    };

    Choose (help, { "About" });
    ASSERT_TRUE (PumpUntilTrue ([&] { return findBox() != nullptr && findBox()->IsCheckDone(); }, "the check done"));
    EXPECT_EQ (findBox()->findParentComponentOfClass<juce::DialogWindow>()->getName(), "About TQX");
    EXPECT_EQ (findBox()->GetVersionLabel().getText(), "TQX Version: 4.1.0 (Up-to-date)");
    PhotographScreen ("menu-about-answering");
    closeBox();

    standIn.SetBehaviour (CloudStandIn::Behaviour::silent);
    Choose (help, { "About" });
    ASSERT_TRUE (PumpUntilTrue ([&] { return findBox() != nullptr; }, "the box open")) << "the box opens while the cloud is silent";
    EXPECT_TRUE (findBox()->GetVersionLabel().getText().endsWith ("(Checking for updates...)"));
    PhotographScreen ("menu-about-silent-waiting");
    ASSERT_TRUE (PumpUntilTrue ([&] { return findBox()->IsCheckDone(); }, "the check done"));
    EXPECT_TRUE (findBox()->GetVersionLabel().getText().endsWith ("(No cloud connection)"));
    closeBox();
}
}

namespace
{
TEST_F (MenuBarWindow, EditLayoutAndALanguageChangeOnIt)
{
    Choose (MainMenu::setup, { "Edit Layout" });
    auto* layout = dynamic_cast<CreateLayoutComponent*> (main->GetContent());
    ASSERT_NE (layout, nullptr);
    EXPECT_TRUE (layout->IsEditMode());
    EXPECT_EQ (KeyPosition (main->getMenuForIndex (file, {}), "Save"), -1) << "main-page items are off on the layout editor";

    Choose (settingsMenu, { "Language", "Finnish" });
    auto* rebuilt = dynamic_cast<CreateLayoutComponent*> (main->GetContent());
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_TRUE (rebuilt->IsEditMode()) << "the layout editor of the open setup stays one";
    EXPECT_TRUE (sim->IsSetupLoaded());
    EXPECT_EQ (sim->GetCurrentSetupPath(), studio.getFullPathName());
    EXPECT_EQ (main->getMenuBarNames()[0], juce::translate ("File"));
    EXPECT_NE (main->getMenuBarNames()[0], "File");
    PhotographScreen ("menu-edit-layout-finnish");
    Choose (settingsMenu, { juce::translate ("Language"), "English" });
}

TEST_F (MenuBarWindow, TooltipsAppearAfterTheDelayOnlyWhileEnabled)
{
    ASSERT_NE (Page(), nullptr);
    auto& tip = main->GetTooltipWindow();
    // The real pointer of the display: the framework looks at it again after every change of the page.
    const auto hover = [&] (juce::Component& c)
    {
        const auto at = c.getScreenBounds().getCentre();
        juce::ChildProcess move;
        ASSERT_TRUE (move.start (juce::StringArray { "xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y) }));
        PumpUntilTrue ([&] { return ! move.isRunning(); }, "the pointer moved");
    };

    // Tips are for the program in front.
    ClickOn (Page()->GetSetupNameLabel());
    ASSERT_TRUE (juce::Process::isForegroundProcess());

    auto& mute = Page()->GetMuteButton();
    ASSERT_TRUE (mute.getTooltip().isNotEmpty());
    hover (mute);
    GiveTheProgramTime (300);
    EXPECT_FALSE (tip.isVisible()) << "not before the delay";
    // On a busy machine the framework may still place the pointer over the
    // label clicked before for a moment, and show that tip first.
    ASSERT_TRUE (PumpUntilTrue ([&] { return tip.isVisible() && tip.GetTipShowing() == mute.getTooltip(); }, "the mute button's tip"))
        << tip.GetTipShowing();
    PhotographScreen ("menu-tooltip");

    // Off in the settings: read at the next change of tip; no tip from then on.
    Choose (settingsMenu, { "Tooltips", "Disabled" });
    auto& dim = Page()->GetDimButton();
    ASSERT_TRUE (dim.getTooltip().isNotEmpty());
    hover (dim);
    // The tip window has seen the pointer on another button: it reads the setting.
    ASSERT_TRUE (PumpUntilTrue ([&] { return tip.GetTipUnderMouse() == dim.getTooltip(); }, "the dim button seen"));
    hover (mute);
    ASSERT_TRUE (PumpUntilTrue ([&] { return tip.GetTipUnderMouse() == mute.getTooltip(); }, "the mute button seen"));
    GiveTheProgramTime (1500);
    EXPECT_FALSE (tip.isVisible());

    Choose (settingsMenu, { "Tooltips", "Enabled" });
    hover (dim);
    ASSERT_TRUE (PumpUntilTrue ([&] { return tip.isVisible() && tip.GetTipShowing() == dim.getTooltip(); }, "the dim button's tip"));
    hover (mute);
    EXPECT_TRUE (PumpUntilTrue ([&] { return tip.isVisible() && tip.GetTipShowing() == mute.getTooltip(); }, "the mute button's tip"));
}
}

namespace
{
TEST_F (MenuBarWindow, OpenFromEditLayoutDropsItsUnconfirmedChanges)
{
    const auto other = setupsDir.getChildFile ("Other.kjv");
    ASSERT_TRUE (studio.copyFileTo (other));
    Choose (MainMenu::setup, { "Edit Layout" });
    ASSERT_NE (dynamic_cast<CreateLayoutComponent*> (main->GetContent()), nullptr);
    // Leaving the main page wrote the setup; this is the file from here on.
    const auto before = studio.loadFileAsString();
    // What the editor does to the open setup before Confirm: every loudspeaker off the grid.
    sim->UnplaceAllNodes();

    {
        FileChooserUser user ("Other.kjv", "Open");
        Choose (file, { "Open..." });
        ASSERT_TRUE (user.done);
    }
    EXPECT_EQ (sim->GetCurrentSetupPath(), other.getFullPathName());
    EXPECT_EQ (studio.loadFileAsString(), before) << "the unconfirmed layout was not written";
    EXPECT_NE (Page(), nullptr);

    // A file that does not read: the last used setup comes back as its file holds it.
    Choose (MainMenu::setup, { "Edit Layout" });
    sim->UnplaceAllNodes();
    const auto broken = setupsDir.getChildFile ("Broken.kjv");
    ASSERT_TRUE (broken.replaceWithText ("no setup"));
    {
        FileChooserUser user ("Broken.kjv", "Open");
        Choose (file, { "Open..." });
        ASSERT_TRUE (user.done);
        EXPECT_TRUE (WaitForBoxAndClose (juce::translate ("Error")).shown);
    }
    EXPECT_EQ (sim->GetCurrentSetupPath(), other.getFullPathName());
    ASSERT_NE (Page(), nullptr);
    int placed = 0;
    for (auto n : sim.Nodes())
        placed += n->GetRing() >= 0 ? 1 : 0;
    EXPECT_GT (placed, 0) << "the layout as the file holds it";
}
}

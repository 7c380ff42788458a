// The main window's menus read through the menu model without a window: the
// enable and tick rules of every item over the program's states, and what the
// items do to the setup, its files and the settings. Questions and file
// choosers are answered by the test.

#include "network/ThreadRules.h"
#include "ui/support/TaskOnAWorker.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "controller/remote/kesPowerMateUSB.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "ui/calibration/RefCalComponent.h"
#include "ui/cloud/CloudLogin.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/main/HelpComponent.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainMenuModel.h"
#include "ui/main/PlaceholderPage.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/ShellCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include "controller/core/SystemSetup.h"

namespace
{
using namespace MainMenu;

// The user as the test plays them: files chosen and questions answered in turn.
struct ScriptedUi final : public ControllerUi
{
    // Both lists hold "title: text" in one string, in the order shown, so a test can compare a
    // whole box or search for a part of it.
    juce::StringArray messages, questions;
    std::vector<juce::File> files;        // answers of the file chooser, in order
    std::vector<FileRequest> requests;
    // One standing answer for every question until the test changes it; unlike files, it is not
    // used up.
    bool answer = false;
    int windowsClosed = 0;

    void ShowMessage (const juce::String& title, const juce::String& text, Icon) override { messages.add (title + ": " + text); }
    bool AskYesNo (const juce::String& title, const juce::String& text) override
    {
        // Noted before the answer is given, so the number of questions counts a "No" just as it
        // counts a "Yes".
        questions.add (title + ": " + text);
        return answer;
    }
    // The task runs to its end on a worker thread, not on the test's own, and its result goes back
    // to the caller.
    bool RunWithProgress (const juce::String&, Task task) override { return TaskOnAWorker::Run (task); }
    void CloseAllWindows() override { ++windowsClosed; }
    juce::File ChooseFile (const FileRequest& request) override
    {
        // The request is kept even when no file is lined up, so a test can look at title, folder
        // and pattern of a chooser that was then cancelled.
        requests.push_back (request);
        if (files.empty())
            return {};
        // Taken off the queue, so one entry answers one chooser. A second chooser without a refill
        // finds the queue empty and gets an invalid File, which is what a cancelled chooser
        // returns.
        auto f = files.front();
        files.erase (files.begin());
        return f;
    }
};

// Every item of a menu by its id, sub-menus included, with the path of
// sub-menu names that leads to it.
struct FlatItem
{
    // The path is empty for an item at the top of a menu and gains "/" and a name per level, as in
    // "/Level Panel/Position".
    juce::String text, path;
    bool enabled = false, ticked = false;
};

// Walks the menu depth first. The entry that opens a sub-menu is not recorded itself, only the
// items below it, so its own enabled flag does not show up here. A multimap keeps both items if
// two share an id; a map would drop the second without a word.
void Flatten (const juce::PopupMenu& menu, const juce::String& path, std::multimap<int, FlatItem>& out)
{
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        auto& item = it.getItem();
        // Separators and section headers carry the id 0 and are left out, so a test that cares for
        // a header has to iterate the menu itself.
        if (item.subMenu != nullptr)
            Flatten (*item.subMenu, path + "/" + item.text, out);
        else if (item.itemID != 0)
            out.insert ({ item.itemID, { item.text, path, item.isEnabled, item.isTicked } });
    }
}

// Starts with an empty path, which is why the rules name top-level items with "".
std::multimap<int, FlatItem> Items (const juce::PopupMenu& menu)
{
    std::multimap<int, FlatItem> out;
    Flatten (menu, {}, out);
    return out;
}

// Finds an item by id, under any path with "*" or under exactly the one given. The result points
// into the map passed in: reading a field of a temporary's item is fine within one expression, but
// keeping the reference needs a map with a name.
const FlatItem& Item (const std::multimap<int, FlatItem>& items, int id, const juce::String& path = "*")
{
    // Static so that a reference can be returned for a missing item as well. It reads as disabled
    // and unticked, which an EXPECT_FALSE would accept, hence the explicit failure below.
    static FlatItem none;
    for (auto [it, end] = items.equal_range (id); it != end; ++it)
        if (path == "*" || it->second.path == path)
            return it->second;
    ADD_FAILURE() << "no item " << id << " in " << path;
    return none;
}

// A page that records, as it goes, which setup the controller held.
struct WatchingPage : juce::Component
{
    // Under the default id the page takes the main page's place in the window; another id makes it
    // some other page. The caller's pointer is held by reference, so the test can read the value
    // when the page itself is gone.
    WatchingPage (MainController& c, SystemSetup*& setupAtDeletion, const char* id = MainComponent::kMainPageId)
        : controller (c), seen (setupAtDeletion)
    {
        setComponentID (id);
    }
    // Asks the controller at the moment of deletion. If the window replaced the setup first and
    // dropped the page afterwards, this would note the new setup and the comparison in the test
    // would fail.
    ~WatchingPage() override { seen = controller.GetSetup(); }
    MainController& controller;
    SystemSetup*& seen;
};

// Runs the real window against a simulated controller with the scripted user in between. A test
// usually calls OpenDemo, then Make, and then Choose for each item, after which it looks at the
// controller, the setup, the settings or what the user was told.
class MainMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The controller gets its user first, so that whatever opening a setup has to say already
        // lands in the script.
        sim->SetUi (&ui);
        setupsDir = sim->GetFolders().GetSetupFilesDir();
        setupsDir.createDirectory();
    }

    void TearDown() override
    {
        // The window was built on the controller and its settings, so it goes first, with its
        // pages, while both are still there.
        main.reset();
        // ui is declared after sim and is therefore destroyed before it; the controller must not
        // be left with a pointer to it.
        sim->SetUi (nullptr);
        // The translations belong to the whole process. Without this reset a test that ends in
        // German would hand German menus to the next one.
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    // The demo setup as a file of the user's, opened.
    juce::File OpenDemo (const juce::String& name = "Studio.kjv")
    {
        // A copy under the test's own folder, since the items under test write to the open file.
        // Opening the same name again replaces the file with a fresh copy.
        const auto file = setupsDir.getChildFile (name);
        // EXPECT rather than ASSERT: the fatal form returns without a value and does not compile
        // in a function that returns one.
        EXPECT_TRUE (juce::File (TQX_SCENARIO_DIR).getChildFile ("demo.kjv").copyFileTo (file));
        EXPECT_TRUE (sim->OpenSetup (file.getFullPathName()));
        return file;
    }

    // commands: the keyboard commands the window is handed, if any.
    void Make (juce::ApplicationCommandManager* commands = nullptr)
    {
        // Whether a setup is open at this point decides the first page: with the demo opened
        // before, the window comes up on the main page, without it on another one.
        auto pages = MainComponent::PlaceholderPages (*sim);
        pages.commands = commands;
        // The program would end here; the test goes on with the same
        // controller, so what the quit cut short is given back.
        main = std::make_unique<MainComponent> (*sim, sim.settings, std::move (pages), [this]
        {
            // The callback only counts, so a test can exit several times and check after each
            // whether the program would have ended.
            ++quits;
            sim->ResumeAfterQuitCancelled();
        });
    }

    // Builds the menu anew on every call, so the result shows the state of this moment and not
    // that of an earlier choice.
    std::multimap<int, FlatItem> Menu (int index) { return Items (main->getMenuForIndex (index, {})); }

    // What an item asked behind the window has gone out, and what it told
    // the window on its way back (which may ask for more) has run.
    void Settle() { ASSERT_TRUE (AllSent (*sim)); }

    void Choose (int index, int id)
    {
        // The menu model takes the id first and the menu second, the reverse of Choose. The call
        // goes straight to the handler, past the enabled flag that would stop a user, so a
        // disabled item can be chosen here too.
        main->menuItemSelected (id, index);
        // Posted messages run before the wait, because a handler may do its work in a message and
        // only then send something that Settle can wait for.
        RunPostedMessages();
        Settle();
    }

    // Declared first and so destroyed last; everything below refers to it in some way.
    SimController sim;
    ScriptedUi ui;
    juce::File setupsDir;
    std::unique_ptr<MainComponent> main;
    int quits = 0;
};

// ---- the rules as one table ------------------------------------------------------------------

struct ProgramState
{
    const char* name;
    // No rule in the table reads setupLoaded or adapterOnline. They still vary over the states, so
    // an item that began to depend on one of them would show up as a difference.
    bool mainPage, setupLoaded, setupHasFile, loggedIn, adapterOnline;
};

// Other tests pick entries by position: kStates[0] has no setup, kStates[3] is a setup with its
// file on the main page. New states belong at the end, or those tests change their meaning.
const ProgramState kStates[] = {
    { "no setup (layout wizard)", false, false, false, false, false },
    { "no setup, logged in, adapter online", false, false, false, true, true },
    { "setup without file on the main page", true, true, false, false, true },
    { "setup with file on the main page", true, true, true, false, false },
    { "setup with file, logged in, adapter online", true, true, true, true, true },
    { "setup with file on the layout editor", false, true, true, true, true },
};

// One row: a menu item and when it can be chosen, as a function of the state
// and of whether the page it opens exists.
struct Rule
{
    int menu, id;
    // Compared exactly, so an item that moves to another sub-menu fails even if its id and text
    // stay the same.
    const char* path;   // the sub-menu holding it
    const char* text;
    // Gets the state and whether the openers are there. The test sets the openers all together, so
    // the second argument is the same for every row of one pass.
    std::function<bool (const ProgramState&, bool opener)> enabled;
    Opener opener = Opener::count;   // count: needs no opener
};

// Takes both arguments and ignores them, to fit the signature that Rule asks for.
const auto always = [] (const ProgramState&, bool) { return true; };
const auto mainOnly = [] (const ProgramState& s, bool) { return s.mainPage; };
const auto mainAndOpener = [] (const ProgramState& s, bool o) { return s.mainPage && o; };
const auto openerOnly = [] (const ProgramState&, bool o) { return o; };

// The first column is the menu's index, taken from MainMenu by the using directive above. Long
// runs of alike items are represented by their ends: language 0 is Chinese and 9 is Spanish,
// position 18 the last of nine. With the layout wizard shown, "Save" is expected disabled and
// "Open..." enabled; with a saved setup on the layout editor, the export stays enabled although
// the main page is not shown.
const std::vector<Rule> kRules = {
    { file, FileItem::newSetup, "", "New", mainOnly },
    { file, FileItem::open, "", "Open...", always },
    { file, FileItem::save, "", "Save", mainOnly },
    { file, FileItem::saveAs, "", "Save As...", mainOnly },
    { file, FileItem::openFromCloud, "", "Open from Cloud", openerOnly, Opener::openFromCloud },
    { file, FileItem::saveToCloud, "", "Save to Cloud", mainAndOpener, Opener::saveToCloud },
    { file, FileItem::importTqx3, "", "Import TQX3 Setup...", always },
    { file, FileItem::exitProgram, "", "Exit", always },
    { groupPreset, GroupItem::add, "", "Add", mainAndOpener, Opener::editGroup },
    { groupPreset, GroupItem::duplicate, "", "Duplicate", mainOnly },
    { groupPreset, GroupItem::edit, "", "Edit", mainAndOpener, Opener::editGroup },
    { groupPreset, GroupItem::calibrate, "", "Calibrate", mainAndOpener, Opener::calibrate },
    { groupPreset, GroupItem::deleteGroup, "", "Delete", mainOnly },
    { groupPreset, GroupItem::profiler, "", "Tonvane Profiler", mainAndOpener, Opener::profiler },
    { groupPreset, GroupItem::referenceLevel, "", "Standard Loudness SPL Calibration", mainAndOpener, Opener::referenceLevel },
    { groupPreset, GroupItem::preset1, "/Set Preset Levels", "Set Current Level to Preset1", mainOnly },
    { groupPreset, GroupItem::preset2, "/Set Preset Levels", "Set Current Level to Preset2", mainOnly },
    { groupPreset, GroupItem::storeToLoudspeakers, "", "Store to Loudspeakers", mainAndOpener, Opener::storeToLoudspeakers },
    { setup, SetupItem::automaticWakeUp, "/KJV System Power", "Automatic Wake Up System with TQX", always },
    { setup, SetupItem::automaticShutDown, "/KJV System Power", "Automatic Shut Down System with TQX", always },
    { setup, SetupItem::wakeUpAll, "/KJV System Power", "Wake Up All", always },
    { setup, SetupItem::shutDownAll, "/KJV System Power", "Shut Down All", always },
    { setup, SetupItem::usbController, "", "Enable USB Controller", always },
    { setup, SetupItem::maxLevelSet, "/Max Level Restriction", "Set to Current Level", always },
    { setup, SetupItem::maxLevelRemove, "/Max Level Restriction", "Remove", always },
    { setup, SetupItem::ledOn, "/LED State", "On", always },
    { setup, SetupItem::ledOff, "/LED State", "Off", always },
    { setup, SetupItem::editLayout, "", "Edit Layout", mainOnly },
    { settingsMenu, SettingsItem::midi, "", "MIDI Settings", always },
    { settingsMenu, SettingsItem::darkTheme, "/Theme", "Use Dark Theme", always },
    { settingsMenu, SettingsItem::lightTheme, "/Theme", "Use Light Theme", always },
    { settingsMenu, 4, "/Level Panel/Visible", "Never", always },
    { settingsMenu, 18, "/Level Panel/Position", "Right Bottom", always },
    { settingsMenu, SettingsItem::shortcutsOn, "/Keyboard shortcuts", "Enabled", always },
    { settingsMenu, SettingsItem::shortcutsOff, "/Keyboard shortcuts", "Disabled", always },
    { settingsMenu, SettingsItem::firstLanguage, "/Language", "Chinese", always },
    { settingsMenu, SettingsItem::firstLanguage + 9, "/Language", "Spanish", always },
    { settingsMenu, SettingsItem::tooltipsOn, "/Tooltips", "Enabled", always },
    { settingsMenu, SettingsItem::tooltipsOff, "/Tooltips", "Disabled", always },
    { settingsMenu, SettingsItem::firstClickMode, "/Click Mode", "Solo", always },
    { settingsMenu, SettingsItem::firstClickMode + 4, "/Click Mode", "Edit", always },
    { help, HelpItem::manual, "", "TQX Manual", always },
    { help, HelpItem::helpWindow, "", "TQX Help", always },
    { help, HelpItem::support, "", "Get Support", openerOnly, Opener::support },
    { help, HelpItem::exportSetup, "", "Export Setup to Desktop", [] (const ProgramState& s, bool) { return s.setupHasFile; } },
    { help, HelpItem::about, "", "About", always },
};

// Makes up a state by hand, without a controller. The settings stay empty, so a menu built from it
// shows the defaults until the test sets a value.
MainMenu::State StateFor (const ProgramState& p, bool withOpeners)
{
    MainMenu::State s;
    s.mainPageShown = p.mainPage;
    s.setupLoaded = p.setupLoaded;
    s.setupHasFile = p.setupHasFile;
    s.loggedIn = p.loggedIn;
    // Filled in whether or not the user is logged in, so the User menu has to decide by loggedIn
    // and not by the name being there.
    s.userName = "Ada";
    s.adapterOnline = p.adapterOnline;
    // The position in the list is the offset from firstLanguage: German is entry 4 and has the id
    // firstLanguage + 4.
    s.languages = { "Chinese", "English", "Finnish", "French", "German", "Italian", "Japanese", "Korean", "Portuguese", "Spanish" };
    // These are the values as the settings store them; the menu shows them in another spelling,
    // "solo-x" as "Solo-X".
    s.clickModes = { "solo", "solo-x", "mute", "info", "edit" };
    s.available.fill (withOpeners);
    return s;
}

// Builds each menu for six states, with and without the openers, and compares text, place and
// enabled flag with the table. The User menu is checked apart from it, as its content changes with
// the login and not only its flags.
TEST (MainMenuRules, EveryItemOverEveryProgramState)
{
    EXPECT_EQ (MainMenu::GetNames(), juce::StringArray ({ "File", "Group Preset", "Setup", "Settings", "User", "Help" }));
    // The six menus have the indices 0 to 5, so 6 is the first one past the end and must give an
    // empty menu.
    EXPECT_TRUE (MainMenu::Build (6, StateFor (kStates[0], true)).getNumItems() == 0);

    for (auto& programState : kStates)
        for (bool openers : { false, true })
        {
            const auto state = StateFor (programState, openers);
            for (auto& rule : kRules)
            {
                SCOPED_TRACE (juce::String (programState.name) + (openers ? ", pages present: " : ", pages missing: ") + rule.text);
                // Kept in a named variable because item below is a reference into it.
                const auto items = Items (MainMenu::Build (rule.menu, state));
                auto& item = Item (items, rule.id, rule.path);
                EXPECT_EQ (item.text, rule.text);
                EXPECT_EQ (item.enabled, rule.enabled (programState, openers));
            }

            // User: the screen name over Logout, or Login.
            const auto userMenu = MainMenu::Build (user, state);
            // Read with the iterator, as Items drops the screen name: a section header has no id.
            juce::PopupMenu::MenuItemIterator it (userMenu);
            ASSERT_TRUE (it.next());
            if (programState.loggedIn)
            {
                EXPECT_TRUE (it.getItem().isSectionHeader);
                EXPECT_EQ (it.getItem().text, "Ada");
                // Steps over the header, so the checks after the branch look at the login item in
                // both cases.
                ASSERT_TRUE (it.next());
                EXPECT_EQ (it.getItem().text, "Logout");
            }
            else
            {
                EXPECT_EQ (it.getItem().text, "Login");
            }
            // Login and Logout share one id; the handler has to tell from the login state which of
            // them is meant.
            EXPECT_EQ (it.getItem().itemID, UserItem::loginOrLogout);
            EXPECT_EQ (it.getItem().isEnabled, openers);
            // Nothing may follow the login item, with or without a header above it.
            EXPECT_FALSE (it.next());
        }
}

TEST (MainMenuRules, TicksFollowTheSetupAndTheSettings)
{
    auto s = StateFor (kStates[3], true);
    s.automaticPowerUp = true;
    s.ledOff = 1;
    // Upper case on purpose: the menu itself writes "light", and the tick must not depend on the
    // case of a stored value.
    s.settings.setValue ("theme", "LIGHT");
    s.settings.setValue ("toastPanelDelay_s", 7);   // no such choice: nothing ticked
    // Position n has the id 10 + n, so 4 must tick id 14 and none of the other eight.
    s.settings.setValue ("toastPanelLocation", 4);
    // An empty string is what the menu stores for "Disabled"; it has to read as off, not as
    // missing.
    s.settings.setValue ("keyboardshortcutsenabled", "");
    s.settings.setValue ("language", "German");
    s.settings.setValue ("EnableTooltips", false);
    s.settings.setValue ("clickmode", "solo-x");

    auto setupItems = Items (MainMenu::Build (setup, s));
    EXPECT_TRUE (Item (setupItems, SetupItem::automaticWakeUp).ticked);
    EXPECT_FALSE (Item (setupItems, SetupItem::automaticShutDown).ticked);
    EXPECT_FALSE (Item (setupItems, SetupItem::usbController).ticked);
    // A LED-off value of 1 ticks "Off" and must clear "On": the two items show one value from both
    // sides.
    EXPECT_FALSE (Item (setupItems, SetupItem::ledOn).ticked);
    EXPECT_TRUE (Item (setupItems, SetupItem::ledOff).ticked);

    auto settingsItems = Items (MainMenu::Build (settingsMenu, s));
    EXPECT_FALSE (Item (settingsItems, SettingsItem::darkTheme).ticked);
    EXPECT_TRUE (Item (settingsItems, SettingsItem::lightTheme).ticked);
    // Ids 4 to 8 are the delays. A stored 7 matches none of them and must not fall back to the
    // default tick on "Never".
    for (int id = 4; id <= 8; ++id)
        EXPECT_FALSE (Item (settingsItems, id).ticked) << id;
    for (int id = 10; id <= 18; ++id)
        EXPECT_EQ (Item (settingsItems, id, "/Level Panel/Position").ticked, id == 14) << id;
    EXPECT_FALSE (Item (settingsItems, SettingsItem::shortcutsOn).ticked);
    EXPECT_TRUE (Item (settingsItems, SettingsItem::shortcutsOff).ticked);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (Item (settingsItems, SettingsItem::firstLanguage + i).ticked, i == 4) << i;
    EXPECT_FALSE (Item (settingsItems, SettingsItem::tooltipsOn).ticked);
    EXPECT_TRUE (Item (settingsItems, SettingsItem::tooltipsOff).ticked);
    // The text is derived from the stored value: "solo-x" is capitalised on both sides of the
    // hyphen.
    EXPECT_EQ (Item (settingsItems, SettingsItem::firstClickMode + 1).text, "Solo-X");
    EXPECT_TRUE (Item (settingsItems, SettingsItem::firstClickMode + 1).ticked);

    // The defaults: dark, never, left top, English (the language then in use), tooltips on, edit.
    auto defaults = Items (MainMenu::Build (settingsMenu, StateFor (kStates[3], true)));
    EXPECT_TRUE (Item (defaults, SettingsItem::darkTheme).ticked);
    EXPECT_TRUE (Item (defaults, 4).ticked);
    EXPECT_TRUE (Item (defaults, 10, "/Level Panel/Position").ticked);
    // Only entry 1, English, may be ticked; the loop also catches a second tick elsewhere in the
    // list.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (Item (defaults, SettingsItem::firstLanguage + i).ticked, i == 1) << i;
    EXPECT_TRUE (Item (defaults, SettingsItem::tooltipsOn).ticked);
    EXPECT_TRUE (Item (defaults, SettingsItem::firstClickMode + 4).ticked);

    // A reference-level calibration keeps the first preset level.
    s.referenceLevelCalibrated = true;
    auto presets = Items (MainMenu::Build (groupPreset, s));
    EXPECT_FALSE (Item (presets, GroupItem::preset1).enabled);
    // The state has the main page shown, so both presets would be enabled without the calibration;
    // only the first one is taken away.
    EXPECT_TRUE (Item (presets, GroupItem::preset2).enabled);
}

TEST (MainMenuRules, RecentListEndsAtItsFirstEmptyEntry)
{
    auto s = StateFor (kStates[3], true);
    // The gap comes before a good fourth entry, to show that the list stops there and does not
    // skip over it.
    s.recentFiles = { "/a/One.kjv", "/a/Two.kjv", "", "/a/Four.kjv" };
    auto items = Items (MainMenu::Build (file, s));
    EXPECT_EQ (Item (items, FileItem::firstRecent, "/Open Recent").text, "/a/One.kjv");
    EXPECT_EQ (Item (items, FileItem::firstRecent + 1, "/Open Recent").text, "/a/Two.kjv");
    // Counted rather than looked up, since Item reports a failure for an id that is not there.
    EXPECT_EQ (items.count (FileItem::firstRecent + 2), 0u);
    EXPECT_EQ (items.count (FileItem::firstRecent + 3), 0u);
}

// ---- the state read from the program -----------------------------------------------------------

TEST_F (MainMenuTest, StateIsReadFromTheControllerTheSettingsAndThePageShown)
{
    // The first window is built with no setup open, so the state has to come out as the wizard's.
    Make();
    auto s = main->GetMenuState();
    EXPECT_FALSE (s.mainPageShown);
    EXPECT_FALSE (s.setupLoaded);
    EXPECT_FALSE (s.setupHasFile);
    EXPECT_FALSE (Item (Menu (file), FileItem::save).enabled);
    EXPECT_TRUE (Item (Menu (file), FileItem::open).enabled);
    EXPECT_FALSE (Item (Menu (help), HelpItem::exportSetup).enabled);

    // The old window goes before the setup is opened. The second one is built over a loaded setup,
    // which checks the state a window starts with and not one it was switched to.
    main.reset();
    OpenDemo();
    Make();
    s = main->GetMenuState();
    EXPECT_TRUE (s.mainPageShown);
    EXPECT_TRUE (s.setupHasFile);
    EXPECT_EQ (s.recentFiles[0], setupsDir.getChildFile ("Studio.kjv").getFullPathName());
    // This list comes from the program, unlike the one in StateFor, so the count ties the two
    // together.
    EXPECT_EQ (s.languages.size(), 10);
    EXPECT_TRUE (Item (Menu (file), FileItem::save).enabled);
    EXPECT_TRUE (Item (Menu (help), HelpItem::exportSetup).enabled);

    // A page another part of the program opens is there once its opener is set.
    EXPECT_FALSE (Item (Menu (groupPreset), GroupItem::edit).enabled);
    int opened = 0;
    // Edit and Add hang on the same opener, so setting this one enables both.
    main->SetOpener (Opener::editGroup, [&] { ++opened; });
    EXPECT_TRUE (Item (Menu (groupPreset), GroupItem::edit).enabled);
    EXPECT_TRUE (Item (Menu (groupPreset), GroupItem::add).enabled);
    Choose (groupPreset, GroupItem::edit);
    EXPECT_EQ (opened, 1);
    EXPECT_TRUE (main->IsShowingMainPage()) << "an opener that shows nothing leaves the main view";

    // The program's pages bring their openers along.
    auto pages = MainComponent::PlaceholderPages (*sim);
    int calibrations = 0;
    // The callback gets the window it was called from. main is looked up when the item is chosen,
    // by which time it holds the window built in the next line.
    pages.openers[(size_t) Opener::calibrate] = [&] (MainComponent& m) { ++calibrations; EXPECT_EQ (&m, main.get()); };
    // The new window is complete before the assignment deletes the old one, so for a moment both
    // exist on the same controller.
    main = std::make_unique<MainComponent> (*sim, sim.settings, pages, std::function<void()>());
    EXPECT_TRUE (Item (Menu (groupPreset), GroupItem::calibrate).enabled);
    // The opener set by hand belonged to the window just replaced and does not carry over to this
    // one.
    EXPECT_FALSE (Item (Menu (groupPreset), GroupItem::edit).enabled);
    Choose (groupPreset, GroupItem::calibrate);
    EXPECT_EQ (calibrations, 1);

    // Without its opener an item does nothing, even when chosen.
    main->SetOpener (Opener::editGroup, {});
    // Choose goes past the disabled flag, so the handler itself has to cope with an empty opener.
    // The count stays at 1 from the first window.
    Choose (groupPreset, GroupItem::edit);
    EXPECT_EQ (opened, 1);
}

// ---- File ----------------------------------------------------------------------------------------

TEST_F (MainMenuTest, OpenRetiresThePageBeforeTheSetupIsReplaced)
{
    OpenDemo();
    const auto other = OpenDemo ("Other.kjv");
    // Opened once more so that Studio is the current setup and Other the one before it in the
    // recent list.
    OpenDemo();
    Make();
    auto* before = sim->GetSetup();
    SystemSetup* seenAtDeletion = nullptr;
    // Replaces the window's own main page by one that reports which setup was there when it was
    // deleted.
    main->SetContent (std::make_unique<WatchingPage> (*sim, seenAtDeletion));

    // One file for one chooser: the same item chosen again further down finds the queue empty, and
    // that is the cancelled case.
    ui.files = { other };
    Choose (file, FileItem::open);

    ASSERT_EQ (ui.requests.size(), 1u);
    EXPECT_EQ (ui.requests[0].title, "TQX4 - Open the KJV File...");
    EXPECT_EQ (ui.requests[0].pattern, "*.kjv");
    EXPECT_FALSE (ui.requests[0].save);
    EXPECT_EQ (ui.requests[0].folder, setupsDir);
    EXPECT_EQ (seenAtDeletion, before) << "the page went while its setup was still there";
    EXPECT_NE (sim->GetSetup(), before);
    EXPECT_EQ (sim->GetCurrentSetupPath(), other.getFullPathName());
    EXPECT_TRUE (main->IsShowingMainPage());
    // Opening moves a file to the front. The list now reads Other, Studio, which is why
    // firstRecent + 1 below leads back to Studio.
    EXPECT_EQ (main->GetMenuState().recentFiles[0], other.getFullPathName());

    // Cancelled: nothing changes.
    auto* now = sim->GetSetup();
    Choose (file, FileItem::open);
    EXPECT_EQ (sim->GetSetup(), now);

    // The recent list opens its second entry, the file opened before.
    seenAtDeletion = nullptr;
    // The first watching page went with the first opening, so a new one is needed to observe the
    // second.
    main->SetContent (std::make_unique<WatchingPage> (*sim, seenAtDeletion));
    Choose (file, FileItem::firstRecent + 1);
    EXPECT_EQ (seenAtDeletion, now);
    EXPECT_EQ (sim->GetCurrentSetupPath(), setupsDir.getChildFile ("Studio.kjv").getFullPathName());
}

TEST_F (MainMenuTest, ADamagedFileKeepsTheOpenSetupAndItsPage)
{
    const auto studio = OpenDemo();
    Make();
    const auto broken = setupsDir.getChildFile ("Broken.kjv");
    // The name and extension are right and only the content is wrong, so the file gets past the
    // chooser and fails when it is read.
    ASSERT_TRUE (broken.replaceWithText ("not a setup"));
    auto* before = sim->GetSetup();

    ui.files = { broken };
    Choose (file, FileItem::open);
    // The same object as before, not an equal one: the old setup must not be dropped until the new
    // file has proved readable.
    EXPECT_EQ (sim->GetSetup(), before);
    EXPECT_EQ (sim->GetCurrentSetupPath(), studio.getFullPathName());
    EXPECT_TRUE (main->IsShowingMainPage());
    // The message has to name the file, so that the user knows which one could not be opened.
    EXPECT_TRUE (ui.messages.joinIntoString ("\n").contains ("Broken.kjv"));
}

TEST_F (MainMenuTest, NewRetiresThePageAndStartsTheWizard)
{
    OpenDemo();
    Make();
    auto* before = sim->GetSetup();
    SystemSetup* seenAtDeletion = nullptr;
    main->SetContent (std::make_unique<WatchingPage> (*sim, seenAtDeletion));

    Choose (file, FileItem::newSetup);
    EXPECT_EQ (seenAtDeletion, before);
    // No setup counts as loaded after New, yet GetSetup still returns an object for the wizard to
    // fill; the exit test below adds a group to it.
    EXPECT_FALSE (sim->IsSetupLoaded());
    EXPECT_TRUE (sim->GetCurrentSetupPath().isEmpty());
    ASSERT_NE (main->GetContent(), nullptr);
    EXPECT_EQ (main->GetContent()->getComponentID(), MainComponent::kLayoutWizardPageId);
}

TEST_F (MainMenuTest, SaveAsRefusesBadNamesAndAsksBeforeReplacing)
{
    const auto studio = OpenDemo();
    Make();

    // A name with a character a setup name may not hold.
    ui.files = { setupsDir.getChildFile ("Bad#Name.kjv") };
    // The name is refused before anything is written: no file appears, and the setup keeps its old
    // path.
    Choose (file, FileItem::saveAs);
    EXPECT_TRUE (ui.messages.joinIntoString ("\n").contains ("invalid charaters"));
    EXPECT_FALSE (setupsDir.getChildFile ("Bad#Name.kjv").exists());
    EXPECT_EQ (sim->GetCurrentSetupPath(), studio.getFullPathName());

    // A file that exists: the user says No, the file stays as it was.
    const auto existing = setupsDir.getChildFile ("Existing.kjv");
    // The content is something no setup would contain, so reading it back shows at once whether
    // the file was touched.
    ASSERT_TRUE (existing.replaceWithText ("someone else's file"));
    ui.answer = false;
    ui.files = { existing };
    Choose (file, FileItem::saveAs);
    // Exactly one question so far, so the refused name above did not lead to one.
    ASSERT_EQ (ui.questions.size(), 1);
    EXPECT_TRUE (ui.questions[0].contains ("Existing.kjv"));
    EXPECT_EQ (existing.loadFileAsString(), "someone else's file");
    EXPECT_EQ (sim->GetCurrentSetupPath(), studio.getFullPathName());

    // Yes: replaced by the setup, which now lives there; the data folder went along.
    ui.answer = true;
    // The chooser used up the first entry when the user said No, so the same file is lined up
    // again.
    ui.files = { existing };
    Choose (file, FileItem::saveAs);
    // This group name comes from the demo, so it shows that the setup itself was written and not
    // just an empty file.
    EXPECT_TRUE (existing.loadFileAsString().contains ("Group_Name:Stereo"));
    EXPECT_EQ (sim->GetCurrentSetupPath(), existing.getFullPathName());
    EXPECT_TRUE (main->IsShowingMainPage());

    // A new name without extension gets ".kjv"; no question.
    ui.files = { setupsDir.getChildFile ("Fresh") };
    Choose (file, FileItem::saveAs);
    EXPECT_EQ (ui.questions.size(), 2) << "no question for a new name";
    EXPECT_TRUE (setupsDir.getChildFile ("Fresh.kjv").existsAsFile());
}

TEST_F (MainMenuTest, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    const auto studio = OpenDemo();
    Make();
    const auto target = setupsDir.getChildFile ("Kept.kjv");
    ASSERT_TRUE (target.replaceWithText ("old content"));

    // Yes to replacing, so that the save gets as far as writing.
    ui.answer = true;
    ui.files = { target };
    {
        // A full disk: no file may grow beyond a few bytes.
        FileSizeLimit full (16);
        // Where the limit cannot be set the save would succeed, and the checks below would say
        // nothing about a failed one.
        ASSERT_TRUE (full.IsActive());
        Choose (file, FileItem::saveAs);
    }

    // The old text survives only if the new content is not written over it directly.
    EXPECT_EQ (target.loadFileAsString(), "old content");
    EXPECT_TRUE (ui.messages.joinIntoString ("\n").startsWith ("Error")) << ui.messages.joinIntoString ("\n");
    // A failed save must not move the setup to the new path, or the next Save would go to a file
    // that does not hold it.
    EXPECT_EQ (sim->GetCurrentSetupPath(), studio.getFullPathName());
}

TEST_F (MainMenuTest, SaveOfASetupWithoutFileAsksForAName)
{
    Make();
    // A new setup has no path, so Save has nowhere to write and has to go through the chooser like
    // Save As.
    sim->NewSetup();
    ui.files = { setupsDir.getChildFile ("Named.kjv") };
    Choose (file, FileItem::save);
    ASSERT_EQ (ui.requests.size(), 1u);
    EXPECT_TRUE (ui.requests[0].save);
    EXPECT_TRUE (setupsDir.getChildFile ("Named.kjv").existsAsFile());
}

TEST_F (MainMenuTest, ImportStartsInTheOlderProgramsFolderAndExitQuits)
{
    OpenDemo();
    Make();
    // No file is lined up, so the import is cancelled at the chooser; only what the chooser was
    // asked is of interest.
    Choose (file, FileItem::importTqx3);
    ASSERT_EQ (ui.requests.size(), 1u);
    EXPECT_EQ (ui.requests[0].title, "TQX4 - Import TQX3 Setup...");
    // Only the end of the path is compared, since the folder above it depends on the machine.
    EXPECT_TRUE (ui.requests[0].folder.getFullPathName().endsWith ("Kestrov/TQXv3/Setup Files"));
    EXPECT_EQ (quits, 0);
    // The demo has its file, so the exit needs no question and goes straight through.
    Choose (file, FileItem::exitProgram);
    EXPECT_EQ (quits, 1);
}

TEST_F (MainMenuTest, ExitAsksBeforeDroppingASetupThatWasNeverSaved)
{
    OpenDemo();
    Make();
    Choose (file, FileItem::newSetup);
    ASSERT_TRUE (sim->GetCurrentSetupPath().isEmpty());
    sim->GetSetup()->AddGroup();   // the wizard's work so far
    // The group was added to the setup directly and not through an item, so the changed view has
    // to be published by hand.
    sim->PublishView();
    const auto question = juce::String ("Setup not saved: This setup has never been saved and will be lost. Save it first?");

    // "Yes", then the chooser cancelled: nothing is saved, the program stays.
    ui.answer = true;
    // The answer is Yes but no file is lined up. Giving up the name has to stop the exit as well,
    // or the setup would be lost after the user asked to keep it.
    Choose (file, FileItem::exitProgram);
    // The whole list is compared, so this checks the wording and that it was asked once.
    EXPECT_EQ (ui.questions, juce::StringArray (question));
    EXPECT_EQ (quits, 0);

    // "Yes" and a name: saved, then the program ends.
    ui.files = { setupsDir.getChildFile ("Kept.kjv") };
    Choose (file, FileItem::exitProgram);
    EXPECT_EQ (ui.questions.size(), 2);
    EXPECT_TRUE (setupsDir.getChildFile ("Kept.kjv").existsAsFile());
    EXPECT_EQ (quits, 1);

    // A new setup again, and "No": dropped at the user's word.
    Choose (file, FileItem::newSetup);
    sim->GetSetup()->AddGroup();
    sim->PublishView();
    ui.answer = false;
    Choose (file, FileItem::exitProgram);
    EXPECT_EQ (ui.questions.size(), 3);
    EXPECT_EQ (quits, 2);

    // New puts another setup in that one's place: it asks too ("No" again).
    Choose (file, FileItem::newSetup);
    // The answer is still No from above, so New goes ahead and drops the setup with its added
    // group.
    EXPECT_EQ (ui.questions.size(), 4);

    // A new setup nobody worked on yet, and a setup with its file, go without a question.
    Choose (file, FileItem::exitProgram);
    EXPECT_EQ (ui.questions.size(), 4);
    EXPECT_EQ (quits, 3);
    OpenDemo();
    Choose (file, FileItem::exitProgram);
    EXPECT_EQ (ui.questions.size(), 4);
    EXPECT_EQ (quits, 4);
}

// ---- Group Preset --------------------------------------------------------------------------------

TEST_F (MainMenuTest, GroupsAreDuplicatedAndDeletedWithinTheirLimits)
{
    OpenDemo();
    Make();
    // Hides the menu index of the same name within this test. The reference is kept over the
    // choices, as groups are added and removed inside the same setup.
    auto& setup = sim.Setup();
    ASSERT_EQ (setup.GetGroupCount(), 2);

    Choose (groupPreset, GroupItem::duplicate);
    EXPECT_EQ (setup.GetGroupCount(), 3);
    EXPECT_TRUE (main->IsShowingMainPage());

    // Delete answered No: windows closed, nothing deleted.
    const int closed = ui.windowsClosed;
    ui.answer = false;
    Choose (groupPreset, GroupItem::deleteGroup);
    EXPECT_EQ (setup.GetGroupCount(), 3);
    EXPECT_GT (ui.windowsClosed, closed);

    ui.answer = true;
    // Two deletions take the three groups down to one; the third below meets the lower limit and
    // must leave that one alone.
    Choose (groupPreset, GroupItem::deleteGroup);
    Choose (groupPreset, GroupItem::deleteGroup);
    EXPECT_EQ (setup.GetGroupCount(), 1);
    Choose (groupPreset, GroupItem::deleteGroup);
    EXPECT_EQ (setup.GetGroupCount(), 1);
    EXPECT_TRUE (ui.messages.joinIntoString ("\n").contains ("The last group cannot be deleted"));

    {
        // Marks this thread for the direct changes to the setup; it covers the loop only and ends
        // before the view is published.
        ThreadRules::BusSide scene;
        while (setup.GetGroupCount() < 10)
            setup.AddGroup();
    }
    sim->PublishView();
    // Cleared so that the comparison below sees the refusal alone and not the message about the
    // last group.
    ui.messages.clear();
    Choose (groupPreset, GroupItem::duplicate);
    // Ten is the upper limit: the eleventh group is refused with a message and without a change.
    EXPECT_EQ (setup.GetGroupCount(), 10);
    EXPECT_EQ (ui.messages, juce::StringArray ("Info: No more group presets allowed."));
}

TEST_F (MainMenuTest, PresetLevelsTakeTheCurrentLevel)
{
    OpenDemo();
    Make();
    sim->SetLevelOnThisThread (-17.5f);
    Choose (groupPreset, GroupItem::preset2);
    // The preset number counts from 1, as in the item's text, so preset2 is read back with 2.
    EXPECT_FLOAT_EQ (sim.Setup().GetVolumePreset (2), -17.5f);
}

// ---- Setup ---------------------------------------------------------------------------------------

TEST_F (MainMenuTest, SetupTogglesAndTheMaximumLevel)
{
    const auto studio = OpenDemo();
    Make();
    auto& setup = sim.Setup();
    // Read from the demo rather than assumed, so the test checks that the items flip the values
    // whatever the file holds.
    const bool wake = setup.GetAutomaticPowerUp(), shut = setup.GetAutomaticShutDown();
    // Qualified because the local variable setup hides the menu index.
    Choose (MainMenu::setup, SetupItem::automaticWakeUp);
    Choose (MainMenu::setup, SetupItem::automaticShutDown);
    EXPECT_NE (setup.GetAutomaticPowerUp(), wake);
    EXPECT_NE (setup.GetAutomaticShutDown(), shut);
    EXPECT_EQ (Item (Menu (MainMenu::setup), SetupItem::automaticWakeUp).ticked, ! wake);

    Choose (MainMenu::setup, SetupItem::ledOff);
    // The setup stores "off": 1 for dark LEDs and 0 for lit ones, so the item "On" writes 0.
    EXPECT_EQ (setup.GetLedOff(), 1);
    EXPECT_TRUE (Item (Menu (MainMenu::setup), SetupItem::ledOff).ticked);
    Choose (MainMenu::setup, SetupItem::ledOn);
    EXPECT_EQ (setup.GetLedOff(), 0);

    // Below the lowest limit the limit stops at -60 dB, and says so.
    sim->SetLevelOnThisThread (-70.0f);
    Choose (MainMenu::setup, SetupItem::maxLevelSet);
    // The current level of -70 lies below the range of the limit, so -60 is stored instead and the
    // message names the value stored, not the level.
    EXPECT_FLOAT_EQ (setup.GetVolumeMaxLimit(), -60.0f);
    EXPECT_EQ (ui.messages.strings.getLast(), "Info: Max level restriction is set to -60 dB.");
    // Read from disk without a Save in between: the item writes the file itself.
    EXPECT_TRUE (studio.loadFileAsString().contains ("-60")) << "the limit was written";

    sim->SetLevelOnThisThread (-12.5f);
    Choose (MainMenu::setup, SetupItem::maxLevelSet);
    // A fraction is shown when there is one; -60 above appears without decimals.
    EXPECT_EQ (ui.messages.strings.getLast(), "Info: Max level restriction is set to -12.5 dB.");
    Choose (MainMenu::setup, SetupItem::maxLevelRemove);
    // Removing stores 0 dB; there is no separate flag for "no limit".
    EXPECT_FLOAT_EQ (setup.GetVolumeMaxLimit(), 0.0f);
    EXPECT_EQ (ui.messages.strings.getLast(), "Info: Max level restriction is removed.");
}

// ---- Settings ------------------------------------------------------------------------------------

// The application's command target, as far as the menu reaches it.
struct CountingTarget final : public juce::ApplicationCommandTarget
{
    juce::PropertySet& settings;
    juce::ApplicationCommandManager& manager;
    int registrations = 0;
    CountingTarget (juce::PropertySet& s, juce::ApplicationCommandManager& m) : settings (s), manager (m) {}
    // Ends the chain here: a command this target does not know goes nowhere else.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        // The setting is read each time the commands are listed, so registering again after a
        // change is enough to add the shortcut commands or take them out. A missing value counts
        // as off.
        ShellCommands::GetAllCommands (ids, settings.getBoolValue ("keyboardshortcutsenabled", false));
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { ShellCommands::GetCommandInfo (id, info); }
    bool perform (const InvocationInfo& info) override
    {
        if (info.commandID == ShellCommands::keypressEnableDisable)
        {
            ++registrations;
            // Registering calls getAllCommands and getCommandInfo again, which is how the new
            // setting reaches the command manager.
            manager.registerAllCommandsForTarget (this);
        }
        // Counts as handled whatever the command, so the manager does not look for another target.
        return true;
    }
};

TEST_F (MainMenuTest, SettingsAreWrittenAndShortcutsRegisteredAtOnce)
{
    OpenDemo();
    juce::ApplicationCommandManager commands;
    CountingTarget target (sim.settings, commands);
    commands.setFirstCommandTarget (&target);
    // First registered with the shortcuts off, so that toggleMute is unknown until the menu turns
    // them on.
    commands.registerAllCommandsForTarget (&target);
    Make (&commands);
    EXPECT_EQ (commands.getCommandForID (ShellCommands::toggleMute), nullptr);

    Choose (settingsMenu, SettingsItem::shortcutsOn);
    EXPECT_TRUE (sim.settings.getBoolValue ("keyboardshortcutsenabled", false));
    // One choice, one registration: more would mean the command is sent twice.
    EXPECT_EQ (target.registrations, 1);
    ASSERT_NE (commands.getCommandForID (ShellCommands::toggleMute), nullptr);
    // The key comes with the registration from the command's own info; nothing here maps it by
    // hand.
    EXPECT_TRUE (commands.getKeyMappings()->containsMapping (ShellCommands::toggleMute, juce::KeyPress (juce::KeyPress::spaceKey)));

    Choose (settingsMenu, SettingsItem::shortcutsOff);
    // The fallback "x" tells a stored empty string from a missing value, which would give "x".
    EXPECT_EQ (sim.settings.getValue ("keyboardshortcutsenabled", "x"), "");
    EXPECT_FALSE (sim.settings.getBoolValue ("keyboardshortcutsenabled", false));

    Choose (settingsMenu, 16);   // Level Panel > Position > Right Top
    // The id counts from 10 for position 0, so 16 is stored as 6.
    EXPECT_EQ (sim.settings.getIntValue ("toastPanelLocation"), 6);
    // Two in all, one for switching on and one for off; changing the panel's position must not
    // register anything.
    EXPECT_EQ (target.registrations, 2);
    Choose (settingsMenu, 6);    // Visible > For 3sec.
    EXPECT_EQ (sim.settings.getIntValue ("toastPanelDelay_s"), 3);
    Choose (settingsMenu, 4);
    // "Never" is stored as -1 and not as 0.
    EXPECT_EQ (sim.settings.getIntValue ("toastPanelDelay_s"), -1);

    Choose (settingsMenu, SettingsItem::tooltipsOff);
    // The fallback is the opposite of what is expected, here and two lines on, so a value that was
    // not written fails the check.
    EXPECT_FALSE (sim.settings.getBoolValue ("EnableTooltips", true));
    Choose (settingsMenu, SettingsItem::tooltipsOn);
    EXPECT_TRUE (sim.settings.getBoolValue ("EnableTooltips", false));

    Choose (settingsMenu, SettingsItem::firstClickMode + 2);
    // Entry 2 of the click modes, stored in lower case and not as the menu shows it.
    EXPECT_EQ (sim.settings.getValue ("clickmode"), "mute");

    Choose (settingsMenu, SettingsItem::lightTheme);
    EXPECT_EQ (sim.settings.getValue ("theme"), "light");
    // Compares addresses: the window's own light look has to be the program's default now, not a
    // copy of it.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &main->GetLightLookAndFeel());
    Choose (settingsMenu, SettingsItem::darkTheme);
    EXPECT_EQ (sim.settings.getValue ("theme"), "dark");
    EXPECT_EQ (&main->getLookAndFeel(), &main->GetDarkLookAndFeel());
    // commands and target live on this function's stack and are gone before TearDown runs, so the
    // window that was handed them has to go here.
    main.reset();
}

TEST_F (MainMenuTest, LanguageChangeRebuildsThePageInTheNewLanguage)
{
    OpenDemo();
    Make();
    SystemSetup* seen = nullptr;
    main->SetContent (std::make_unique<WatchingPage> (*sim, seen));
    // Gone once another page takes its place, whatever address that one gets.
    juce::Component::SafePointer<juce::Component> oldPage (main->GetContent());

    Choose (settingsMenu, SettingsItem::firstLanguage + 4);   // German
    EXPECT_EQ (sim.settings.getValue ("language"), "German");
    // Both sides go through the translation, so this alone would also pass untranslated; the
    // literal "Datei" in the next check shows that German was loaded.
    EXPECT_EQ (main->getMenuBarNames()[1], juce::translate ("Group Preset"));
    EXPECT_EQ (main->getMenuBarNames()[0], "Datei");
    EXPECT_EQ (oldPage, nullptr);
    EXPECT_TRUE (main->IsShowingMainPage());

    Choose (settingsMenu, SettingsItem::firstLanguage + 1);   // English
    EXPECT_EQ (main->getMenuBarNames()[0], "File");
}

TEST_F (MainMenuTest, LanguageChangeKeepsASetupBeingBuiltAndItsPage)
{
    OpenDemo();
    Make();
    Choose (file, FileItem::newSetup);
    sim->GetSetup()->AddGroup();   // the wizard's work so far
    sim->PublishView();
    // Kept to compare the object itself: a setup loaded or created anew would have another address
    // or lose the added group.
    auto* building = sim->GetSetup();
    const int groups = building->GetGroupCount();

    // The group editor is a page that works on the setup being built, so it has to come back after
    // the change of language with that setup.
    main->ShowGroupEditor();
    Choose (settingsMenu, SettingsItem::firstLanguage + 4);   // German
    EXPECT_EQ (sim->GetSetup(), building) << "the setup being built is not replaced";
    EXPECT_EQ (sim->GetSetup()->GetGroupCount(), groups);
    ASSERT_NE (main->GetContent(), nullptr);
    EXPECT_EQ (main->GetContent()->getComponentID(), EditGroupComponent::kPageName);

    // Any other page (the cloud pages, the reference level) stays as it is.
    SystemSetup* seen = nullptr;
    main->SetContent (std::make_unique<WatchingPage> (*sim, seen, "CloudSave"));
    auto* page = main->GetContent();
    Choose (settingsMenu, SettingsItem::firstLanguage + 1);   // English
    // The very same page object, so it was neither replaced nor built again.
    EXPECT_EQ (main->GetContent(), page);
    EXPECT_EQ (sim->GetSetup(), building);
    EXPECT_TRUE (sim->GetCurrentSetupPath().isEmpty());
}

TEST_F (MainMenuTest, LanguageChangeOnTheReferenceLevelAndCloudPagesKeepsTheOpenSetup)
{
    OpenDemo();
    Make();
    // Added in memory and not saved: a reload from the file would bring back the old group count
    // and give the mistake away.
    sim->GetSetup()->AddGroup();   // work of this session, in memory only
    auto* open = sim->GetSetup();
    const int groups = open->GetGroupCount();
    ASSERT_TRUE (sim->GetCurrentSetupPath().isNotEmpty());

    struct Case { std::function<void()> show; juce::String id; };
    const std::vector<Case> cases {
        { [&] { main->SetContent (std::make_unique<RefCalComponent> (*sim)); }, {} },
        { [&] { main->ShowLogin(); }, CloudLogin::kPageId },
    };
    // Alternates between 4 and 1, so that every round really changes the language and does not
    // choose the one in use.
    int language = 4;   // German, then English, ...
    for (const auto& c : cases)
    {
        c.show();
        auto* before = main->GetContent();
        ASSERT_NE (before, nullptr);
        // Copied now, as the choice may delete the page; afterwards before is no longer followed,
        // only the values taken from it.
        const auto id = before->getComponentID();
        // The type is noted as well as the id, which by itself would not show that the reference
        // level page came back.
        const bool refCal = dynamic_cast<RefCalComponent*> (before) != nullptr;
        Choose (settingsMenu, SettingsItem::firstLanguage + language);
        language = language == 4 ? 1 : 4;
        EXPECT_EQ (sim->GetSetup(), open) << "the open setup is not reloaded from its file";
        EXPECT_EQ (sim->GetSetup()->GetGroupCount(), groups);
        ASSERT_NE (main->GetContent(), nullptr);
        EXPECT_EQ (main->GetContent()->getComponentID(), id) << "the same page, built again";
        EXPECT_EQ (dynamic_cast<RefCalComponent*> (main->GetContent()) != nullptr, refCal);
    }
}

// ---- Help ----------------------------------------------------------------------------------------

TEST_F (MainMenuTest, ManualMissingAndExportToTheDesktop)
{
    OpenDemo();
    Make();
    const auto messagesBefore = ui.messages.size();
    Choose (help, HelpItem::manual);
    // Depends on the machine: where a manual document lies beside the program, this branch is
    // skipped and no window is checked.
    if (! MainComponent::GetManualFile().existsAsFile())
    {
        // Without a manual document beside the program the built-in manual opens.
        EXPECT_EQ (ui.messages.size(), messagesBefore) << ui.messages.joinIntoString ("\n");
        const auto& windows = Utils::GetWindowList();
        // Fatal, since back() on an empty list is undefined.
        ASSERT_FALSE (windows.empty());
        // An entry can be null, and the cast gives null for a window with other content; the check
        // that follows catches both.
        auto* shown = windows.back() != nullptr ? dynamic_cast<HelpComponent*> (windows.back()->getContentComponent()) : nullptr;
        ASSERT_NE (shown, nullptr);
        EXPECT_TRUE (shown->GetManualView().getText().startsWith ("TQX4 Manual\n"));
        // The list of windows is not part of the fixture, so the one opened here is closed before
        // the test goes on.
        Utils::CloseAllWindows();
    }

    const auto desktop = sim->GetFolders().GetLocations().desktop;
    Choose (help, HelpItem::exportSetup);
    // The archive is named after the setup's file, and the setup keeps its own name inside it.
    const auto zip = desktop.getChildFile ("Studio.zip");
    ASSERT_TRUE (zip.existsAsFile()) << ui.messages.joinIntoString ("\n");
    juce::ZipFile archive (zip);
    EXPECT_NE (archive.getEntry ("Studio.kjv"), nullptr);
}


// ---- Setup > Enable USB Controller ---------------------------------------------------------------

// The knob looked for on the program's (simulated) USB bus, as the program
// looks for it.
class UsbControllerMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim->Initialise ("4.1.0");
        sim->SetUi (&ui);
        const auto file = sim->GetFolders().GetSetupFilesDir().getChildFile ("Studio.kjv");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (juce::File (TQX_SCENARIO_DIR).getChildFile ("demo.kjv").copyFileTo (file));
        ASSERT_TRUE (sim->OpenSetup (file.getFullPathName()));
        // The test toggles one item, so it relies on starting from off: the first choice enables,
        // the second disables, the third enables again.
        ASSERT_FALSE (sim.Setup().GetPowerMateEnabled());
        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::PlaceholderPages (*sim), [] {});
    }

    void TearDown() override
    {
        // The same order as in the other fixture: first the window, then the pointer to ui, which
        // is destroyed before sim.
        main.reset();
        sim->SetUi (nullptr);
    }

    // The item's change goes out behind the window; what it tells comes back after.
    void ChooseItem()
    {
        main->menuItemSelected (SetupItem::usbController, setup);
        // A reply may send something more, so waiting and running messages take turns. Four rounds
        // are a fixed number that covers this chain; a longer chain of replies would need more.
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_TRUE (PumpUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the change made"));
            RunPostedMessages();
        }
    }

    // The factory builds the program's real knob class on a simulated HID interface. It reads
    // sim.network when it is called, so a device added during a test is found by the next search.
    SimController sim { false, [this] {
        return std::unique_ptr<UsbVolumeKnob> (std::make_unique<kesPowerMateUSB> (sim.network.CreateHidApi(), false));
    } };
    ScriptedUi ui;
    LogCapture log;
    std::unique_ptr<MainComponent> main;
};

TEST_F (UsbControllerMenu, SaysWhetherItFoundAKnobAndTheKnobFoundMovesTheLevel)
{
    // No knob on the bus: ticked as asked, and the user learns why turning
    // a knob will do nothing.
    ChooseItem();
    EXPECT_TRUE (sim.Setup().GetPowerMateEnabled());
    // The whole list is compared, so exactly one box was shown. The item stays ticked all the
    // same: the setting is the user's wish and not a report of the hardware.
    EXPECT_EQ (ui.messages, juce::StringArray (juce::String (MainComponent::kUsbControllerTitle) + ": " + MainComponent::kNoUsbKnobFound));
    EXPECT_TRUE (log.Contains ("USB volume knob enabled, but no Griffin PowerMate was found")) << log.Lines().joinIntoString ("\n");

    ChooseItem();
    EXPECT_FALSE (sim.Setup().GetPowerMateEnabled());
    EXPECT_TRUE (log.Contains ("USB volume knob disabled"));

    // Plugged in and enabled again: the log says so, no box interrupts.
    auto& powerMate = sim.network.AddPowerMate();
    ChooseItem();
    // Still the one box from the first attempt: neither disabling nor a successful search adds
    // another.
    EXPECT_EQ (ui.messages.size(), 1);
    EXPECT_TRUE (log.Contains ("USB volume knob enabled: Griffin PowerMate connected"));
    ASSERT_TRUE (powerMate.IsOpen());
    // Finding the knob and using it share one opening; a second one would show up here.
    EXPECT_EQ (powerMate.GetOpenCount(), 1) << "opened once";

    // A known start, so the turn can be checked as a number: two steps up from -30 dB give -28,
    // one dB a step.
    sim->SetLevelOnThisThread (-30.0f);
    powerMate.Turn (2);
    auto* knob = dynamic_cast<kesPowerMateUSB*> (sim.Setup().GetKnob());
    ASSERT_NE (knob, nullptr);
    // Takes the turn out of the knob before the ticks run, so they have something to apply.
    knob->Drain();
    sim.Ticks (2);
    EXPECT_EQ (sim->GetVolume(), -28.0f);
    // The level must also go out to the loudspeakers: the last request of this kind has to carry
    // the new value, not just the controller's own copy.
    EXPECT_EQ (sim.RequestsStartingWith ("FF 1F").back(), MasterLevelRequest (-28.0f));
}
}

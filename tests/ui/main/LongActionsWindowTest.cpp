// Long actions on the main page in a real window, on the simulated demo
// network, used as a person would: the group buttons, Mute All, the keys
// and the menus. A walk over the loudspeakers (a group switch, a group
// added) is held at its second loudspeaker until the test has looked and
// acted, so that "during" is a state, not a time. The page shows the group
// asked and what runs from the click on, what the user must hear goes out
// before the walk ends, and the group the user asked last stands: in force,
// on the page that opens, and in the setup written. What the virtual
// loudspeakers received and the file on disk are the truth. Pictures go to
// build/screenshots/.

#include "ui/GuiTestSupport.h"
#include "ui/ScriptedUi.h"

#include "controller/ControllerTestSupport.h"
#include "support/SettledCopyProbe.h"
#include "support/ViewNow.h"
#include "support/LogCapture.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualLoudspeaker.h"
#include "sim/VirtualTwowayGen2.h"
#include "shell/UserSettings.h"
#include "ui/devices/StoreSettingsComponent.h"
#include "ui/layout/EditGroupComponent.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainPageBusy.h"
#include "ui/main/MainPageLevels.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/PopUpWindows.h"
#include "ui/main/ShellCommands.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <typeinfo>
#include "controller/core/SystemSetup.h"

namespace
{
using namespace MainMenu;

// The application's command target as far as keys reach it.
struct KeyTarget final : public juce::ApplicationCommandTarget, public ShellCommands::WindowControl
{
    MainController& controller;
    explicit KeyTarget (MainController& c) : controller (c) {}
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ShellCommands::GetAllCommands (ids, true); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { ShellCommands::GetCommandInfo (id, info); }
    bool perform (const InvocationInfo& info) override { return ShellCommands::Perform (info.commandID, &controller.Door(), *this); }
    void HideMainWindow() override {}
    void ResumeMainWindow() override {}
    void RegisterCommands() override {}
};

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

// The place of an item as the cursor keys walk the menu (disabled items
// and separators passed over); -1 when it cannot be reached.
int KeyPosition (const juce::PopupMenu& menu, const juce::String& text)
{
    int position = 0;
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        auto& item = it.getItem();
        const bool reachable = item.isEnabled && ! item.isSectionHeader && ! item.isSeparator
                            && (item.subMenu != nullptr ? item.subMenu->getNumItems() > 0 : item.itemID != 0);
        if (item.text == text)
            return reachable ? position : -1;
        position += reachable ? 1 : 0;
    }
    return -1;
}

// Whether the item of the menu can be chosen.
bool IsEnabled (const juce::PopupMenu& menu, int itemId)
{
    juce::PopupMenu::MenuItemIterator it (menu, true);
    while (it.next())
        if (it.getItem().itemID == itemId && it.getItem().subMenu == nullptr)
            return it.getItem().isEnabled;
    ADD_FAILURE() << "no item " << itemId;
    return false;
}

// A walk over the loudspeakers held at the first request to one of them,
// until the test lets it go; and what every loudspeaker's master level was
// when the walk first reached another one after that. A later walk may be
// held at the same loudspeaker again. While a walk is held the simulated
// network is busy with its request: the test asks it nothing meanwhile.
struct WalkHold
{
    std::atomic<bool> reached { false }, lookedAt { false }, reachedAgain { false };
    juce::WaitableEvent release { true }, releaseAgain { true };
    std::vector<uint32_t> levelsWhenLookedAt;
    // Which later request to the same loudspeaker is held again; none: none is.
    std::function<bool()> holdAgainWhen;
};

// Runs a look on the window's thread as soon as a walk is held, then lets
// it go: for a walk whose caller runs the window's loop itself (a store
// behind its progress window), where the test's own code waits until it ends.
class LookWhileHeld final : private juce::Timer
{
public:
    LookWhileHeld (std::shared_ptr<WalkHold> h, std::function<void()> l) : hold (std::move (h)), look (std::move (l)) { startTimer (5); }
    ~LookWhileHeld() override { stopTimer(); }
    bool looked = false;

private:
    void timerCallback() override
    {
        if (! hold->reached.load())
            return;
        stopTimer();
        look();
        looked = true;
        hold->release.signal();
    }

    std::shared_ptr<WalkHold> hold;
    std::function<void()> look;
};

class LongActionsWindow : public ::testing::Test
{
protected:
    explicit LongActionsWindow (const juce::String& language = {})
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        const juce::File scenarios (TQX_SCENARIO_DIR);
        EXPECT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        // The level is the page's to set, not a wired potentiometer's.
        sim.adapter.potentiometer.present = false;
        sim->SetUi (&ui);
        setupFile = sim->GetFolders().GetSetupFilesDir();
        setupFile.createDirectory();
        setupFile = setupFile.getChildFile ("Studio.kjv");
        EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (setupFile));
        sim.settings.setValue ("lastUsedSetup", setupFile.getFullPathName());
        if (language.isNotEmpty())
            sim.settings.setValue (UserSettings::Keys::language, language);
        sim->LoadLastUsedSetup();
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        for (auto node : sim.Nodes())
            walkOrder.push_back ((uint8_t) node->GetAddress());

        commands.setFirstCommandTarget (&target);
        commands.registerAllCommandsForTarget (&target);
        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim, &commands), std::function<void()>());
        juce::Desktop::setMousePosition ({ 1270, 790 });
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        RunPostedMessages();
    }

    ~LongActionsWindow() override
    {
        // A walk still held must not outlive the test's window.
        if (hold != nullptr)
        {
            hold->release.signal();
            hold->releaseAgain.signal();
        }
        EXPECT_TRUE (AllSent (*sim));
        sim.network.WhileOnTheWire ({});
        juce::PopupMenu::dismissAllActiveMenus();
        RunPostedMessages();
        window.clearContentComponent();
        main.reset();
        sim->SetUi (nullptr);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    MonitorControllerComponent* Page() { return dynamic_cast<MonitorControllerComponent*> (main->GetContent()); }
    EditGroupComponent* GroupPage() { return dynamic_cast<EditGroupComponent*> (main->GetContent()); }

    // The next walk stops at the first request to the loudspeaker at
    // place `at` of the walk; the levels are looked at when it first
    // reaches the one at `lookAt`, after being let go.
    void HoldTheNextWalk (size_t at, size_t lookAt, std::function<bool()> holdAgainWhen = {})
    {
        hold = std::make_shared<WalkHold>();
        hold->holdAgainWhen = std::move (holdAgainWhen);
        auto h = hold;
        const uint8_t holdAddress = walkOrder[at], lookAddress = walkOrder[lookAt];
        const auto speakers = Loudspeakers();
        sim.network.WhileOnTheWire ([h, speakers, holdAddress, lookAddress] (const KNetRequestFrame& r)
        {
            if (r.address == holdAddress && ! h->reached.load())
            {
                h->reached = true;
                h->release.wait (kStateDeadlineMs);
                return;
            }
            if (r.address == holdAddress && h->holdAgainWhen != nullptr && ! h->reachedAgain.load() && h->holdAgainWhen())
            {
                h->reachedAgain = true;
                h->releaseAgain.wait (kStateDeadlineMs);
                return;
            }
            if (r.address == lookAddress && h->reached.load() && ! h->lookedAt.load())
            {
                for (auto* s : speakers)
                    h->levelsWhenLookedAt.push_back (s->GetMasterGainWord());
                h->lookedAt = true;
            }
        });
    }

    ::testing::AssertionResult WalkHeld() { return PumpUntilTrue ([this] { return hold->reached.load(); }, "the walk held at a loudspeaker"); }

    std::vector<VirtualLoudspeaker*> Loudspeakers()
    {
        std::vector<VirtualLoudspeaker*> found;
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d))
                found.push_back (s);
        return found;
    }

    // A key as the page hears it through the application's key mappings.
    void Key (int keyCode)
    {
        EXPECT_TRUE (commands.getKeyMappings()->keyPressed (juce::KeyPress (keyCode), Page()));
        RunPostedMessages();
    }

    // Opens the menu and walks to the item with the cursor keys, then
    // presses return on it; what it asks goes out behind the window.
    void Choose (int index, const juce::String& text)
    {
        const auto model = main->getMenuForIndex (index, {});
        const int position = KeyPosition (model, text);
        ASSERT_GE (position, 0) << text << " cannot be chosen";
        main->GetMenuBar().showMenu (index);
        ASSERT_TRUE (PumpUntilTrue ([] { return ! MenuWindows().empty(); }, "the menu open"));
        for (int i = 0; i < position + 1; ++i)
            MenuKey (juce::KeyPress::downKey);
        MenuKey (juce::KeyPress::returnKey);
        ASSERT_TRUE (PumpUntilTrue ([] { return MenuWindows().empty(); }, "the menu closed"));
        RunPostedMessages();
    }

    void MenuKey (int code)
    {
        auto menus = MenuWindows();
        ASSERT_FALSE (menus.empty());
        menus.back()->getPeer()->handleKeyPress (juce::KeyPress (code));
        RunPostedMessages();
    }

    // The index in the request log from which the master level went to
    // every loudspeaker at dB; the log's size when it did not.
    size_t MasterLevelsAt (float dB, size_t from)
    {
        const auto word = kesKNetEngine::MasterGainWord (dB);
        const auto log = sim.network.GetRequestLog();
        for (size_t i = from; i < log.size(); ++i)
        {
            auto& r = log[i].request;
            if (r.address == 0xFF && r.command == kesKNetEngine::kMasterVolumeCommand && r.payload.size() == 3
                && (((uint32_t) r.payload[0] << 16) | ((uint32_t) r.payload[1] << 8) | r.payload[2]) == word)
                return i;
        }
        return log.size();
    }

    juce::String Status() { return Page()->GetStatusLabel().getText(); }

    SimController sim;
    ScriptedUi ui;
    LogCapture log;
    juce::File setupFile;
    std::vector<uint8_t> walkOrder;
    std::shared_ptr<WalkHold> hold;
    KeyTarget target { *sim };
    juce::ApplicationCommandManager commands;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons };
    std::unique_ptr<MainComponent> main;
};

TEST_F (LongActionsWindow, DuringASwitchTheGroupAskedIsLitAndMuteAllIsHeardBeforeTheSwitchEnds)
{
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (sim.Setup().GetActiveGroupIndex(), 1);
    ASSERT_GE (walkOrder.size(), 4u);
    ASSERT_FALSE (sim->IsMuted());

    // Group 2 clicked: the switch stops at its second loudspeaker; the
    // levels are looked at when it reaches its last one. (The simulated
    // network is not asked while it holds the walk: it is busy with it.)
    const auto beforeSwitch = sim.network.GetRequestLog().size();
    HoldTheNextWalk (1, walkOrder.size() - 1);
    auto& buttons = page->GetGroupButtons();
    ClickThroughPeer (window, *buttons[1]);
    ASSERT_TRUE (WalkHeld());
    ASSERT_TRUE (sim->IsApplyingGroup());

    // The click stands: group 2 lit, not the group being left, and every
    // group button still takes a click; the controls the user must reach
    // at once are there.
    ASSERT_TRUE (PumpUntilTrue ([&] { return Status() == juce::translate (MainPageLevels::ApplyingGroupText()); }, "the switch shown"));
    EXPECT_TRUE (buttons[1]->getToggleState());
    EXPECT_FALSE (buttons[0]->getToggleState());
    EXPECT_TRUE (buttons[0]->isEnabled());
    EXPECT_TRUE (buttons[1]->isEnabled());
    for (juce::Component* c : { (juce::Component*) &page->GetMuteButton(), (juce::Component*) &page->GetDimButton(),
                                (juce::Component*) &page->GetVolumeSlider(), (juce::Component*) &page->GetPresetButton (1),
                                (juce::Component*) &page->GetPresetButton (2) })
        EXPECT_TRUE (c->isEnabled()) << c->getName() << " " << typeid (*c).name();
    EXPECT_TRUE (page->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::WaitCursor));
    // The menus offer nothing that acts on the group being left.
    EXPECT_FALSE (IsEnabled (main->getMenuForIndex (groupPreset, {}), GroupItem::storeToLoudspeakers));
    EXPECT_TRUE (IsEnabled (main->getMenuForIndex (groupPreset, {}), GroupItem::edit));
    SaveScreenshot (Render (window), "main-page-busy-switch");

    // Mute All while the switch is held: it waits for the switch's step in
    // progress only.
    ClickThroughPeer (window, page->GetMuteButton());
    EXPECT_TRUE (sim->IsMuted());
    ASSERT_TRUE (PumpUntilTrue ([&] { return sim->GetControllerLock().GetWaitingCount() > 0 || sim->GetEngine()->GetBusWaiterCount() > 0; },
                                "the mute waiting for the switch's step"));
    hold->release.signal();

    // Before the switch reached its last loudspeaker, every loudspeaker
    // was at the mute's level.
    ASSERT_TRUE (PumpUntilTrue ([&] { return hold->lookedAt.load(); }, "the switch at its last loudspeaker"));
    ASSERT_EQ (hold->levelsWhenLookedAt.size(), Loudspeakers().size());
    for (auto word : hold->levelsWhenLookedAt)
        EXPECT_EQ (word, kesKNetEngine::MasterGainWord (MainController::kMuteDb)) << "the mute was not heard before the switch ended";
    EXPECT_LT (MasterLevelsAt (MainController::kMuteDb, beforeSwitch), sim.network.GetRequestLog().size());

    // The switch ended with the mute, on the group asked.
    ASSERT_TRUE (AllSent (*sim));
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsApplyingGroup() && buttons[1]->getToggleState()
                                              && Status() != juce::translate (MainPageLevels::ApplyingGroupText()); },
                                "the page settled"));
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
    EXPECT_TRUE (sim.Setup().GetGroup (2)->GetVolumeMute());
    EXPECT_TRUE (page->GetMuteButton().getToggleState());
    for (auto* s : Loudspeakers())
        EXPECT_EQ (s->GetMasterGainWord(), kesKNetEngine::MasterGainWord (MainController::kMuteDb)) << s->GetSerial();
    EXPECT_TRUE (page->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (LongActionsWindow, AddShowsItselfFromTheClickAndAGroupAskedMeanwhileIsInForceOnTheGroupPageAndInTheFile)
{
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (sim.Setup().GetGroupCount(), 2);
    const auto group2Id = ViewNow (*sim)->Group (2)->id;

    // The group's walk is held; then the switch to group 2 that follows it.
    auto& simulated = sim;
    HoldTheNextWalk (1, walkOrder.size() - 1, [&simulated]
    {
        const auto view = simulated->View();
        return view->changing && view->changingTo == 2;
    });
    Choose (groupPreset, juce::translate ("Add"));
    ASSERT_TRUE (WalkHeld());

    // From the click: the page says what runs, waits, and offers nothing
    // the new group's page would undo; Mute All still works.
    EXPECT_EQ (Status(), juce::translate (MainPageBusy::ActionText (MainPageBusy::Action::addGroup)));
    EXPECT_TRUE (page->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::WaitCursor));
    for (auto& b : page->GetGroupButtons())
        EXPECT_FALSE (b->isEnabled());
    EXPECT_TRUE (page->GetMuteButton().isEnabled());
    EXPECT_TRUE (page->GetDimButton().isEnabled());
    const auto groupMenu = main->getMenuForIndex (groupPreset, {});
    for (int item : { GroupItem::add, GroupItem::duplicate, GroupItem::edit, GroupItem::deleteGroup })
        EXPECT_FALSE (IsEnabled (groupMenu, item)) << item;
    const auto fileMenu = main->getMenuForIndex (file, {});
    EXPECT_FALSE (IsEnabled (fileMenu, FileItem::newSetup));
    EXPECT_FALSE (IsEnabled (fileMenu, FileItem::open));
    EXPECT_TRUE (IsEnabled (fileMenu, FileItem::exitProgram));
    SaveScreenshot (Render (window), "main-page-busy-add");
    // A menu opened before the click still shows Edit: chosen, it does nothing.
    main->menuItemSelected (GroupItem::edit, groupPreset);
    RunPostedMessages();
    EXPECT_NE (Page(), nullptr) << "Edit was carried out during the Add";
    EXPECT_EQ (main->GetLongAction(), MainPageBusy::Action::addGroup);

    // Group 2 asked by its key while the group is added: the page lights it.
    Key (juce::KeyPress::numberPad2);
    EXPECT_TRUE (PumpUntilTrue ([&] { return page->GetGroupButtons()[1]->getToggleState(); }, "group 2 lit"));
    EXPECT_EQ (Status(), juce::translate (MainPageBusy::ActionText (MainPageBusy::Action::addGroup)));
    hold->release.signal();

    // The group is added; while the switch to group 2 is under way the
    // page waits for it, the group asked lit.
    ASSERT_TRUE (PumpUntilTrue ([&] { return hold->reachedAgain.load(); }, "the switch to group 2 held"));
    ASSERT_TRUE (PumpUntilTrue ([&] { return Page() == nullptr || Status() == juce::translate (MainPageLevels::ApplyingGroupText()); },
                                "the switch shown"));
    ASSERT_NE (Page(), nullptr) << "the group page opened before the group asked was in force";
    EXPECT_TRUE (Page()->GetGroupButtons()[1]->getToggleState());
    hold->releaseAgain.signal();

    // The group page opens on group 2, in force, and never takes the room
    // back to the group added.
    ASSERT_TRUE (PumpUntilTrue ([&] { return GroupPage() != nullptr; }, "the group page shown"));
    ASSERT_TRUE (AllSent (*sim));
    EXPECT_EQ (sim.Setup().GetGroupCount(), 3);
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
    EXPECT_EQ (GroupPage()->GetShownGroupId(), group2Id);
    EXPECT_FALSE (log.Contains ("activates the group it shows again"));

    // Cancel drops the group added; the group asked stays, and is written.
    ClickThroughPeer (window, GroupPage()->GetCancelButton());
    ASSERT_TRUE (PumpUntilTrue ([&] { return Page() != nullptr; }, "the main page back"));
    ASSERT_TRUE (AllSent (*sim));
    Choose (file, juce::translate ("Save"));
    ASSERT_TRUE (AllSent (*sim));
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
    juce::StringArray lines;
    setupFile.readLines (lines);
    EXPECT_TRUE (lines.contains ("Active_Group: 2")) << setupFile.loadFileAsString();
    EXPECT_TRUE (lines.contains ("Groups: 2"));
}

TEST_F (LongActionsWindow, EditDuringASwitchOpensOnTheGroupAskedAndNeverSwitchesBack)
{
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    const auto group2Id = ViewNow (*sim)->Group (2)->id;

    HoldTheNextWalk (1, walkOrder.size() - 1);
    ClickThroughPeer (window, *page->GetGroupButtons()[1]);
    ASSERT_TRUE (WalkHeld());

    // Edit while the switch is held: the page waits for the group asked.
    Choose (groupPreset, juce::translate ("Edit"));
    ASSERT_NE (Page(), nullptr) << "the group page opened on the group being left";
    EXPECT_EQ (Status(), juce::translate (MainPageLevels::ApplyingGroupText()));
    EXPECT_FALSE (IsEnabled (main->getMenuForIndex (groupPreset, {}), GroupItem::add)) << "the page is about to go";
    hold->release.signal();

    ASSERT_TRUE (PumpUntilTrue ([&] { return GroupPage() != nullptr; }, "the group page shown"));
    EXPECT_FALSE (sim->IsApplyingGroup()) << "the page opened before the group asked was in force";
    const auto pageOpened = sim.network.GetRequestLog().size();
    ASSERT_TRUE (AllSent (*sim));
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
    EXPECT_EQ (GroupPage()->GetShownGroupId(), group2Id);
    EXPECT_FALSE (log.Contains ("activates the group it shows again"));
    // Every switch begins by silencing the loudspeakers: none began once
    // the page was open.
    EXPECT_EQ (MasterLevelsAt (MainController::kSilenceDb, pageOpened), sim.network.GetRequestLog().size())
        << "a switch went out after the group page opened";
}

// The same page in a language whose words run long.
class LongActionsWindowInFinnish : public LongActionsWindow
{
protected:
    LongActionsWindowInFinnish() : LongActionsWindow ("Finnish") {}
};

TEST_F (LongActionsWindowInFinnish, TheBusyPageSaysWhatRunsInTheLanguageAndWhole)
{
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    ASSERT_NE (juce::translate ("Status: OK"), "Status: OK") << "the language is not in use";

    HoldTheNextWalk (1, walkOrder.size() - 1);
    Choose (groupPreset, juce::translate ("Add"));
    ASSERT_TRUE (WalkHeld());
    const auto adding = juce::translate (MainPageBusy::ActionText (MainPageBusy::Action::addGroup));
    EXPECT_NE (adding, MainPageBusy::ActionText (MainPageBusy::Action::addGroup));
    EXPECT_EQ (Status(), adding);
    EXPECT_TRUE (ShowsWholeText (page->GetStatusLabel())) << adding;
    SaveScreenshot (Render (window), "main-page-busy-add-finnish");
    Key (juce::KeyPress::numberPad2);
    SaveScreenshot (Render (window), "main-page-busy-add-group-asked-finnish");
    hold->release.signal();
    ASSERT_TRUE (PumpUntilTrue ([&] { return GroupPage() != nullptr; }, "the group page shown"));
}

TEST_F (LongActionsWindow, EveryLongActionFitsTheStatusLineInEveryLanguage)
{
    const MainPageBusy::Action actions[] = { MainPageBusy::Action::addGroup, MainPageBusy::Action::duplicateGroup,
                                             MainPageBusy::Action::deleteGroup, MainPageBusy::Action::newSetup,
                                             MainPageBusy::Action::openSetup, MainPageBusy::Action::store };
    const auto languages = main->GetLanguages().getAllKeys();
    ASSERT_EQ (languages.size(), 10);
    for (int i = 0; i < languages.size(); ++i)
    {
        // Settings > Language: the main page is built again in it.
        main->menuItemSelected (SettingsItem::firstLanguage + i, settingsMenu);
        RunPostedMessages();
        auto* page = Page();
        ASSERT_NE (page, nullptr) << languages[i];
        for (auto action : actions)
        {
            page->ShowLongAction (action);
            const auto text = juce::translate (MainPageBusy::ActionText (action));
            EXPECT_EQ (Status(), text);
            EXPECT_TRUE (languages[i] == "English" || text != MainPageBusy::ActionText (action)) << languages[i] << ": " << text;
            EXPECT_TRUE (ShowsWholeText (page->GetStatusLabel())) << languages[i] << ": " << text;
        }
        page->ShowLongAction (MainPageBusy::Action::none);
    }
}

// Group Preset > Delete of the group in force ("Stereo", its monitors full
// band): while it goes and the next group ("LCR with Sub", crossovers at
// 85 Hz) comes in force, no copy the pages read settles on a group whose
// loudspeakers have no settings. The next group is then in force on the
// page, on the loudspeakers and in the file.
TEST_F (LongActionsWindow, DeleteNeverShowsASettledGroupWithoutSettingsAndLeavesTheNextInForce)
{
    ASSERT_NE (Page(), nullptr);
    const auto before = sim->View();
    ASSERT_EQ (before->GroupCount(), 2);
    ASSERT_EQ (before->ActiveGroup()->name, "Stereo");
    const int nextId = before->Group (2)->id;
    std::vector<VirtualTwowayGen2*> monitors;
    for (auto* d : sim.network.GetDevices())
        if (auto* m = dynamic_cast<VirtualTwowayGen2*> (d); m != nullptr && (m->GetSerial() == 2000101 || m->GetSerial() == 2000102))
            monitors.push_back (m);
    ASSERT_EQ (monitors.size(), 2u);
    for (auto* m : monitors)
        ASSERT_EQ (m->Live().crossoverHz, 1) << m->GetSerial() << ": Stereo plays full band";

    // A page reading the copy as fast as it can while the group goes.
    SettledCopyProbe page (sim->Door());
    ui.answers = { true };
    Choose (groupPreset, juce::translate ("Delete"));
    const bool settled = PumpUntilTrue ([&]
    {
        const auto view = sim->View();
        return view->GroupCount() == 1 && ! view->changing && Page() != nullptr && main->GetLongAction() == MainPageBusy::Action::none;
    }, "the group deleted and the page back");
    page.Stop();
    ASSERT_TRUE (settled);

    EXPECT_GT (page.Reads(), 0);
    EXPECT_EQ (page.SettledWithoutSettings(), 0) << "copies settled on a group whose loudspeakers have no settings";
    const auto after = sim->View();
    ASSERT_NE (after->ActiveGroup(), nullptr);
    EXPECT_EQ (after->ActiveGroup()->id, nextId);
    for (const auto& node : after->nodes)
        EXPECT_TRUE (node.settings.has_value()) << node.serial;
    for (auto* m : monitors)
        EXPECT_EQ (m->Live().crossoverHz, 85) << m->GetSerial() << ": the group in force is sent";
    ASSERT_TRUE (PumpUntilTrue ([this] { return ! setupFile.loadFileAsString().contains ("Group_Name:Stereo"); }, "the file written"));
    EXPECT_TRUE (setupFile.loadFileAsString().contains ("Group_Name:LCR with Sub"));
}

TEST_F (LongActionsWindow, AStoreShowsItselfOnTheMainPageUntilTheGroupIsGivenBack)
{
    auto* page = Page();
    ASSERT_NE (page, nullptr);
    Choose (groupPreset, juce::translate ("Store to Loudspeakers"));
    StoreSettingsComponent* dialog = nullptr;
    ASSERT_TRUE (PumpUntilTrue ([&]
    {
        for (auto& w : Utils::GetWindowList())
            if (w != nullptr)
                if (auto* d = dynamic_cast<StoreSettingsComponent*> (w->getContentComponent()))
                    dialog = d;
        return dialog != nullptr && dialog->GetUnansweredQuestions() == 0;
    }, "the store dialog open, its switches read"));

    // The store's walk is held; what the main page shows meanwhile is looked at then.
    HoldTheNextWalk (1, walkOrder.size() - 1);
    juce::String statusWhileStoring;
    bool groupButtonsEnabled = true, muteEnabled = false, menuOffersAdd = true;
    LookWhileHeld look (hold, [&]
    {
        statusWhileStoring = Status();
        groupButtonsEnabled = page->GetGroupButtons()[0]->isEnabled();
        muteEnabled = page->GetMuteButton().isEnabled();
        menuOffersAdd = IsEnabled (main->getMenuForIndex (groupPreset, {}), GroupItem::add);
    });
    ui.answers.push_back (true);   // "Previous settings stored ... will be overwritten."
    dialog->GetStoreButton().triggerClick();
    ASSERT_TRUE (PumpUntilTrue ([&] { return look.looked; }, "the store held"));
    EXPECT_EQ (statusWhileStoring, juce::translate (MainPageBusy::ActionText (MainPageBusy::Action::store)));
    EXPECT_FALSE (groupButtonsEnabled);
    EXPECT_TRUE (muteEnabled);
    EXPECT_FALSE (menuOffersAdd);

    // Stored, the dialog closes and the group is given back: then the page
    // is itself again.
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! ui.messages.isEmpty(); }, "the store's result"));
    EXPECT_TRUE (ui.messages[0].contains ("Acoustic settings of the current group have been stored")) << ui.messages[0];
    ASSERT_TRUE (AllSent (*sim));
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsApplyingGroup() && page->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor); },
                                "the group given back"));
    EXPECT_EQ (main->GetLongAction(), MainPageBusy::Action::none);
    EXPECT_NE (Status(), statusWhileStoring);
    EXPECT_NE (Status(), juce::translate (MainPageLevels::ApplyingGroupText()));
    EXPECT_TRUE (page->GetGroupButtons()[0]->isEnabled());
}
}

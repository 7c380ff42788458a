// What the main page and the menus show while a long action runs, read
// without a window: which group button is lit, whether the group buttons
// take clicks, the wait cursor, the status line, and what the menus offer.
// One row per state a user meets: nothing running, a switch asked on the
// page (the asked group lit, the buttons usable), and each of the window's
// own actions from its click to its reply.

#include "ui/main/MainMenuModel.h"
#include "ui/main/MainPageBusy.h"
#include "ui/main/MainPageLevels.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

namespace
{
using MainPageBusy::Action;

struct BusyRow
{
    const char* name;
    MainPageBusy::State state;
    // What the user sees.
    int lit;
    bool groupButtons;
    bool waitCursor;
    const char* status;   // "" for the page's own word
    // What the menus offer: replace, write, groups, group pages, active
    // group, setup choices, layout, cloud pages.
    std::array<bool, 8> offered;
};

std::ostream& operator<< (std::ostream& os, const BusyRow& row) { return os << row.name; }

std::array<bool, 8> AsArray (const MainPageBusy::Offered& o)
{
    return { o.replaceSetup, o.writeSetup, o.changeGroups, o.openGroupPages, o.useActiveGroup, o.changeSetup, o.editLayout, o.leaveForCloud };
}

constexpr std::array<bool, 8> kEverything { true, true, true, true, true, true, true, true };
constexpr std::array<bool, 8> kNothing { false, false, false, false, false, false, false, false };
// During a switch: Add, Duplicate and Delete act on the group asked after
// it, a group page waits for it, New and Open keep it in the setup they
// leave; what acts on the group in force (the profiler, the reference
// level, the presets, a store) and the layout editor would meet the group
// being left.
constexpr std::array<bool, 8> kDuringASwitch { true, true, true, true, false, true, false, true };

class MainPageBusyTable : public ::testing::TestWithParam<BusyRow> {};

TEST_P (MainPageBusyTable, ShowsWhatRunsAndOffersOnlyWhatItWouldNotUndo)
{
    const auto& row = GetParam();
    const auto shown = MainPageBusy::Show (row.state);
    EXPECT_EQ (shown.litGroup, row.lit);
    EXPECT_EQ (shown.groupButtonsEnabled, row.groupButtons);
    EXPECT_EQ (shown.waitCursor, row.waitCursor);
    EXPECT_EQ (shown.status, juce::String (row.status));
    EXPECT_EQ (AsArray (MainPageBusy::Offer (row.state)), row.offered);
}

// Groups counted from 1; a switch from group 1 to group 2 asked, unless
// the row says otherwise.
INSTANTIATE_TEST_SUITE_P (States, MainPageBusyTable, ::testing::Values (
    BusyRow { "Idle", { Action::none, false, 1, 1 }, 1, true, false, "", kEverything },
    BusyRow { "SwitchLightsTheGroupAsked", { Action::none, true, 2, 1 }, 2, true, true,
              "Status: Applying the group settings...", kDuringASwitch },
    BusyRow { "ALaterSwitchLightsItsGroup", { Action::none, true, 3, 1 }, 3, true, true,
              "Status: Applying the group settings...", kDuringASwitch },
    BusyRow { "AddFromItsClick", { Action::addGroup, false, 1, 1 }, 1, false, true, "Status: Adding a group...", kNothing },
    BusyRow { "AGroupAskedDuringAddIsLit", { Action::addGroup, true, 2, 1 }, 2, false, true, "Status: Adding a group...", kNothing },
    BusyRow { "Duplicate", { Action::duplicateGroup, false, 2, 2 }, 2, false, true, "Status: Duplicating the group...", kNothing },
    BusyRow { "Delete", { Action::deleteGroup, false, 2, 2 }, 2, false, true, "Status: Deleting the group...", kNothing },
    BusyRow { "New", { Action::newSetup, false, 1, 1 }, 1, false, true, "Status: Making a new setup...", kNothing },
    BusyRow { "NewAfterASwitch", { Action::newSetup, true, 2, 1 }, 2, false, true, "Status: Making a new setup...", kNothing },
    BusyRow { "Open", { Action::openSetup, false, 1, 1 }, 1, false, true, "Status: Opening the setup...", kNothing },
    BusyRow { "Store", { Action::store, false, 1, 1 }, 1, false, true, "Status: Storing the settings in the loudspeakers...", kNothing },
    // A group page asked during a switch waits for the group asked; the
    // buttons still choose which one that is.
    BusyRow { "GroupPageWaitsForTheSwitch", { Action::openGroupPage, true, 2, 1 }, 2, true, true,
              "Status: Applying the group settings...", kNothing }),
    [] (const ::testing::TestParamInfo<BusyRow>& info) { return std::string (info.param.name); });

TEST (MainPageBusy, EveryActionOfTheWindowNamesItselfAndTheSwitchHasItsOwnWord)
{
    const Action actions[] = { Action::addGroup, Action::duplicateGroup, Action::deleteGroup, Action::newSetup, Action::openSetup, Action::store };
    juce::StringArray texts;
    for (auto action : actions)
    {
        const auto text = MainPageBusy::ActionText (action);
        EXPECT_TRUE (text.startsWith ("Status: ")) << text;
        EXPECT_FALSE (texts.contains (text)) << "two actions say the same: " << text;
        texts.add (text);
    }
    EXPECT_FALSE (texts.contains (MainPageLevels::ApplyingGroupText()));
    EXPECT_TRUE (MainPageBusy::ActionText (Action::none).isEmpty());
    EXPECT_TRUE (MainPageBusy::ActionText (Action::openGroupPage).isEmpty()) << "the switch it waits for says what runs";
}

// The menus as the main page's user opens them while something runs: every
// item's enablement, each menu read whole.
// An item in a sub-menu that cannot be opened cannot be chosen either.
void AddEnabledItems (const juce::PopupMenu& menu, bool reachable, std::map<int, bool>& items)
{
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        const auto& item = it.getItem();
        if (item.subMenu != nullptr)
            AddEnabledItems (*item.subMenu, reachable && item.isEnabled, items);
        else if (item.itemID != 0)
            items[item.itemID] = reachable && item.isEnabled;
    }
}

std::map<int, bool> EnabledItems (const juce::PopupMenu& menu)
{
    std::map<int, bool> items;
    AddEnabledItems (menu, true, items);
    return items;
}

MainMenu::State MainPageWithEverything (const MainPageBusy::State& busy)
{
    MainMenu::State s;
    s.mainPageShown = s.setupLoaded = s.setupHasFile = s.adapterOnline = true;
    s.recentFiles = { "/setups/A.kjv" };
    s.available.fill (true);
    s.offered = MainPageBusy::Offer (busy);
    return s;
}

TEST (MainPageBusyMenus, DuringTheWindowsOwnActionOnlyExitTheUrgentChoicesAndTheHelpAreOffered)
{
    using namespace MainMenu;
    const auto s = MainPageWithEverything ({ MainPageBusy::Action::addGroup, false, 1, 1 });
    // Heard at once, or changing nothing of the setup.
    const std::map<int, std::set<int>> stillOffered {
        { file, { FileItem::exitProgram } },
        { groupPreset, {} },
        { setup, { SetupItem::wakeUpAll, SetupItem::shutDownAll } },
        { user, {} },
        { help, { HelpItem::manual, HelpItem::helpWindow, HelpItem::about } },
    };
    for (const auto& [menu, offered] : stillOffered)
        for (const auto& [id, enabled] : EnabledItems (Build (menu, s)))
            EXPECT_EQ (enabled, offered.count (id) == 1) << "menu " << menu << " item " << id;
}

TEST (MainPageBusyMenus, DuringASwitchOnlyWhatActsOnTheGroupBeingLeftIsHeldBack)
{
    using namespace MainMenu;
    const auto idle = MainPageWithEverything ({ MainPageBusy::Action::none, false, 1, 1 });
    const auto switching = MainPageWithEverything ({ MainPageBusy::Action::none, true, 2, 1 });
    const std::set<std::pair<int, int>> heldBack {
        { groupPreset, GroupItem::profiler }, { groupPreset, GroupItem::referenceLevel }, { groupPreset, GroupItem::preset1 },
        { groupPreset, GroupItem::preset2 }, { groupPreset, GroupItem::storeToLoudspeakers }, { setup, SetupItem::editLayout },
    };
    for (int menu = 0; menu < menuCount; ++menu)
    {
        const auto before = EnabledItems (Build (menu, idle));
        for (const auto& [id, enabled] : EnabledItems (Build (menu, switching)))
            EXPECT_EQ (enabled, before.at (id) && heldBack.count ({ menu, id }) == 0) << "menu " << menu << " item " << id;
    }
}
}

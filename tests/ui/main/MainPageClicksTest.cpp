// What a click on a loudspeaker of the main page does, by click mode,
// button, Ctrl, image state and the system's mute, without a window.

#include "ui/main/MainPageClicks.h"

#include <gtest/gtest.h>

using namespace MainPageClicks;
using Op = Operation;

namespace
{
    // Turns an operation into its word so that a failed comparison prints words such as "solo" and
    // "mute" instead of raw values. The switch lists its cases without a default, and the "?"
    // after it answers for a value outside them. Two different unlisted values would both give "?"
    // and compare as equal, so a new operation needs its own case here.
    std::string Name (Op op)
    {
        switch (op)
        {
            case Op::nothing: return "nothing";
            case Op::repaint: return "repaint";
            case Op::playAll: return "playAll";
            case Op::solo: return "solo";
            case Op::exclusiveSolo: return "exclusiveSolo";
            case Op::mute: return "mute";
            case Op::showInfo: return "showInfo";
            case Op::openEditor: return "openEditor";
            case Op::showMenu: return "showMenu";
            case Op::toggleLevels: return "toggleLevels";
        }
        return "?";
    }
}

TEST (MainPageClicks, DispatchTable)
{
    // Each row holds one click (mode, right button, Ctrl, image state, system mute) and then the
    // plan expected for it. Take "solo-x" on a normal loudspeaker: a plain click gives
    // exclusiveSolo, while Ctrl turns it into solo. On a soloed one both give playAll, so Ctrl
    // makes no difference there. The mixed-case rows such as "MUTE" and "Solo-X" hold the mode to
    // be matched without regard to case.
    const struct
    {
        const char* mode;
        bool right, ctrl;
        const char* state;
        bool muted;
        Op op;
        // True only in rows where the system is muted and the left click solos, mutes or plays
        // all. Showing info or opening the editor leaves the mute as it is.
        bool unmute;
    } cases[] = {
        { "select", false, false, "normal", false, Op::repaint, false },
        { "mute", false, false, "normal", false, Op::mute, false },
        { "mute", false, false, "soloed", false, Op::mute, false },
        { "mute", false, false, "muted", false, Op::solo, false },
        { "MUTE", false, false, "muted", true, Op::solo, true },
        { "solo", false, false, "normal", false, Op::solo, false },
        { "solo", false, false, "muted", false, Op::solo, false },
        { "solo", false, false, "soloed", false, Op::mute, false },
        { "Solo", false, false, "soloed", true, Op::mute, true },
        { "solo-x", false, false, "normal", false, Op::exclusiveSolo, false },
        { "solo-x", false, false, "muted", false, Op::exclusiveSolo, false },
        { "solo-x", false, true, "normal", false, Op::solo, false },
        { "solo-x", false, false, "soloed", false, Op::playAll, false },
        { "solo-x", false, true, "soloed", false, Op::playAll, false },
        { "Solo-X", false, false, "normal", true, Op::exclusiveSolo, true },
        { "solo-x", false, false, "soloed", true, Op::playAll, true },
        { "info", false, false, "normal", true, Op::showInfo, false },
        { "edit", false, false, "muted", false, Op::openEditor, false },
        { "Edit", false, false, "muted", true, Op::openEditor, false },
        { "bogus", false, false, "normal", false, Op::nothing, false },
        { "", false, false, "normal", false, Op::nothing, false },
        // The right button opens the menu in every mode, and unmutes nothing.
        { "solo-x", true, false, "soloed", true, Op::showMenu, false },
        { "edit", true, false, "normal", false, Op::showMenu, false },
        { "select", true, true, "normal", false, Op::showMenu, false },
    };
    for (const auto& c : cases)
    {
        // A fresh Click for each row, so that no field carries over from the row before.
        Click click;
        click.clickMode = c.mode;
        click.rightButton = c.right;
        click.ctrl = c.ctrl;
        click.imageState = c.state;
        const auto plan = ForClick (click, c.muted);
        EXPECT_EQ (Name (plan.operation), Name (c.op))
            << c.mode << (c.right ? " right" : "") << (c.ctrl ? " ctrl" : "") << " on " << c.state;
        EXPECT_EQ (plan.unmuteFirst, c.unmute) << c.mode << " on " << c.state << (c.muted ? " muted" : "");
    }
}

TEST (MainPageClicks, MenuItemsAndTheirEnableRules)
{
    const auto normal = MenuItems ("normal", true);
    // Fatal on purpose: the loop below indexes the nine entries of order by the position in
    // normal, and a longer menu would read past its end.
    ASSERT_EQ (normal.size(), 9u);
    const struct { int id; const char* text; } order[] = {
        { 1, "Solo" }, { 2, "Mute" }, { 3, "Play All" }, { 0, "" }, { 4, "Show Info" }, { 5, "Show Levels" },
        { 0, "" }, { 6, "Acoustic Editor" }, { 0, "" },
    };
    for (size_t i = 0; i < normal.size(); ++i)
    {
        EXPECT_EQ (normal[i].id, order[i].id) << i;
        EXPECT_EQ (normal[i].text, order[i].text) << i;
        // Entries with id 0 carry no text and cannot be chosen. With a normal image and an editor
        // available, the others all can.
        EXPECT_EQ (normal[i].enabled, order[i].id != 0) << i;
    }

    // Finds the first item with this id. A missing id is recorded as a failure, because the false
    // returned alone would let an EXPECT_FALSE pass for an item that is not there.
    auto enabled = [] (const std::vector<MenuItem>& items, int id) {
        for (auto& item : items)
            if (item.id == id)
                return item.enabled;
        ADD_FAILURE() << "no item " << id;
        return false;
    };
    const auto soloed = MenuItems ("soloed", true);
    EXPECT_FALSE (enabled (soloed, menuSolo));
    EXPECT_TRUE (enabled (soloed, menuMute));
    const auto muted = MenuItems ("muted", true);
    EXPECT_TRUE (enabled (muted, menuSolo));
    EXPECT_FALSE (enabled (muted, menuMute));
    for (auto id : { menuPlayAll, menuShowInfo, menuShowLevels })
    {
        EXPECT_TRUE (enabled (soloed, id));
        EXPECT_TRUE (enabled (muted, id));
    }
    // Without an editor to open, the item is there but cannot be chosen.
    EXPECT_FALSE (enabled (MenuItems ("normal", false), menuAcousticEditor));
}

TEST (MainPageClicks, MenuChoices)
{
    // Choosing Solo on a soloed loudspeaker, or Mute on a muted one, gives the opposite operation,
    // although the menu disables those items in these states. Comparing whole plans checks the
    // operation and the unmute flag together.
    EXPECT_EQ (ForMenuChoice (menuSolo, "normal", false), (Plan { Op::solo, false }));
    EXPECT_EQ (ForMenuChoice (menuSolo, "soloed", true), (Plan { Op::mute, true }));
    EXPECT_EQ (ForMenuChoice (menuMute, "normal", true), (Plan { Op::mute, true }));
    EXPECT_EQ (ForMenuChoice (menuMute, "muted", false), (Plan { Op::solo, false }));
    // Play All from the menu leaves unmuteFirst false even while the system is muted, unlike a
    // "solo-x" click on a soloed loudspeaker, which also plays all but asks for the unmute.
    EXPECT_EQ (ForMenuChoice (menuPlayAll, "muted", true), (Plan { Op::playAll, false }));
    EXPECT_EQ (ForMenuChoice (menuShowInfo, "muted", true), (Plan { Op::showInfo, false }));
    EXPECT_EQ (ForMenuChoice (menuShowLevels, "normal", false), (Plan { Op::toggleLevels, false }));
    EXPECT_EQ (ForMenuChoice (menuAcousticEditor, "normal", false), (Plan { Op::openEditor, false }));
    // A JUCE popup menu reports 0 when it is dismissed without a choice, so 0 must lead to no
    // operation and no unmute, even with the system muted.
    EXPECT_EQ (ForMenuChoice (0, "normal", true), (Plan { Op::nothing, false }));
}

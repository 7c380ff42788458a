// The real program on the demo network with its setup, its potentiometer
// turned in the terminal the program runs in, as a user does it with the
// pointer: File > New, then the setup opened again from File > Open Recent,
// then File > Exit. The loudspeakers play at the potentiometer's level again
// once the setup is open, and the setup file keeps that level, not the
// silence of the new setup. The test reads what the virtual loudspeakers
// received (the simulated network's journal) and the setup file.

#include "AppUnderTest.h"

#include "app/HidBackend.h"
#include "network/kesKNetEngine.h"
#include "sim/cloud/CloudStandIn.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr float kPotentiometerDb = -35.0f;
constexpr float kMuteDb = -120.0f;   // the silence every level at or below it goes out as

// The menu bar's File item, from the window's corner.
constexpr juce::Point<int> kFileItem { 20, 36 };
// Rows of the File menu from its corner: New is its first; Open Recent, the
// fourth, follows New, a separator and Open...
constexpr juce::Point<int> kNewRow { 30, 12 };
constexpr juce::Point<int> kOpenRecentRow { 40, 66 };

// The journal's master level for dB, as the broadcast's payload.
juce::String MasterLevelLine (float dB)
{
    const auto gain = kesKNetEngine::MasterGainWord (dB);
    juce::String line = "broadcast " + juce::String::toHexString ((int) kesKNetEngine::kMasterVolumeCommand).paddedLeft ('0', 2);
    for (int shift : { 16, 8, 0 })
        line << " " << juce::String::toHexString ((int) ((gain >> shift) & 0xFF)).paddedLeft ('0', 2);
    return line;
}

// The master levels the loudspeakers received, oldest first.
juce::StringArray MasterLevels (const juce::File& journal)
{
    const auto prefix = MasterLevelLine (0.0f).substring (0, juce::String ("broadcast 1f").length());
    juce::StringArray levels;
    for (auto& line : juce::StringArray::fromLines (journal.loadFileAsString()))
        if (line.startsWith (prefix))
            levels.add (line.trim());
    return levels;
}

// A menu of the program that opened to the right of the menu at parent: the
// submenu of the row the pointer rests on.
std::optional<XWindowInfo> SubmenuRightOf (const XDisplay& x, long pid, juce::Rectangle<int> parent)
{
    for (auto& w : x.TopLevelWindows())
        if (w.pid == pid && w.viewable && w.name != kMainWindowTitle && w.bounds.getX() >= parent.getRight() - 20
            && w.bounds.getHeight() > 10 && w.bounds != parent)
            return w;
    return std::nullopt;
}

// File > Open Recent, its first file, as a person chooses it: the File menu
// opened, the pointer rested on Open Recent until its list opens beside it,
// then carried across to the list's first row and clicked. A busy program
// can miss a step: each is taken again until the menu has closed on the file.
::testing::AssertionResult ChooseFirstRecentFile (const XDisplay& x, long pid, juce::Point<int> fileItem)
{
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) kStateDeadlineMs;
    while (juce::Time::getMillisecondCounter() < giveUpAt)
    {
        const auto menu = MenuBelow (x, pid, fileItem);
        if (! menu.has_value())
        {
            if (! ClickAt (fileItem))
                return ::testing::AssertionFailure() << "xdotool could not click the menu bar";
            WaitUntil ([&] { return MenuBelow (x, pid, fileItem).has_value(); }, 5000);
            continue;
        }
        const auto openRecent = menu->bounds.getPosition() + kOpenRecentRow;
        juce::StringArray rest { "xdotool" };
        rest.addArray (PointerTo (openRecent));
        if (! RunTool (rest))
            return ::testing::AssertionFailure() << "xdotool could not move the pointer";
        std::optional<XWindowInfo> list;
        if (! WaitUntil ([&] { return (list = SubmenuRightOf (x, pid, menu->bounds)).has_value(); }, 5000))
            continue;
        // Along the row first, then onto the list's first file.
        const juce::Point<int> first { list->bounds.getX() + 30, list->bounds.getY() + 12 };
        juce::StringArray across { "xdotool" };
        across.addArray (PointerTo ({ first.x, openRecent.y }));
        if (! RunTool (across) || ! ClickAt (first))
            return ::testing::AssertionFailure() << "xdotool could not choose the file";
        if (WaitUntil ([&] { return ! MenuBelow (x, pid, fileItem).has_value(); }, 5000))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "waited " << kStateDeadlineMs << " ms for the recent file to be chosen";
}

TEST (NewThenRecentFileApp, PlaysAtThePotentiometersLevelAgainAndTheFileKeepsIt)
{
    XDisplay x;
    ASSERT_TRUE (x.IsOpen()) << "needs a display (scripts/test.sh starts a virtual one)";
    ASSERT_TRUE (juce::File (TQX4_APP_PATH).existsAsFile()) << TQX4_APP_PATH;
    Profile profile;
    CloudStandIn cloud;
    cloud.AddDemoContent();
    ASSERT_TRUE (cloud.Start());

    // The demo room with its setup, copied into the profile.
    const auto room = profile.home.folder.getChildFile ("room");
    const juce::File scenarios (TQX_SCENARIO_DIR);
    ASSERT_TRUE (room.createDirectory());
    ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (room.getChildFile ("demo.kjv")));
    ASSERT_TRUE (scenarios.getChildFile ("demo-placed.json").copyFileTo (room.getChildFile ("demo-placed.json")));
    const auto journal = profile.home.folder.getChildFile ("journal.txt");
    auto env = ProgramEnvironment (profile, cloud.GetBaseUrl(), room.getChildFile ("demo-placed.json").getFullPathName());
    env[HidBackend::kJournalVariable] = journal.getFullPathName().toStdString();
    const auto setupFile = profile.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files/demo.kjv");

    Process app (TQX4_APP_PATH, env, profile.Output(), true);
    std::optional<XWindowInfo> window;
    ASSERT_TRUE (WaitUntilShown ([&] { return (window = x.Find (app.Pid(), kMainWindowTitle)).has_value() || ! app.IsRunning(); },
                                 "the main window"));
    ASSERT_TRUE (window.has_value()) << profile.Output().loadFileAsString();
    ASSERT_TRUE (WaitUntilShown ([&] { return profile.LogContains ("Loudspeakers online: 4"); }, "the loudspeakers online"))
        << profile.LogFile().loadFileAsString();
    ASSERT_TRUE (WaitUntilShown ([&] { return ! x.Find (app.Pid(), kSplashTitle).has_value(); }, "the splash gone"));
    ASSERT_TRUE (setupFile.existsAsFile());
    const auto bounds = x.Find (app.Pid(), kMainWindowTitle).value_or (*window).bounds;
    const auto fileItem = bounds.getPosition() + kFileItem;
    // Where the main page shows its group buttons, at the right of its page:
    // the layout wizard leaves that place plain.
    const auto groupButtons = juce::Rectangle<int> (bounds.getRight() - 210, bounds.getY() + 105, 205, 95);
    const auto groupButtonsShown = [&]
    {
        const auto pixels = x.Pixels (groupButtons);
        return std::any_of (pixels.begin(), pixels.end(), [&] (uint32_t p) { return p != pixels.front(); });
    };

    // The user's level: the potentiometer turned in the terminal.
    ASSERT_TRUE (app.Type ("pot -35"));
    ASSERT_TRUE (WaitUntilShown ([&] { return MasterLevels (journal).contains (MasterLevelLine (kPotentiometerDb)); },
                                 "the potentiometer's level played"))
        << profile.LogFile().loadFileAsString();
    ASSERT_FALSE (x.Pixels (groupButtons).empty()) << "the screen could not be read";
    ASSERT_TRUE (WaitUntilShown (groupButtonsShown, "the main page"));

    // File > New: the layout wizard of a new setup, which is silent.
    const auto silences = [&]
    {
        const auto levels = MasterLevels (journal);
        return std::count (levels.begin(), levels.end(), MasterLevelLine (kMuteDb));
    };
    const auto silencesBefore = silences();
    ASSERT_TRUE (ChooseMenuItem (x, app.Pid(), fileItem, [] (juce::Rectangle<int> menu) { return menu.getPosition() + kNewRow; }));
    ASSERT_TRUE (WaitUntilShown ([&] { return ! groupButtonsShown(); }, "the layout wizard"));
    ASSERT_TRUE (WaitUntilShown ([&] { return silences() > silencesBefore; }, "the new setup silent"))
        << MasterLevels (journal).joinIntoString ("\n");
    ScreenshotOfScreen ("app-new-setup-before-recent-file");

    // File > Open Recent: the setup of the start again, on its main page.
    ASSERT_TRUE (ChooseFirstRecentFile (x, app.Pid(), fileItem));
    const bool mainPageBack = WaitUntilShown (groupButtonsShown, "the main page of the setup opened");
    ScreenshotOfScreen ("app-recent-file-after-new-setup");
    ASSERT_TRUE (mainPageBack);
    EXPECT_TRUE (WaitUntilShown ([&] { return MasterLevels (journal).strings.getLast() == MasterLevelLine (kPotentiometerDb); },
                                 "the potentiometer's level played again"))
        << "the last master levels:\n" << MasterLevels (journal).joinIntoString ("\n").getLastCharacters (400);

    // File > Exit, its last item.
    ASSERT_TRUE (ChooseMenuItem (x, app.Pid(), fileItem,
                                 [] (juce::Rectangle<int> menu) { return menu.getBottomLeft() + juce::Point<int> (25, -12); }));
    const auto code = app.WaitForExit();
    ASSERT_TRUE (code.has_value()) << profile.LogFile().loadFileAsString();
    EXPECT_EQ (*code, 0) << profile.Output().loadFileAsString();

    const auto text = setupFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\nVolume: -35\r\n")) << text.substring (0, 900);
    EXPECT_EQ (MasterLevels (journal).strings.getLast(), MasterLevelLine (kPotentiometerDb)) << "what the loudspeakers were left playing";
}
}

// The README's first run as a user would make it: TQX4 on the simulated demo
// network with a new profile starts in the layout wizard; the user drags each
// loudspeaker from the UnPlaced cell onto the grid with the real pointer
// (xdotool), confirms the layout and the group, skips the calibration steps,
// saves the setup under the name offered and ends on the main page. The test reads the setup
// file written and the simulated network's journal of what the virtual
// loudspeakers received.

#include "AppUnderTest.h"

#include "app/HidBackend.h"
#include "network/kesKNetEngine.h"
#include "sim/cloud/CloudStandIn.h"
#include "ui/layout/HexGridGeometry.h"
#include "ui/layout/LayoutRules.h"

#include <gtest/gtest.h>

namespace
{


// The main window as this program draws it: its own title bar and a one
// pixel frame, the menu bar, the page, and the logo strip at the bottom.
constexpr int kFrame = 1;
constexpr int kTitleBarHeight = 26;
constexpr int kMenuBarHeight = 24;
constexpr int kLogoStripHeight = 40;

struct Place
{
    int ring, index;
};

// Where the user puts the loudspeakers, in the order the UnPlaced cell offers them.
constexpr Place kPlaces[] = { { 1, 5 }, { 1, 1 }, { 1, 0 }, { 2, 0 } };

class LayoutWizardApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (x.IsOpen()) << "needs a display (scripts/test.sh starts a virtual one)";
        ASSERT_TRUE (juce::File (TQX4_APP_PATH).existsAsFile()) << TQX4_APP_PATH;
        ASSERT_TRUE (cloud.Start());
    }

    std::unique_ptr<Process> Launch()
    {
        auto env = ProgramEnvironment (profile, cloud.GetBaseUrl(), juce::String (TQX_SCENARIO_DIR) + "/demo.json");
        env[HidBackend::kJournalVariable] = Journal().getFullPathName().toStdString();
        return std::make_unique<Process> (TQX4_APP_PATH, env, profile.Output());
    }

    juce::File Journal() const { return profile.home.folder.getChildFile ("journal.txt"); }
    // The journal's mode requests (command 05) to the loudspeakers, for a failure's message.
    juce::StringArray ModeLines() const
    {
        juce::StringArray modes;
        for (auto& line : juce::StringArray::fromLines (Journal().loadFileAsString()))
            if (line.fromFirstOccurrenceOf (" ", false, false).startsWith ("05 ") && ! line.startsWith ("broadcast"))
                modes.add (line);
        return modes;
    }
    juce::File SetupFiles() const { return profile.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files"); }

    // The page's area on the screen for a window at these bounds.
    static juce::Rectangle<int> PageOnScreen (juce::Rectangle<int> window)
    {
        const auto content = window.withTrimmedLeft (kFrame).withTrimmedRight (kFrame)
                                   .withTrimmedTop (kFrame + kTitleBarHeight).withTrimmedBottom (kFrame);
        return content.withTrimmedTop (kMenuBarHeight).withTrimmedBottom (kLogoStripHeight);
    }

    static juce::Point<int> UnplacedCellCentre (juce::Rectangle<int> page)
    {
        return page.getPosition() + juce::Rectangle<int> (82, 130, 97, 84).getCentre();
    }

    // The count under the unplaced cell, which goes down as the page takes a drop.
    static juce::Rectangle<int> UnplacedCount (juce::Rectangle<int> page)
    {
        return juce::Rectangle<int> (111, 232, 40, 22) + page.getPosition();
    }

    static juce::Point<int> CellCentre (juce::Rectangle<int> page, int rings, Place place)
    {
        const auto square = LayoutRules::GridSquare (page.getWidth(), page.getHeight());
        const auto layout = HexGridGeometry::Compute (rings, square.getWidth(), square.getHeight());
        return page.getPosition() + square.getPosition() + HexGridGeometry::CellCentre (layout, place.ring, place.index);
    }

    XDisplay x;
    Profile profile;
    CloudStandIn cloud;
};

// The journal's lines for one loudspeaker (by serial) or "broadcast", with one command.
juce::StringArray JournalLines (const juce::File& journal, const juce::String& target, const juce::String& command)
{
    juce::StringArray found;
    for (auto& line : juce::StringArray::fromLines (journal.loadFileAsString()))
        if (line.startsWith (target + " " + command + " ") || line == target + " " + command)
            found.add (line.fromFirstOccurrenceOf (target + " " + command, false, false).trim());
    return found;
}

juce::String GainWordText (float dB)
{
    const auto w = kesKNetEngine::MasterGainWord (dB);
    auto hex = [] (uint32_t b) { return juce::String::toHexString ((int) b).paddedLeft ('0', 2); };
    return hex ((w >> 16) & 0xFF) + " " + hex ((w >> 8) & 0xFF) + " " + hex (w & 0xFF);
}

TEST_F (LayoutWizardApp, ANewProfileOnTheDemoIsPlacedInTheWizardAndEndsOnTheMainPage)
{
    auto app = Launch();
    std::optional<XWindowInfo> window;
    ASSERT_TRUE (WaitUntilTrue ([&] { return (window = x.Find (app->Pid(), kMainWindowTitle)).has_value() || ! app->IsRunning(); }) && window.has_value())
        << profile.Output().loadFileAsString();
    ASSERT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Loudspeakers online: 4"); }))
        << profile.LogFile().loadFileAsString();
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! x.Find (app->Pid(), kSplashTitle).has_value(); })) << "the splash goes";
    window = x.Find (app->Pid(), kMainWindowTitle);
    ASSERT_TRUE (window.has_value());
    ScreenshotOfScreen ("app-layout-wizard-before");

    const auto page = PageOnScreen (window->bounds);
    for (int n = 0; n < 4; ++n)
    {
        const auto target = CellCentre (page, 3, kPlaces[n]);
        ASSERT_TRUE (DragLoudspeaker (x, Journal(), UnplacedCellCentre (page), target, [&]
        {
            if (n == 0)
                ScreenshotOfScreen ("app-layout-wizard-during-drag");
        }, UnplacedCount (page))) << "drag " << n << "; the loudspeakers' modes so far:\n" << ModeLines().joinIntoString ("\n")
            << "\n" << profile.LogFile().loadFileAsString().getLastCharacters (3000);
    }
    ScreenshotOfScreen ("app-layout-wizard-after");

    // Confirm Layout, bottom right of the page; then the group page, step 2,
    // the calibration page and the subwoofer's phase alignment, whose
    // buttons forward sit at the same place. Each page tells its name in the
    // band at its top. Leaving the last step asks for the new setup's file,
    // offering "Setup.kjv".
    const auto forward = page.getBottomRight() - juce::Point<int> (75, 24);
    const auto pageName = page.withHeight (50);
    for (const char* next : { "group", "calibration", "phase" })
    {
        const auto moved = ClickUntilTheAreaChanges (x, forward, pageName);
        ScreenshotOfScreen (juce::String ("app-layout-wizard-") + next + "-page");
        ASSERT_TRUE (moved) << next << "; log:\n" << profile.LogFile().loadFileAsString();
    }
    const auto phaseBand = x.Pixels (pageName);
    EXPECT_FALSE (SetupFiles().getChildFile ("Setup.kjv").existsAsFile()) << "written when the wizard ends";
    // Clicked again while no save dialog has come (a busy program can miss
    // a click); once it is there the window behind it takes no click.
    std::optional<XWindowInfo> chooser;
    const auto asked = [&] { return (chooser = x.Find (app->Pid(), "TQX4 - Save As...")).has_value(); };
    const auto saveDialog = RepeatUntil ([&] { return ClickAt (forward); }, asked, 10000, "the save dialog");
    if (! saveDialog)
        ScreenshotOfScreen ("app-layout-wizard-no-save-dialog");
    ASSERT_TRUE (saveDialog) << "log:\n" << profile.LogFile().loadFileAsString();
    ScreenshotOfScreen ("app-layout-wizard-save-dialog");
    // Save, bottom right of the dialog, takes the name offered; clicked
    // again only while the dialog is still there (a dialog that has just
    // come can miss a click). The key Return would go to whichever of its
    // buttons has the focus.
    const auto dialogShown = [&] { return x.Find (app->Pid(), "TQX4 - Save As...").has_value(); };
    const auto save = chooser->bounds.getBottomRight() - juce::Point<int> (55, 24);
    ASSERT_TRUE (RepeatUntil ([&] { return ClickAt (save); }, [&] { return ! dialogShown(); }, 10000,
                              "the save dialog taking the name"));
    const auto written = SetupFiles().getChildFile ("Setup.kjv");
    ASSERT_TRUE (WaitUntilTrue ([&] { return written.existsAsFile() && profile.LogContains ("Writing compeleted."); }))
        << profile.LogFile().loadFileAsString();
    // The main page follows once the dialog has gone: the band at the top
    // of the page no longer names the phase alignment.
    ASSERT_TRUE (WaitUntilShown ([&] { return ! dialogShown() && x.Pixels (pageName) != phaseBand; }, "the main page"));
    ScreenshotOfScreen ("app-layout-wizard-main-page");

    // The setup file: every loudspeaker on one of the places the user chose,
    // the two named cells' names taken.
    const auto text = written.loadFileAsString();
    const auto lines = juce::StringArray::fromLines (text);
    std::vector<std::pair<int, int>> positions;
    juce::StringArray names, serials;
    for (int i = 0; i < lines.size(); ++i)
    {
        // Node blocks carry a position; the groups' model blocks do not.
        if (! lines[i].startsWith ("Serial:"))
            continue;
        int ring = -99, index = -99;
        juce::String name;
        for (int j = i; j < lines.size() && ! lines[j].startsWith ("Data_End"); ++j)
        {
            if (lines[j].startsWith ("XPos:")) ring = lines[j].fromFirstOccurrenceOf (":", false, false).getIntValue();
            if (lines[j].startsWith ("YPos:")) index = lines[j].fromFirstOccurrenceOf (":", false, false).getIntValue();
            if (lines[j].startsWith ("Name:")) name = lines[j].fromFirstOccurrenceOf (":", false, false);
        }
        if (ring == -99)
            continue;
        serials.add (lines[i].fromFirstOccurrenceOf (":", false, false));
        names.add (name);
        positions.emplace_back (ring, index);
    }
    ASSERT_EQ (positions.size(), 4u) << text;
    for (auto& place : kPlaces)
        EXPECT_NE (std::find (positions.begin(), positions.end(), std::make_pair (place.ring, place.index)), positions.end())
            << place.ring << "/" << place.index << "\n" << text;
    EXPECT_TRUE (names.contains ("Left")) << names.joinIntoString (", ");
    EXPECT_TRUE (names.contains ("Right")) << names.joinIntoString (", ");

    // The virtual loudspeakers: each was set flashing (signal mode with the
    // drag flag) and then put back (the placed flags); the master level went
    // to silence and then to each family's level.
    for (auto& serial : serials)
    {
        const auto modes = JournalLines (Journal(), serial, "05");
        int dragged = -1, placedAfter = -1;
        for (int i = 0; i < modes.size(); ++i)
        {
            const auto flags = modes[i].fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
            if (flags == "80" && dragged < 0)
                dragged = i;
            if (flags == "1c" && dragged >= 0)
                placedAfter = i;
        }
        EXPECT_GE (dragged, 0) << serial << ": " << modes.joinIntoString (" | ");
        EXPECT_GT (placedAfter, dragged) << serial << ": " << modes.joinIntoString (" | ");
    }
    const auto levels = JournalLines (Journal(), "broadcast", "1f");
    EXPECT_TRUE (levels.contains (GainWordText (-120.0f)));
    EXPECT_TRUE (levels.contains (GainWordText (-18.0f)));
    EXPECT_TRUE (levels.contains (GainWordText (-10.0f)));

    // On the main page the close button quits.
    x.RequestClose (window->id);
    const auto code = app->WaitForExit();
    if (! code)
        ScreenshotOfScreen ("app-layout-wizard-not-ended");
    ASSERT_TRUE (code.has_value()) << "still running; log:\n" << profile.LogFile().loadFileAsString();
    EXPECT_EQ (*code, 0);
    EXPECT_EQ (profile.Settings()["lastUsedSetup"], written.getFullPathName());
}

}

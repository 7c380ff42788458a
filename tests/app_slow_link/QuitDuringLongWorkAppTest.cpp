// The real program quit while the bus is slow or a long walk runs: by the
// system's stop request, File > Exit and the close button. It ends by
// itself within its bound every time (no forced end), its setup file holds
// what the user asked last (the group and the level), and no loudspeaker is
// left silenced by a walk the quit cut short.
//
//  - the demo's four placed loudspeakers on a link of 500 ms a request,
//    with nothing else running;
//  - the room of 36 loudspeakers on a link of 50 ms, a few seconds into a
//    switch to its second group (a key of the keypad) or a Group Preset >
//    Add, the console's potentiometer turned meanwhile.
//
// The programs here mostly wait for their slow links: they run beside the
// rest of the suite, each on a display of its own.

#include "app/AppUnderTest.h"

#include "app/HidBackend.h"
#include "controller/core/MainController.h"
#include "network/kesKNetEngine.h"
#include "sim/cloud/CloudStandIn.h"

#include <gtest/gtest.h>

namespace
{
enum class Way { stopSignal, fileExit, closeButton };
enum class During { nothing, groupSwitch, groupAdd };

struct QuitCase
{
    const char* name;
    const char* scenario;   // in sim/scenarios
    double latencyMs;
    During during;
    Way way;
};

constexpr juce::Point<int> kFileItem { 20, 36 };
constexpr juce::Point<int> kGroupPresetItem { 108, 38 };
// The level the console's potentiometer is turned to while the walk runs.
constexpr float kAskedDb = -25.0f;

// The journal's line of the master level every loudspeaker is sent for dB.
juce::String MasterLevelLine (float dB)
{
    const auto gain = kesKNetEngine::MasterGainWord (dB);
    juce::String line = "broadcast " + juce::String::toHexString ((int) kesKNetEngine::kMasterVolumeCommand).paddedLeft ('0', 2);
    for (int shift : { 16, 8, 0 })
        line << " " << juce::String::toHexString ((int) ((gain >> shift) & 0xFF)).paddedLeft ('0', 2);
    return line;
}

// The last master level broadcast in the journal: what every loudspeaker
// plays when the program has ended.
juce::String LastMasterLevelLine (const juce::File& journal)
{
    const auto prefix = "broadcast " + juce::String::toHexString ((int) kesKNetEngine::kMasterVolumeCommand).paddedLeft ('0', 2) + " ";
    juce::String last;
    for (auto& line : juce::StringArray::fromLines (journal.loadFileAsString()))
        if (line.startsWith (prefix))
            last = line;
    return last;
}

int LineCount (const juce::File& file)
{
    return juce::StringArray::fromLines (file.loadFileAsString()).size();
}

class QuitDuringLongWork : public ::testing::TestWithParam<QuitCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (x.IsOpen()) << "needs a display (scripts/test.sh starts a virtual one)";
        ASSERT_TRUE (cloud.Start());
    }

    // The case's scenario with its link, as a file of the profile's; the
    // program copies the scenario's setup into the profile and opens it.
    juce::File Scenario (const QuitCase& c, juce::String& setupName) const
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        auto scenario = juce::JSON::parse (scenarios.getChildFile (c.scenario));
        auto* root = scenario.getDynamicObject();
        if (root == nullptr)
            return {};
        auto* link = new juce::DynamicObject();
        link->setProperty ("latencyMs", c.latencyMs);
        root->setProperty ("link", juce::var (link));
        setupName = root->getProperty ("setupFile").toString();
        const auto folder = profile.home.folder.getChildFile ("room");
        folder.createDirectory();
        scenarios.getChildFile (setupName).copyFileTo (folder.getChildFile (setupName));
        const auto file = folder.getChildFile ("scenario.json");
        file.replaceWithText (juce::JSON::toString (scenario));
        return file;
    }

    juce::File Journal() const { return profile.home.folder.getChildFile ("journal.txt"); }

    XDisplay x;
    Profile profile;
    CloudStandIn cloud;
};

TEST_P (QuitDuringLongWork, EndsByItselfWithWhatWasAskedInTheFile)
{
    const auto& c = GetParam();
    juce::String setupName;
    const auto scenarioFile = Scenario (c, setupName);
    ASSERT_TRUE (scenarioFile.existsAsFile()) << c.scenario << " did not read";
    const auto loudspeakers = (int) juce::JSON::parse (scenarioFile).getProperty ("loudspeakers", {}).size();
    const auto potDb = (float) (double) juce::JSON::parse (scenarioFile)["adapter"]["potentiometer"]["levelDb"];
    const auto setupFile = profile.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files").getChildFile (setupName);
    profile.WriteSettings ({ { "keyboardshortcutsenabled", "1" } });

    auto env = ProgramEnvironment (profile, cloud.GetBaseUrl(), scenarioFile.getFullPathName());
    env[HidBackend::kJournalVariable] = Journal().getFullPathName().toStdString();
    Process app (TQX4_APP_PATH, env, profile.Output(), true);
    std::optional<XWindowInfo> window;
    ASSERT_TRUE (WaitUntilShown ([&] { return (window = x.Find (app.Pid(), kMainWindowTitle)).has_value() || ! app.IsRunning(); },
                                 "the main window"));
    ASSERT_TRUE (window.has_value()) << profile.Output().loadFileAsString();
    // Finding and binding the loudspeakers over a slow link takes a minute
    // or two of the link's own time, before any load: the bound is wider.
    ASSERT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Loudspeakers online: " + juce::String (loudspeakers)); },
                                "every loudspeaker online", 5 * kStateDeadlineMs, kLookEveryMs))
        << profile.LogFile().loadFileAsString();
    ASSERT_TRUE (WaitUntilShown ([&] { return ! x.Find (app.Pid(), kSplashTitle).has_value(); }, "the splash gone"));
    const auto bounds = x.Find (app.Pid(), kMainWindowTitle).value_or (*window).bounds;
    auto askedDb = potDb;

    if (c.during != During::nothing)
    {
        const int linesBefore = LineCount (Journal());
        if (c.during == During::groupSwitch)
        {
            // The desktop gives the window the focus (this display has no
            // window manager to do it); the pointer rests over the logo strip.
            ASSERT_TRUE (RunTool ({ "xdotool", "windowfocus", "--sync", juce::String ((juce::int64) window->id) }));
            const auto rest = bounds.getBottomLeft() + juce::Point<int> (bounds.getWidth() / 4, -20);
            juce::StringArray command { "xdotool" };
            command.addArray (PointerTo (rest));
            command.addArray ({ "sleep", "0.3", "key", "KP_2" });
            ASSERT_TRUE (RunTool (command));
        }
        else
        {
            // Group Preset > Add, its first item.
            ASSERT_TRUE (ChooseMenuItem (x, app.Pid(), bounds.getPosition() + kGroupPresetItem,
                                         [] (juce::Rectangle<int> menu) { return menu.getPosition() + juce::Point<int> (30, 14); }));
        }
        // The walk is under way: the loudspeakers are getting its requests.
        ASSERT_TRUE (WaitUntilShown ([&] { return LineCount (Journal()) > linesBefore + 2 * loudspeakers; }, "the walk under way"))
            << profile.LogFile().loadFileAsString();
        if (c.during == During::groupSwitch)
        {
            EXPECT_TRUE (profile.LogContains ("Command ID: 7 triggered"));
        }

        // The console's potentiometer turned while the walk runs: its level
        // reaches the loudspeakers before the walk ends.
        ASSERT_TRUE (app.Type ("pot " + std::to_string ((int) kAskedDb)));
        ASSERT_TRUE (WaitUntilShown ([&] { return Journal().loadFileAsString().contains (MasterLevelLine (kAskedDb)); },
                                     "the potentiometer's level on the loudspeakers"))
            << profile.LogFile().loadFileAsString();
        askedDb = kAskedDb;
    }
    ScreenshotOfScreen (juce::String ("app-quit-during-long-work-") + c.name);

    switch (c.way)
    {
        case Way::stopSignal:
            app.Signal (SIGTERM);
            break;
        case Way::fileExit:
            // File, then Exit, its last item.
            ASSERT_TRUE (ChooseMenuItem (x, app.Pid(), bounds.getPosition() + kFileItem,
                                         [] (juce::Rectangle<int> menu) { return menu.getBottomLeft() + juce::Point<int> (25, -12); }));
            break;
        case Way::closeButton:
            x.RequestClose (window->id);
            break;
    }

    const auto code = app.WaitForExit();
    ASSERT_TRUE (code.has_value()) << profile.LogFile().loadFileAsString();
    EXPECT_EQ (*code, 0) << "no forced end\n" << profile.LogFile().loadFileAsString();
    EXPECT_FALSE (profile.LogContains ("did not end within")) << profile.LogFile().loadFileAsString();
    EXPECT_TRUE (profile.LogLines().joinIntoString ("\n").trimEnd().fromLastOccurrenceOf ("\n", false, false).startsWith ("shutdown at: "))
        << profile.LogFile().loadFileAsString();

    // The file holds what was asked: the level, and the group a switch was
    // asked for.
    const auto text = setupFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\nVolume: " + juce::String ((int) askedDb) + "\r\n")) << text.substring (0, 900);
    if (c.during == During::groupSwitch)
    {
        EXPECT_TRUE (text.contains ("\r\nActive_Group: 2\r\n")) << text.substring (0, 900);
    }

    // The loudspeakers play the level asked, not the silence of a walk cut
    // short.
    EXPECT_NE (LastMasterLevelLine (Journal()), MasterLevelLine (MainController::kMuteDb));
    EXPECT_EQ (LastMasterLevelLine (Journal()), MasterLevelLine (askedDb));
}

INSTANTIATE_TEST_SUITE_P (App, QuitDuringLongWork,
                          ::testing::Values (QuitCase { "SlowLinkStopSignal", "demo-placed.json", 500.0, During::nothing, Way::stopSignal },
                                             QuitCase { "SlowLinkFileExit", "demo-placed.json", 500.0, During::nothing, Way::fileExit },
                                             QuitCase { "SlowLinkCloseButton", "demo-placed.json", 500.0, During::nothing, Way::closeButton },
                                             QuitCase { "SwitchStopSignal", "room-36.json", 50.0, During::groupSwitch, Way::stopSignal },
                                             QuitCase { "SwitchFileExit", "room-36.json", 50.0, During::groupSwitch, Way::fileExit },
                                             QuitCase { "AddStopSignal", "room-36.json", 50.0, During::groupAdd, Way::stopSignal },
                                             QuitCase { "AddFileExit", "room-36.json", 50.0, During::groupAdd, Way::fileExit }),
                          [] (const auto& info) { return std::string (info.param.name); });
}

// The real program on a slow link with a room of 36 loudspeakers, ended from
// the group page while it holds an unconfirmed delay, by the system's stop
// request and by File > Exit: the level the user turned on the console's
// potentiometer meanwhile reaches the file, the page's delay does not, and
// the program ends by itself within its bound (no forced end): the file is
// written first, the loudspeakers get the confirmed settings back with the
// time that is left.

#include "network/ThreadRules.h"
#include "AppUnderTest.h"

#include "app/HidBackend.h"
#include "network/kesKNetEngine.h"
#include "controller/ControllerTestSupport.h"
#include "sim/SimulatedScenario.h"
#include "sim/cloud/CloudStandIn.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kLoudspeakers = 36;
constexpr uint32_t kFirstExtraSerial = 2000200;
constexpr double kLinkLatencyMs = 50.0;
constexpr int kGridSize = 7;
constexpr int kLeft = 2000101;
constexpr int kSamplesPerMs = 48;
constexpr float kPotDb = -35.0f;

// The window's content as this program draws it: a one-pixel frame, its own
// title bar and the menu bar above the page.
constexpr int kPageLeft = 1, kPageTop = 51;

// The demo's four loudspeakers and 32 more two-way monitors, the adapter's
// potentiometer wired at potDb, on a link of the given latency.
juce::var RoomScenario (double latencyMs, double potDb, const juce::String& setupFile)
{
    const juce::File scenarios (TQX_SCENARIO_DIR);
    auto scenario = juce::JSON::parse (scenarios.getChildFile ("demo.json"));
    auto* root = scenario.getDynamicObject();
    auto* adapter = root->getProperty ("adapter").getDynamicObject();
    auto* pot = new juce::DynamicObject();
    pot->setProperty ("present", true);
    pot->setProperty ("levelDb", potDb);
    adapter->setProperty ("potentiometer", juce::var (pot));
    for (int i = 0; i < kLoudspeakers - 4; ++i)
    {
        auto* speaker = new juce::DynamicObject();
        for (const auto& [key, value] : std::vector<std::pair<const char*, juce::var>> {
                 { "name", "Monitor " + juce::String (i + 5) }, { "model", "K203A" }, { "type", "2" },
                 { "serial", (int) kFirstExtraSerial + i }, { "generation", 2 }, { "hardwareVersion", "0.2.0" },
                 { "microVersion", "1.4.5.2831" }, { "dspVersion", "2831" }, { "sensitivityDb", 110.0 }, { "distanceM", 3.0 } })
            speaker->setProperty (key, value);
        root->getProperty ("loudspeakers").getArray()->add (juce::var (speaker));
    }
    auto* link = new juce::DynamicObject();
    link->setProperty ("latencyMs", latencyMs);
    root->setProperty ("link", juce::var (link));
    if (setupFile.isNotEmpty())
        root->setProperty ("setupFile", setupFile);
    return scenario;
}

// The room's setup as the program itself writes it: every loudspeaker found
// on the network, placed on the three rings round the listener and playing
// in one group.
bool WriteRoomSetup (const juce::File& scenarioFile, const juce::File& setupFile)
{
    SimController sim;
    if (SimulatedScenario::Load (scenarioFile, sim.network) != "")
        return false;
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();
    // The scene is the test's own, as the bus side.
    ThreadRules::BusSide scene;
    int placed = 0;
    {
        auto hold = sim->HoldSetup();
        hold->SetGridSize (kGridSize);
    }
    // A step a loudspeaker, as the program walks them.
    for (auto node : sim->Nodes())
    {
        // Rings 1 to 3 hold 6, 12 and 18 places.
        const int ring = placed < 6 ? 1 : placed < 18 ? 2 : 3;
        const int index = placed - (ring == 1 ? 0 : ring == 2 ? 6 : 18);
        node->SetLayoutPosition (kGridSize, ring, index, 0, true);
        if (auto* model = node->GetDeviceModel())
            model->SetGroupOn (true);
        ++placed;
    }
    {
        auto hold = sim->HoldSetup();
        hold->RenameActiveGroup ("Room");
        hold->MarkActiveGroupDefined();
    }
    return placed == kLoudspeakers && sim->WriteSetup (setupFile.getFullPathName(), false);
}

// The journal's line of the master level every loudspeaker is sent for dB.
juce::String MasterLevelLine (float dB)
{
    const auto gain = kesKNetEngine::MasterGainWord (dB);
    juce::String line = "broadcast " + juce::String::toHexString ((int) kesKNetEngine::kMasterVolumeCommand).paddedLeft ('0', 2);
    for (int shift : { 16, 8, 0 })
        line << " " << juce::String::toHexString ((int) ((gain >> shift) & 0xFF)).paddedLeft ('0', 2);
    return line + "\n";
}

enum class End { stopSignal, fileExit };

class SlowEnd : public ::testing::TestWithParam<End>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (x.IsOpen()) << "needs a display (scripts/test.sh starts a virtual one)";
        cloud.AddDemoContent();
        ASSERT_TRUE (cloud.Start());
    }

    std::map<std::string, std::string> Environment (const juce::File& scenario) const
    {
        auto env = ProgramEnvironment (profile, cloud.GetBaseUrl(), scenario.getFullPathName());
        env[HidBackend::kJournalVariable] = Journal().getFullPathName().toStdString();
        return env;
    }

    juce::File Journal() const { return profile.home.folder.getChildFile ("journal.txt"); }

    XDisplay x;
    Profile profile;
    CloudStandIn cloud;
};

TEST_P (SlowEnd, FromTheGroupPageEndsByItselfWithTheLevelInTheFile)
{
    // The room, with its setup; the program copies the setup into the new
    // profile's Setup Files and opens it.
    const auto room = profile.home.folder.getChildFile ("room");
    ASSERT_TRUE (room.createDirectory());
    const auto setupSource = room.getChildFile ("room.kjv");
    const auto scenarioFile = room.getChildFile ("room.json");
    ASSERT_TRUE (scenarioFile.replaceWithText (juce::JSON::toString (RoomScenario (0.0, -20.0, {}))));
    ASSERT_TRUE (WriteRoomSetup (scenarioFile, setupSource));
    ASSERT_TRUE (scenarioFile.replaceWithText (juce::JSON::toString (RoomScenario (kLinkLatencyMs, -20.0, "room.kjv"))));
    const auto setupFile = profile.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files/room.kjv");

    Process app (TQX4_APP_PATH, Environment (scenarioFile), profile.Output(), true);
    std::optional<XWindowInfo> window;
    ASSERT_TRUE (WaitUntilShown ([&] { return (window = x.Find (app.Pid(), kMainWindowTitle)).has_value() || ! app.IsRunning(); },
                                 "the main window"));
    ASSERT_TRUE (window.has_value()) << profile.Output().loadFileAsString();
    // Finding and binding 36 loudspeakers over a 50 ms link takes most of a
    // minute of the link's own time, before any load: the bound is wider.
    ASSERT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Loudspeakers online: " + juce::String (kLoudspeakers)); },
                                "every loudspeaker online", 4 * kStateDeadlineMs, kLookEveryMs))
        << profile.LogFile().loadFileAsString();
    ASSERT_TRUE (WaitUntilShown ([&] { return ! x.Find (app.Pid(), kSplashTitle).has_value(); }, "the splash gone"));
    ASSERT_TRUE (setupFile.existsAsFile());
    const auto bounds = x.Find (app.Pid(), kMainWindowTitle).value_or (*window).bounds;

    // Group Preset > Edit, its third item: the group page comes once the
    // setup has been written and what was confirmed is kept apart, behind
    // what the queue holds.
    const auto pagesHeld = [&] { return profile.CountLogLines ("\tA page edits the setup"); };
    const int heldBefore = pagesHeld();
    const auto groupPreset = bounds.getPosition() + juce::Point<int> (108, 38);
    ASSERT_TRUE (ChooseMenuItem (x, app.Pid(), groupPreset,
                                 [] (juce::Rectangle<int> menu) { return menu.getPosition() + juce::Point<int> (30, 56); }));
    ASSERT_TRUE (WaitUntilShown ([&] { return pagesHeld() > heldBefore; }, "the group page")) << profile.LogFile().loadFileAsString();

    // System Delay "+" on the group page, pressed again only while its box
    // still reads 0 (a busy program can miss a press); then the first
    // loudspeaker plays 1 ms: the page's unconfirmed edit.
    const auto plus = bounds.getPosition() + juce::Point<int> (kPageLeft + 131, kPageTop + 140);
    const auto delayBox = juce::Rectangle<int> (kPageLeft + 1, kPageTop + 129, 72, 20) + bounds.getPosition();
    const auto boxBefore = x.Pixels (delayBox);
    ASSERT_FALSE (boxBefore.empty()) << "the screen could not be read";
    ASSERT_TRUE (RepeatUntil ([&] { return RunTool ({ "xdotool", "mousemove", juce::String (plus.x), juce::String (plus.y), "sleep", "0.3", "click", "1" }); },
                              [&] { return x.Pixels (delayBox) != boxBefore; }, 3000, "the page's box showing the delay"));
    ASSERT_TRUE (WaitUntilShown ([&] { const auto d = DelaysReceived (Journal(), kLeft); return ! d.empty() && d.back() >= kSamplesPerMs; },
                                 "the page's delay played"))
        << profile.LogFile().loadFileAsString();

    // The console's potentiometer to -35 dB: the level the user asks now,
    // taken once the loudspeakers have been sent it. (The console's own
    // answer only says the knob has turned: the program reads the adapter
    // between the loudspeakers' polls, seconds later on this link.)
    ASSERT_TRUE (app.Type ("pot -35"));
    ASSERT_TRUE (WaitUntilShown ([&] { return Journal().loadFileAsString().contains (MasterLevelLine (kPotDb)); },
                                 "the potentiometer's level sent to the loudspeakers"))
        << profile.LogFile().loadFileAsString();
    ScreenshotOfScreen (GetParam() == End::stopSignal ? "app-slow-end-signal-before" : "app-slow-end-exit-before");

    if (GetParam() == End::stopSignal)
    {
        app.Signal (SIGTERM);
    }
    else
    {
        // File, then Exit, its last item.
        ASSERT_TRUE (ChooseMenuItem (x, app.Pid(), bounds.getPosition() + juce::Point<int> (20, 36),
                                     [] (juce::Rectangle<int> menu) { return menu.getBottomLeft() + juce::Point<int> (25, -12); }));
    }

    const auto code = app.WaitForExit();
    ASSERT_TRUE (code.has_value()) << profile.LogFile().loadFileAsString();
    EXPECT_EQ (*code, 0) << "no forced end\n" << profile.LogFile().loadFileAsString();
    EXPECT_FALSE (profile.LogContains ("did not end within")) << profile.LogFile().loadFileAsString();
    EXPECT_TRUE (profile.LogLines().joinIntoString ("\n").trimEnd().fromLastOccurrenceOf ("\n", false, false).startsWith ("shutdown at: "));

    const auto text = setupFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\nVolume: -35\r\n")) << text.substring (0, 900) << profile.LogFile().loadFileAsString();
    for (auto& line : juce::StringArray::fromLines (text))
    {
        if (line.startsWith ("Video_Delay:"))
        {
            EXPECT_EQ (line, "Video_Delay:0") << "the page's delay was never confirmed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (App, SlowEnd, ::testing::Values (End::stopSignal, End::fileExit),
                          [] (const auto& info) { return std::string (info.param == End::stopSignal ? "StopSignal" : "FileExit"); });
}

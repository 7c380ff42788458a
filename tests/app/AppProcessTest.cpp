// TQX4 started, used and ended as a user would, under the test's display:
// the window, the splash, the log, the settings file, the cloud requests, a
// second start, and the ways of quitting.

#include "AppUnderTest.h"
#include "app/HidBackend.h"

#include "app/HidBackend.h"

#include "ui/main/MainComponent.h"
#include "ui/main/MainPageLayout.h"
#include "ui/main/XDesktop.h"
#include "controller/cloud/LoginState.h"
#include "sim/cloud/CloudStandIn.h"

#include <gtest/gtest.h>

namespace
{

constexpr int kDemoLoudspeakers = 4;

class Tqx4 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (x.IsOpen()) << "needs a display (scripts/test.sh starts a virtual one)";
        ASSERT_TRUE (juce::File (TQX4_APP_PATH).existsAsFile()) << TQX4_APP_PATH;
        cloud.AddDemoContent();
        ASSERT_TRUE (cloud.Start());
    }

    std::map<std::string, std::string> Environment (const juce::String& scenario) const
    {
        auto env = ProgramEnvironment (profile, cloud.GetBaseUrl(), scenario);
        for (auto& [name, value] : extraEnvironment)
            env[name] = value;
        return env;
    }

    std::unique_ptr<Process> Launch (const juce::String& scenario = juce::String (TQX_SCENARIO_DIR) + "/demo.json")
    {
        return std::make_unique<Process> (TQX4_APP_PATH, Environment (scenario), profile.Output());
    }

    // The main window of the program, once it is on the screen.
    XWindowInfo WaitForMainWindow (Process& app)
    {
        std::optional<XWindowInfo> window;
        const bool shown = WaitUntilTrue ([&] { return (window = x.Find (app.Pid(), kMainWindowTitle)).has_value() || ! app.IsRunning(); });
        EXPECT_TRUE (shown && window.has_value()) << "no window \"" << kMainWindowTitle << "\"; output:\n"
                                                  << profile.Output().loadFileAsString();
        return window.value_or (XWindowInfo {});
    }

    void ExpectCleanShutdown (Process& app)
    {
        const auto code = app.WaitForExit();
        ASSERT_TRUE (code.has_value()) << "still running; log:\n" << profile.LogFile().loadFileAsString();
        EXPECT_EQ (*code, 0) << profile.Output().loadFileAsString();
        EXPECT_TRUE (profile.LogLines().joinIntoString ("\n").trimEnd().fromLastOccurrenceOf ("\n", false, false)
                         .startsWith ("shutdown at: "))
            << profile.LogFile().loadFileAsString();
        EXPECT_FALSE (profile.SettingsFolder().getChildFile (".TQXv4.instance").exists()) << "the port note goes with the program";
    }

    // The demo network with changes to its adapter and link, as a file of
    // the profile's.
    juce::String DemoScenarioWith (const juce::String& adapterFaults, double latencyMs)
    {
        auto json = juce::JSON::parse (juce::File (TQX_SCENARIO_DIR).getChildFile ("demo.json").loadFileAsString());
        auto* root = json.getDynamicObject();
        EXPECT_NE (root, nullptr);
        if (root == nullptr)
            return {};
        root->setProperty ("setupFile", juce::String (TQX_SCENARIO_DIR) + "/demo.kjv");
        if (auto* adapter = root->getProperty ("adapter").getDynamicObject())
            adapter->setProperty ("faults", juce::JSON::parse (adapterFaults));
        auto* link = new juce::DynamicObject();
        link->setProperty ("latencyMs", latencyMs);
        root->setProperty ("link", juce::var (link));
        const auto file = profile.home.folder.getChildFile ("scenario.json");
        EXPECT_TRUE (file.replaceWithText (juce::JSON::toString (json)));
        return file.getFullPathName();
    }

    // A menu bar item, then an item of its menu, as a person does it with
    // the pointer, until done() holds. A busy program can miss a click (its
    // menu looks at the button now and then), so the person looks again: a
    // menu still open gets its item clicked again, no menu gets the bar's
    // item clicked again. barItem is within the main window, itemInMenu
    // finds the item in the menu's bounds. False when done() did not come
    // within the time.
    bool ChooseFromMenu (Process& app, const XWindowInfo& window, juce::Point<int> barItem,
                         const std::function<juce::Point<int> (juce::Rectangle<int>)>& itemInMenu,
                         const std::function<bool()>& done)
    {
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 90000;
        while (juce::Time::getMillisecondCounter() < giveUpAt)
        {
            if (done())
                return true;
            if (! app.IsRunning())
                return false;
            const auto item = x.Find (app.Pid(), kMainWindowTitle).value_or (window).bounds.getPosition() + barItem;
            auto menu = FindMenuBelow (app, window, item);
            if (! menu.has_value())
            {
                if (! ClickAt (item))
                    return false;
                WaitUntil ([&] { return done() || FindMenuBelow (app, window, item).has_value(); }, 5000);
                continue;
            }
            juce::Thread::sleep (400);   // a person reads the menu before choosing
            menu = FindMenuBelow (app, window, item);
            if (! menu.has_value())
                continue;
            if (! ClickAt (itemInMenu (menu->bounds)))
                return false;
            WaitUntil ([&] { return done() || ! FindMenuBelow (app, window, item).has_value(); }, 5000);
            // The menu closed on the click: the program may take a moment
            // to act on a busy machine.
            WaitUntil (done, 8000);
        }
        if (done())
            return true;
        juce::String windows;
        for (auto& w : x.TopLevelWindows())
            if (w.pid == app.Pid())
                windows << "\"" << w.name << "\" at " << w.bounds.toString() << (w.viewable ? "" : " (hidden)") << "\n";
        ADD_FAILURE() << "the menu item was not chosen; the program's windows:\n" << windows;
        return false;
    }

    // File > Exit: the menu bar's first item, then the menu's last item.
    bool ChooseFileExit (Process& app, const XWindowInfo& window)
    {
        const auto closing = [&] { return ! app.IsRunning() || ! x.Find (app.Pid(), kMainWindowTitle).has_value(); };
        return ChooseFromMenu (app, window, kFileItem,
                               [] (juce::Rectangle<int> menu) { return menu.getBottomLeft() + juce::Point<int> (25, -12); },
                               closing)
            || closing();
    }

    static constexpr juce::Point<int> kFileItem { 20, 36 };

    // A menu opens just below its menu bar item; a tooltip or another
    // pop-up of the program elsewhere is not it.
    std::optional<XWindowInfo> FindMenuBelow (Process& app, const XWindowInfo& window, juce::Point<int> item) const
    {
        for (auto& w : x.TopLevelWindows())
            if (w.pid == app.Pid() && w.viewable && w.name != kMainWindowTitle && w.id != window.id
                && std::abs (w.bounds.getX() - item.x) < 120 && w.bounds.getY() > item.y - 20
                && w.bounds.getY() < item.y + 80 && w.bounds.getHeight() > 40)
                return w;
        return std::nullopt;
    }

    // The demo room with its setup, copied into the profile (the program
    // writes the setup beside nothing of the source tree): its scenario file.
    juce::File CopyOfTheDemoRoom() const
    {
        const auto room = profile.home.folder.getChildFile ("room");
        const juce::File scenarios (TQX_SCENARIO_DIR);
        room.createDirectory();
        scenarios.getChildFile ("demo.kjv").copyFileTo (room.getChildFile ("demo.kjv"));
        scenarios.getChildFile ("demo-placed.json").copyFileTo (room.getChildFile ("demo-placed.json"));
        return room.getChildFile ("demo-placed.json");
    }

    // The simulated network's journal of what the virtual loudspeakers received.
    juce::File Journal() const { return profile.home.folder.getChildFile ("journal.txt"); }
    void KeepAJournal() { extraEnvironment[HidBackend::kJournalVariable] = Journal().getFullPathName().toStdString(); }

    XDisplay x;
    Profile profile;
    CloudStandIn cloud;
    std::map<std::string, std::string> extraEnvironment;
};

// The index of the first line at or after from that starts with text; -1 when none.
int FindLine (const juce::StringArray& lines, const juce::String& text, int from)
{
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].startsWith (text))
            return i;
    return -1;
}

TEST_F (Tqx4, FirstStartOnTheDemoNetworkThenFileExit)
{
    auto app = Launch();
    const auto window = WaitForMainWindow (*app);
    ASSERT_NE (window.id, 0u);

    // The splash is in front of the new window and goes by itself later.
    ASSERT_TRUE (x.Find (app->Pid(), kSplashTitle).has_value()) << "the splash stays until the window shows";
    EXPECT_TRUE (WaitUntilTrue ([&]
    {
        const auto splash = x.Find (app->Pid(), kSplashTitle);
        return splash.has_value() && splash->stackIndex > x.StackIndexOf (window.id);
    })) << "the splash comes in front of the new window";

    ASSERT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Loudspeakers online: " + juce::String (kDemoLoudspeakers)); }))
        << profile.LogFile().loadFileAsString();
    juce::Thread::sleep (300);   // the page has drawn the list
    ScreenshotOfScreen ("app-first-start-splash");
    EXPECT_TRUE (WaitUntilTrue ([&] { return ! x.Find (app->Pid(), kSplashTitle).has_value(); })) << "the splash goes";
    juce::Thread::sleep (300);
    ScreenshotOfScreen ("app-main-window");

    // The log: welcome block, version, settings file, network, loudspeakers, in this order.
    const auto lines = profile.LogLines();
    int at = 0;
    for (const auto& expected : { juce::String ("**********************************************************"),
                                         juce::String ("TQX4 starting..."),
                                         juce::String ("Log started: "),
                                         juce::String ("Using TQX version: 4.1.0"),
                                         "Using config file: " + profile.SettingsFile().getFullPathName(),
                                         juce::String ("Simulated KNet network from "),
                                         juce::String ("Loudspeakers online: 4") })
    {
        at = FindLine (lines, expected, at);
        ASSERT_GE (at, 0) << "missing or out of order: " << expected << "\n" << lines.joinIntoString ("\n");
    }
    EXPECT_EQ (profile.CountLogLines ("No system tray on this desktop"), XDesktop::HasSystemTray() ? 0 : 1);

    // Not logged in: registered under the logon name; the microphone file came from the cloud.
    EXPECT_EQ (cloud.GetScripts(), (std::vector<std::string> { "DbInsertUser_nonlogged.php", "micDownload.php" }));
    const auto registrations = cloud.GetRequests ("DbInsertUser_nonlogged.php");
    ASSERT_EQ (registrations.size(), 1u);
    EXPECT_EQ (registrations[0].parameters.find ("user_name")->second, LoginState::GetWindowsUserName().toStdString());
    EXPECT_TRUE (profile.Microphones().getChildFile ("KestrovK241A000000.txt").existsAsFile());

    const auto shownBounds = x.Find (app->Pid(), kMainWindowTitle)->bounds;
    ASSERT_TRUE (ChooseFileExit (*app, window)) << "the File menu did not open";

    ExpectCleanShutdown (*app);
    const auto settings = profile.Settings();
    for (auto* key : { "created", "Window_Width", "Window_Height", "Window_X", "Window_Y" })
        EXPECT_EQ (settings.count (key), 1u) << key;
    EXPECT_EQ (settings.at ("Window_Width"), juce::String (shownBounds.getWidth()));
    EXPECT_EQ (settings.at ("Window_Height"), juce::String (shownBounds.getHeight()));
    EXPECT_EQ (settings.at ("Window_X"), juce::String (shownBounds.getX()));
    EXPECT_EQ (settings.at ("Window_Y"), juce::String (shownBounds.getY()));
    EXPECT_EQ (settings.count ("LoginID"), 0u);

    // A new profile on the demo network starts with a new setup in the layout
    // wizard: no setup is copied for it and none is remembered.
    const auto demoSetup = profile.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files/demo.kjv");
    EXPECT_FALSE (profile.LogContains ("Opening the scenario's setup"));
    EXPECT_FALSE (demoSetup.existsAsFile());
    EXPECT_EQ (settings.count ("lastUsedSetup") == 0 ? juce::String() : settings.at ("lastUsedSetup"), "");
}

TEST_F (Tqx4, TheDemoWithItsSetupOpensThatSetup)
{
    auto app = Launch (juce::String (TQX_SCENARIO_DIR) + "/demo-placed.json");
    ASSERT_NE (WaitForMainWindow (*app).id, 0u);
    ASSERT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Loudspeakers online: 4"); }));
    app->Signal (SIGTERM);
    ExpectCleanShutdown (*app);

    // A new profile on that network opens the demo's setup, copied into the user's folder.
    const auto demoSetup = profile.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files/demo.kjv");
    EXPECT_TRUE (profile.LogContains ("Opening the scenario's setup " + demoSetup.getFullPathName()));
    EXPECT_TRUE (demoSetup.existsAsFile());
    const auto settings = profile.Settings();
    ASSERT_EQ (settings.count ("lastUsedSetup"), 1u);
    EXPECT_EQ (settings.at ("lastUsedSetup"), demoSetup.getFullPathName());
}

TEST_F (Tqx4, SecondStartBringsTheWindowForwardAndTouchesNothing)
{
    profile.WriteSettings ({ { "created", "01.02.26 10:00:00" },
                             { "LoginID", "demo-login-0001" },
                             { "Window_X", "100" }, { "Window_Y", "80" },
                             { "Window_Width", "1000" }, { "Window_Height", "700" } });
    auto app = Launch();
    const auto window = WaitForMainWindow (*app);
    EXPECT_EQ (window.bounds, juce::Rectangle<int> (100, 80, 1000, 700)) << "the saved bounds";
    ASSERT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Loudspeakers online: 4"); }));

    // Logged in: looked up, not registered; the login id never reaches the log.
    EXPECT_EQ (cloud.GetRequests ("getuserlogininfo.php").size(), 1u);
    EXPECT_TRUE (cloud.GetRequests ("DbInsertUser_nonlogged.php").empty());

    // Another window covers it; then the user starts TQX4 again.
    const auto cover = x.CreateCover ({ 150, 130, 500, 400 });
    ASSERT_LT (x.StackIndexOf (window.id), x.StackIndexOf (cover));
    const auto settingsBefore = profile.SettingsFile().loadFileAsString();

    Profile secondOutput;
    Process second (TQX4_APP_PATH, Environment (juce::String (TQX_SCENARIO_DIR) + "/demo.json"), secondOutput.Output());
    const auto code = second.WaitForExit();
    ASSERT_TRUE (code.has_value()) << "the second start must end by itself";
    EXPECT_EQ (*code, 0);
    EXPECT_TRUE (secondOutput.Output().loadFileAsString().contains ("already running"));

    EXPECT_TRUE (WaitUntilTrue ([&] { return x.StackIndexOf (window.id) > x.StackIndexOf (cover); }))
        << "the running window comes to the front";
    EXPECT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Resuming UI"); }));
    EXPECT_EQ (profile.CountLogLines ("Command ID: 16 triggered"), 1);
    EXPECT_EQ (profile.CountLogLines ("TQX4 starting..."), 1) << "the second start writes no log";
    EXPECT_EQ (profile.SettingsFile().loadFileAsString(), settingsBefore);
    EXPECT_TRUE (app->IsRunning());
    x.Destroy (cover);

    ScreenshotOfScreen ("app-second-start");

    // The close button as a window manager reports it. Without a setup the
    // window shows the layout wizard, which is also the main view: it quits.
    x.RequestClose (window.id);
    ExpectCleanShutdown (*app);

    const auto settings = profile.Settings();
    EXPECT_EQ (settings.at ("LoginID"), "demo-login-0001") << "kept logged in";
    EXPECT_EQ (settings.at ("Window_X"), "100");
    EXPECT_EQ (settings.at ("Window_Width"), "1000");
    EXPECT_FALSE (profile.LogContains ("demo-login-0001"));
}

// The profile's lock cannot be taken (here a folder stands in its place):
// whether another TQX4 writes these settings is unknown, so this start says
// why, in the user's language, and ends without a main window, touching
// neither settings nor setup.
TEST_F (Tqx4, ALockThatCannotBeTakenStartsNoSecondWriter)
{
    profile.WriteSettings ({ { "created", "01.02.26 10:00:00" }, { "LoginID", "demo-login-0001" }, { "language", "German" } });
    const auto settingsBefore = profile.SettingsFile().loadFileAsString();
    const auto lock = profile.SettingsFolder().getChildFile (".TQXv4.lock");
    ASSERT_TRUE (lock.createDirectory());

    auto app = Launch();
    std::optional<XWindowInfo> box;
    ASSERT_TRUE (WaitUntilShown ([&] { return (box = x.Find (app->Pid(), "Fehler")).has_value() || ! app->IsRunning(); },
                                 "the box saying why TQX4 does not start, in German"));
    ASSERT_TRUE (box.has_value()) << profile.Output().loadFileAsString();
    EXPECT_FALSE (x.Find (app->Pid(), kMainWindowTitle).has_value());
    ScreenshotOfScreen ("app-lock-unusable");

    x.RequestClose (box->id);
    const auto code = app->WaitForExit();
    ASSERT_TRUE (code.has_value()) << "the start must end once the box is closed";
    EXPECT_EQ (*code, 1);

    // The reason the lock gave, not a guess at another TQX4.
    const auto reason = "TQX4 cannot take its lock " + lock.getFullPathName()
                      + " and does not start: A folder stands where the lock file belongs.";
    EXPECT_TRUE (profile.Output().loadFileAsString().contains (reason)) << profile.Output().loadFileAsString();
    EXPECT_TRUE (profile.LogContains (reason)) << profile.LogFile().loadFileAsString();
    EXPECT_FALSE (profile.LogContains ("another TQX4 may be running"));
    EXPECT_EQ (profile.CountLogLines ("TQX4 starting..."), 0) << "no program ran";
    EXPECT_EQ (profile.SettingsFile().loadFileAsString(), settingsBefore);
    EXPECT_FALSE (profile.SettingsFolder().getChildFile (".TQXv4.instance").exists());
    EXPECT_TRUE (cloud.GetRequests().empty()) << "nothing was asked of the cloud";
}

TEST_F (Tqx4, SilentCloudStillGivesTheWindowAndATrayIcon)
{
    if (XDesktop::HasSystemTray())
        GTEST_SKIP() << "this desktop has a tray of its own";
    const auto tray = x.BecomeTrayManager();

    cloud.SetBehaviour (CloudStandIn::Behaviour::silent);
    auto app = Launch();
    const auto window = WaitForMainWindow (*app);
    ASSERT_NE (window.id, 0u);
    EXPECT_NE (x.WaitForDockRequest (tray), 0u) << "the icon goes to the tray";
    EXPECT_FALSE (profile.LogContains ("No system tray"));

    // The start-up's cloud calls come behind the window.
    EXPECT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Microphone correction file could not be downloaded."); }));
    EXPECT_EQ (profile.CountLogLines ("Using URL " + juce::String (cloud.GetBaseUrl())), 2)
        << "the first call waits out its time-out, the rest are not sent\n" << profile.LogFile().loadFileAsString();
    EXPECT_EQ (profile.CountLogLines ("\tNot sent: the cloud did not answer earlier during start-up"), 1);
    EXPECT_TRUE (profile.LogContains ("Microphone correction file could not be downloaded."));
    EXPECT_EQ (cloud.GetRequests().size(), 1u);

    app->Signal (SIGTERM);
    ExpectCleanShutdown (*app);
    x.Destroy (tray);
}

TEST_F (Tqx4, BrokenScenarioRunsWithoutDevicesAndSaysSo)
{
    const auto scenario = profile.home.folder.getChildFile ("broken.json");
    scenario.replaceWithText ("{ \"version\": 1, \"loudspeakers\": [ { \"serial\": \"not a number\" ");

    // An old log beyond the size limit: only its end is kept.
    profile.SettingsFolder().createDirectory();
    juce::MemoryOutputStream oldLog;
    for (int i = 0; i < 30000; ++i)
        oldLog << "old line " << juce::String (i).paddedLeft ('0', 6) << " ........................................\n";
    ASSERT_GT (oldLog.getDataSize(), 1000000u);
    ASSERT_TRUE (profile.LogFile().replaceWithData (oldLog.getData(), oldLog.getDataSize()));

    cloud.SetBehaviour (CloudStandIn::Behaviour::refusing);
    auto app = Launch (scenario.getFullPathName());
    ASSERT_NE (WaitForMainWindow (*app).id, 0u);
    EXPECT_TRUE (WaitUntilTrue ([&] { return x.Find (app->Pid(), "Error").has_value(); }))
        << "the user is told that the scenario did not load";
    // The service starts behind the window, once the start-up's steps are done.
    EXPECT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("USB connection could not be opened"); }));
    juce::Thread::sleep (300);
    ScreenshotOfScreen ("app-broken-scenario");

    app->Signal (SIGTERM);
    ExpectCleanShutdown (*app);

    EXPECT_TRUE (profile.LogContains ("Simulated KNet network without devices: " + scenario.getFullPathName()));
    EXPECT_FALSE (profile.LogContains ("Loudspeakers online:"));
    // The adapter was looked for on every pass; the log says so twice, not on every pass.
    EXPECT_EQ (profile.CountLogLines ("Opening USB..."), 1);
    EXPECT_EQ (profile.CountLogLines ("USB connection could not be opened: still so after "), 1)
        << profile.LogFile().loadFileAsString();

    // The old log is cut to its last 1,000,000 bytes at a line break, then the
    // new start's welcome block follows.
    const auto log = profile.LogFile().loadFileAsString();
    const auto oldPart = log.upToFirstOccurrenceOf ("\r\n**********", false, false);
    EXPECT_LE (oldPart.getNumBytesAsUTF8(), 1000000u);
    EXPECT_GT (oldPart.getNumBytesAsUTF8(), 999000u);
    EXPECT_FALSE (log.contains ("old line 000000 ")) << "the oldest lines go";
    EXPECT_TRUE (oldPart.trimEnd().endsWith ("old line 029999 ........................................")) << "the newest stay";
    EXPECT_TRUE (oldPart.trimStart().startsWith ("old line ")) << "cut at a line break";
    EXPECT_EQ (oldPart.trimStart().upToFirstOccurrenceOf ("\n", false, false).length(), 56) << "a whole line first";
}

// The pointer drags from one place to another as a hand would, in steps.
bool DragFromTo (juce::Point<int> from, juce::Point<int> to)
{
    juce::StringArray command { "xdotool" };
    command.addArray (PointerTo (from));
    command.addArray ({ "sleep", "0.3", "mousedown", "1", "sleep", "0.3" });
    for (int step = 1; step <= 8; ++step)
    {
        const auto p = from + (to - from) * step / 8;
        command.addArray ({ "mousemove", juce::String (p.x), juce::String (p.y), "sleep", "0.1" });
    }
    command.addArray ({ "sleep", "0.3", "mouseup", "1" });
    return RunTool (command);
}

TEST_F (Tqx4, TheWindowStaysLargeEnoughForEveryControlOfTheMainPage)
{
    auto app = Launch (juce::String (TQX_SCENARIO_DIR) + "/demo-placed.json");
    const auto window = WaitForMainWindow (*app);
    ASSERT_NE (window.id, 0u);
    ASSERT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Loudspeakers online: 4"); }));
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! x.Find (app->Pid(), kSplashTitle).has_value(); }));

    // The user drags the resize corner towards 560 x 380.
    const auto before = x.Find (app->Pid(), kMainWindowTitle)->bounds;
    ASSERT_TRUE (DragFromTo (before.getBottomRight() - juce::Point<int> (4, 4), before.getPosition() + juce::Point<int> (560, 380)));
    EXPECT_TRUE (WaitUntilTrue ([&] { return x.Find (app->Pid(), kMainWindowTitle)->bounds.getWidth() < before.getWidth(); },
                                "the window resized"));
    const auto after = x.Find (app->Pid(), kMainWindowTitle)->bounds;
    ScreenshotOfScreen ("app-main-window-minimum-size");

    // The demo setup shows two group buttons.
    const auto page = MainPageLayout::MinimumSize (2);
    EXPECT_LT (after.getWidth(), before.getWidth()) << "the corner was dragged";
    EXPECT_GE (after.getWidth(), page.x);
    EXPECT_GE (after.getHeight(), page.y + MainComponent::kLogoStripHeight);
    EXPECT_LT (after.getWidth(), page.x + 20) << "as small as the page allows";

    app->Signal (SIGTERM);
    ExpectCleanShutdown (*app);
}

// An adapter that stops answering its pings keeps the bus busy with
// time-outs and reopening; the window answers all the while, and File > Exit
// ends the program.
TEST_F (Tqx4, SilentAdapterLeavesTheWindowAnsweringAndFileExitQuits)
{
    auto app = Launch (DemoScenarioWith ("{ \"pingsIgnored\": 1000000 }", 1.0));
    const auto window = WaitForMainWindow (*app);
    ASSERT_NE (window.id, 0u);
    // The service has met the silent adapter (the discovery itself works).
    ASSERT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Loudspeakers online: 4"); }))
        << profile.LogFile().loadFileAsString();
    juce::Thread::sleep (1500);

    ASSERT_TRUE (ChooseFileExit (*app, window)) << "the File menu did not open";
    ExpectCleanShutdown (*app);
}

// With a link that takes a second per request the passes take minutes; the
// system's stop request still ends the program at once.
TEST_F (Tqx4, SlowLinkStillQuitsOnTheSystemsRequest)
{
    KeepAJournal();
    auto app = Launch (DemoScenarioWith ("{}", 1000.0));
    ASSERT_NE (WaitForMainWindow (*app).id, 0u);
    // The first discovery is on the bus, a second per request: the virtual
    // loudspeakers have begun to receive its requests.
    ASSERT_TRUE (WaitUntilShown ([&] { return juce::StringArray::fromLines (Journal().loadFileAsString()).size() >= 3; },
                                 "three requests of the discovery received"));

    app->Signal (SIGTERM);
    ExpectCleanShutdown (*app);
}

// ---- the user's work at exit ------------------------------------------------------------

enum class WayOut { fileExit, closeButton, stopSignal };

// The demo room with a fifth loudspeaker the setup does not know yet and the
// adapter's knob at a level of the case's own: both are the user's work of
// this session, which only a written setup keeps.
juce::File WriteRoomWithANewLoudspeaker (const juce::File& folder, double knobDb)
{
    const juce::File scenarios (TQX_SCENARIO_DIR);
    auto scenario = juce::JSON::parse (scenarios.getChildFile ("demo-placed.json"));
    auto* root = scenario.getDynamicObject();
    root->getProperty ("adapter")["potentiometer"].getDynamicObject()->setProperty ("levelDb", knobDb);
    auto* rear = new juce::DynamicObject();
    for (const auto& [key, value] : std::vector<std::pair<const char*, juce::var>> {
             { "name", "Rear" }, { "model", "K203A" }, { "type", "2" }, { "serial", 2000104 }, { "generation", 2 },
             { "hardwareVersion", "0.2.0" }, { "microVersion", "1.4.5.2831" }, { "dspVersion", "2831" },
             { "sensitivityDb", 110.0 }, { "distanceM", 3.0 } })
        rear->setProperty (key, value);
    root->getProperty ("loudspeakers").getArray()->add (juce::var (rear));

    folder.createDirectory();
    EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (folder.getChildFile ("demo.kjv")));
    const auto file = folder.getChildFile ("room.json");
    EXPECT_TRUE (file.replaceWithText (juce::JSON::toString (scenario)));
    return file;
}

class WaysOut : public Tqx4, public ::testing::WithParamInterface<WayOut> {};

TEST_P (WaysOut, TheSetupFileKeepsTheLevelAndTheLoudspeakersFound)
{
    const double knobDb = -17.0;
    const auto scenario = WriteRoomWithANewLoudspeaker (profile.home.folder.getChildFile ("room"), knobDb);
    const auto setupFile = profile.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files/demo.kjv");

    auto app = Launch (scenario.getFullPathName());
    const auto window = WaitForMainWindow (*app);
    ASSERT_NE (window.id, 0u);
    ASSERT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Loudspeakers online: 5"); }))
        << profile.LogFile().loadFileAsString();
    ASSERT_TRUE (setupFile.existsAsFile());
    ASSERT_TRUE (setupFile.loadFileAsString().contains ("\r\nDevices: 4\r\n")) << "the copy as the scenario gave it";
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! x.Find (app->Pid(), kSplashTitle).has_value(); }));

    switch (GetParam())
    {
        case WayOut::fileExit:    ASSERT_TRUE (ChooseFileExit (*app, window)) << "the File menu did not open"; break;
        case WayOut::closeButton: x.RequestClose (window.id); break;
        case WayOut::stopSignal:  app->Signal (SIGTERM); break;
    }
    ExpectCleanShutdown (*app);

    const auto text = setupFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\nVolume: -17\r\n")) << text.substring (0, 900);
    EXPECT_TRUE (text.contains ("\r\nDevices: 5\r\n")) << "the new loudspeaker is one of the setup's nodes";
    EXPECT_TRUE (text.contains ("Serial:2000104\r\n"));
    EXPECT_TRUE (profile.LogContains ("\tWriting compeleted."));
}

INSTANTIATE_TEST_SUITE_P (App, WaysOut, ::testing::Values (WayOut::fileExit, WayOut::closeButton, WayOut::stopSignal),
                          [] (const auto& info)
                          {
                              switch (info.param)
                              {
                                  case WayOut::fileExit:    return std::string ("FileExit");
                                  case WayOut::closeButton: return std::string ("CloseButton");
                                  case WayOut::stopSignal:  return std::string ("StopSignal");
                              }
                              return std::string();
                          });

// The block of the first group's model of a loudspeaker, from its "Class:"
// line to its "Data_End" line.
juce::String FirstGroupModelBlock (const juce::String& setupText, int serial)
{
    const auto lines = juce::StringArray::fromLines (setupText);
    const int groupStart = FindLine (lines, "Group_Nodes:", 0);
    const int serialLine = FindLine (lines, "Serial:" + juce::String (serial), groupStart < 0 ? lines.size() : groupStart);
    if (serialLine < 2)
        return {};
    const int end = FindLine (lines, "Data_End", serialLine);
    juce::StringArray block;
    for (int i = serialLine - 2; i <= end && i >= 0; ++i)
        block.add (lines[i]);
    return block.joinIntoString ("\n");
}

// The real program quit by its close button while an acoustic editor holds a
// changed filter row and level that nobody confirmed: the file keeps them
// as they were.
TEST_F (Tqx4, TheCloseButtonWithAnEditorOpenWritesNoUnconfirmedEdit)
{
    constexpr int left = 2000101;
    const auto scenario = CopyOfTheDemoRoom();
    ASSERT_TRUE (scenario.existsAsFile());
    const auto setupFile = profile.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files/demo.kjv");

    // The simulated network notes every request the virtual loudspeakers receive.
    const auto journal = profile.home.folder.getChildFile ("journal.txt");
    auto environment = Environment (scenario.getFullPathName());
    environment[HidBackend::kJournalVariable] = journal.getFullPathName().toStdString();
    auto app = std::make_unique<Process> (TQX4_APP_PATH, environment, profile.Output());
    const auto window = WaitForMainWindow (*app);
    ASSERT_NE (window.id, 0u);
    ASSERT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Loudspeakers online: 4"); }))
        << profile.LogFile().loadFileAsString();
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! x.Find (app->Pid(), kSplashTitle).has_value(); }));
    ASSERT_TRUE (setupFile.existsAsFile());
    const auto blockBefore = FirstGroupModelBlock (setupFile.loadFileAsString(), left);
    ASSERT_TRUE (blockBefore.contains ("HP_Shelve:2")) << blockBefore;

    // The demo room's main page is in edit mode: a click on Left opens its editor.
    const auto main = x.Find (app->Pid(), kMainWindowTitle).value_or (window).bounds;
    ASSERT_TRUE (ClickAt (main.getPosition() + juce::Point<int> (380, 234)));
    const juce::String editorTitle = "Acoustic Editor - Left - K203AW2000101/2000101";
    ASSERT_TRUE (WaitUntilTrue ([&] { return x.Find (app->Pid(), editorTitle).has_value(); }))
        << "no editor; log:\n" << profile.LogFile().loadFileAsString();
    const auto editor = x.Find (app->Pid(), editorTitle)->bounds;

    // A high shelf's gain down (the row stores and sends as it goes: Left
    // receives the filter's biquad, parameter 0e), then the level down (both
    // stand at their top, 0 dB; the level goes out only with Confirm).
    const auto requestsToLeft = [&] (const juce::String& payloadStart)
    {
        int n = 0;
        for (auto& line : juce::StringArray::fromLines (journal.loadFileAsString()))
            n += line.startsWith (juce::String (left) + " 10 " + payloadStart) ? 1 : 0;
        return n;
    };
    const auto journalOfLeft = [&]
    {
        juce::StringArray lines;
        for (auto& line : juce::StringArray::fromLines (journal.loadFileAsString()))
            if (line.startsWith (juce::String (left) + " ") && ! line.endsWith (" 08"))
                lines.add (line);
        lines.removeRange (0, lines.size() - 10);
        return lines.joinIntoString ("\n");
    };
    const auto filtersToLeft = [&] { return requestsToLeft ("0e "); };
    const int filtersBefore = filtersToLeft();
    ASSERT_TRUE (ClickAt (editor.getPosition() + juce::Point<int> (581, 462)));
    ASSERT_TRUE (WaitUntilTrue ([&] { return filtersToLeft() > filtersBefore; }, "the filter at Left"))
        << "the click missed the row; Left received last:\n" << journalOfLeft();
    ASSERT_TRUE (ClickAt (editor.getPosition() + juce::Point<int> (120, 357)));
    ScreenshotOfScreen ("app-editor-unconfirmed-before-close");
    const auto writes = [&]
    {
        const auto log = profile.LogFile().loadFileAsString();
        int count = 0;
        for (int at = log.indexOf ("\tWriting compeleted."); at >= 0; at = log.indexOf (at + 1, "\tWriting compeleted."))
            ++count;
        return count;
    };
    const auto writesBefore = writes();

    x.RequestClose (window.id);
    ExpectCleanShutdown (*app);

    EXPECT_GT (writes(), writesBefore) << "the way out wrote the setup";
    EXPECT_EQ (FirstGroupModelBlock (setupFile.loadFileAsString(), left), blockBefore);
}

// ---- what a page holds unconfirmed, on the way out ---------------------------------------------

// The window's content as this program draws it: a one-pixel frame, its own
// title bar and the menu bar above the page.
constexpr int kPageLeft = 1, kPageTop = 51;
constexpr int kSamplesPerMs = 48;

class PageWorkAtExit : public Tqx4, public ::testing::WithParamInterface<WayOut> {};

// Group Preset > Edit on the demo room, System Delay + five times, then the
// program ends: the file keeps the confirmed delay and the loudspeakers get
// it back.
TEST_P (PageWorkAtExit, TheGroupPagesDelayReachesNeitherTheFileNorTheLoudspeakersAfterwards)
{
    constexpr int left = 2000101, right = 2000102;
    const auto scenario = CopyOfTheDemoRoom();
    ASSERT_TRUE (scenario.existsAsFile());
    const auto setupFile = profile.home.folder.getChildFile ("Documents/Kestrov/TQX4/Setup Files/demo.kjv");
    KeepAJournal();

    auto app = Launch (scenario.getFullPathName());
    const auto window = WaitForMainWindow (*app);
    ASSERT_NE (window.id, 0u);
    ASSERT_TRUE (WaitUntil ([&] { return profile.LogContains ("Loudspeakers online: 4"); }, 20000))
        << profile.LogFile().loadFileAsString();
    ASSERT_TRUE (WaitUntil ([&] { return ! x.Find (app->Pid(), kSplashTitle).has_value(); }, 10000));
    const auto bounds = x.Find (app->Pid(), kMainWindowTitle).value_or (window).bounds;

    // Group Preset, then its third item, Edit (which writes the setup first).
    const auto writes = [&] { return profile.CountLogLines ("\tWriting compeleted."); };
    const int writesBefore = writes();
    ASSERT_TRUE (ChooseFromMenu (*app, window, { 108, 38 },
                                 [] (juce::Rectangle<int> menu) { return menu.getPosition() + juce::Point<int> (30, 56); },
                                 [&] { return writes() > writesBefore; }))
        << "Group Preset > Edit writes the setup first";
    ASSERT_TRUE (setupFile.loadFileAsString().contains ("\r\nVideo_Delay:0\r\n"));

    // System Delay "+" (and "-" beside it), on the left of the group page,
    // pressed briefly until Left plays 5 ms, as a person presses until the
    // box reads 5: a busy program can miss a press, or take one it sees late
    // for a press held long enough to repeat. (The pointer stays on the
    // button: a move that waits for the pointer to arrive would wait for
    // nothing.)
    const auto plus = bounds.getPosition() + juce::Point<int> (kPageLeft + 131, kPageTop + 140);
    const auto minus = bounds.getPosition() + juce::Point<int> (kPageLeft + 95, kPageTop + 140);
    constexpr int wanted = 5 * kSamplesPerMs;
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 90000;
    for (auto delays = DelaysReceived (Journal(), left);
         (delays.empty() || delays.back() != wanted) && juce::Time::getMillisecondCounter() < giveUpAt;
         delays = DelaysReceived (Journal(), left))
    {
        const auto button = delays.empty() || delays.back() < wanted ? plus : minus;
        ASSERT_TRUE (RunTool ({ "xdotool", "mousemove", juce::String (button.x), juce::String (button.y), "sleep", "0.3",
                                "click", "1" }));
        WaitUntil ([&] { return DelaysReceived (Journal(), left).size() > delays.size(); }, 5000);
    }
    const auto delays = DelaysReceived (Journal(), left);
    if (delays.empty() || delays.back() != wanted)
        ScreenshotOfScreen ("app-group-page-delay-not-played");
    ASSERT_FALSE (delays.empty());
    ASSERT_EQ (delays.back(), wanted) << "Left plays the delay the box shows; log:\n" << profile.LogFile().loadFileAsString();
    ScreenshotOfScreen ("app-group-page-unconfirmed-delay");

    switch (GetParam())
    {
        case WayOut::fileExit:    ASSERT_TRUE (ChooseFileExit (*app, window)) << "the File menu did not open"; break;
        case WayOut::stopSignal:  app->Signal (SIGTERM); break;
        case WayOut::closeButton: FAIL() << "the close button on the group page leads back to the main page"; break;
    }
    ExpectCleanShutdown (*app);

    // Every delay in the file (the group's and its members') is the confirmed 0 ms.
    const auto text = setupFile.loadFileAsString();
    int delaysInFile = 0;
    for (auto& line : juce::StringArray::fromLines (text))
        if (line.startsWith ("Video_Delay:"))
        {
            ++delaysInFile;
            EXPECT_EQ (line, "Video_Delay:0") << text;
        }
    EXPECT_GT (delaysInFile, 0) << text;
    for (int serial : { left, right })
    {
        const auto delays = DelaysReceived (Journal(), serial);
        ASSERT_FALSE (delays.empty()) << serial;
        EXPECT_EQ (delays.back(), 0) << serial << ": the loudspeaker was given its confirmed delay back";
    }
}

INSTANTIATE_TEST_SUITE_P (App, PageWorkAtExit, ::testing::Values (WayOut::fileExit, WayOut::stopSignal),
                          [] (const auto& info) { return std::string (info.param == WayOut::fileExit ? "FileExit" : "StopSignal"); });

// A new profile places a loudspeaker in the layout wizard and leaves by File
// > Exit or the window's close button; the setup was never saved, the user
// answers "Don't Save" (the question's "No"): the program ends without
// waiting for another key or pointer move.
class NeverSavedWayOut : public Tqx4, public ::testing::WithParamInterface<WayOut> {};

TEST_P (NeverSavedWayOut, DontSaveEndsAtOnce)
{
    KeepAJournal();
    auto app = Launch();
    const auto window = WaitForMainWindow (*app);
    ASSERT_NE (window.id, 0u);
    ASSERT_TRUE (WaitUntilShown ([&] { return profile.LogContains ("Loudspeakers online: 4"); }, "the loudspeakers found"));
    ASSERT_TRUE (WaitUntilShown ([&] { return ! x.Find (app->Pid(), kSplashTitle).has_value(); }, "the splash gone"));
    const auto bounds = x.Find (app->Pid(), kMainWindowTitle).value_or (window).bounds;

    // From the UnPlaced cell onto the Left cell of the Stereo grid.
    const auto unplaced = bounds.getPosition() + juce::Point<int> (131, 222);
    const auto leftCell = bounds.getPosition() + juce::Point<int> (376, 318);
    ASSERT_TRUE (DragLoudspeaker (x, Journal(), unplaced, leftCell));

    std::optional<XWindowInfo> box;
    const auto asked = [&] { return (box = x.Find (app->Pid(), "Setup not saved")).has_value(); };
    if (GetParam() == WayOut::fileExit)
    {
        // File, then Exit, its last item.
        ASSERT_TRUE (ChooseFromMenu (*app, window, kFileItem,
                                     [] (juce::Rectangle<int> menu) { return menu.getBottomLeft() + juce::Point<int> (25, -12); },
                                     asked))
            << "a setup with a placed loudspeaker is asked about; log:\n" << profile.LogFile().loadFileAsString();
    }
    else
    {
        // Right after the drop, while the page may still be placing the
        // loudspeaker: asked again while no question has come (a busy
        // window manager's first close can miss the program).
        ASSERT_TRUE (RepeatUntil ([&] { x.RequestClose (window.id); return true; }, [&] { return asked() || ! app->IsRunning(); },
                                  5000, "the close answered"))
            << "a setup with a placed loudspeaker is asked about; log:\n" << profile.LogFile().loadFileAsString();
        ASSERT_TRUE (app->IsRunning()) << "ended without asking about the placed loudspeaker; log:\n"
                                       << profile.LogFile().loadFileAsString();
    }
    ScreenshotOfScreen (GetParam() == WayOut::fileExit ? "app-exit-never-saved-question" : "app-close-never-saved-question");

    // "Don't Save", the middle one of the box's three buttons, clicked again
    // only while the box is still there (a box that has just come can miss
    // a click); once it has gone no key is pressed and the pointer stays
    // where it is.
    ASSERT_TRUE (RepeatUntil ([&] { return ClickAt ({ box->bounds.getCentreX(), box->bounds.getBottom() - 38 }); },
                              [&] { return ! app->IsRunning() || ! x.Find (app->Pid(), "Setup not saved").has_value(); },
                              5000, "the box answered"));
    ExpectCleanShutdown (*app);
    EXPECT_TRUE (profile.LogContains ("left unsaved at the user's word"));
    EXPECT_FALSE (profile.LogContains ("ending now")) << "ended by itself, not by the stop request's time-out";
}

INSTANTIATE_TEST_SUITE_P (App, NeverSavedWayOut, ::testing::Values (WayOut::fileExit, WayOut::closeButton),
                          [] (const auto& info) { return std::string (info.param == WayOut::fileExit ? "FileExit" : "CloseButton"); });
}

// Keyboard shortcuts in the real program: with the setting on, the space bar
// mutes the demo system as soon as the main window is up, without a click in
// it first; with the setting off (the default) it does nothing.

#include "AppUnderTest.h"

#include "sim/cloud/CloudStandIn.h"

#include <gtest/gtest.h>

namespace
{


class KeyboardShortcutsApp : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (x.IsOpen()) << "needs a display (scripts/test.sh starts a virtual one)";
        ASSERT_TRUE (cloud.Start());
    }

    std::unique_ptr<Process> Launch()
    {
        return std::make_unique<Process> (TQX4_APP_PATH, ProgramEnvironment (profile, cloud.GetBaseUrl(), juce::String (TQX_SCENARIO_DIR) + "/demo-placed.json"),
                                          profile.Output());
    }

    XDisplay x;
    Profile profile;
    CloudStandIn cloud;
};

TEST_P (KeyboardShortcutsApp, SpaceBarMutesOnlyWithShortcutsEnabled)
{
    const bool enabled = GetParam();
    if (enabled)
        profile.WriteSettings ({ { "keyboardshortcutsenabled", "1" } });

    auto app = Launch();
    std::optional<XWindowInfo> window;
    ASSERT_TRUE (WaitUntilTrue ([&] { return (window = x.Find (app->Pid(), kMainWindowTitle)).has_value(); }))
        << profile.Output().loadFileAsString();
    ASSERT_TRUE (WaitUntilTrue ([&] { return profile.LogContains ("Loudspeakers online: 4"); }));
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! x.Find (app->Pid(), kSplashTitle).has_value(); })) << "the splash goes";
    window = x.Find (app->Pid(), kMainWindowTitle);

    // The desktop gives the new window the focus (this display has no
    // window manager to do it); the pointer rests over the logo strip, where
    // nothing takes the keys; the user presses the space bar.
    ASSERT_TRUE (RunTool ({ "xdotool", "windowfocus", "--sync", juce::String ((juce::int64) window->id) }));
    const auto rest = window->bounds.getBottomLeft() + juce::Point<int> (window->bounds.getWidth() / 4, -20);
    juce::StringArray command { "xdotool" };
    command.addArray (PointerTo (rest));
    command.addArray ({ "sleep", "0.5", "key", "space" });
    ASSERT_TRUE (RunTool (command));
    const auto mutedByTheKey = [&] { return profile.LogContains ("Command ID: 1 triggered"); };
    if (enabled)
    {
        EXPECT_TRUE (WaitUntilTrue (mutedByTheKey, "the mute")) << profile.LogFile().loadFileAsString();
    }
    else
    {
        // Something that must not happen: the program is given a while to do it.
        EXPECT_FALSE (WaitUntil (mutedByTheKey, 3000)) << profile.LogFile().loadFileAsString();
    }

    app->Signal (SIGTERM);
    EXPECT_TRUE (app->WaitForExit().has_value());
}

INSTANTIATE_TEST_SUITE_P (App, KeyboardShortcutsApp, ::testing::Bool(),
                          [] (const auto& info) { return std::string (info.param ? "Enabled" : "Disabled"); });
}

// The real program on the room of 36 loudspeakers at a 50 ms link
// (sim/scenarios/room-36-slow-link.json, as a user starts it), ended from
// the group page while the page's system delay plays on every loudspeaker:
// the end sends back only what the page changed, so that when the program
// has ended by itself every loudspeaker plays the file's delay again.

#include "AppUnderTest.h"

#include "app/HidBackend.h"
#include "sim/cloud/CloudStandIn.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kLoudspeakers = 36;

// The window's content as this program draws it: a one-pixel frame, its own
// title bar and the menu bar above the page.
constexpr int kPageLeft = 1, kPageTop = 51;

enum class End { stopSignal, fileExit };

// The serials the scenario lists, read from the file itself.
std::vector<int> ScenarioSerials (const juce::File& scenario)
{
    std::vector<int> serials;
    const auto parsed = juce::JSON::parse (scenario);
    const auto loudspeakers = parsed.getProperty ("loudspeakers", {});
    if (auto* list = loudspeakers.getArray())
        for (auto& s : *list)
            serials.push_back ((int) s.getProperty ("serial", 0));
    return serials;
}

class SlowEndSendBack : public ::testing::TestWithParam<End>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (x.IsOpen()) << "needs a display (scripts/test.sh starts a virtual one)";
        cloud.AddDemoContent();
        ASSERT_TRUE (cloud.Start());
    }

    juce::File Journal() const { return profile.home.folder.getChildFile ("journal.txt"); }

    XDisplay x;
    Profile profile;
    CloudStandIn cloud;
};

TEST_P (SlowEndSendBack, EveryLoudspeakerPlaysTheFilesDelayWhenTheProgramHasEnded)
{
    const auto scenario = juce::File (TQX_SCENARIO_DIR).getChildFile ("room-36-slow-link.json");
    const auto serials = ScenarioSerials (scenario);
    ASSERT_EQ ((int) serials.size(), kLoudspeakers);
    auto env = ProgramEnvironment (profile, cloud.GetBaseUrl(), scenario.getFullPathName());
    env[HidBackend::kJournalVariable] = Journal().getFullPathName().toStdString();

    Process app (TQX4_APP_PATH, env, profile.Output(), true);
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
    const auto bounds = x.Find (app.Pid(), kMainWindowTitle).value_or (*window).bounds;

    // What each loudspeaker was sent of the file when it was found: its
    // delay, the one it is to play when the program has ended.
    std::map<int, int> filesDelay;
    for (auto serial : serials)
    {
        const auto delays = DelaysReceived (Journal(), serial);
        ASSERT_FALSE (delays.empty()) << serial << " was sent the file's settings";
        filesDelay[serial] = delays.back();
    }

    // Group Preset > Edit, its third item: the group page.
    const auto pagesHeld = [&] { return profile.CountLogLines ("\tA page edits the setup"); };
    const int heldBefore = pagesHeld();
    const auto groupPreset = bounds.getPosition() + juce::Point<int> (108, 38);
    ASSERT_TRUE (ChooseMenuItem (x, app.Pid(), groupPreset,
                                 [] (juce::Rectangle<int> menu) { return menu.getPosition() + juce::Point<int> (30, 56); }));
    ASSERT_TRUE (WaitUntilShown ([&] { return pagesHeld() > heldBefore; }, "the group page")) << profile.LogFile().loadFileAsString();

    // System Delay "+", pressed again only while its box still reads as
    // before (a busy program can miss a press): the page's unconfirmed
    // delay, on every loudspeaker of the group (all 36 are its members).
    const auto plus = bounds.getPosition() + juce::Point<int> (kPageLeft + 131, kPageTop + 140);
    const auto delayBox = juce::Rectangle<int> (kPageLeft + 1, kPageTop + 129, 72, 20) + bounds.getPosition();
    const auto boxBefore = x.Pixels (delayBox);
    ASSERT_FALSE (boxBefore.empty()) << "the screen could not be read";
    ASSERT_TRUE (RepeatUntil ([&] { return RunTool ({ "xdotool", "mousemove", juce::String (plus.x), juce::String (plus.y), "sleep", "0.3", "click", "1" }); },
                              [&] { return x.Pixels (delayBox) != boxBefore; }, 3000, "the page's box showing the delay"));
    const auto playsThePagesDelay = [&]
    {
        for (auto serial : serials)
            if (const auto d = DelaysReceived (Journal(), serial); d.empty() || d.back() == filesDelay[serial])
                return false;
        return true;
    };
    ASSERT_TRUE (WaitUntilTrue (playsThePagesDelay, "the page's delay on every loudspeaker", 2 * kStateDeadlineMs, kLookEveryMs))
        << profile.LogFile().loadFileAsString();
    ScreenshotOfScreen (GetParam() == End::stopSignal ? "app-end-send-back-signal-before" : "app-end-send-back-exit-before");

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

    // Every loudspeaker plays the file's delay again.
    int back = 0;
    for (auto serial : serials)
    {
        const auto delays = DelaysReceived (Journal(), serial);
        EXPECT_EQ (delays.back(), filesDelay[serial]) << serial << " keeps the page's delay";
        back += delays.back() == filesDelay[serial] ? 1 : 0;
    }
    EXPECT_EQ (back, kLoudspeakers);
    EXPECT_TRUE (profile.LogContains ("What the page changed went back to 36 loudspeakers")) << profile.LogFile().loadFileAsString();
    EXPECT_FALSE (profile.LogContains ("time ran out before these loudspeakers"));
}

INSTANTIATE_TEST_SUITE_P (App, SlowEndSendBack, ::testing::Values (End::stopSignal, End::fileExit),
                          [] (const auto& info) { return std::string (info.param == End::stopSignal ? "StopSignal" : "FileExit"); });
}

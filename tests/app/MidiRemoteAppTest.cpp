// TQX4 run on a scenario with a MIDI control surface, for a user who switched
// MIDI on for it earlier: at start the program sends the surface its
// feedback, and the surface's moves (a scripted fader, preset and mute
// button) operate the system, whose answers come back as feedback.

#include "AppUnderTest.h"

#include "sim/cloud/CloudStandIn.h"

#include <gtest/gtest.h>

namespace
{

TEST (MidiRemoteApp, SurfaceOperatesTheSystemAndGetsItsFeedback)
{
    XDisplay x;
    ASSERT_TRUE (x.IsOpen()) << "needs a display";
    CloudStandIn cloud;
    ASSERT_TRUE (cloud.Start());
    Profile profile;

    // A scenario of the demo network with a surface that moves, once opened:
    // the volume fader to -20 dB, preset level 1, then mute.
    const juce::File scenarios (TQX_SCENARIO_DIR);
    auto folder = profile.home.folder.getChildFile ("scenario");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (folder.getChildFile ("demo.kjv")));
    juce::var root;
    ASSERT_TRUE (juce::JSON::parse (scenarios.getChildFile ("demo.json").loadFileAsString(), root).wasOk());
    root.getDynamicObject()->getProperty ("adapter").getDynamicObject()->getProperty ("potentiometer")
        .getDynamicObject()->setProperty ("present", false);
    juce::var surface;
    ASSERT_TRUE (juce::JSON::parse (R"({ "name": "Studio Faders", "identifier": "faders-1", "script": [
        { "afterMs": 1500, "controller": 7, "value": 107 },
        { "afterMs": 2000, "controller": 14, "value": 127 },
        { "afterMs": 2500, "controller": 17, "value": 127 } ] })", surface).wasOk());
    root.getDynamicObject()->setProperty ("midiController", surface);
    const auto scenario = folder.getChildFile ("midi.json");
    ASSERT_TRUE (scenario.replaceWithText (juce::JSON::toString (root)));

    profile.WriteSettings ({ { "midiEnabled", "1" }, { "midiInputDevice", "FADERS-1" }, { "midiOutputDevice", "faders-1" } });

    Process app (TQX4_APP_PATH, ProgramEnvironment (profile, cloud.GetBaseUrl(), scenario.getFullPathName()), profile.Output());

    const juce::String received = "Virtual MIDI controller received: ";
    // Preset level 1 of the demo's group is -40 dB: the fader goes to 87,
    // both preset lamps off; then the mute lamp lights.
    const bool done = WaitUntilTrue ([&] { return profile.LogContains (received + "b0 11 7f") || ! app.IsRunning(); });
    const auto log = profile.LogFile().loadFileAsString();
    ASSERT_TRUE (done && app.IsRunning()) << log << profile.Output().loadFileAsString();

    EXPECT_TRUE (log.contains ("MIDI: Studio Faders")) << log;
    const auto lines = profile.LogLines();
    int startFeedback = -1, presetFeedback = -1, muteFeedback = -1;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (startFeedback < 0 && lines[i] == received + "b0 12 00")
            startFeedback = i;
        if (lines[i] == received + "b0 07 57" && lines[i + 1] == received + "b0 0e 00" && lines[i + 2] == received + "b0 0f 00")
            presetFeedback = i;
        if (lines[i] == received + "b0 11 7f")
            muteFeedback = i;
    }
    EXPECT_GE (startFeedback, 0) << "the group lamps at start\n" << log;
    EXPECT_GT (presetFeedback, startFeedback) << log;
    EXPECT_GT (muteFeedback, presetFeedback) << log;

    app.Signal (SIGTERM);
    const auto code = app.WaitForExit();
    ASSERT_TRUE (code.has_value());
    EXPECT_EQ (*code, 0);
}

}

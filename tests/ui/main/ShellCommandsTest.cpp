// The application's numbered commands on a controller on the simulated
// network: which exist, their keys, what each does and what it logs.

#include "controller/ControllerTestSupport.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"
#include "shell/Language.h"
#include "ui/main/ShellCommands.h"

#include <gtest/gtest.h>
#include "controller/core/SystemSetup.h"

namespace
{

// Keeps the calls in the order they arrive, so one comparison of the list checks which window
// actions ran, how often and in what sequence.
struct RecordingWindow final : ShellCommands::WindowControl
{
    juce::StringArray calls;
    void HideMainWindow() override { calls.add ("hide"); }
    void ResumeMainWindow() override { calls.add ("resume"); }
    void RegisterCommands() override { calls.add ("register"); }
};

TEST (ShellCommands, OperatingCommandsExistOnlyWithKeyboardShortcutsEnabled)
{
    // Array equality depends on order, so the checks below also fix the sequence: the window
    // commands 15 to 17 come first in both lists, and 1 to 14 follow only when shortcuts are
    // enabled.
    juce::Array<juce::CommandID> off, on;
    ShellCommands::GetAllCommands (off, false);
    ShellCommands::GetAllCommands (on, true);

    EXPECT_EQ (off, juce::Array<juce::CommandID> ({ 15, 16, 17 }));
    juce::Array<juce::CommandID> all { 15, 16, 17 };
    for (int id = 1; id <= 14; ++id)
        all.add (id);
    EXPECT_EQ (on, all);
}

TEST (ShellCommands, NamesAndDefaultKeys)
{
    struct Case
    {
        int id;
        const char* shortName;
        const char* description;
        int keyCode;   // 0: none
    };
    const Case cases[] = {
        { 1, "Toggle Mute", "Toggle mute state", juce::KeyPress::spaceKey },
        { 2, "Volume up", "Step volume up", juce::KeyPress::upKey },
        { 3, "Group up", "Step group up", juce::KeyPress::rightKey },
        { 4, "Volume down", "Step volume down", juce::KeyPress::downKey },
        { 5, "Group down", "Step group down", juce::KeyPress::leftKey },
        { 6, "Activate group 1", "Activate group 1", juce::KeyPress::numberPad1 },
        { 14, "Activate group 9", "Activate group 9", juce::KeyPress::numberPad9 },
        { 15, "Hide UI", "Hide UI", 0 },
        { 16, "Resume UI", "Resume UI", 0 },
        { 17, "Keypress enable disable", "Keypress enable disable", 0 },
    };
    for (const auto& c : cases)
    {
        // A new info starts with flags 0, so the flags check below proves that GetCommandInfo
        // marks no command as disabled or ticked.
        juce::ApplicationCommandInfo info (0);
        ShellCommands::GetCommandInfo (c.id, info);
        EXPECT_EQ (info.shortName, c.shortName) << c.id;
        EXPECT_EQ (info.description, c.description) << c.id;
        EXPECT_EQ (info.categoryName, "Button") << c.id;
        EXPECT_EQ (info.flags, 0) << c.id;
        if (c.keyCode == 0)
        {
            EXPECT_TRUE (info.defaultKeypresses.isEmpty()) << c.id;
        }
        else
        {
            // Stops the test before the first key is read from an empty list, and also rejects a
            // second default key.
            ASSERT_EQ (info.defaultKeypresses.size(), 1) << c.id;
            EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress (c.keyCode, juce::ModifierKeys::noModifiers, 0)) << c.id;
        }
    }

    // An ID outside 1 to 17 leaves the info without a name.
    juce::ApplicationCommandInfo unknown (99);
    ShellCommands::GetCommandInfo (99, unknown);
    EXPECT_TRUE (unknown.shortName.isEmpty());

    // In the user's language where the framework lists them.
    const auto* german = Utils::FindLanguage ("German");
    // The mappings are global to the process and take ownership of the new object. They have to be
    // reset at the end, or later tests would see German names.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (Utils::GetLanguageText (german->resourceName), false));
    juce::ApplicationCommandInfo mute (0);
    ShellCommands::GetCommandInfo (1, mute);
    EXPECT_EQ (mute.shortName, juce::translate ("Toggle Mute"));
    // translate returns its input when there is no entry, so the equality above would also hold
    // for an untranslated name. This check rules that out.
    EXPECT_NE (mute.shortName, "Toggle Mute");
    EXPECT_NE (mute.description, "Toggle mute state");
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

TEST (ShellCommands, EveryCommandIsLoggedHandledOrNot)
{
    SimController sim;
    RecordingWindow window;
    LogCapture log;

    // 0 and 18 lie just outside the valid range and -3 is negative: all three must return false
    // and still leave their log line.
    for (int id : { 0, 1, 15, 16, 17, 18, -3 })
    {
        const bool handled = ShellCommands::Perform (id, &sim.controller->Door(), window);
        EXPECT_EQ (handled, id >= 1 && id <= 17) << id;
        EXPECT_TRUE (log.Lines().contains ("Command ID: " + juce::String (id) + " triggered")) << id;
    }
    // Command 1 ran too but adds nothing here, as it acts on the controller and not on the window.
    EXPECT_EQ (window.calls, juce::StringArray ({ "hide", "resume", "register" }));
    EXPECT_TRUE (log.Lines().contains ("Hiding UI"));
    EXPECT_TRUE (log.Lines().contains ("Resuming UI"));
    EXPECT_TRUE (log.Lines().contains ("keypress enable / disable called"));
}

TEST (ShellCommands, VolumeStepsStayWithinTheRangeAndAlwaysNotify)
{
    SimController sim;
    RecordingWindow window;
    BroadcastCounter volume (sim->volumeBroadcaster);

    struct Case
    {
        float from;
        int id;
        float to;
    };
    // A step is 0.5: -20 goes to -19.5 or -20.5. From -0.25 a full step would reach 0.25 and is
    // held at 0; from -130 a step down stays at -130.
    const Case cases[] = {
        { -20.0f, ShellCommands::volumeUp, -19.5f },
        { -20.0f, ShellCommands::volumeDown, -20.5f },
        { 0.0f, ShellCommands::volumeUp, 0.0f },
        { -0.25f, ShellCommands::volumeUp, 0.0f },
        { -130.0f, ShellCommands::volumeDown, -130.0f },
    };
    for (const auto& c : cases)
    {
        sim->SetLevelOnThisThread (c.from);
        // Discards whatever setting the start level announced, so the count after Perform belongs
        // to the command alone.
        volume.Take();
        ShellCommands::Perform (c.id, &sim.controller->Door(), window);
        EXPECT_FLOAT_EQ (sim->GetVolume(), c.to) << c.from << " " << c.id;
        EXPECT_EQ (volume.Take(), 1) << c.from << " " << c.id;
    }
}

TEST (ShellCommands, WiredPotentiometerOwnsTheVolumeKeysChangeNothing)
{
    SimController sim;
    RecordingWindow window;
    sim.adapter.potentiometer.present = true;
    sim.adapter.potentiometer.levelDb = -40.0;
    sim.Ticks (6);
    ASSERT_TRUE (sim->GetAdapter()->IsPotentiometerConnected());
    // Differs from the potentiometer's -40, so a level of exactly -30 afterwards shows that the
    // key neither stepped it nor copied the potentiometer's.
    sim->SetLevelOnThisThread (-30.0f);
    BroadcastCounter volume (sim->volumeBroadcaster);
    volume.Take();

    for (int id : { ShellCommands::volumeUp, ShellCommands::volumeDown })
    {
        ShellCommands::Perform (id, &sim.controller->Door(), window);
        EXPECT_EQ (sim->GetVolume(), -30.0f) << id;
    }
    // Unlike a step held at the end of the range, which still notifies once, a key refused here
    // sends nothing.
    EXPECT_EQ (volume.Take(), 0);
}

TEST (ShellCommands, MuteToggleAndGroupChoice)
{
    SimController sim;
    RecordingWindow window;
    // The cases below count on three groups existing after these two calls.
    sim.Setup().AddGroup();
    sim.Setup().AddGroup();
    sim->ActivateGroup (1, false);
    // The keys read the groups from the copy the window reads.
    sim->PublishView();
    BroadcastCounter volume (sim->volumeBroadcaster);
    BroadcastCounter group (sim->groupBroadcaster);

    ShellCommands::Perform (ShellCommands::toggleMute, &sim.controller->Door(), window);
    EXPECT_TRUE (sim->IsMuted());
    EXPECT_EQ (volume.Take(), 1);
    ShellCommands::Perform (ShellCommands::toggleMute, &sim.controller->Door(), window);
    EXPECT_FALSE (sim->IsMuted());

    struct Case
    {
        int id;
        int activeAfter;
    };
    // The cases run in sequence on one controller, so each expected group depends on the row
    // before; reordering them changes the results.
    const Case cases[] = {
        { ShellCommands::groupUp, 2 },
        { ShellCommands::groupUp, 3 },
        { ShellCommands::groupUp, 3 },                          // the last group stays
        { ShellCommands::activateGroup1, 1 },
        { ShellCommands::groupDown, 1 },                        // the first group stays
        { ShellCommands::activateGroup1 + 2, 3 },               // group 3
        { ShellCommands::activateGroup1 + 8, 3 },               // group 9 does not exist
    };
    // Drops counts left from the setup, so the first case starts at zero.
    group.Take();
    for (const auto& c : cases)
    {
        ShellCommands::Perform (c.id, &sim.controller->Door(), window);
        // The group goes out behind the window; the pages hear of it after.
        ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the group sent"));
        // Delivers the notifications posted by the finished send. Without it the count could read
        // 0 here and spill into the next case.
        ASSERT_TRUE (RunPostedMessages());
        EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), c.activeAfter) << c.id;
        // One notification per command, even when the active group stays the same.
        EXPECT_EQ (group.Take(), 1) << c.id;
    }
    EXPECT_TRUE (window.calls.isEmpty());
}

TEST (ShellCommands, WithoutAControllerOnlyTheWindowCommandsAct)
{
    RecordingWindow window;
    // With a null controller, commands 1 to 14 still count as handled but have no effect, so only
    // 15 to 17 show up in the window's list.
    for (int id = 1; id <= 17; ++id)
        EXPECT_TRUE (ShellCommands::Perform (id, nullptr, window)) << id;
    EXPECT_EQ (window.calls, juce::StringArray ({ "hide", "resume", "register" }));
}

}

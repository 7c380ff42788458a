// MIDI remote control on the simulated network with the virtual MIDI
// controller: what the surface sends moves the system (and the master level
// the loudspeakers get), what the program sends back sets the surface's
// faders and lamps, and the message log the settings dialog shows.

#include "controller/ControllerTestSupport.h"

#include "controller/remote/MidiHandler.h"
#include "sim/VirtualMidiController.h"
#include "support/LogCapture.h"
#include "support/WaitFor.h"
#include "controller/core/SystemSetup.h"

namespace
{

// Takes ints so that values worked out at run time, such as 60 + i, can stand in the braces
// without a narrowing error; the cast keeps the low eight bits.
std::vector<uint8_t> Bytes (std::initializer_list<int> values)
{
    std::vector<uint8_t> b;
    for (int v : values)
        b.push_back ((uint8_t) v);
    return b;
}

//==============================================================================
TEST (MidiText, NoteNames)
{
    // The octave is the note divided by 12, less 2, and the remainder picks the name: 60 is 5 * 12
    // + 0, so C3, and 127 is 10 * 12 + 7, so G8. Notes 11 and 12 sit on either side of an octave
    // change.
    const std::pair<int, const char*> cases[] = { { 60, "C3" }, { 0, "C-2" }, { 61, "C#3" }, { 69, "A3" },
                                                  { 127, "G8" }, { 11, "B-2" }, { 12, "C-1" }, { 23, "B-1" } };
    for (auto& [note, name] : cases)
        EXPECT_EQ (MidiHandler::NoteName (note), name) << note;
}

TEST (MidiText, DescribeMessage)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // A note on with velocity 0 reads as note off. The pitch wheel puts its low seven bits first,
    // so 0 and 64 give 64 * 128 = 8192. The channel shown is the low half of the status byte plus
    // one, 0xBF being channel 16, while system messages show channel 0 and their bytes in hex.
    // Controllers 120 and 123 have texts of their own in place of the general controller line.
    const Case cases[] = {
        { Bytes ({ 0x90, 60, 100 }), "Note on C3" },
        { Bytes ({ 0x90, 60, 0 }), "Note off C3" },
        { Bytes ({ 0x83, 0, 64 }), "Note off C-2" },
        { Bytes ({ 0xC0, 5 }), "Program change 5" },
        { Bytes ({ 0xE0, 0, 64 }), "Pitch wheel 8192" },
        { Bytes ({ 0xE1, 127, 127 }), "Pitch wheel 16383" },
        { Bytes ({ 0xA0, 61, 33 }), "After touch C#3: 33" },
        { Bytes ({ 0xD2, 90 }), "Channel pressure 90" },
        { Bytes ({ 0xB0, 123, 0 }), "All notes off" },
        { Bytes ({ 0xB5, 120, 0 }), "All sound off" },
        { Bytes ({ 0xFF }), "Meta event" },
        { Bytes ({ 0xB0, 7, 100 }), "Channel: 1, Controller [7]: 100" },
        { Bytes ({ 0xBF, 17, 0 }), "Channel: 16, Controller [17]: 0" },
        { Bytes ({ 0xF0, 0x7E, 0x0A, 0xF7 }), "Channel: 0 f0 7e 0a f7" },
        { Bytes ({ 0xF8 }), "Channel: 0 f8" },
    };
    for (auto& c : cases)
        EXPECT_EQ (MidiHandler::DescribeMessage (c.bytes.data(), (int) c.bytes.size()), c.text);
}

TEST (MidiText, Timecode)
{
    EXPECT_EQ (MidiHandler::FormatTimecode (0.0), "00:00:00.000");
    EXPECT_EQ (MidiHandler::FormatTimecode (3723.456), "01:02:03.456");
    // Milliseconds are cut off, not rounded; rounding would turn 59.9999 into a full minute.
    EXPECT_EQ (MidiHandler::FormatTimecode (59.9999), "00:00:59.999");
    EXPECT_EQ (MidiHandler::FormatTimecode (25 * 3600.0 + 1.5), "01:00:01.500") << "hours count modulo 24";
}

TEST (MidiText, VolumeFeedbackValue)
{
    // The value is 127 plus the level with the fraction cut off, held within 0 to 127: -40 dB
    // gives 87, -0.5 dB gives 126, -126.5 dB gives 0, and 3 dB stays at 127.
    const std::pair<float, int> cases[] = { { 0.0f, 127 }, { -0.5f, 126 }, { -1.0f, 126 }, { -40.0f, 87 },
                                            { -126.5f, 0 }, { -127.0f, 0 }, { -128.0f, 0 }, { -130.0f, 0 },
                                            { 3.0f, 127 } };
    for (auto& [dB, value] : cases)
        EXPECT_EQ (MidiHandler::VolumeFeedbackValue (dB), value) << dB;
}

TEST (MidiText, ControlChangeStatusPerChannel)
{
    // Channels 1 to 16 become 0xB0 to 0xBF. Numbers outside are held at the nearer end, so 0 and
    // -3 count as channel 1 and 17 as channel 16.
    const std::pair<int, int> cases[] = { { 1, 0xB0 }, { 2, 0xB1 }, { 10, 0xB9 }, { 16, 0xBF }, { 0, 0xB0 }, { -3, 0xB0 }, { 17, 0xBF } };
    for (auto& [channel, status] : cases)
        EXPECT_EQ (MidiHandler::ControlChange (channel, 7, 100)[0], status) << channel;

    // 128 + 7 is 135, whose low seven bits are 7. A data byte above 127 would have its top bit set
    // and be read as a status byte.
    const auto cc = MidiHandler::ControlChange (1, 128 + 7, 255);
    EXPECT_EQ (cc[1], 7) << "seven bits of the controller number";
    EXPECT_EQ (cc[2], 127);
}

//==============================================================================
struct Midi : public ::testing::Test
{
    // The handler is given references to the controller, the settings and the surface, so it is
    // declared after them and would be destroyed before them even without TearDown.
    SimController sim;
    RecordingUi ui;
    VirtualMidiController surface;
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<MidiHandler> handler;

    void SetUp() override
    {
        sim->SetUi (&ui);
        sim.Tick();
        ASSERT_TRUE (sim->IsAdapterPresent());
        juce::PropertiesFile::Options options;
        // The settings file lies in the simulation's own home folder, so a test starts from no
        // stored MIDI settings but those it writes.
        options.applicationName = "TQXv4";
        options.filenameSuffix = "cfg";
        settings = std::make_unique<juce::PropertiesFile> (sim.home.folder.getChildFile ("TQXv4.cfg"), options);
    }

    void TearDown() override
    {
        // The controller's pointer to the handler goes first, so that no feedback can reach a
        // destroyed handler. The handler is then destroyed while the controller, settings and
        // surface it was given still exist.
        sim->SetRemoteFeedback (nullptr);
        handler.reset();
        sim->SetUi (nullptr);
    }

    // MIDI on, the surface chosen for input and output, the handler made.
    void Start (bool enabled = true)
    {
        settings->setValue ("midiEnabled", enabled);
        // Written in another case than the output's identifier on purpose: the device is found
        // whatever the case.
        settings->setValue ("midiInputDevice", "VIRTUAL-midi-1");
        settings->setValue ("midiOutputDevice", "virtual-midi-1");
        // Announces the changes before the handler exists, so that none is left over to make it
        // reload later.
        settings->dispatchPendingMessages();
        handler = std::make_unique<MidiHandler> (*sim, *settings, surface);
        sim->SetRemoteFeedback (handler.get());
    }

    // A setting changed as the dialog changes it; the handler hears the file.
    void Set (const char* key, const juce::var& value)
    {
        // Setting a value only queues the change message; dispatching it here means that the
        // handler has reloaded by the time Set returns.
        settings->setValue (key, value);
        settings->dispatchPendingMessages();
    }

    void Send (int controllerNumber, int value, int channel = 1)
    {
        EXPECT_TRUE (surface.SendControlChange (channel, controllerNumber, value));
        // One delivery takes a bounded number of messages, so it is repeated until nothing is
        // left. A test that wants messages to pile up has to call the surface directly.
        while (handler->DeliverPendingMessages() > 0) {}
    }

    // A group goes out behind the window; its feedback follows on the message thread.
    void WaitForTheGroup()
    {
        EXPECT_TRUE (WaitUntilTrue ([this] { return ! sim->IsSendingUserActions(); }, "the group sent"));
        EXPECT_TRUE (RunPostedMessages());
    }

    // The setup's groups, as the window and the remote see them: the copy
    // the controller publishes.
    void Groups (int count)
    {
        while (sim.Setup().GetGroupCount() < count)
            sim.Setup().AddGroup();
        // Group numbers start at 1. Setting the active one after the adding gives a known start,
        // whichever group AddGroup leaves active.
        sim.Setup().SetActiveGroupIndex (1);
        sim->PublishView();
    }

    // With no level sent the result is an empty string, so a comparison fails with a readable
    // message where back() on an empty list would be undefined.
    std::string LastMasterLevel() const
    {
        const auto levels = sim.RequestsStartingWith ("FF 1F");
        return levels.empty() ? std::string() : levels.back();
    }
};

TEST_F (Midi, DisabledMidiLogsMapsAndSendsNothing)
{
    Start (false);
    ASSERT_FALSE (handler->HasInput()) << "nothing opened when disabled";
    sim->SetLevelOnThisThread (-30.0f);

    // Called directly and with the result ignored, because Send expects the surface to accept the
    // message and no input is open here.
    surface.SendControlChange (1, 7, 100);
    handler->DeliverPendingMessages();
    EXPECT_TRUE (handler->GetMessageLog().isEmpty());
    EXPECT_EQ (sim->GetVolume(), -30.0f);

    handler->SendAllFeedback();
    EXPECT_TRUE (surface.GetReceived().empty());
}

TEST_F (Midi, NothingOpensWhileDisabledOnAFreshStart)
{
    // The key midiEnabled is never written in this test, so a missing key has to count as off,
    // even with a known device chosen.
    settings->setValue ("midiInputDevice", "virtual-midi-1");
    handler = std::make_unique<MidiHandler> (*sim, *settings, surface);
    EXPECT_FALSE (handler->HasInput());
    EXPECT_FALSE (handler->HasOutput());
    EXPECT_FALSE (surface.IsInputOpen());
}

TEST_F (Midi, LogLineAndTheTenLineLimit)
{
    Start();
    // Log times are counted from this start: a message stamped 4723.456 shows as 3723.456 seconds,
    // or 01:02:03.456.
    handler->SetStartSeconds (1000.0);
    surface.SendBytes (Bytes ({ 0xB0, 7, 100 }), 1000.0 + 3723.456);
    handler->DeliverPendingMessages();
    ASSERT_EQ (handler->GetMessageLog().size(), 1);
    EXPECT_EQ (handler->GetMessageLog()[0], "01:02:03.456  -  Channel: 1, Controller [7]: 100 (Virtual MIDI Controller)");

    // With the first message these make eleven, one more than the log holds. The lines left run
    // from note 60 at second 1 to note 69 at second 10.
    for (int i = 0; i < 10; ++i)
        surface.SendBytes (Bytes ({ 0x90, 60 + i, 100 }), 1001.0 + i);
    handler->DeliverPendingMessages();
    const auto log = handler->GetMessageLog();
    ASSERT_EQ (log.size(), 10);
    EXPECT_EQ (log[0], "00:00:01.000  -  Note on C3 (Virtual MIDI Controller)") << "the oldest went";
    EXPECT_EQ (log[9], "00:00:10.000  -  Note on A3 (Virtual MIDI Controller)");
}

TEST_F (Midi, LogBroadcasterTellsTheDialog)
{
    Start();
    BroadcastCounter logChanges (handler->logBroadcaster);
    Send (1, 5);
    EXPECT_EQ (logChanges.Take(), 1);
}

// The value 127 stands for the maximum itself, so with a limit of -10 dB it gives -10. With the
// maximum at 0 a step is one decibel: 100 lies 27 below 127 and gives -27 dB.
struct VolumeCase
{
    int value;
    float maxLimit;
    float expected;
};

class MidiVolume : public Midi, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P (MidiVolume, ValueIsDecibelsBelowTheTop)
{
    const auto& c = GetParam();
    Start();
    sim.Setup().SetVolumeMaxLimit (c.maxLimit);
    // The window reads the maximum from the copy the bus side publishes.
    sim->PublishView();
    BroadcastCounter volumeChanges (sim->volumeBroadcaster);
    sim.network.ClearLogs();

    Send (7, c.value);
    // The controller's own level has changed as soon as the message is delivered; the setup and
    // the loudspeakers are checked after the wait, as they follow later.
    EXPECT_EQ (sim->GetVolume(), c.expected);
    // The level goes out behind the window, and the setup keeps it.
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the level sent"));
    EXPECT_EQ (sim.Setup().GetVolume(), c.expected);
    // Levels at or below kMuteDb are expected on the bus as kMuteDb itself.
    EXPECT_EQ (LastMasterLevel(), MasterLevelRequest (c.expected <= MainController::kMuteDb ? MainController::kMuteDb : c.expected));
    EXPECT_EQ (volumeChanges.Take(), 1);
}

INSTANTIATE_TEST_SUITE_P (Values, MidiVolume, ::testing::Values (
    VolumeCase { 127, 0.0f, 0.0f },
    VolumeCase { 0, 0.0f, -127.0f },
    VolumeCase { 100, 0.0f, -27.0f },
    VolumeCase { 127, -10.0f, -10.0f }));

TEST_F (Midi, OtherChannelAndSystemMessagesAreLoggedNotMapped)
{
    Start();
    sim->SetLevelOnThisThread (-30.0f);
    // The surface sends on channel 2 while the handler listens on channel 1. The system message
    // after it carries the same 7 and 100 as plain data, which must not be mistaken for a volume
    // change.
    Send (7, 100, 2);
    surface.SendBytes (Bytes ({ 0xF0, 7, 100, 0xF7 }));
    handler->DeliverPendingMessages();
    EXPECT_EQ (handler->GetMessageLog().size(), 2);
    EXPECT_EQ (sim->GetVolume(), -30.0f);

    Set ("midiChannel", 2);
    Send (7, 100, 2);
    EXPECT_EQ (sim->GetVolume(), -27.0f);
}

TEST_F (Midi, MuteAnyNonZeroValue)
{
    Start();
    // The value sets the state and does not toggle it: any value but 0 mutes and 0 unmutes. The
    // lamp gets the full 127 although only 1 was sent.
    Send (17, 1);
    EXPECT_TRUE (sim->IsMuted());
    EXPECT_EQ (surface.GetControlValue (1, 17), 127) << "the mute lamp follows";
    Send (17, 0);
    EXPECT_FALSE (sim->IsMuted());
    EXPECT_EQ (surface.GetControlValue (1, 17), 0);
}

TEST_F (Midi, GroupChangeByValue)
{
    Start();
    Groups (3);
    ASSERT_EQ (sim.Setup().GetActiveGroupIndex(), 1);

    // On number 16 the value is the group number, so with three groups 1 to 3 are accepted and
    // both 0 and 4 fall outside.
    Send (16, 0);
    Send (16, 4);
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 1) << "0 and values above the group count are ignored";

    Send (16, 2);
    WaitForTheGroup();
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 2);
    // Group lamps start at number 18 for group 1, so group 2 is on 19, and the old group's lamp
    // has to go out.
    EXPECT_EQ (surface.GetControlValue (1, 19), 127) << "group 2's lamp";
    EXPECT_EQ (surface.GetControlValue (1, 18), 0);
}

TEST_F (Midi, GroupButtonsActEvenWithValueZeroAndKeepTheVolumeWithinTheMaximum)
{
    Start();
    Groups (4);
    sim->SetLevelOnThisThread (-20.0f);
    // The maximum now lies below the level of -20 dB, so the group change has to bring the level
    // down to -25 as well.
    sim.Setup().SetVolumeMaxLimit (-25.0f);
    // The window reads the maximum from the copy the bus side publishes.
    sim->PublishView();
    sim->PublishView();
    BroadcastCounter groupChanges (sim->groupBroadcaster);
    surface.ClearReceived();

    Send (20, 0);   // group 3
    WaitForTheGroup();
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 3);
    EXPECT_EQ (sim->GetVolume(), -25.0f);
    EXPECT_EQ (sim.Setup().GetVolume(), -25.0f);
    EXPECT_EQ (LastMasterLevel(), MasterLevelRequest (-25.0f));
    EXPECT_EQ (groupChanges.Take(), 1);
    EXPECT_EQ (surface.GetControlValue (1, 20), 127);
    // The fader follows the lowered level: 127 - 25 = 102.
    EXPECT_EQ (surface.GetControlValue (1, 7), 102);

    Send (22, 127);   // group 5 of four
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 3);
}

TEST_F (Midi, PresetLevels)
{
    Start();
    // Presets 1 and 2 are called up by the numbers 14 and 15.
    sim.Setup().GetActiveGroup()->SetVolumePreset (1, -40.0f);
    sim.Setup().GetActiveGroup()->SetVolumePreset (2, -50.0f);
    sim->SetLevelOnThisThread (-20.0f);

    Send (14, 0);
    EXPECT_EQ (sim->GetVolume(), -20.0f) << "value 0 does nothing";

    surface.ClearReceived();
    Send (15, 127);
    EXPECT_EQ (sim->GetVolume(), -50.0f);
    const auto received = surface.GetReceived();
    // Volume feedback is three messages in a fixed order: the fader at 127 - 50 = 77, then a zero
    // for both preset numbers.
    ASSERT_EQ (received.size(), 3u);
    EXPECT_EQ (received[0], Bytes ({ 0xB0, 7, 77 }));
    EXPECT_EQ (received[1], Bytes ({ 0xB0, 14, 0 }));
    EXPECT_EQ (received[2], Bytes ({ 0xB0, 15, 0 }));
}

TEST_F (Midi, SharedNumberActsOnceInTheOrderMuteFirst)
{
    Start();
    // Volume now shares number 17 with mute. Had the message acted as both, its value 100 would
    // also have moved the level from -30 to -27 dB.
    Set ("volumeMessageId", 17.0);
    sim->SetLevelOnThisThread (-30.0f);
    Send (17, 100);
    EXPECT_TRUE (sim->IsMuted());
    EXPECT_EQ (sim->GetVolume(), -30.0f);
}

TEST_F (Midi, FeedbackMessages)
{
    Start();
    Groups (7);
    // Lamps exist for groups 1 to 5, on the numbers 18 to 22. Group 7 therefore has none to light,
    // but the five zeros still go out so that no old lamp stays on.
    sim.Setup().SetActiveGroupIndex (7);
    sim->PublishView();
    surface.ClearReceived();
    handler->SendGroupFeedback();
    auto received = surface.GetReceived();
    ASSERT_EQ (received.size(), 5u) << "five zeros and no lamp for group 7";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (received[(size_t) i], Bytes ({ 0xB0, 18 + i, 0 }));

    Set ("midiChannel", 16);
    surface.ClearReceived();
    sim->SetLevelOnThisThread (-128.0f);
    handler->SendVolumeFeedback();
    received = surface.GetReceived();
    ASSERT_EQ (received.size(), 3u);
    EXPECT_EQ (received[0], Bytes ({ 0xBF, 7, 0 })) << "below -127 dB the fader goes to the bottom";

    // Feedback for channel 0 goes out on channel 1, whose status byte is 0xB0.
    Set ("midiChannel", 0);
    surface.ClearReceived();
    handler->SendMuteFeedback();
    EXPECT_EQ (surface.GetReceived().at (0), Bytes ({ 0xB0, 17, 0 }));
}

TEST_F (Midi, OtherSettingsReloadTheMidiSettings)
{
    Start();
    EXPECT_EQ (handler->GetChannel(), 1);
    // Both values are set before the one dispatch, so the MIDI channel has to be picked up from a
    // change message that also stands for the theme.
    settings->setValue ("midiChannel", 5);
    settings->setValue ("theme", "light");
    settings->dispatchPendingMessages();
    EXPECT_EQ (handler->GetChannel(), 5);
    EXPECT_EQ (surface.GetOpenInputCount(), 1) << "the open surface stays open";

    surface.AddOtherDevice ("Keyboard", "kbd-1");
    Set ("midiInputDevice", "kbd-1");
    EXPECT_EQ (handler->GetInputIdentifier(), "kbd-1");
    Set ("midiInputDevice", "nothing-like-it");
    EXPECT_EQ (handler->GetInputIdentifier(), "kbd-1") << "no such device: the input stays";

    // Switching MIDI off later keeps the open input, unlike a start with MIDI off, which opens
    // nothing.
    Set ("midiEnabled", false);
    EXPECT_TRUE (handler->HasInput());
    Set ("midiEnabled", true);
    EXPECT_TRUE (handler->HasOutput());
}

TEST_F (Midi, InputThatCannotOpenIsReported)
{
    // The faults are set before Start because the devices are opened when the handler is made.
    surface.faults.inputOpenFails = true;
    surface.faults.outputOpenFails = true;
    Start();
    EXPECT_FALSE (handler->HasInput());
    EXPECT_FALSE (handler->HasOutput());
    // Both devices fail to open, yet only the input is reported to the user.
    ASSERT_EQ (ui.messages.size(), 1);
    EXPECT_EQ (ui.messages[0], "Error: Failed to open midi input device: Virtual MIDI Controller");
    handler->SendAllFeedback();   // nowhere to go, nothing happens
}

TEST_F (Midi, AFloodIsTakenAFewAtATimeAndTheExcessDropped)
{
    Start();
    LogCapture log;
    // Nothing is delivered during this loop, so the queue fills to its limit and the last 500
    // messages find no room.
    for (int i = 0; i < MidiHandler::kMaxPendingMessages + 500; ++i)
        surface.SendControlChange (1, 1, i & 0x7F);
    EXPECT_EQ (handler->GetDroppedMessageCount(), 500);

    EXPECT_EQ (handler->DeliverPendingMessages(), MidiHandler::kMaxMessagesPerDelivery);
    EXPECT_TRUE (log.Contains ("MIDI input: 500 messages dropped")) << log.Lines().joinIntoString ("\n");
    // Starts with the first delivery, already taken above, so that the sum covers all the messages
    // the queue kept.
    int total = MidiHandler::kMaxMessagesPerDelivery;
    while (const int n = handler->DeliverPendingMessages())
    {
        EXPECT_LE (n, MidiHandler::kMaxMessagesPerDelivery);
        total += n;
    }
    EXPECT_EQ (total, MidiHandler::kMaxPendingMessages);
    EXPECT_EQ (handler->GetMessageLog().size(), 10);
}

TEST_F (Midi, AFaderFloodCostsOneLevelPerTurnAndEndsAtTheLastValue)
{
    Start();
    sim.network.ClearLogs();
    // A sweep down and up again, as a motor fader's flood: volume on 7.
    std::vector<int> values;
    // The last index is 599, and 599 % 128 = 87, so the sweep ends at 87 - 127 = -40 dB.
    for (int i = 0; i < 600; ++i)
        values.push_back (i < 300 ? 127 - i % 128 : i % 128);
    // Bypasses Send, which would empty the queue after every message and leave no flood to take in
    // portions.
    for (auto v : values)
        surface.SendControlChange (1, MidiHandler::Defaults::volume, v);

    int turns = 0;
    while (handler->DeliverPendingMessages() > 0)
        ++turns;
    // Division rounded up: if a turn took 64 messages, 600 would need (600 + 63) / 64 = 10 turns.
    // The sum holds only while all 600 fit into the queue.
    EXPECT_EQ (turns, (600 + MidiHandler::kMaxMessagesPerDelivery - 1) / MidiHandler::kMaxMessagesPerDelivery);
    // The levels go out behind the window, a waiting one giving way to the next.
    ASSERT_TRUE (WaitUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the levels sent"));
    const auto levelsSent = sim.RequestsStartingWith ("FF 1F").size();
    EXPECT_GE (levelsSent, 1u);
    EXPECT_LE (levelsSent, (size_t) turns) << "at most one level per turn";
    ASSERT_EQ (values.back(), 87);
    EXPECT_FLOAT_EQ (sim->GetVolume(), -40.0f) << "the level the fader stopped at";
    // -40 dB is a factor of 0.01. With full scale at 2 to the power of 23 that is 83886, or 01 47
    // AE in hex.
    EXPECT_EQ (LastMasterLevel(), "FF 1F 01 47 AE");   // 0.01 of full scale
    // Every message is still logged: the log ends with the flood's last
    // messages in order, not with the last one of each turn.
    const auto log = handler->GetMessageLog();
    ASSERT_EQ (log.size(), MidiHandler::kMaxLogLines);
    for (int i = 0; i < log.size(); ++i)
    {
        const auto value = values[values.size() - (size_t) log.size() + (size_t) i];
        // The bracket after the value ends the number, so that looking for 8 would not be
        // satisfied by 87.
        EXPECT_TRUE (log[i].contains ("Controller [7]: " + juce::String (value) + " (")) << i << ": " << log[i];
    }
}

}

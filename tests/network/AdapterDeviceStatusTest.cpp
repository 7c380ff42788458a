/*
 * Exercises how an adapter device turns ping replies into online state, presence flags, meter
 * levels, knob steps and remote commands. AdapterBench puts the device in front of a virtual
 * adapter whose fields and event queue a test changes before a Tick, while ScriptedAdapterBench
 * feeds it reply items written out in hex. Knob and remote events wait in the device until a Take
 * call fetches them. A ChangeCounter must exist before the Tick or Reply whose messages it should
 * count, and its Deliver returns the running total, not the number of new messages.
 */
#include "AdapterDeviceTestSupport.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

//==============================================================================
TEST (AdapterPing, RetriesOnceBeforeGoingOffline)
{
    // One ignored ping costs a second request but keeps the adapter online. With two ignored, the
    // device stops after the second request and goes offline without trying a third.
    struct { int ignored; bool answered; size_t pings; } cases[] { { 0, true, 1 }, { 1, true, 2 }, { 2, false, 2 } };
    for (const auto& c : cases)
    {
        AdapterBench bench;
        ASSERT_TRUE (bench.Connect());
        // Drops the traffic of Connect, so that the request list compared below holds the pings
        // alone.
        bench.bus.network.ClearLogs();
        bench.bus.adapter.pingsIgnored = c.ignored;

        EXPECT_EQ (bench.adapter.Ping(), c.answered) << c.ignored;
        EXPECT_EQ (bench.bus.Requests(), std::vector<std::string> (c.pings, "01 08")) << c.ignored;
        EXPECT_EQ (bench.adapter.IsOnline(), c.answered) << c.ignored;
    }
}

TEST (AdapterPing, UnansweredPingResetsTheStatus)
{
    AdapterBench bench;
    bench.bus.adapter.potentiometer = { true, -20.0 };
    bench.bus.adapter.microphone.rmsRaw = 0x40000000;
    ASSERT_TRUE (bench.Connect());
    // The potentiometer needs four reports before it counts as connected, hence four ticks before
    // the starting state can be checked.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (bench.Tick());
    ASSERT_TRUE (bench.adapter.IsPotentiometerConnected());
    ASSERT_TRUE (bench.adapter.IsMicConnected());
    ASSERT_EQ (bench.adapter.GetMicRmsLevel(), -6);

    ChangeCounter potentiometer (bench.adapter.GetPotentiometerPresenceBroadcaster());
    ChangeCounter microphone (bench.adapter.GetMicrophonePresenceBroadcaster());
    bench.bus.adapter.silent = true;
    EXPECT_FALSE (bench.Tick());

    EXPECT_FALSE (bench.adapter.IsOnline());
    EXPECT_FALSE (bench.adapter.IsPotentiometerConnected());
    EXPECT_FALSE (bench.adapter.IsMicConnected());
    // After the reset the meters read -186, their lowest value, and the potentiometer goes back to
    // its initial -14 dB instead of keeping the last -20 dB.
    EXPECT_EQ (bench.adapter.GetMicRmsLevel(), -186);
    EXPECT_EQ (bench.adapter.GetMicPeakLevel(), -186);
    EXPECT_EQ (bench.adapter.GetPotentiometerLevel(), -14.0f);
    EXPECT_EQ (potentiometer.Deliver(), 1) << "pages hear that the potentiometer went with the adapter";
    EXPECT_EQ (microphone.Deliver(), 1);
}

// Setting the busy flag hides the potentiometer at once, before any ping. Ping then fails without
// sending a request and leaves the device offline.
TEST (AdapterPing, BusyAdapterReportsOfflineAndIsNotAsked)
{
    AdapterBench bench;
    bench.bus.adapter.potentiometer = { true, -20.0 };
    ASSERT_TRUE (bench.Connect());
    for (int i = 0; i < 4; ++i)
        bench.Tick();
    ASSERT_TRUE (bench.adapter.IsPotentiometerConnected());

    bench.adapter.SetBusy (true);
    EXPECT_FALSE (bench.adapter.IsPotentiometerConnected());
    bench.bus.network.ClearLogs();
    EXPECT_FALSE (bench.adapter.Ping());
    EXPECT_TRUE (bench.bus.Requests().empty());
    EXPECT_FALSE (bench.adapter.IsOnline());
    bench.adapter.SetBusy (false);
}

//==============================================================================
TEST (AdapterPotentiometer, PresentAfterFourReports)
{
    ScriptedAdapterBench one;
    ChangeCounter changes (one.adapter.GetPotentiometerPresenceBroadcaster());
    // Item 30 reports a potentiometer and item 31 reports none. The count runs over items, not
    // replies, so four of them in a single reply are enough.
    one.Reply ("30 30 30 30");
    EXPECT_TRUE (one.adapter.IsPotentiometerConnected());
    EXPECT_GE (changes.Deliver(), 1);
    const int told = changes.count;
    one.Reply ("30 30");
    EXPECT_EQ (changes.Deliver(), told) << "no more messages once present";

    ScriptedAdapterBench four;
    for (int i = 1; i <= 4; ++i)
    {
        four.Reply ("30");
        EXPECT_EQ (four.adapter.IsPotentiometerConnected(), i == 4) << i;
    }

    ChangeCounter gone (four.adapter.GetPotentiometerPresenceBroadcaster());
    // Going away needs no confirmation: a single 31 clears the presence that took four 30 items to
    // build up.
    four.Reply ("31");
    EXPECT_FALSE (four.adapter.IsPotentiometerConnected());
    EXPECT_EQ (gone.Deliver(), 1);
    four.Reply ("31");
    EXPECT_EQ (gone.Deliver(), 1) << "gone twice is one change";

    // Four 30 items arrive here, but the 31 splits them into three and one, and neither run
    // reaches four.
    four.Reply ("30 30 30 31 30");
    EXPECT_FALSE (four.adapter.IsPotentiometerConnected()) << "a gone item starts the count again";
}

struct PotentiometerCase
{
    // Signed value of the level item in tenths of a decibel, 20 below the stored level: -35 is
    // stored as -35 + 20 = -15, which is -1.5 dB.
    int32_t itemValue;
    // Exact comparison works because multiples of 0.5 have an exact float representation.
    float dB;
};

class AdapterPotentiometerLevel : public ::testing::TestWithParam<PotentiometerCase> {};

TEST_P (AdapterPotentiometerLevel, ReadsTheHalfDecibelStepAtOrBelow)
{
    ScriptedAdapterBench bench;
    // The item carries its value as four bytes, highest first. For -35 they are FF FF FF DD, and
    // the last byte equals the code of the RMS item, so the parser has to consume the whole value
    // before it looks for the next item.
    const auto v = (uint32_t) GetParam().itemValue;
    bench.Reply (ToHex ({ 0xDF, (uint8_t) (v >> 24), (uint8_t) (v >> 16), (uint8_t) (v >> 8), (uint8_t) v }));
    EXPECT_EQ (bench.adapter.GetPotentiometerLevel(), GetParam().dB);
}

// Levels between two half-decibel steps go down: -33 is stored as -13, or -1.3 dB, and reads as
// -1.5. The lowest step is -120 dB, and anything below reads as -130, meaning off. INT_MAX guards
// the offset: adding 20 in 32 bits would overflow, yet the result must be the 0 dB limit.
INSTANTIATE_TEST_SUITE_P (Values, AdapterPotentiometerLevel, ::testing::Values (
    PotentiometerCase { -35, -1.5f },          // stored -15
    PotentiometerCase { -1215, -119.5f },      // stored -1195
    PotentiometerCase { -1230, -130.0f },      // below -120 dB: off
    PotentiometerCase { -1221, -130.0f },      // stored -1201: off
    PotentiometerCase { -1220, -120.0f },
    PotentiometerCase { 50, 0.0f },            // stored +70: never above 0 dB
    PotentiometerCase { -20, 0.0f },
    PotentiometerCase { -33, -1.5f },          // -1.3 dB
    PotentiometerCase { -34, -1.5f },          // -1.4 dB
    PotentiometerCase { -25, -0.5f },
    PotentiometerCase { INT_MAX, 0.0f },
    PotentiometerCase { INT_MIN, -130.0f }),
    [] (const auto& info) { return "value" + std::to_string (info.index); });

// The first message comes from the move off the initial -14 dB to -20 dB. The second Tick repeats
// the same level, so the total stays at 1 until the level becomes -30.5.
TEST (AdapterPotentiometer, LevelMessageOnlyWhenTheLevelChanges)
{
    AdapterBench bench;
    bench.bus.adapter.potentiometer = { true, -20.0 };
    ASSERT_TRUE (bench.Connect());
    ChangeCounter level (bench.adapter.GetPotentiometerLevelBroadcaster());
    bench.Tick();
    EXPECT_EQ (level.Deliver(), 1);
    EXPECT_EQ (bench.adapter.GetPotentiometerLevel(), -20.0f);
    bench.Tick();
    EXPECT_EQ (level.Deliver(), 1);
    bench.bus.adapter.potentiometer.levelDb = -30.5;
    bench.Tick();
    EXPECT_EQ (level.Deliver(), 2);
    EXPECT_EQ (bench.adapter.GetPotentiometerLevel(), -30.5f);
}

// The same single detent gives one step in the "one_detent" case, where no potentiometer is wired.
TEST (AdapterPotentiometer, KnobStepsWaitWhileAPotentiometerIsWired)
{
    AdapterBench bench;
    bench.bus.adapter.potentiometer.present = true;
    ASSERT_TRUE (bench.Connect());
    bench.bus.adapter.TurnKnob (1);
    EXPECT_EQ (bench.TickAndTakeSteps(), 0);
}

//==============================================================================
TEST (AdapterMicrophone, PresenceAndMeters)
{
    AdapterBench bench;
    bench.bus.adapter.microphone.present = false;
    ASSERT_TRUE (bench.Connect());
    ChangeCounter presence (bench.adapter.GetMicrophonePresenceBroadcaster());
    // The device starts without a microphone, so a first reply that reports none is no change and
    // sends no message.
    bench.Tick();
    EXPECT_FALSE (bench.adapter.IsMicConnected());
    EXPECT_EQ (presence.Deliver(), 0);

    bench.bus.adapter.microphone.present = true;
    bench.bus.adapter.microphone.rmsRaw = 0x20000000;
    bench.bus.adapter.microphone.peakRaw = 0x40000000;
    // One reply is enough to change microphone presence in either direction, unlike the four
    // reports a potentiometer needs.
    bench.Tick();
    EXPECT_TRUE (bench.adapter.IsMicConnected());
    EXPECT_EQ (presence.Deliver(), 1);
    EXPECT_EQ (bench.adapter.GetMicRmsLevel(), -12);
    EXPECT_EQ (bench.adapter.GetMicPeakLevel(), -6);

    bench.bus.adapter.microphone.present = false;
    bench.Tick();
    EXPECT_FALSE (bench.adapter.IsMicConnected());
    EXPECT_EQ (presence.Deliver(), 2);
    EXPECT_EQ (bench.adapter.GetMicRmsLevel(), -186) << "the meters fall with the microphone";
    EXPECT_EQ (bench.adapter.GetMicPeakLevel(), -186);
}

TEST (AdapterMicrophone, MeterDecibels)
{
    struct { uint32_t raw; int dB; } cases[] {
        { 0x40000000, -6 }, { 0x20000000, -12 }, { 0x7FFFFFFF, 0 }, { 0x00010000, -90 },
        { 1, -186 }, { 0, -186 }, { 0xFFFFFFFB, -186 },    // nothing or a negative value counts as 1
    };
    for (const auto& c : cases)
    {
        ScriptedAdapterBench bench;
        const auto r = c.raw;
        const auto bytes = ToHex ({ (uint8_t) (r >> 24), (uint8_t) (r >> 16), (uint8_t) (r >> 8), (uint8_t) r });
        bench.Reply ("32 DD " + bytes + " DE " + bytes);
        EXPECT_EQ (bench.adapter.GetMicRmsLevel(), c.dB) << std::hex << c.raw;
        EXPECT_EQ (bench.adapter.GetMicPeakLevel(), c.dB) << std::hex << c.raw;
    }
}

//==============================================================================
// Knob detents per status reply (negative: counter-clockwise) and the volume
// steps the controller takes after each.
struct KnobCase
{
    const char* what;
    int build;
    // One entry per reply; a 0 stands for a reply without knob events.
    std::vector<int> detents;
    // Must have as many entries as detents, since the test takes the steps once after each reply.
    std::vector<int> steps;
};

class AdapterKnob : public ::testing::TestWithParam<KnobCase> {};

TEST_P (AdapterKnob, StepsAccelerateWhileTheKnobTurns)
{
    AdapterBench bench;
    bench.bus.adapter.firmwareBuild = GetParam().build;
    ASSERT_TRUE (bench.Connect());

    std::vector<int> steps;
    for (int d : GetParam().detents)
    {
        bench.bus.adapter.TurnKnob (d);
        steps.push_back (bench.TickAndTakeSteps());
    }
    EXPECT_EQ (steps, GetParam().steps);
}

// The step size follows the number of detents in an unbroken turn: 1 for the first, 0 for the
// second, 2 from the third to the seventh, 10 from the eighth to the twelfth and 20 from the
// thirteenth. A reply gives the size reached by its last detent, so { 2, 1 } yields 0 at count two
// and then 2 at count three. A reply without detents resets the count, as { 3, 0, 1 } shows with
// 2, 0, 1.
INSTANTIATE_TEST_SUITE_P (Turns, AdapterKnob, ::testing::Values (
    KnobCase { "one_detent", 4167, { 1 }, { 1 } },
    KnobCase { "two_then_one", 4167, { 2, 1 }, { 0, 2 } },
    KnobCase { "down", 4167, { -1, -2 }, { -1, -2 } },
    KnobCase { "accelerating", 4167, { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 },
                                     { 1, 0, 2, 2, 2, 2, 2, 10, 10, 10, 10, 10, 20, 20 } },
    KnobCase { "pause_starts_again", 4167, { 3, 0, 1 }, { 2, 0, 1 } },
    KnobCase { "many_in_one_reply", 4167, { 13, 1 }, { 20, 20 } },
    KnobCase { "old_build", 2900, { 1, 1, 1, 0, -1 }, { 1, 0, 2, 0, -1 } },
    KnobCase { "at_build_3000", 3000, { 1, 1, 1 }, { 1, 0, 2 } }),
    [] (const auto& info) { return std::string (info.param.what); });

TEST (AdapterKnob, FloodOfEventsIsBounded)
{
    AdapterBench bench;
    ASSERT_TRUE (bench.Connect());
    bench.bus.adapter.TurnKnob (5000);

    int ticks = 0;
    // The limit of 1000 ticks ends the loop if the queue never drains; the checks below would then
    // fail because steps keep coming.
    while (bench.bus.adapter.GetQueuedEventCount() > 0 && ticks < 1000)
    {
        ASSERT_TRUE (bench.Tick()) << "every reply fits its frame";
        const int steps = bench.adapter.TakeVolumeSteps();
        EXPECT_GE (steps, 0);
        EXPECT_LE (steps, 20);
        ++ticks;
    }
    EXPECT_GT (ticks, 1) << "the flood came over several replies";
    // This empty reply is also the pause that resets the detent count, so the single detent that
    // follows gives 1 step and not 20.
    EXPECT_EQ (bench.TickAndTakeSteps(), 0);
    bench.bus.adapter.TurnKnob (1);
    EXPECT_EQ (bench.TickAndTakeSteps(), 1) << "after the flood the knob starts slow again";
}

// The event text follows the toggle still pending, not the total number of presses. The first
// press is taken, which clears the toggle; of the next two, one sets it and the other clears it
// again, so the text ends on "UnMute".
TEST (AdapterKnob, PressTogglesMute)
{
    AdapterBench bench;
    ASSERT_TRUE (bench.Connect());

    bench.bus.adapter.PressKnob();
    bench.Tick();
    EXPECT_TRUE (bench.adapter.HasPendingEvents());
    EXPECT_EQ (bench.adapter.GetLastEvent(), "Mute");
    EXPECT_EQ (bench.adapter.TakeMuteToggle(), 1);
    EXPECT_FALSE (bench.adapter.HasPendingEvents());

    bench.bus.adapter.PressKnob();
    bench.bus.adapter.PressKnob();
    bench.Tick();
    EXPECT_EQ (bench.adapter.GetLastEvent(), "UnMute");
    EXPECT_EQ (bench.adapter.TakeMuteToggle(), 0) << "two presses cancel out";
}

// Nothing is taken between the two ticks, so the mute is still pending when the turn arrives. Five
// detents would otherwise give 2 steps; here the turn cancels the mute and moves by just 1.
TEST (AdapterKnob, TurnAfterAPendingMuteMovesOneStepAndDropsTheMute)
{
    AdapterBench bench;
    ASSERT_TRUE (bench.Connect());
    bench.bus.adapter.PressKnob();
    bench.Tick();
    bench.bus.adapter.TurnKnob (5);
    bench.Tick();
    EXPECT_EQ (bench.adapter.TakeMuteToggle(), 0);
    EXPECT_EQ (bench.adapter.TakeVolumeSteps(), 1);
}

struct RemoteCase
{
    const char* what;
    std::function<void (VirtualTqxAdapter&)> send;
    // Expected group step: 1 up, -1 down, and 0 for volume and mute commands, which still count as
    // pending events.
    int groupStep;
    const char* lastEvent;
};

class AdapterRemote : public ::testing::TestWithParam<RemoteCase> {};

TEST_P (AdapterRemote, CommandsOfNewBuilds)
{
    AdapterBench bench;
    ASSERT_TRUE (bench.Connect());
    GetParam().send (bench.bus.adapter);
    bench.Tick();
    EXPECT_TRUE (bench.adapter.HasPendingEvents());
    EXPECT_EQ (bench.adapter.GetLastEvent(), GetParam().lastEvent);
    EXPECT_EQ (bench.adapter.TakeGroupStep(), GetParam().groupStep);
    EXPECT_EQ (bench.adapter.TakeGroupStep(), 0) << "taken once";
}

using Remote = VirtualTqxAdapter::Remote;
// The "alt" rows inject a second raw value for the same group command, and 0x080003 is the upper
// end of the volume-up values: 0x080004 is among the unknown ones in the next test.
INSTANTIATE_TEST_SUITE_P (Commands, AdapterRemote, ::testing::Values (
    RemoteCase { "group_up", [] (auto& a) { a.SendRemote (Remote::groupUp); }, 1, "ChangeGroup (+)" },
    RemoteCase { "group_down", [] (auto& a) { a.SendRemote (Remote::groupDown); }, -1, "ChangeGroup (-)" },
    RemoteCase { "group_up_alt", [] (auto& a) { a.InjectEventValue (0x900000); }, 1, "ChangeGroup (+)" },
    RemoteCase { "group_down_alt", [] (auto& a) { a.InjectEventValue (0x908000); }, -1, "ChangeGroup (-)" },
    RemoteCase { "volume_up", [] (auto& a) { a.SendRemote (Remote::volumeUp); }, 0, "Volume (+)" },
    RemoteCase { "volume_up_highest", [] (auto& a) { a.InjectEventValue (0x080003); }, 0, "Volume (+)" },
    RemoteCase { "volume_down", [] (auto& a) { a.SendRemote (Remote::volumeDown); }, 0, "Volume (-)" },
    RemoteCase { "mute", [] (auto& a) { a.SendRemote (Remote::mute); }, 0, "Mute" }),
    [] (const auto& info) { return std::string (info.param.what); });

TEST (AdapterRemote, UnknownValuesAndOldBuildsChangeNothing)
{
    AdapterBench unknown;
    ASSERT_TRUE (unknown.Connect());
    // The values 1 and 0x800000 carry a meaning on old builds, a knob detent and a press, but must
    // be ignored at the default build 4167.
    for (int32_t v : { 0x080004, 0x088001, 0x123456, -1, 1, 0x800000 })
        unknown.bus.adapter.InjectEventValue (v);
    unknown.Tick();
    EXPECT_FALSE (unknown.adapter.HasPendingEvents());
    EXPECT_EQ (unknown.adapter.GetLastEvent(), "-");

    AdapterBench old;
    old.bus.adapter.firmwareBuild = 2900;
    ASSERT_TRUE (old.Connect());
    old.bus.adapter.SendRemote (Remote::groupUp);
    old.Tick();
    EXPECT_FALSE (old.adapter.HasPendingEvents()) << "builds before 3000 report no remote control";
}

// The reply holds an event item DC with the value 0x00800000, followed by an RMS item at half
// scale. Build 2900 stops reading at the press, so the meter stays at its initial -186; build 3000
// reads on and gets -6.
TEST (AdapterRemote, OldBuildsEndTheReplyAtAPress)
{
    struct { int build; int rms; } cases[] { { 2900, -186 }, { 3000, -6 } };
    for (const auto& c : cases)
    {
        ScriptedAdapterBench bench (c.build);
        bench.Reply ("DC 00 80 00 00 DD 40 00 00 00");
        EXPECT_EQ (bench.adapter.GetMicRmsLevel(), c.rms) << c.build;
    }
}

//==============================================================================
struct TruncatedCase
{
    const char* what;
    const char* items;
};

class AdapterTruncatedItem : public ::testing::TestWithParam<TruncatedCase> {};

// The items here end before their four value bytes are complete, and the reply's CRC comes next.
// Reading on would make up a value: "DD 7F FF FF" plus any CRC byte would show 0 dB, and "DC 00 08
// 00" plus a 03 would be volume up. The levels from before must stay instead.
TEST_P (AdapterTruncatedItem, IsNotReadFromTheCrc)
{
    LogCapture log;
    ScriptedAdapterBench bench;
    bench.Reply ("DD 40 00 00 00 DE 40 00 00 00");     // meters at -6 dB first
    bench.Reply (GetParam().items);
    // The same faulty reply goes in twice so that the log count below can tell one message per
    // fault from one per ping.
    bench.Reply (GetParam().items);

    EXPECT_EQ (bench.adapter.GetMicRmsLevel(), -6);
    EXPECT_EQ (bench.adapter.GetMicPeakLevel(), -6);
    EXPECT_EQ (bench.adapter.GetPotentiometerLevel(), -14.0f);
    EXPECT_FALSE (bench.adapter.HasPendingEvents());
    int logged = 0;
    for (auto& line : log.Lines())
        logged += line.contains ("runs past the end of the reply") ? 1 : 0;
    EXPECT_EQ (logged, 1) << "told once, not on every ping";
}

// "event_after_item" puts a complete one-byte item first, so the length check has to work from the
// current position and not just from the start of the reply.
INSTANTIATE_TEST_SUITE_P (Replies, AdapterTruncatedItem, ::testing::Values (
    TruncatedCase { "level_two_bytes", "DF 00 00" },
    TruncatedCase { "rms_three_bytes", "DD 7F FF FF" },
    TruncatedCase { "peak_alone", "DE" },
    TruncatedCase { "event_after_item", "31 DC 00 08 00" }),
    [] (const auto& info) { return std::string (info.param.what); });

TEST (AdapterStatus, RefusedPingReplyIsNotRead)
{
    ScriptedAdapterBench bench;
    bench.pingStatus = 0x0A;
    // Two replies are queued so that a retry by Ping would also find one. Both carry the
    // microphone-present item, which must have no effect under the refusing status.
    bench.replies = { "32", "32" };
    bench.adapter.Ping();
    bench.adapter.ParseStatus();
    EXPECT_FALSE (bench.adapter.IsMicConnected());
}

TEST (AdapterStatus, OnlyAPingReplyIsRead)
{
    AdapterBench bench;
    bench.bus.adapter.microphone.present = false;
    bench.bus.adapter.microphone.serial = "222222";    // "2" is the microphone-present item
    ASSERT_TRUE (bench.Connect());
    bench.Tick();
    ASSERT_FALSE (bench.adapter.IsMicConnected());

    ASSERT_EQ (bench.adapter.ReadMicSerial(), "222222");
    // The last reply now holds the serial number, six bytes of 0x32. Parsed as status items, they
    // would report a microphone that is not there.
    bench.adapter.ParseStatus();
    EXPECT_FALSE (bench.adapter.IsMicConnected());
}

// A new device counts as online before its first ping, so IsOnline alone does not prove that an
// adapter has answered.
TEST (AdapterStatus, InitialState)
{
    AdapterDevice adapter;
    EXPECT_TRUE (adapter.IsOnline());
    EXPECT_FALSE (adapter.IsBusy());
    EXPECT_FALSE (adapter.HasPendingEvents());
    EXPECT_EQ (adapter.GetLastEvent(), "-");
    EXPECT_EQ (adapter.GetPotentiometerLevel(), -14.0f);
    EXPECT_EQ (adapter.GetMicSerial(), "000000");
    EXPECT_EQ (adapter.GetBusAddress(), 1);
    EXPECT_EQ (adapter.GetImageState(), "notplaced");
}

}

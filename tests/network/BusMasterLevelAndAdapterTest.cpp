/*
 * Checks, on a simulated bus, what the bus master broadcasts for the master level and how it looks
 * after the USB adapter. The tests drive bus.engine and check its answers together with what the
 * other side saw: request texts, wire frames, the simulated loudspeaker or the network's handle
 * counters. Tests that broadcast open the link themselves first, while the adapter tests start
 * from a closed link, which CheckAdapter opens. Time comes from the simulated clock, so any wait
 * would show there.
 */
#include "sim/ScriptedDevice.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{


//==============================================================================
struct GainCase
{
    float dB;
    // Address FF, command 1F and the 24-bit gain word, high byte first, without the bytes that
    // framing adds.
    const char* request;
};

class MasterLevel : public ::testing::TestWithParam<GainCase> {};

TEST_P (MasterLevel, BroadcastsTheSinglePrecisionGain)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    auto& speaker = bus.AddLoudspeaker (5, "K203A", true, 2);

    bus.engine->SetMasterVolume (GetParam().dB);
    EXPECT_EQ (bus.Requests(), std::vector<std::string> { GetParam().request });
    // The level is kept as asked for, not as sent: for 6 dB it stays 6 although the gain word
    // stops at full scale.
    EXPECT_EQ (bus.engine->GetMasterLevel(), GetParam().dB);
    // Skipping six characters drops "FF 1F ", which leaves the three gain bytes to compare with
    // the loudspeaker's word.
    EXPECT_EQ (ToHex ({ (uint8_t) (speaker.GetMasterGainWord() >> 16), (uint8_t) (speaker.GetMasterGainWord() >> 8),
                        (uint8_t) speaker.GetMasterGainWord() }),
               std::string (GetParam().request).substr (6))
        << "the loudspeaker keeps the gain";
    EXPECT_EQ (bus.clock.NowMs(), 0.0) << "a broadcast waits for no reply";
}

// The words are 10^(dB/20) times 7F FF FF, with the fraction cut off: -20 dB gives 0.1 * 8388607 =
// 838860.7, sent as 838860 or 0C CC CC. At -150 dB the product is about 0.27, so the word is zero.
INSTANTIATE_TEST_SUITE_P (Levels, MasterLevel, ::testing::Values (
    GainCase { -150.0f, "FF 1F 00 00 00" },
    GainCase { -130.0f, "FF 1F 00 00 02" },
    GainCase { -120.0f, "FF 1F 00 00 08" },
    GainCase { -20.0f, "FF 1F 0C CC CC" },
    GainCase { -6.0f, "FF 1F 40 26 E6" },
    GainCase { -3.0f, "FF 1F 5A 9D F7" },   // the double-precision product would give 5A 9D F6
    GainCase { 0.0f, "FF 1F 7F FF FF" },
    GainCase { 6.0f, "FF 1F 7F FF FF" }));  // never beyond full scale

TEST (MasterLevelFrames, GoOutAsOnTheWire)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    bus.engine->SetMasterVolume (-150.0f);
    bus.engine->SetMasterVolume (0.0f);
    bus.engine->BroadcastCommand04();
    bus.engine->BroadcastAddressReset();
    // Wire frames carry two more bytes and a closing 7E after the address, command and payload
    // that Requests() shows.
    EXPECT_EQ (bus.WireFrames(), (std::vector<std::string> {
        "FF 1F 00 00 00 6A 19 7E", "FF 1F 7F FF FF 83 2F 7E", "FF 04 BC 84 7E", "FF 03 CC 63 7E" }));
}

TEST (MasterLevelFrames, InitialLevelIsSilence)
{
    SimBus bus;
    EXPECT_EQ (bus.engine->GetMasterLevel(), -150.0f);
    EXPECT_EQ (bus.engine->GetNextAddress(), 2);
    EXPECT_EQ (bus.engine->GetCurrentAddress(), 0);
    EXPECT_EQ (bus.engine->GetAdapterState(), 0);
}

TEST (VirtualLoudspeakerBroadcasts, OtherBroadcastsGetNoAnswer)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    auto& speaker = bus.AddLoudspeaker (5, "K203A", true, 2);
    // The payload byte 01 is the same for all five commands, so only the command differs between
    // the rounds.
    for (uint8_t command : { 0x04, 0x08, 0x22, 0x2D, 0x3D })
    {
        KNetMessage message;
        SimBus::Build (message, { 0xFF, command, 0x01 });
        bus.engine->Transact (message);
        EXPECT_EQ (message.response.length, 0);
    }
    EXPECT_EQ (bus.network.GetQueuedInputReportCount(), 0u);
    // The address is still the one given at the start, so none of these broadcasts moved the
    // loudspeaker.
    EXPECT_EQ (speaker.GetBusAddress(), 2);
    EXPECT_EQ (speaker.GetPingsAnswered(), 0);
}

//==============================================================================
class AdapterCheck : public ::testing::Test
{
protected:
    // Built anew for each test with its link closed, so the open and handle counts start from
    // zero.
    SimBus bus;
    // Counts over the whole request log of the test, so pings of earlier checks are included. The
    // comparison needs the exact text: a request to address 01 with a payload does not count.
    int Pings() const
    {
        int n = 0;
        for (const auto& r : bus.Requests())
            n += r == "01 08" ? 1 : 0;
        return n;
    }
};

TEST_F (AdapterCheck, ClosedLinkIsOpened)
{
    LogCapture log;
    EXPECT_EQ (bus.engine->CheckAdapter(), 4);
    EXPECT_EQ (bus.engine->GetAdapterState(), 4);
    EXPECT_TRUE (bus.engine->GetLink()->IsOpen());
    EXPECT_EQ (Pings(), 0) << "opening is the whole test of a closed link";
    EXPECT_TRUE (log.Contains ("USB connection ready"));
}

TEST_F (AdapterCheck, NoAdapterGivesZeroEachTime)
{
    bus.network.faults.adaptersEnumerated = 0;
    EXPECT_EQ (bus.engine->CheckAdapter(), 0);
    EXPECT_EQ (bus.engine->CheckAdapter(), 0);
    EXPECT_EQ (bus.network.GetOpenHandleCount(), 0);
}

TEST_F (AdapterCheck, AnsweringAdapterTakesOnePing)
{
    ASSERT_EQ (bus.engine->CheckAdapter(), 4);
    // Only this second check pings. The first one found the link closed and just opened it, so one
    // frame and one opening are expected in all.
    EXPECT_EQ (bus.engine->CheckAdapter(), 4);
    EXPECT_EQ (bus.WireFrames(), std::vector<std::string> { "01 08 4D C6 7E" });
    EXPECT_EQ (bus.network.GetOpenCount(), 1);
}

TEST_F (AdapterCheck, AnswerWithinFourPingsKeepsTheLink)
{
    ASSERT_EQ (bus.engine->CheckAdapter(), 4);
    int pings = 0;
    bus.adapter.silent = true;
    // The scripted device listens at the adapter's address and never replies itself. Ping 1 leaves
    // the adapter silent (1 < 2), ping 2 ends the silence too late for its own answer, and ping 3
    // is answered, which makes three frames.
    bus.network.Add<ScriptedDevice> (1, [&] (const KNetRequestFrame&) {
        bus.adapter.silent = ++pings < 2;   // heard after the ping, so the third is answered
        return std::nullopt;
    });
    EXPECT_EQ (bus.engine->CheckAdapter(), 4);
    EXPECT_EQ (bus.WireFrames(), std::vector<std::string> (3, "01 08 4D C6 7E"));
    EXPECT_EQ (bus.network.GetOpenCount(), 1) << "an answer within four pings needs no reopening";
}

TEST_F (AdapterCheck, SilentAdapterIsClosedThenReopened)
{
    ASSERT_EQ (bus.engine->CheckAdapter(), 4);
    bus.adapter.silent = true;
    LogCapture log;

    EXPECT_EQ (bus.engine->CheckAdapter(), 4) << "the adapter is still plugged in, only its answer was lost";
    // All four pings come before the reopening. No ping follows it, which is why the check can
    // still give 4 with the adapter silent.
    EXPECT_EQ (Pings(), 4);
    EXPECT_EQ (bus.network.GetOpenCount(), 2);
    EXPECT_EQ (bus.network.GetOpenHandleCount(), 1) << "the old handle is released before the new opening";
    EXPECT_EQ (log.Lines()[0], "Opening USB...");
}

TEST_F (AdapterCheck, UnpluggedAdapterEndsClosed)
{
    ASSERT_EQ (bus.engine->CheckAdapter(), 4);
    bus.network.faults.unplugged = true;
    LogCapture log;

    // Keeps whatever the failed check prints out of the test output. The capture must be ended by
    // GetCapturedStdout, whose text is dropped here.
    testing::internal::CaptureStdout();
    EXPECT_EQ (bus.engine->CheckAdapter(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ (bus.engine->GetAdapterState(), 0);
    EXPECT_FALSE (bus.engine->GetLink()->IsOpen());
    EXPECT_EQ (bus.network.GetOpenHandleCount(), 0);
    EXPECT_TRUE (log.Contains ("USB connection could not be opened"));

    // Plugged in again: the next check opens it.
    bus.network.faults.unplugged = false;
    EXPECT_EQ (bus.engine->CheckAdapter(), 4);
    EXPECT_EQ (bus.network.GetOpenHandleCount(), 1);
}

TEST_F (AdapterCheck, DiscoveryAndPingsOnAClosedLinkSendNothing)
{
    // Gives PingAll an entry to clear. The link is never opened in this test, so the cleared entry
    // cannot come from a ping that went unanswered on the bus.
    bus.engine->SetAddressTableEntry (2, 5);
    EXPECT_FALSE (bus.engine->AssignAddresses());
    EXPECT_TRUE (bus.engine->PingAll()) << "pings of a closed link clear every entry";
    EXPECT_EQ (bus.engine->GetAddressTableEntry (2), 0u);
    kesKNetEngine::NodeIdentity id;
    EXPECT_FALSE (bus.engine->QueryNodeInfoGen2 (1, id));
    EXPECT_TRUE (bus.Requests().empty());
}

} // namespace

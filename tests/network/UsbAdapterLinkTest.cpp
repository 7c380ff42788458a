/*
 * Each test builds a simulated bus, sets fault switches on its network, opens the link and sends
 * requests through the engine's Transact. The results are then read from the message's response,
 * the output report log, the captured log or stdout, and the simulated clock. Switches that shape
 * how the adapter is found or opened are set before OpenLink, because the link meets them there.
 * Two parameterised suites cover how a request is cut into reports and what a failed write prints.
 * The rest cover opening, time-outs and replies that come split, late, too long or not at all.
 */
#include "network/KNetFrame.h"
#include "sim/ScriptedDevice.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

#include <tuple>

namespace
{
    // A loudspeaker at address 2 that answers every request with status 09
    // and the data given.
    ScriptedDevice& AddEcho (SimBus& bus, std::vector<uint8_t> data = { 0x11, 0x22 })
    {
        // The data is captured by value because the handler runs after this function has returned.
        // The returned reference lets a test change the device afterwards, such as making it
        // silent.
        return bus.network.Add<ScriptedDevice> (0x02, [data] (const KNetRequestFrame&) {
            return std::optional<KNetReplyFrame> (KNetReplyFrame { 0x09, data });
        });
    }

    // Address 02 and command 10, followed by n filler bytes. Framing adds two CRC bytes and an end
    // flag, so the frame is n + 5 bytes when nothing is escaped; that is why callers pass
    // frameLength - 5.
    std::vector<uint8_t> Payload (int n)
    {
        std::vector<uint8_t> bytes { 0x02, 0x10 };
        // The filler wraps at 0x70: byte 111 is 6F and byte 112 is 00 again. An escaped byte would
        // lengthen the frame and shift the expected counts.
        for (int i = 0; i < n; ++i)
            bytes.push_back ((uint8_t) (i % 0x70));
        return bytes;
    }
}

struct PackingCase
{
    int frameLength;
    std::vector<std::string> countBytes;   // byte 0 and 1 of each output report
};

class ReportPacking : public ::testing::TestWithParam<PackingCase> {};

// A count byte with the high bit set marks the last report and holds its length in the low seven
// bits; 3F marks a full report with more to follow. A 70-byte frame goes out as 63 + 7, giving 3F
// and 87, while exactly 63 bytes fit one report marked BF.
TEST_P (ReportPacking, FrameIsCutIntoSixtyFiveByteReports)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    KNetMessage message;
    // payload bytes below 0x70 never escape; CRC bytes might, so pick a
    // length and check the framed length the test asked for.
    SimBus::Build (message, Payload (GetParam().frameLength - 5));
    bus.engine->Transact (message);
    const int framed = message.request.length;

    const auto reports = bus.network.GetOutputReportLog();
    ASSERT_EQ (reports.size(), GetParam().countBytes.size());
    int carried = 0;
    for (size_t i = 0; i < reports.size(); ++i)
    {
        ASSERT_EQ (reports[i].size(), 65u);
        EXPECT_EQ (ToHex ({ reports[i][0], reports[i][1] }), GetParam().countBytes[i]);
        const int n = (reports[i][1] & 0x80) ? (reports[i][1] & 0x7F) : 63;
        // Frame bytes start at offset 2 of a report, and carried is how many of them earlier
        // reports took. In the second report of the 70-byte case, byte 2 must be frame byte 63.
        for (int b = 0; b < n; ++b)
            EXPECT_EQ (reports[i][(size_t) (2 + b)], message.request.data[(size_t) (carried + b)]);
        for (int b = 2 + n; b < 65; ++b)
            EXPECT_EQ (reports[i][(size_t) b], 0) << "padding must be zero";
        carried += n;
    }
    EXPECT_EQ (carried, framed);
}

// The framed length grows by one when a CRC byte needs escaping; the lengths
// below were chosen so that none does.
INSTANTIATE_TEST_SUITE_P (Lengths, ReportPacking, ::testing::Values (
    PackingCase { 5, { "00 85" } },
    PackingCase { 63, { "00 BF" } },
    PackingCase { 64, { "00 3F", "00 81" } },
    PackingCase { 70, { "00 3F", "00 87" } },
    PackingCase { 127, { "00 3F", "00 3F", "00 81" } }));

// The log must hold exactly these two lines, so an extra message on this path also fails the test.
TEST (UsbAdapterLink, NoAdapterLogsAndStaysClosed)
{
    SimBus bus;
    bus.network.faults.adaptersEnumerated = 0;
    LogCapture log;

    EXPECT_FALSE (bus.OpenLink());
    EXPECT_FALSE (bus.engine->GetLink()->IsOpen());
    const auto lines = log.Lines();
    ASSERT_EQ (lines.size(), 2);
    EXPECT_EQ (lines[0], "Opening USB...");
    EXPECT_EQ (lines[1], "USB connection could not be opened");
}

TEST (UsbAdapterLink, OpensTheFirstAdapterWithAPath)
{
    SimBus bus;
    bus.network.faults.adaptersEnumerated = 2;
    bus.network.faults.firstAdapterPathEmpty = true;
    LogCapture log;

    EXPECT_TRUE (bus.OpenLink());
    EXPECT_EQ (bus.network.GetOpenCount(), 1);      // the empty path is passed over
    EXPECT_TRUE (log.Contains ("USB Device Found\n  type: 1209 7e44\n  path: /dev/hidraw-sim-tqx1\n  serial_number: TQXSIM2"));
    EXPECT_EQ (log.Lines().strings.getLast(), "USB connection ready");
}

TEST (UsbAdapterLink, TwoAdaptersOpenTheFirst)
{
    SimBus bus;
    bus.network.faults.adaptersEnumerated = 2;
    LogCapture log;
    EXPECT_TRUE (bus.OpenLink());
    EXPECT_TRUE (log.Contains ("path: /dev/hidraw-sim-tqx0"));
    EXPECT_FALSE (log.Contains ("path: /dev/hidraw-sim-tqx1"));
}

// Finding an adapter is not enough: without a handle the open fails, and a later request must
// write no report.
TEST (UsbAdapterLink, OpenWithoutAHandleIsNotOpen)
{
    SimBus bus;
    bus.network.faults.openReturnsNoHandle = true;
    EXPECT_FALSE (bus.OpenLink());

    KNetMessage message;
    SimBus::Build (message, { 0x01, 0x08 });
    bus.engine->Transact (message);
    EXPECT_TRUE (bus.network.GetOutputReportLog().empty());
}

// The count after the second open would be 2 if the first handle were kept. Destroying the engine
// must release the last one; the bus itself lives on, so its network can still be asked.
TEST (UsbAdapterLink, ReopeningReleasesTheEarlierHandle)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    ASSERT_TRUE (bus.OpenLink());
    EXPECT_EQ (bus.network.GetOpenHandleCount(), 1);
    bus.engine.reset();
    EXPECT_EQ (bus.network.GetOpenHandleCount(), 0);
}

struct WriteFailureCase
{
    int writeResult;
    int frameLength;
    const char* expectedStdout;
};

class WriteFailures : public ::testing::TestWithParam<WriteFailureCase> {};

// The last report of a frame uses the texts starting with "Second", even when it is the only one.
// A 5-byte frame therefore prints only those, while a 70-byte frame needs two reports and prints
// both sets, which shows that the second write is tried after the first has failed.
TEST_P (WriteFailures, PrintTheirTextAndReadNoReply)
{
    SimBus bus;
    AddEcho (bus);
    ASSERT_TRUE (bus.OpenLink());
    bus.network.faults.writeResult = GetParam().writeResult;

    KNetMessage message;
    SimBus::Build (message, Payload (GetParam().frameLength - 5));
    const double before = bus.clock.NowMs();
    testing::internal::CaptureStdout();
    bus.engine->Transact (message);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ (out, GetParam().expectedStdout);
    EXPECT_EQ (message.response.length, 0);
    EXPECT_EQ (message.ResponseStatus(), 0);
    EXPECT_EQ (bus.clock.NowMs(), before) << "no reply is waited for";
}

INSTANTIATE_TEST_SUITE_P (Results, WriteFailures, ::testing::Values (
    WriteFailureCase { 0, 5, "Second waiting...\n" },
    WriteFailureCase { -1, 5, "Second < waiting...\nSecond Unable to write()\n" },
    WriteFailureCase { 0, 70, "waiting...\nSecond waiting...\n" },
    WriteFailureCase { -1, 70, " < waiting...\nUnable to write()\nSecond < waiting...\nSecond Unable to write()\n" }));

// The wait depends on the command byte: 60 ms for 08, 300 ms for 15. Time is simulated, so the
// differences can be compared exactly.
TEST (UsbAdapterLink, ReplyTimeOutsAreSixtyAndThreeHundredMilliseconds)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());

    KNetMessage message;
    // Each to a silent address of its own: a second request to where a reply
    // is still owed would first wait for that reply.
    for (auto [command, expectedMs, address] : { std::tuple<uint8_t, double, uint8_t> { 0x08, 60.0, 0x05 }, { 0x15, 300.0, 0x06 } })
    {
        SimBus::Build (message, { address, command });
        const double before = bus.clock.NowMs();
        bus.engine->Transact (message);
        EXPECT_EQ (bus.clock.NowMs() - before, expectedMs);
        EXPECT_EQ (message.response.length, 0);
        EXPECT_FALSE (message.IsAccepted());
    }
}

TEST (UsbAdapterLink, ReplySplitOverReportsIsJoined)
{
    SimBus bus;
    AddEcho (bus, std::vector<uint8_t> (100, 0x33));
    ASSERT_TRUE (bus.OpenLink());

    for (int perReport : { 63, 10, 1 })
    {
        // The reply is 105 bytes long, so it takes 2 reports at 63 bytes each, 11 at 10 and 105 at
        // 1.
        bus.network.faults.replyBytesPerReport = perReport;
        KNetMessage message;
        SimBus::Build (message, { 0x02, 0x08 });
        bus.engine->Transact (message);
        ASSERT_TRUE (message.IsAccepted()) << perReport;
        EXPECT_EQ (message.response.length, 2 + 100 + 3);
        // The end flag stays in the response and counts towards its length.
        EXPECT_EQ (message.response.data[(size_t) message.response.length - 1], 0x7E);
    }
}

// The bytes that did arrive are kept when the time runs out, unlike an overlong reply, which
// leaves a length of 0.
TEST (UsbAdapterLink, ReplyWithoutEndFlagReadsUntilTheTimeOut)
{
    SimBus bus;
    AddEcho (bus);
    bus.network.faults.replyWithoutEndFlag = true;
    ASSERT_TRUE (bus.OpenLink());

    KNetMessage message;
    SimBus::Build (message, { 0x02, 0x08 });
    const double before = bus.clock.NowMs();
    bus.engine->Transact (message);
    EXPECT_EQ (bus.clock.NowMs() - before, 60.0);
    EXPECT_EQ (message.response.length, 6);  // 02 09 11 22 + CRC, no end flag
}

TEST (UsbAdapterLink, OverlongReplyIsAFailedReplyNotAnOverrun)
{
    SimBus bus;
    AddEcho (bus);
    bus.network.faults.overlongReplyBytes = 400;
    ASSERT_TRUE (bus.OpenLink());

    KNetMessage message;
    SimBus::Build (message, { 0x02, 0x08 });
    bus.engine->Transact (message);
    EXPECT_EQ (message.response.length, 0);
    EXPECT_FALSE (message.IsAccepted());

    // The rest of the long reply does not pass for the next request's answer.
    bus.network.faults.overlongReplyBytes = 0;
    SimBus::Build (message, { 0x02, 0x08 });
    bus.engine->Transact (message);
    EXPECT_TRUE (message.IsAccepted());
    // A normal echo again: 02 09 11 22, two CRC bytes and the end flag.
    EXPECT_EQ (message.response.length, 7);
}

// The device numbers its answers, so the data byte tells which request a reply belongs to. Answer
// 1 is due at 100 ms, but the request gives up at 60.
TEST (UsbAdapterLink, LateReplyIsNotTakenForTheNextAnswer)
{
    SimBus bus;
    int n = 0;
    bus.network.Add<ScriptedDevice> (0x02, [&n] (const KNetRequestFrame&) {
        return std::optional<KNetReplyFrame> (KNetReplyFrame { 0x09, { (uint8_t) ++n } });
    });
    ASSERT_TRUE (bus.OpenLink());

    KNetMessage message;
    bus.network.faults.replyDelayMs = 100;   // after the 60 ms time-out
    SimBus::Build (message, { 0x02, 0x08 });
    bus.engine->Transact (message);
    EXPECT_FALSE (message.IsAccepted());

    bus.network.faults.replyDelayMs = 0;
    // Moves the clock to 160 ms, past the time the late reply is due, so it is already waiting
    // when the second request goes out. Reading 1 instead of 2 below would mean it had been taken
    // for the new answer.
    bus.clock.Advance (100);
    SimBus::Build (message, { 0x02, 0x08 });
    bus.engine->Transact (message);
    ASSERT_TRUE (message.IsAccepted());
    EXPECT_EQ (message.response.data[2], 2);
}

TEST (UsbAdapterLink, SilentDeviceLeavesAnEmptyResponse)
{
    SimBus bus;
    AddEcho (bus).silent = true;
    ASSERT_TRUE (bus.OpenLink());
    KNetMessage message;
    SimBus::Build (message, { 0x02, 0x08 });
    bus.engine->Transact (message);
    EXPECT_EQ (message.response.length, 0);
    EXPECT_EQ (message.ResponseStatus(), 0);
}

// The adapter goes away after a successful open, so the failure shows up at the write. The short
// request fits one report and prints the same text as a write result of -1.
TEST (UsbAdapterLink, UnpluggedAdapterFailsEveryRequest)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    bus.network.faults.unplugged = true;
    KNetMessage message;
    SimBus::Build (message, { 0x01, 0x08 });
    testing::internal::CaptureStdout();
    bus.engine->Transact (message);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "Second < waiting...\nSecond Unable to write()\n");
    EXPECT_FALSE (message.IsAccepted());
}

/*
 * Checks how requests are framed and replies unframed, mostly through a simulated bus. A message
 * is built unframed, Transact adds the CRC, escapes and end mark inside that same message, and the
 * simulated network logs what arrives. Replies take the opposite path and land unescaped in the
 * response. The link must be open first, or nothing is sent.
 */
#include "network/KNetFrame.h"
#include "sim/ScriptedDevice.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

#include <cstring>

TEST (KNetFrame, CrcMatchesTheGsmCheckValue)
{
    // The usual nine-digit CRC check input. strlen leaves out the terminating zero, which would
    // change the result.
    const char* text = "123456789";
    EXPECT_EQ (KNetFrame::Crc16 (reinterpret_cast<const uint8_t*> (text), std::strlen (text)), 0xCE3C);
}

struct FrameCase
{
    // Address, command and payload, without CRC or end mark.
    const char* request;
    const char* wire;
};

class KNetFrameOnTheWire : public ::testing::TestWithParam<FrameCase> {};

TEST_P (KNetFrameOnTheWire, RequestGoesOutAsTheExactFrame)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());

    KNetMessage message;
    SimBus::Build (message, FromHex (GetParam().request));
    bus.engine->Transact (message);

    EXPECT_EQ (bus.LastWireFrame(), ToHex (FromHex (GetParam().wire)));
    EXPECT_EQ (bus.network.GetBadCrcCount(), 0);
    // The framed request stays in the message: address and command in place.
    EXPECT_EQ (ToHex (message.request, message.request.length), ToHex (FromHex (GetParam().wire)));
}

// A payload or CRC byte of 7E or 7D goes out as 7D followed by the byte with bit 0x20 flipped,
// giving 5E or 5D. The CRC travels high byte first: for "10 08" it is 7D 84, sent as 7D 5D 84. The
// closing 7E stays bare.
INSTANTIATE_TEST_SUITE_P (GoldenFrames, KNetFrameOnTheWire, ::testing::Values (
    FrameCase { "01 08", "01 08 4D C6 7E" },
    FrameCase { "FF FE", "FF FE F2 D1 7E" },
    FrameCase { "FF 03", "FF 03 CC 63 7E" },
    FrameCase { "FF 04", "FF 04 BC 84 7E" },
    FrameCase { "FF 1F 00 00 00", "FF 1F 00 00 00 6A 19 7E" },
    FrameCase { "FF 1F 7F FF FF", "FF 1F 7F FF FF 83 2F 7E" },
    FrameCase { "10 08", "10 08 7D 5D 84 7E" },              // CRC high byte escaped
    FrameCase { "1B 08", "1B 08 A1 7D 5E 7E" },              // CRC low byte escaped
    FrameCase { "02 10 01 00 7E 7D 00", "02 10 01 00 7D 5E 7D 5D 00 92 C5 7E" },
    FrameCase { "7E 7D", "7E 7D 7B 93 7E" }));               // address and command never escaped

TEST (KNetFrame, ReplyIsUnescapedIntoTheResponse)
{
    SimBus bus;
    bus.network.Add<ScriptedDevice> (0x02, [] (const KNetRequestFrame&) {
        return std::optional<KNetReplyFrame> (KNetReplyFrame { 0x09, { 0x7E, 0x00 } });
    });
    ASSERT_TRUE (bus.OpenLink());

    KNetMessage message;
    SimBus::Build (message, { 0x02, 0x08 });
    bus.engine->Transact (message);

    const auto raw = SimulatedKNetNetwork::FrameReply (0x02, { 0x09, { 0x7E, 0x00 } });
    // Makes sure the reply really carries an escape on the wire; without one the checks below
    // would prove nothing about unescaping.
    ASSERT_EQ (ToHex (std::vector<uint8_t> (raw.begin(), raw.begin() + 4)), "02 09 7D 5E");
    // One byte shorter than the wire form, since exactly one escape is removed; the CRC and the
    // end mark stay in the response.
    EXPECT_EQ (message.response.length, (int) raw.size() - 1);
    EXPECT_EQ (message.response.data[2], 0x7E);
    EXPECT_EQ (message.response.data[3], 0x00);
    EXPECT_EQ (message.response.data[(size_t) message.response.length - 1], 0x7E);
    EXPECT_TRUE (message.IsAccepted());
}

TEST (KNetFrame, BroadcastReadsNoReplyAndIdentityBroadcastDoes)
{
    SimBus bus;
    // The script answers whatever it is handed, so the empty response to FF 03 is not the script
    // declining.
    bus.network.Add<ScriptedDevice> (0x00, [] (const KNetRequestFrame& r) -> std::optional<KNetReplyFrame> {
        return KNetReplyFrame { 0x09, { 0x12, 0x34, 0x56 } };
    }, true);
    ASSERT_TRUE (bus.OpenLink());

    KNetMessage message;
    SimBus::Build (message, { 0xFF, 0x03 });
    bus.engine->Transact (message);
    EXPECT_EQ (message.response.length, 0);

    SimBus::Build (message, { 0xFF, 0xFE });
    bus.engine->Transact (message);
    EXPECT_TRUE (message.IsAccepted());
    EXPECT_EQ (message.response.data[2], 0x12);
}

TEST (KNetFrame, ClosedLinkSendsNothingAndLeavesTheResponse)
{
    SimBus bus;
    KNetMessage message;
    SimBus::Build (message, { 0x01, 0x08 });
    // A marker set after Build, so that only Transact could still change it.
    message.response.data[1] = 0x42;
    message.response.length = 2;

    bus.engine->Transact (message);

    EXPECT_TRUE (bus.network.GetOutputReportLog().empty());
    EXPECT_EQ (message.response.data[1], 0x42);
}

TEST (KNetFrame, RetryOfAnEscapedFrameSendsTheIdenticalFrame)
{
    // Pings to 16 and 27 escape a CRC byte; resending the message must not
    // frame the framed bytes again.
    for (uint8_t address : { (uint8_t) 0x10, (uint8_t) 0x1B, (uint8_t) 0x01 })
    {
        // A fresh bus for each address, so the frame list holds just the two sends compared below.
        SimBus bus;
        ASSERT_TRUE (bus.OpenLink());
        KNetMessage message;
        SimBus::Build (message, { address, 0x08 });
        bus.engine->Transact (message);
        bus.engine->Transact (message);

        const auto frames = bus.WireFrames();
        ASSERT_EQ (frames.size(), 2u);
        EXPECT_EQ (frames[0], frames[1]);
        EXPECT_EQ (bus.network.GetBadCrcCount(), 0);
    }
}

TEST (KNetFrame, RequestThatEscapesPastTheBufferIsRefused)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    // Must exist before Transact, which logs the refusal.
    LogCapture log;

    // 2 + 130 payload bytes of 0x7E + 3 = 135 unframed, 265 framed.
    KNetMessage message;
    std::vector<uint8_t> bytes { 0x02, 0x10 };
    bytes.insert (bytes.end(), 130, 0x7E);
    SimBus::Build (message, bytes);
    bus.engine->Transact (message);

    EXPECT_TRUE (bus.network.GetOutputReportLog().empty());
    EXPECT_EQ (message.response.length, 0);
    EXPECT_TRUE (log.Contains ("does not fit a frame"));

    // The largest request that still fits goes out whole.
    std::vector<uint8_t> fits { 0x02, 0x10 };
    fits.insert (fits.end(), 125, 0x7E);     // 130 unframed + 125 escapes = 255, CRC may add one
    SimBus::Build (message, fits);
    bus.engine->Transact (message);
    EXPECT_LE (message.request.length, 256);
    EXPECT_EQ (bus.network.GetBadCrcCount(), 0);
    // The refused request went to the same bus, so a count of one also shows that no part of it
    // was sent.
    EXPECT_EQ (bus.WireFrames().size(), 1u);
}

TEST (KNetFrame, UnescapeStopsAtAnEscapeWithNothingBehindIt)
{
    KNetBuffer response;
    const auto raw = FromHex ("02 09 01 7D");
    std::copy (raw.begin(), raw.end(), response.data.begin());
    response.length = (int) raw.size();

    // The lone 7D is dropped, not completed with whatever lies behind the reply: the length falls
    // from 4 to 3 and the freed byte is zeroed.
    KNetFrame::UnescapeReply (response);
    EXPECT_EQ (response.length, 3);
    EXPECT_EQ (response.data[3], 0);
}

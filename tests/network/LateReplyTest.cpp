// A link that answers after the wait for a reply: a reply is taken only as
// the answer to the request it answers, the late ones are dropped and
// counted, the wait grows to what the link takes, and the bus master finds
// exactly the loudspeakers on the bus, slowly; a link slower than any wait
// says so and makes nothing up.
#include "network/KNetFrame.h"
#include "network/ReplyMatcher.h"
#include "sim/ScriptedDevice.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// A loudspeaker at the address whose every reply names the command it
// answers and the address it came from: a reply read for the wrong request
// shows at once.
ScriptedDevice& AddTellingDevice (SimBus& bus, uint8_t address)
{
    return bus.network.Add<ScriptedDevice> (address, [address] (const KNetRequestFrame& r) {
        return std::optional<KNetReplyFrame> (KNetReplyFrame { 0x09, { address, r.command } });
    });
}

// What a request got: empty when it was not answered, else the reply's data
// (address and command of what it answers).
std::string Ask (SimBus& bus, uint8_t address, uint8_t command)
{
    KNetMessage message;
    SimBus::Build (message, { address, command });
    bus.engine->Transact (message);
    if (! message.IsAccepted())
        return {};
    return ToHex ({ message.response.data[2], message.response.data[3] });
}

std::string Expected (uint8_t address, uint8_t command)
{
    return ToHex ({ address, command });
}
}

// Requests one after the other on a link whose replies come later than the
// wait: to other devices, to the same device with other commands, to the
// same again. Every answer taken is the answer of its own request.
TEST (LateReplies, AReplyIsOnlyEverTheAnswerOfItsOwnRequest)
{
    for (double latencyMs : { 70.0, 100.0, 200.0, 450.0 })
    {
        SCOPED_TRACE (latencyMs);
        SimBus bus;
        for (uint8_t a : { 2, 3, 4 })
            AddTellingDevice (bus, a);
        ASSERT_TRUE (bus.OpenLink());
        bus.network.linkLatencyMs = latencyMs;
        LogCapture log;

        const std::pair<uint8_t, uint8_t> requests[] = { { 2, 0x08 }, { 3, 0x08 }, { 2, 0x39 }, { 2, 0x22 }, { 4, 0x08 },
                                                         { 3, 0x39 }, { 3, 0x39 }, { 2, 0x08 }, { 4, 0x22 }, { 2, 0x39 },
                                                         { 3, 0x08 }, { 4, 0x39 } };
        // First while the link is not known yet: some come too late.
        int answered = 0;
        for (auto [address, command] : requests)
        {
            const auto got = Ask (bus, address, command);
            if (got.empty())
                continue;
            ++answered;
            EXPECT_EQ (got, Expected (address, command)) << "request " << (int) address << " " << (int) command;
        }
        EXPECT_GT (answered, 0) << log.Lines().joinIntoString ("\n");
        // The wait has grown to what the link takes: every one is answered.
        for (auto [address, command] : requests)
            EXPECT_EQ (Ask (bus, address, command), Expected (address, command)) << "again " << (int) address << " " << (int) command;
        EXPECT_GT (bus.engine->GetLink()->GetLateReplies(), 0);
        EXPECT_GE (bus.engine->GetLink()->GetReplyWaitMs(), (int) latencyMs);
        EXPECT_TRUE (log.Contains ("dropped as late")) << log.Lines().joinIntoString ("\n");
        EXPECT_TRUE (log.Contains ("a reply is now waited for")) << log.Lines().joinIntoString ("\n");
        EXPECT_FALSE (bus.engine->GetLink()->IsTooSlow());
    }
}

// The reply of a request that timed out comes while another request to the
// same device waits: it is the first one's, late, never the second's.
TEST (LateReplies, TheSameDeviceAskedAgainGetsItsOwnAnswer)
{
    SimBus bus;
    AddTellingDevice (bus, 5);
    ASSERT_TRUE (bus.OpenLink());

    bus.network.faults.replyDelayMs = 90;   // after the first wait of 60 ms
    EXPECT_EQ (Ask (bus, 5, 0x08), "") << "not answered within its wait";
    bus.network.faults.replyDelayMs = 0;
    // The identity request goes out once the ping's reply has come: the
    // link has answered nothing yet, so the two are never on their way at
    // once. The ping's is dropped as late, the identity's is its own.
    EXPECT_EQ (Ask (bus, 5, 0x39), Expected (5, 0x39));
    EXPECT_EQ (bus.engine->GetLink()->GetLateReplies(), 1);
    const auto requests = bus.network.GetRequestLog();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_GE (requests[1].timeMs, requests[0].timeMs + 90.0) << "the identity request waited for the ping's reply";

    // A retry of the same request does not wait: its reply says the same.
    bus.network.ClearLogs();
    bus.network.faults.replyDelayMs = 400;
    EXPECT_EQ (Ask (bus, 5, 0x22), "");
    const double retriedAt = bus.clock.NowMs();
    Ask (bus, 5, 0x22);
    ASSERT_EQ (bus.network.GetRequestLog().size(), 2u);
    EXPECT_EQ (bus.network.GetRequestLog()[1].timeMs, retriedAt);
}

// A link that answers at once: one reply lost on the way does not make the
// next answers of that device late ones.
TEST (LateReplies, OneLostReplyOnAQuickLinkCostsNoOtherAnswer)
{
    SimBus bus;
    AddTellingDevice (bus, 5);
    int asked = 0;
    bus.network.Add<ScriptedDevice> (6, [&asked] (const KNetRequestFrame& r) -> std::optional<KNetReplyFrame> {
        if (++asked == 1)
            return std::nullopt;   // the first reply is lost
        return KNetReplyFrame { 0x09, { 6, r.command } };
    });
    ASSERT_TRUE (bus.OpenLink());
    EXPECT_EQ (Ask (bus, 5, 0x08), Expected (5, 0x08));
    EXPECT_EQ (Ask (bus, 6, 0x08), "");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (Ask (bus, 6, 0x22), Expected (6, 0x22)) << i;
    EXPECT_EQ (bus.engine->GetLink()->GetLateReplies(), 0);
    EXPECT_EQ (bus.engine->GetLink()->GetReplyWaitMs(), ReplyMatcher::kShortestWaitMs);
}

TEST (LateReplies, ALateReplyComingWhileAnotherWaitsIsDroppedAndTheOtherAnswered)
{
    SimBus bus;
    AddTellingDevice (bus, 2);
    AddTellingDevice (bus, 3);
    ASSERT_TRUE (bus.OpenLink());
    LogCapture log;

    bus.network.faults.replyDelayMs = 100;
    EXPECT_EQ (Ask (bus, 2, 0x08), "");
    // Written at 60 ms: the first reply comes at 100 ms, in this one's wait,
    // its own at 160 ms, within the wait grown meanwhile.
    EXPECT_EQ (Ask (bus, 3, 0x39), Expected (3, 0x39));
    EXPECT_EQ (bus.engine->GetLink()->GetLateReplies(), 1);
    EXPECT_TRUE (log.Contains ("A reply from address 2 came 100 ms after its request, after its wait: dropped as late (1 so far)"))
        << log.Lines().joinIntoString ("\n");
}

// A reply from nowhere a request went is nobody's answer.
namespace
{
// Answers requests to 7 from address 9, as a device mixed up on the bus would.
class MixedUpDevice final : public VirtualDevice
{
public:
    MixedUpDevice() { busAddress = 9; }
    std::optional<KNetReplyFrame> HandleRequest (const KNetRequestFrame& r, SimulatedKNetNetwork&) override
    {
        if (r.address != 7)
            return std::nullopt;
        return KNetReplyFrame { 0x09, { 0x12 } };
    }
};
}

TEST (LateReplies, AReplyFromAnotherAddressIsNoAnswer)
{
    SimBus bus;
    bus.network.Add<MixedUpDevice>();
    ASSERT_TRUE (bus.OpenLink());
    LogCapture log;
    EXPECT_EQ (Ask (bus, 7, 0x08), "");
    EXPECT_EQ (bus.engine->GetLink()->GetStrayReplies(), 1);
    EXPECT_TRUE (log.Contains ("A reply from address 9 answered no request waiting for one: dropped (1 so far)"))
        << log.Lines().joinIntoString ("\n");
}

// ---- the bus master on a slow link ---------------------------------------------------------------

namespace
{
struct SlowRoom
{
    SimBus bus;
    std::map<uint32_t, std::string> models { { 2000101, "K203A" }, { 2000102, "K203A" }, { 2000103, "K210A" }, { 2500201, "K226A" } };

    explicit SlowRoom (double latencyMs)
    {
        for (auto& [serial, model] : models)
            bus.AddLoudspeaker (serial, model);
        bus.network.linkLatencyMs = latencyMs;
    }

    // The serials in the bus master's table, each with its address.
    std::map<uint32_t, int> Table() const
    {
        std::map<uint32_t, int> table;
        for (int a = KNetFrame::kFirstSpeakerAddress; a <= KNetFrame::kLastSpeakerAddress; ++a)
            if (const auto serial = bus.engine->GetAddressTableEntry (a); serial != 0)
                table[serial] = a;
        return table;
    }

    // Every serial the table holds is one on the bus, at the address that
    // device holds.
    ::testing::AssertionResult NothingMadeUp() const
    {
        std::map<uint32_t, int> onTheBus;
        for (auto* device : bus.network.GetDevices())
            if (auto* speaker = dynamic_cast<VirtualLoudspeaker*> (device))
                onTheBus[speaker->GetSerial()] = speaker->GetBusAddress();
        for (auto [serial, address] : Table())
            if (onTheBus.count (serial) == 0 || onTheBus[serial] != address)
                return ::testing::AssertionFailure() << "device " << serial << " at " << address << " is not on the bus there";
        return ::testing::AssertionSuccess();
    }
};
}

// At 200 ms a reply, the service's own steps find every loudspeaker, each
// with its identity, and no device that is not there.
TEST (SlowLink, FindsTheLoudspeakersSlowlyAndNothingElse)
{
    SlowRoom room (200.0);
    LogCapture log;
    ASSERT_NE (room.bus.engine->CheckAdapter(), 0) << log.Lines().joinIntoString ("\n");

    for (int pass = 0; pass < 20 && room.Table().size() < room.models.size(); ++pass)
    {
        room.bus.engine->ScanNetwork();
        ASSERT_TRUE (room.NothingMadeUp()) << "pass " << pass << "\n" << log.Lines().joinIntoString ("\n");
        room.bus.engine->PingAll();
    }
    ASSERT_EQ (room.Table().size(), room.models.size()) << log.Lines().joinIntoString ("\n");
    EXPECT_TRUE (room.NothingMadeUp());

    for (auto [serial, address] : room.Table())
    {
        kesKNetEngine::NodeIdentity id;
        ASSERT_TRUE (room.bus.engine->QueryNodeInfoGen2 (address, id)) << serial;
        EXPECT_EQ (id.model.toStdString(), room.models[serial]) << serial;
    }
    EXPECT_FALSE (log.Contains ("does not take its address")) << log.Lines().joinIntoString ("\n");
    EXPECT_FALSE (log.Contains ("reports Type")) << log.Lines().joinIntoString ("\n");
    EXPECT_GT (room.bus.engine->GetLink()->GetLateReplies(), 0);
    EXPECT_TRUE (room.bus.engine->GetDeviceFault().isEmpty()) << room.bus.engine->GetDeviceFault();
}

// A link slower than the longest wait finds nothing it cannot be sure of,
// and says it is too slow: in the log and to the user.
TEST (SlowLink, ALinkTooSlowForAnyWaitSaysSoAndMakesNothingUp)
{
    SlowRoom room (ReplyMatcher::kLongestWaitMs + 500.0);
    LogCapture log;
    room.bus.engine->CheckAdapter();
    // Passes for a minute of the link's time.
    for (int pass = 0; room.bus.clock.NowMs() < 60000.0; ++pass)
    {
        room.bus.engine->ScanNetwork();
        ASSERT_TRUE (room.NothingMadeUp()) << "pass " << pass << "\n" << log.Lines().joinIntoString ("\n");
        room.bus.engine->PingAll();
    }
    EXPECT_TRUE (room.NothingMadeUp());
    EXPECT_TRUE (room.bus.engine->GetLink()->IsTooSlow());
    EXPECT_TRUE (log.Contains (ReplyMatcher::kTooSlowText)) << log.Lines().joinIntoString ("\n");
    EXPECT_EQ (room.bus.engine->GetDeviceFault(), kesKNetEngine::kLinkTooSlowText);
    EXPECT_EQ (room.bus.engine->GetLink()->GetReplyWaitMs(), ReplyMatcher::kLongestWaitMs);
}

// What the bus master tells the page of the link's pace, from how its
// replies come: within the shortest wait quick, later slow, later than any
// wait too slow; quick again once the link is.
TEST (SlowLink, ThePaceIsWhatTheRepliesTake)
{
    const struct { double latencyMs; kesKNetEngine::LinkPace pace; } cases[] = {
        { 1.0, kesKNetEngine::LinkPace::quick },
        { 40.0, kesKNetEngine::LinkPace::quick },
        { 90.0, kesKNetEngine::LinkPace::slow },
        { 200.0, kesKNetEngine::LinkPace::slow },
        { 500.0, kesKNetEngine::LinkPace::slow },
        { ReplyMatcher::kLongestWaitMs + 200.0, kesKNetEngine::LinkPace::tooSlow },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.latencyMs);
        SlowRoom room (c.latencyMs);
        LogCapture log;
        room.bus.engine->CheckAdapter();
        // The service's searches for ten seconds of the link's time.
        while (room.bus.clock.NowMs() < 10000.0)
        {
            room.bus.engine->ScanNetwork();
            room.bus.engine->PingAll();
        }
        EXPECT_EQ (room.bus.engine->GetLinkPace(), c.pace) << log.Lines().joinIntoString ("\n");
        EXPECT_TRUE (room.NothingMadeUp());

        // The link quick again (the replies of the slow one owed no more):
        // so is the pace, once it has answered.
        room.bus.network.linkLatencyMs = 1.0;
        room.bus.clock.Advance (ReplyMatcher::kOwedForMs + c.latencyMs);
        room.bus.engine->CheckAdapter();
        room.bus.engine->PingAll();
        EXPECT_EQ (room.bus.engine->GetLinkPace(), kesKNetEngine::LinkPace::quick) << log.Lines().joinIntoString ("\n");
    }

    // Before any adapter check there is no link to judge.
    SimBus bus;
    EXPECT_EQ (bus.engine->GetLinkPace(), kesKNetEngine::LinkPace::quick);
}

/*
 * Checks how the bus master turns identity replies into model, type, hardware, micro and DSP
 * fields. QueryNodeInfo looks a serial up in the address table and sends 0x22, while
 * QueryNodeInfoGen2 takes a bus address and sends 0x39; the two replies have different text
 * formats. Most parsing cases run against a scripted device whose answer each test supplies, and
 * the last tests use the virtual devices. A query that fails must leave the caller's identity
 * untouched.
 */
#include "sim/ScriptedDevice.h"
#include "support/LogCapture.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

constexpr uint8_t kAddress = 0x05;
constexpr uint32_t kSerial = 3000123;

// Joins the five fields in a fixed order so that one comparison covers them all; an identity that
// was never filled in gives four bars and nothing else.
std::string Joined (const kesKNetEngine::NodeIdentity& id)
{
    return (id.model + "|" + id.type + "|" + id.hardwareVersion + "|" + id.microVersion + "|" + id.dspVersion).toStdString();
}

// Sends the text without a terminator, as the 0x22 cases need it. Status 0x09 is an accepted
// request; a test passes 0x0A for a refused one.
std::optional<KNetReplyFrame> TextReply (const std::string& text, uint8_t status = 0x09)
{
    return KNetReplyFrame { status, std::vector<uint8_t> (text.begin(), text.end()) };
}

class Identity : public ::testing::Test
{
protected:
    SimBus bus;
    // Looked up at every request, so a test can change it between queries. It must be set before
    // the first request, since calling an empty std::function throws.
    std::function<std::optional<KNetReplyFrame> (const KNetRequestFrame&)> answer;

    void SetUp() override
    {
        ASSERT_TRUE (bus.OpenLink());
        bus.network.Add<ScriptedDevice> (kAddress, [this] (const KNetRequestFrame& r) { return answer (r); });
        // Without this entry QueryNodeInfo would find no address for the serial and send nothing.
        bus.engine->SetAddressTableEntry (kAddress, kSerial);
    }
};

//==============================================================================
struct Gen1Case
{
    const char* name;
    std::string replyText;
    bool result;
    const char* fields;   // model|type|hardware|micro|dsp after the query
};

class IdentityGen1 : public Identity, public ::testing::WithParamInterface<Gen1Case> {};

// The fields have no names, so their order decides: model, type, hardware, micro, DSP. A blank or
// a point ends a field, and the last one runs to the end of the data. The single logged request
// shows that a bad reply is not asked for again.
TEST_P (IdentityGen1, FieldsEndAtBlankPointOrCrc)
{
    const auto& c = GetParam();
    answer = [&c] (const KNetRequestFrame& r) { return r.command == 0x22 ? TextReply (c.replyText) : std::nullopt; };

    kesKNetEngine::NodeIdentity id;
    EXPECT_EQ (bus.engine->QueryNodeInfo (kSerial, id), c.result);
    EXPECT_EQ (Joined (id), c.fields);
    EXPECT_EQ (bus.Requests(), std::vector<std::string> { "05 22" });
}

// In LongFieldIsCut, ABCDEFGH fills the model and the remaining IJ becomes the type. With exactly
// eight letters the blank is left over and ends the next field at once, so the type is empty.
// Fewer than five fields fail as a whole, and not even the fields already read are handed out.
INSTANTIATE_TEST_SUITE_P (Replies, IdentityGen1, ::testing::Values (
    Gen1Case { "Blanks", "K211A 2 0102 0304 0506", true, "K211A|2|0102|0304|0506" },
    Gen1Case { "PointsEndFieldsToo", "K211A 2 1.3 7", true, "K211A|2|1|3|7" },
    Gen1Case { "EmptyFieldBetweenTwoBlanks", "K211A  01 02 03", true, "K211A||01|02|03" },
    // Eight characters end a field; the byte after it starts the next one.
    Gen1Case { "LongFieldIsCut", "ABCDEFGHIJ 2 3 4", true, "ABCDEFGH|IJ|2|3|4" },
    Gen1Case { "FullFieldKeepsItsBlankForTheNext", "ABCDEFGH 2 3 4", true, "ABCDEFGH||2|3|4" },
    Gen1Case { "FourFields", "K211A 2 0102 0304", false, "||||" },
    Gen1Case { "TrailingBlankIsNoFifthField", "K211A 2 01 02 ", false, "||||" },
    Gen1Case { "FewerThanTenBytes", "K2 2", false, "||||" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (Identity, Gen1FailuresKeepWhatTheCallerKnew)
{
    kesKNetEngine::NodeIdentity id { "K211A", "2", "01", "02", "03" };
    // Too few fields, a refused status with a complete text, and no reply at all. The same
    // identity goes through all three, so a change made by one would show in the next.
    for (auto reply : { TextReply ("K211A 2"), TextReply ("K211A 2 01 02 03", 0x0A), std::optional<KNetReplyFrame>() })
    {
        answer = [&reply] (const KNetRequestFrame&) { return reply; };
        EXPECT_FALSE (bus.engine->QueryNodeInfo (kSerial, id));
        EXPECT_EQ (Joined (id), "K211A|2|01|02|03");
    }
}

TEST_F (Identity, Gen1UnknownSerialSendsNothing)
{
    // This reply would be accepted, so the failures below can come from the lookup alone.
    answer = [] (const KNetRequestFrame&) { return TextReply ("K211A 2 01 02 03"); };
    kesKNetEngine::NodeIdentity id;
    EXPECT_FALSE (bus.engine->QueryNodeInfo (999, id));
    EXPECT_FALSE (bus.engine->QueryNodeInfo (0, id)) << "serial 0 never matches a free entry";
    EXPECT_TRUE (bus.Requests().empty());
}

//==============================================================================
struct Gen2Case
{
    const char* name;
    std::vector<uint8_t> data;   // reply data, the trailing byte included
    bool result;
    const char* fields;          // model|type|hardware|micro|dsp
};

class IdentityGen2 : public Identity, public ::testing::WithParamInterface<Gen2Case> {};

// Adds the closing byte that a 0x39 reply carries after its text.
std::vector<uint8_t> WithTerminator (const std::string& text)
{
    std::vector<uint8_t> data (text.begin(), text.end());
    data.push_back (0);
    return data;
}

// Fields are separated by semicolons and the value follows the dash. The position decides the
// meaning, not the name: type, model, micro, hardware, DSP, which is why a-X;b-Y;c-Z;d-W;e-V reads
// back as Y|X|W|Z|V.
TEST_P (IdentityGen2, FieldsAreNameValuePairs)
{
    const auto& c = GetParam();
    answer = [&c] (const KNetRequestFrame& r) {
        return r.command == 0x39 ? std::optional<KNetReplyFrame> (KNetReplyFrame { 0x09, c.data }) : std::nullopt;
    };

    kesKNetEngine::NodeIdentity id;
    EXPECT_EQ (bus.engine->QueryNodeInfoGen2 (kAddress, id), c.result);
    EXPECT_EQ (Joined (id), c.fields);
    EXPECT_EQ (bus.Requests(), std::vector<std::string> { "05 39" });
}

// Points belong to the value here, a sixth field is ignored, and a field without a dash counts but
// stays empty. In LastByteDropped the V is taken for the terminator, so the DSP version is empty.
INSTANTIATE_TEST_SUITE_P (Replies, IdentityGen2, ::testing::Values (
    Gen2Case { "FiveFields", WithTerminator ("a-X;b-Y;c-Z;d-W;e-V"), true, "Y|X|W|Z|V" },
    Gen2Case { "FourFields", WithTerminator ("a-X;b-Y;c-Z;d-W"), false, "||||" },
    Gen2Case { "EmptyFieldsCount", WithTerminator (";b-Y;;d-W;"), true, "Y||W||" },
    Gen2Case { "SecondDashEndsTheValue", WithTerminator ("T-2;M-K201-A;U-1.2;H-3;D-4;extra"), true, "K201|2|3|1.2|4" },
    // The last data byte is the device's terminator, never part of the text.
    Gen2Case { "LastByteDropped", { 'a', '-', 'X', ';', 'b', ';', 'c', ';', 'd', ';', 'e', '-', 'V' }, true, "|X|||" },
    Gen2Case { "NoData", {}, false, "||||" },
    Gen2Case { "OneByte", { ';' }, false, "||||" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (Identity, Gen2RefusedOrSilentFails)
{
    kesKNetEngine::NodeIdentity id { "K203A", "2", "h", "m", "d" };
    // The refused reply carries a complete identity, so the status alone has to make the query
    // fail.
    for (auto reply : { std::optional<KNetReplyFrame> (KNetReplyFrame { 0x0A, WithTerminator ("a-X;b-Y;c-Z;d-W;e-V") }),
                        std::optional<KNetReplyFrame>() })
    {
        answer = [&reply] (const KNetRequestFrame&) { return reply; };
        EXPECT_FALSE (bus.engine->QueryNodeInfoGen2 (kAddress, id));
        EXPECT_EQ (Joined (id), "K203A|2|h|m|d");
    }
}

//==============================================================================
// The virtual loudspeakers and adapter identify themselves as the host reads it.

TEST (IdentityOfVirtualDevices, LoudspeakersAnswerBothRequests)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    VirtualLoudspeaker::Identity gen2;
    gen2.serial = 2000101;
    gen2.model = "K203A";
    gen2.type = "2";
    gen2.hardwareVersion = "0.2.0";
    gen2.microVersion = "1.4.5.2831";
    gen2.dspVersion = "2831";
    bus.network.Add<VirtualLoudspeaker> (gen2);

    // Starts as a copy, so the type stays the same; clearing generation2 below makes it refuse
    // 0x39.
    VirtualLoudspeaker::Identity gen1 = gen2;
    gen1.serial = 1000007;
    gen1.model = "K211A";
    gen1.hardwareVersion = "0102";
    gen1.microVersion = "0017";
    gen1.dspVersion = "0009";
    gen1.generation2 = false;
    bus.network.Add<VirtualLoudspeaker> (gen1);
    // Hands out 2 and 3 in the order the loudspeakers were added, which the queries by address
    // below rely on.
    ASSERT_TRUE (bus.engine->AssignAddresses());

    kesKNetEngine::NodeIdentity id;
    ASSERT_TRUE (bus.engine->QueryNodeInfo (2000101, id));
    // A point would end a field in this format, so the versions arrive without points: 1.4.5.2831
    // becomes 1452831, seven characters and within the limit of eight.
    EXPECT_EQ (Joined (id), "K203A|2|020|1452831|2831") << "the first identification of every device uses 0x22";
    ASSERT_TRUE (bus.engine->QueryNodeInfoGen2 (2, id));
    EXPECT_EQ (Joined (id), "K203A|2|0.2.0|1.4.5.2831|2831");

    ASSERT_TRUE (bus.engine->QueryNodeInfo (1000007, id));
    EXPECT_EQ (Joined (id), "K211A|2|0102|0017|0009");
    kesKNetEngine::NodeIdentity none;
    EXPECT_FALSE (bus.engine->QueryNodeInfoGen2 (3, none)) << "a generation-1 device does not know 0x39";

    // The adapter at address 1 has no table entry; this query needs none because it goes by
    // address.
    ASSERT_TRUE (bus.engine->QueryNodeInfoGen2 (1, id));
    EXPECT_EQ (Joined (id), "TQX Adapter|T|0.0.0|1.2.1.4167|4167");
}

TEST (IdentityOfVirtualDevices, TooFewFieldsFailBothRequests)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    auto& speaker = bus.AddLoudspeaker (77, "K203A", true, 2);
    // Leaves four of the five fields, one short of what either format needs.
    speaker.faults.identityFieldsDropped = 1;
    // Entered by hand because no discovery pass runs here, and the query by serial depends on it.
    bus.engine->SetAddressTableEntry (2, 77);
    LogCapture log;

    kesKNetEngine::NodeIdentity id;
    EXPECT_FALSE (bus.engine->QueryNodeInfo (77, id));
    EXPECT_FALSE (bus.engine->QueryNodeInfoGen2 (2, id));
    EXPECT_EQ (Joined (id), "||||");
    // The 0x22 query names the device by serial, the 0x39 query by the address it was given.
    EXPECT_TRUE (log.Contains ("In kesKNetEngine.QueryNodeInfo(), the identity of device 77 has fewer than five fields"));
    EXPECT_TRUE (log.Contains ("In kesKNetEngine.QueryNodeInfoGen2(), the identity at address 2 has fewer than five fields"));
}

} // namespace

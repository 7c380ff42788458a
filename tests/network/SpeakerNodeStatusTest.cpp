/*
 * Follows the requests a node sends and what it makes of the replies: status, ping, identity,
 * discovery, barcode and address changes. ScriptedNode puts a scripted device at the node's
 * address; each test writes the device's answer and then binds the node, or the other way round.
 * Ping only fetches a reply into the node's message, and ParseStatusReply must follow before the
 * getters show it. Address, address table and node depend on each other: a failed ping clears the
 * first two, so a test that goes on afterwards has to bind again.
 */
#include "SpeakerNodeTestModel.h"

#include "sim/ScriptedDevice.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

constexpr uint8_t kAddress = BoundNode::kAddress;
constexpr uint32_t kSerial = BoundNode::kSerial;

// A node bound at kAddress to a scripted device whose answers the test writes.
class ScriptedNode : public ::testing::Test, protected BoundNode
{
protected:
    // Silence unless a test writes its own answer, so every request that is not expected simply
    // fails.
    std::function<std::optional<KNetReplyFrame> (const KNetRequestFrame&)> answer = [] (const KNetRequestFrame&) {
        return std::optional<KNetReplyFrame>();
    };
    int pings = 0;

    void SetUp() override
    {
        // The device looks up answer at each request, so a test can replace it at any time after
        // SetUp. Pings are counted here, whatever the answer is, so silent tries count too.
        bus.network.Add<ScriptedDevice> (kAddress, [this] (const KNetRequestFrame& r) {
            pings += r.command == 0x08 ? 1 : 0;
            return answer (r);
        });
    }

    // The text is copied into the lambda, since the device uses it after this call has returned.
    // Status 09 accepts the request and 0A refuses it; requests other than a ping stay unanswered.
    void AnswerPing (const std::string& dataHex, uint8_t status = 0x09)
    {
        answer = [dataHex, status] (const KNetRequestFrame& r) {
            return r.command == 0x08 ? std::optional<KNetReplyFrame> (KNetReplyFrame { status, FromHex (dataHex) })
                                     : std::nullopt;
        };
    }
};

// Puts all the status getters into one text, so that one comparison also catches a value that
// should not have changed. Protection and clip appear only while they are on: "T30 in-30 out-10
// prot clip G0".
std::string Status (const SpeakerNode& node)
{
    return "T" + std::to_string (node.GetTemperature()) + " in" + std::to_string (node.GetInputLevel())
         + " out" + std::to_string (node.GetOutputLevel()) + (node.IsProtectionOn() ? " prot" : "")
         + (node.IsClipped() ? " clip" : "") + " G" + std::to_string (node.GetControlState());
}

//==============================================================================
// Status items of generation-2 ping replies, decoded from a fresh node.
struct StatusCase
{
    const char* name;
    const char* data;      // reply data bytes
    const char* status;    // Status() after the parse
};

class StatusItems : public ScriptedNode, public ::testing::WithParamInterface<StatusCase> {};

// Each row has its own node, so an item missing from the data shows the starting value:
// temperature 0, levels -130, control state 0.
TEST_P (StatusItems, DecodeFromThePingReply)
{
    Bind ("TwowayGen2");
    AnswerPing (GetParam().data);
    ASSERT_TRUE (node.Ping());
    node.ParseStatusReply();
    EXPECT_EQ (Status (node), GetParam().status);
}

// Values are signed bytes: 1E is 30 and F6 is -10. Codes differ in how many bytes follow them, and
// a wrong count shifts all that comes after. In "46 41 41 0A", 46 takes the first 41 as its value,
// so the second 41 is the temperature item and 0A its value, 10. In "80 41 1E 41 05", 80 skips 41
// 1E and the temperature is 5. In the last row 85 needs two bytes but has one left, so the 41
// after it is not a temperature item.
INSTANTIATE_TEST_SUITE_P (Replies, StatusItems, ::testing::Values (
    StatusCase { "TemperatureOutputAndControl", "41 1E 43 F6 47 01", "T30 in-130 out-10 G1" },
    StatusCase { "AllLevels", "41 2D 42 E2 43 EC 44 F6 45 D8", "T45 in-30 out-20 G0" },
    StatusCase { "ItemHWithoutValue", "48 41 1E 43 F6", "T30 in-130 out-10 G0" },
    StatusCase { "ItemFTakesItsByte", "46 41 41 0A 43 F6", "T10 in-130 out-10 G0" },
    StatusCase { "SingleByteItemsIgnored", "40 41 07 C0 7F 43 F6", "T7 in-130 out-10 G0" },
    StatusCase { "TwoByteItemSkipsTwo", "80 41 1E 41 05 BF 00 00", "T5 in-130 out-130 G0" },
    StatusCase { "ProtectionOn", "02 41 1E 43 F6", "T30 in-130 out-10 prot G0" },
    StatusCase { "ProtectionOnThenOff", "02 03 41 1E 43 F6", "T30 in-130 out-10 G0" },
    StatusCase { "Clip", "04 41 1E 43 F6", "T30 in-130 out-10 clip G0" },
    // Two or four data bytes: the device is ready unless item G says otherwise.
    StatusCase { "ShortReplyIsReady", "41 1E", "T30 in-130 out-130 G1" },
    StatusCase { "ShortReplyFourBytes", "41 1E 43 F6", "T30 in-130 out-10 G1" },
    StatusCase { "ShortReplyItemGWins", "47 00", "T0 in-130 out-130 G0" },
    // A value byte that would be the CRC is never read as the value.
    StatusCase { "TruncatedLastItem", "43 F6 42 E2 41", "T0 in-30 out-10 G0" },
    StatusCase { "TruncatedTwoByteItem", "41 14 43 F6 85 41", "T20 in-130 out-10 G0" }),
    [] (const auto& info) { return std::string (info.param.name); });

// One node reads the three replies in turn, so each must replace the levels of the one before. In
// the first, -5 of output 2 is the highest, but output 1 is above output 3 and its -20 is
// reported.
TEST_F (ScriptedNode, OutputLevelIsTheLouderOfTheMainAndTheOtherOutputs)
{
    Bind ("TwowayGen2");
    struct { const char* data; int level; } cases[] = {
        { "43 EC 44 FB 45 E2", -20 },   // (-20, -5, -30): output 1 above output 3
        { "43 EC 44 FB 45 F6", -5 },    // (-20, -5, -10)
        { "43 EC 44 E2 45 F6", -10 },   // (-20, -30, -10)
    };
    for (auto& c : cases)
    {
        AnswerPing (c.data);
        ASSERT_TRUE (node.Ping());
        node.ParseStatusReply();
        EXPECT_EQ (node.GetOutputLevel(), c.level) << c.data;
    }
}

// Two or four data bytes mean ready, any other length tried here does not. The six-byte reply
// contains 47 01, which would make a generation-2 node ready, but a generation-1 node does not
// look at items.
TEST_F (ScriptedNode, GenerationOneDevicesReportOnlyReadiness)
{
    Bind ("TwowayGen1");
    struct { const char* data; int controlState; } cases[] = {
        { "00 00", 1 }, { "00 00 00 00", 1 }, { "00", 0 }, { "41 1E 43 F6 47 01", 0 },
    };
    for (auto& c : cases)
    {
        // Back to not ready: a failed ping clears the control state.
        AnswerPing ("", 0x0A);
        node.Ping();
        // The failed ping also dropped the address and its table entry; without binding again the
        // next ping could not succeed.
        Bind ("TwowayGen1");

        AnswerPing (c.data);
        ASSERT_TRUE (node.Ping());
        node.ParseStatusReply();
        EXPECT_EQ (node.GetControlState(), c.controlState) << c.data;
        EXPECT_EQ (Status (node), "T-999 in-999 out-999 G" + std::to_string (c.controlState)) << "no status values outside generation 2";
    }
}

TEST_F (ScriptedNode, RefusedReplyShowsSilenceUntilTheNextGoodOne)
{
    Bind ("SubwooferGen2");
    AnswerPing ("02 04 41 1E 42 E2 43 F6 44 F6 45 F6");
    ASSERT_TRUE (node.Ping());
    node.ParseStatusReply();
    ASSERT_EQ (Status (node), "T30 in-30 out-10 prot clip G0");

    // A refused reply in the node's message (the ping's second try is the
    // one that counts for Ping, but a caller may parse any reply).
    node.GetMessage().response.data[1] = 0x0A;
    // The status byte is checked again in the parse, so a refused reply is not decoded although
    // its old data bytes are still in the message. Levels, temperature and both flags go back to
    // their starting values.
    node.ParseStatusReply();
    EXPECT_EQ (Status (node), "T0 in-130 out-130 G0");

    ASSERT_TRUE (node.Ping());
    node.ParseStatusReply();
    EXPECT_EQ (Status (node), "T30 in-30 out-10 prot clip G0");
}

TEST_F (ScriptedNode, StatusIsNotReadForUnaddressedNodesOrQJMonitors)
{
    Bind ("TwowayGen2");
    AnswerPing ("41 1E");
    // Two data bytes would make the node ready, so a control state of 0 at the end proves that
    // this reply was left unread.
    ASSERT_TRUE (node.Ping());

    SpeakerNode qj;
    qj.InitAsQJMonitor (kSerial);
    qj.ParseStatusReply();
    EXPECT_EQ (qj.GetControlState(), 0);

    // The good reply is still in the message; only the address is gone.
    node.SetAddress (0);
    node.ParseStatusReply();
    EXPECT_EQ (node.GetControlState(), 0) << "the reply was not read";
}

//==============================================================================
// Ping: two tries, then the address and its table entry are dropped.
struct PingCase
{
    const char* name;
    std::vector<uint8_t> statuses;   // status of each answer in turn (0: silent)
    // False puts another serial, 3000000, at the node's address before the ping.
    bool tableHoldsNode;
    bool qjMonitor;
    bool result;
    int pingsSent;
    int addressAfter;
    uint32_t entryAfter;
};

class PingTries : public ScriptedNode, public ::testing::WithParamInterface<PingCase> {};

// The table is checked before anything is sent. If it names another device, Ping returns false
// with no request and leaves that entry and the node's address alone. Otherwise up to two tries
// follow, and only when both fail are address and entry cleared.
TEST_P (PingTries, AddressKeptOrDropped)
{
    const auto& c = GetParam();
    Bind ("TwowayGen2");
    if (c.qjMonitor)
    {
        // A QJ monitor shares its subwoofer's address, so its result comes from the table entry
        // alone.
        node.InitAsQJMonitor (kSerial);
        node.SetOnline (true);
    }
    if (! c.tableHoldsNode)
        bus.engine->SetAddressTableEntry (kAddress, 3000000);

    size_t turn = 0;
    answer = [&c, &turn] (const KNetRequestFrame&) {
        // Answers past the end of the list are silence, so a third try would be counted but never
        // answered.
        const uint8_t s = turn < c.statuses.size() ? c.statuses[turn] : 0;
        ++turn;
        return s == 0 ? std::optional<KNetReplyFrame>() : KNetReplyFrame { s, {} };
    };

    EXPECT_EQ (node.Ping(), c.result);
    EXPECT_EQ (pings, c.pingsSent);
    EXPECT_EQ (node.GetAddress(), c.addressAfter);
    EXPECT_EQ (bus.engine->GetAddressTableEntry (kAddress), c.entryAfter);
    EXPECT_EQ (node.IsOnline(), c.result);
    if (! c.result)
    {
        EXPECT_EQ (node.GetControlState(), 0);
    }
}

// "RefusedThenAccepted" gets 0A and then 09: a refusal uses up a try just as silence does, and the
// second answer still gives true after two pings.
INSTANTIATE_TEST_SUITE_P (Cases, PingTries, ::testing::Values (
    PingCase { "FirstAnswer", { 0x09 }, true, false, true, 1, kAddress, kSerial },
    PingCase { "SecondAnswer", { 0, 0x09 }, true, false, true, 2, kAddress, kSerial },
    PingCase { "RefusedThenAccepted", { 0x0A, 0x09 }, true, false, true, 2, kAddress, kSerial },
    PingCase { "TwoFailures", { 0, 0 }, true, false, false, 2, 0, 0 },
    PingCase { "TwoRefusals", { 0x0A, 0x0A }, true, false, false, 2, 0, 0 },
    // Another device holds the address now: nothing is sent, its entry stays.
    PingCase { "EntryOfAnotherDevice", { 0x09 }, false, false, false, 0, kAddress, 3000000 },
    PingCase { "QJMonitorIsNeverPinged", {}, true, true, true, 0, kAddress, kSerial },
    PingCase { "QJMonitorOfAMovedSubwoofer", {}, false, true, false, 0, kAddress, 3000000 }),
    [] (const auto& info) { return std::string (info.param.name); });

// The two frames are equal to the last byte, so the first try must leave the message as it was.
TEST_F (ScriptedNode, PingRetryResendsTheSameFrame)
{
    Bind ("TwowayGen2");
    EXPECT_FALSE (node.Ping());
    EXPECT_EQ (bus.WireFrames(), (std::vector<std::string> { "05 08 81 02 7E", "05 08 81 02 7E" }));
}

//==============================================================================
// Identity: request 0x39 for a bound generation-2 class, 0x22 otherwise.
struct IdentityCase
{
    const char* className;   // "" = no model bound
    const char* request;
};

class IdentityRequest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P (IdentityRequest, ChosenByTheBoundClass)
{
    BoundNode b;
    VirtualLoudspeaker::Identity id;
    id.serial = kSerial;
    id.model = "K203A";
    id.microVersion = "1.4.5.2831";
    auto& speaker = b.bus.network.Add<VirtualLoudspeaker> (id);
    speaker.SetBusAddress (kAddress);
    b.Bind ("TwowayGen2");
    // Detached before b.model is replaced below: the assignment destroys the old model, and the
    // node was given only a plain pointer to it.
    b.node.SetDeviceModel (nullptr);
    if (*GetParam().className != 0)
    {
        b.model = std::make_unique<SpeakerNodeTestModel> (GetParam().className);
        b.node.SetDeviceModel (b.model.get());
    }

    ASSERT_TRUE (b.node.QueryIdentity());
    EXPECT_EQ (b.bus.Requests(), std::vector<std::string> { GetParam().request });
    EXPECT_EQ (b.node.GetModel(), "K203A");
    EXPECT_EQ (b.node.GetType(), "2");
}

// Whole class names decide: TwowayGen2x gets 22 although it begins like a generation-2 name, and
// AesEbuDev gets 39 although it has no Gen2 in it.
INSTANTIATE_TEST_SUITE_P (Classes, IdentityRequest, ::testing::Values (
    IdentityCase { "", "05 22" },
    IdentityCase { "TwowayGen1", "05 22" },
    IdentityCase { "ThreewayGen1_1", "05 22" },
    IdentityCase { "QJSubwooferGen1", "05 22" },
    IdentityCase { "UnKnowDevice", "05 22" },
    IdentityCase { "TwowayGen2x", "05 22" },
    IdentityCase { "TwowayGen2", "05 39" },
    IdentityCase { "ThreewayGen2", "05 39" },
    IdentityCase { "SubwooferGen2", "05 39" },
    IdentityCase { "WooferExtensionGen2", "05 39" },
    IdentityCase { "AesEbuDev", "05 39" }),
    [] (const auto& info) { return std::string (*info.param.className ? info.param.className : "NoModel"); });

// Generation-2 identities: Type fix-ups and the DSP build taken from the
// microcontroller version.
struct Gen2FixCase
{
    const char* name;
    const char* model;
    const char* type;
    const char* microVersion;
    const char* descriptor;
};

class Gen2Identity : public ::testing::TestWithParam<Gen2FixCase> {};

TEST_P (Gen2Identity, FixedUpAfterTheRequest)
{
    const auto& c = GetParam();
    BoundNode b;
    VirtualLoudspeaker::Identity id;
    id.serial = kSerial;
    id.model = c.model;
    id.type = c.type;
    id.hardwareVersion = "0.2.0";
    id.microVersion = c.microVersion;
    // Shows up in the descriptor only when the microcontroller version has no fourth field to
    // replace it.
    id.dspVersion = "77";
    b.bus.network.Add<VirtualLoudspeaker> (id).SetBusAddress (kAddress);
    // Binding already identifies the device, so no request is needed before the check.
    b.Bind ("SubwooferGen2");

    EXPECT_EQ (b.node.GetDescriptor(), c.descriptor);
}

// The fourth field is what stands between the third and fourth dots: "1.2.3.4.5" gives 4, and
// "1.12.2." has an empty one, which still replaces 77 and leaves a blank at the end. Leading
// blanks do not shift the count but stay in the version text. Type is corrected by whole Model
// name, so K240A becomes 9 and K240AB stays 3.
INSTANTIATE_TEST_SUITE_P (Devices, Gen2Identity, ::testing::Values (
    Gen2FixCase { "DspBuildFromFourthField", "K226A", "1", "1.12.2.3645", "K226A 1 0.2.0 1.12.2.3645 3645" },
    Gen2FixCase { "FourthFieldEmpty", "K226A", "1", "1.12.2.", "K226A 1 0.2.0 1.12.2. " },
    Gen2FixCase { "ThreeFieldsKeepTheDsp", "K226A", "1", "1.12.2", "K226A 1 0.2.0 1.12.2 77" },
    Gen2FixCase { "LeadingBlanksIgnored", "K226A", "1", "  1.2.3.4.5", "K226A 1 0.2.0   1.2.3.4.5 4" },
    Gen2FixCase { "WooferSystemK236A", "K236A", "3", "1.0.0.1", "K236A 4 0.2.0 1.0.0.1 1" },
    Gen2FixCase { "WooferSystemK237A", "K237A", "2", "1.0.0.1", "K237A 4 0.2.0 1.0.0.1 1" },
    Gen2FixCase { "InterfaceK240A", "K240A", "3", "1.0.0.1", "K240A 9 0.2.0 1.0.0.1 1" },
    Gen2FixCase { "OnlyWholeNamesFixed", "K240AB", "3", "1.0.0.1", "K240AB 3 0.2.0 1.0.0.1 1" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ScriptedNode, FailedIdentityKeepsTheTextsOfAKnownDevice)
{
    // The node knows its model before the device falls silent; the next test starts without one
    // and ends differently.
    GiveIdentity (node, "K203A", "2");
    Bind ("TwowayGen2");
    EXPECT_FALSE (node.QueryIdentity());
    EXPECT_EQ (node.GetModel(), "K203A");
    EXPECT_EQ (node.GetType(), "2");
    EXPECT_EQ (bus.Requests(), std::vector<std::string> { "05 39" });
}

TEST_F (ScriptedNode, FailedIdentityOfANewDeviceGoesOnEmpty)
{
    Bind ("TwowayGen1");
    EXPECT_TRUE (node.QueryIdentity());
    // Five empty fields joined by four blanks.
    EXPECT_EQ (node.GetDescriptor(), "    ");

    // Discovery does not keep a device it cannot identify.
    SpeakerNode fresh;
    fresh.SetEngine (bus.engine.get());
    // The empty identity that QueryIdentity accepts for a bound node is refused here, and the node
    // stays offline.
    EXPECT_FALSE (fresh.InitFromNetwork (kSerial));
    EXPECT_FALSE (fresh.IsOnline());
}

TEST_F (ScriptedNode, Generation2IdentityWithoutAddressSendsNothing)
{
    GiveIdentity (node, "K203A", "2");
    Bind ("TwowayGen2");
    node.SetAddress (0);
    bus.network.ClearLogs();
    EXPECT_FALSE (node.QueryIdentity());
    EXPECT_TRUE (bus.Requests().empty());
}

TEST (SpeakerNodeQJMonitor, FixedIdentityWithoutRequests)
{
    BoundNode b;
    b.Bind ("QJSubwooferGen1");
    b.bus.network.ClearLogs();
    // Takes the model away from the bound node; only its bus and address table are used from here
    // on.
    b.node.SetDeviceModel (nullptr);

    SpeakerNode qj;
    qj.SetEngine (b.bus.engine.get());
    // The identity is made up from the serial and fixed texts. The same monitor later gets an
    // address and is asked for a barcode, and still no request may go out.
    ASSERT_TRUE (qj.InitAsQJMonitor (kSerial));
    EXPECT_EQ (qj.GetName(), "QJ Monitor - 2000001");
    EXPECT_EQ (qj.GetPictureKey(), "TwowayKSA");
    EXPECT_TRUE (qj.IsOnline());
    EXPECT_EQ (qj.GetDescriptor(), "") << "until it gets an address";

    // The owner gives it its subwoofer's address.
    qj.SetAddress (kAddress);
    EXPECT_EQ (qj.GetDescriptor(), "QJ Monitor 2 0001 0001 0001");
    EXPECT_FALSE (qj.ReadBarcode());
    EXPECT_TRUE (b.bus.Requests().empty());
}

//==============================================================================
// Discovery: which devices are kept, with which Type and picture.
struct DiscoveryCase
{
    const char* model;
    const char* reportedType;
    bool kept;
    const char* type;
    const char* pictureKey;
};

class Discovery : public ::testing::TestWithParam<DiscoveryCase> {};

// The scan comes first, since InitFromNetwork finds the serial's address through the table. Type
// may be corrected before the picture is chosen: K240A reports 3, becomes 9 and gets DK240.
TEST_P (Discovery, TypeAndPictureOfANewDevice)
{
    const auto& c = GetParam();
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    VirtualLoudspeaker::Identity id;
    id.serial = kSerial;
    id.model = c.model;
    id.type = c.reportedType;
    id.generation2 = false;
    bus.network.Add<VirtualLoudspeaker> (id);
    ASSERT_TRUE (bus.engine->ScanNetwork());

    SpeakerNode node;
    node.SetEngine (bus.engine.get());
    // Must exist before InitFromNetwork, whose message it has to catch.
    LogCapture log;
    ASSERT_EQ (node.InitFromNetwork (kSerial), c.kept);
    EXPECT_EQ (node.GetType(), c.type);
    EXPECT_EQ (node.GetPictureKey(), c.pictureKey);
    if (c.kept)
    {
        EXPECT_EQ (node.GetName(), juce::String (c.model) + " - 2000001");
        EXPECT_TRUE (node.IsOnline());
        // Ring and index -1 mean that the node has no place yet.
        EXPECT_EQ (node.GetRing(), -1);
        EXPECT_EQ (node.GetIndex(), -1);
        EXPECT_EQ (node.GetLayer(), 1);
        EXPECT_EQ (node.GetUniqueName(), "2000001");
    }
    else
    {
        EXPECT_FALSE (node.IsOnline());
        EXPECT_TRUE (log.Contains ("does not handle"));
    }
}

// The two devices that are not kept are those for which no picture is found. K237B keeps its Type
// 7 and is still kept, because its Model leads to woofersystem.
INSTANTIATE_TEST_SUITE_P (Devices, Discovery, ::testing::Values (
    DiscoveryCase { "K201A", "2", true, "2", "TwowayKSA" },
    DiscoveryCase { "K240A", "3", true, "9", "DK240" },
    DiscoveryCase { "K225A", "2", true, "1", "TwowayKSA" },
    DiscoveryCase { "K236A", "3", true, "4", "woofersystem" },
    DiscoveryCase { "K237B", "7", true, "7", "woofersystem" },
    DiscoveryCase { "K299X", "7", false, "7", "" },
    DiscoveryCase { "K203A", "", false, "", "" }),
    [] (const auto& info) { return std::string (info.param.model) + "_" + (*info.param.reportedType ? info.param.reportedType : "none"); });

//==============================================================================
// Barcode [a 19 01].
struct BarcodeCase
{
    const char* name;
    std::vector<uint8_t> data;
    uint8_t status;
    bool result;
    std::string barcode;   // after the read; "OLD" when kept
};

// The bytes carry no terminator; the reply's length alone marks the end.
std::vector<uint8_t> Text (const std::string& text)
{
    return { text.begin(), text.end() };
}

class Barcode : public ScriptedNode, public ::testing::WithParamInterface<BarcodeCase> {};

TEST_P (Barcode, TakenAsUpperCaseText)
{
    const auto& c = GetParam();
    Bind ("TwowayGen2");
    // A barcode to lose: it shows whether a refused reply left the old text in place.
    node.SetBarcode ("OLD");
    answer = [&c] (const KNetRequestFrame& r) {
        return r.command == 0x19 ? std::optional<KNetReplyFrame> (KNetReplyFrame { c.status, c.data }) : std::nullopt;
    };
    LogCapture log;
    EXPECT_EQ (node.ReadBarcode(), c.result);
    EXPECT_EQ (node.GetBarcode().toStdString(), c.barcode);
    EXPECT_EQ (bus.Requests(), std::vector<std::string> { "05 19 01" });
    if (c.data.size() > 99)
    {
        EXPECT_TRUE (log.Contains ("at most 99"));
    }
}

// At least five and at most 99 bytes are taken: "ab123" is stored as AB123, "ab12" is not stored,
// and 100 bytes are refused whole instead of being cut to 99. A line break or a zero byte ends the
// text, and what follows is dropped.
INSTANTIATE_TEST_SUITE_P (Replies, Barcode, ::testing::Values (
    BarcodeCase { "Plain", Text ("k203aw2000101"), 0x09, true, "K203AW2000101" },
    BarcodeCase { "FiveBytes", Text ("ab123"), 0x09, true, "AB123" },
    BarcodeCase { "FourBytes", Text ("ab12"), 0x09, false, "OLD" },
    BarcodeCase { "Refused", Text ("K203AW2000101"), 0x0A, false, "OLD" },
    BarcodeCase { "NinetyNineBytes", Text (std::string (99, 'q')), 0x09, true, std::string (99, 'Q') },
    BarcodeCase { "HundredBytes", Text (std::string (100, 'q')), 0x09, false, "OLD" },
    BarcodeCase { "LineBreakEndsTheText", Text ("K203A\r\nData_End:"), 0x09, true, "K203A" },
    BarcodeCase { "TerminatorEndsTheText", { 'K', '2', '0', '3', 'A', 0, 'x', 'y' }, 0x09, true, "K203A" }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ScriptedNode, BarcodeSilentOrUnaddressed)
{
    Bind ("TwowayGen2");
    node.SetBarcode ("OLD");
    EXPECT_FALSE (node.ReadBarcode()) << "no answer";
    // Without an address the node must not even ask, hence the empty log; the first, unanswered
    // read also left the barcode alone.
    node.SetAddress (0);
    bus.network.ClearLogs();
    EXPECT_FALSE (node.ReadBarcode());
    EXPECT_TRUE (bus.Requests().empty());
    EXPECT_EQ (node.GetBarcode(), "OLD");
}

// Two units get their settings words cleared and stored after the barcode.
struct CorrectionCase
{
    uint32_t serial;
    const char* barcode;
    bool corrected;
};

class FactoryCorrection : public ScriptedNode, public ::testing::WithParamInterface<CorrectionCase> {};

TEST_P (FactoryCorrection, OnlyTheTwoUnits)
{
    const auto& c = GetParam();
    Bind ("ThreewayGen1", c.serial);
    // Only the barcode request is answered. The correcting requests meet silence, and ReadBarcode
    // must still return true and send all three.
    answer = [&c] (const KNetRequestFrame& r) {
        return r.command == 0x19 ? std::optional<KNetReplyFrame> (KNetReplyFrame { 0x09, Text (c.barcode) }) : std::nullopt;
    };
    ASSERT_TRUE (node.ReadBarcode());

    std::vector<std::string> expected { "05 19 01" };
    if (c.corrected)
        expected.insert (expected.end(), { "05 10 01 01 00 00 00", "05 10 01 02 00 00 00", "05 15 17 02" });
    EXPECT_EQ (bus.Requests(), expected);
}

// Serial and barcode must both belong to the two units, but not as a fixed pair: 1051114 is
// corrected with either barcode. The barcode is compared whole and after conversion to upper case,
// so one character more or less means no correction.
INSTANTIATE_TEST_SUITE_P (Units, FactoryCorrection, ::testing::Values (
    CorrectionCase { 1051114, "K205AW61001330", true },
    CorrectionCase { 1051117, "k205aw61001329", true },
    CorrectionCase { 1051114, "K205AW61001329", true },
    CorrectionCase { 1051115, "K205AW61001330", false },
    CorrectionCase { 1051114, "K205AW610013300", false },
    CorrectionCase { 1051117, "K205AW6100133", false }));

//==============================================================================
// SetAddress: releases the old entry when it still names the node,
// identifies the device at a new address.
TEST_F (ScriptedNode, MovingReleasesTheOldEntryAndIdentifiesAgain)
{
    Bind ("TwowayGen2");
    // The table names the node at its new address before the move, as it does after a real change
    // of address.
    bus.engine->SetAddressTableEntry (6, kSerial);
    node.SetAddress (6);
    EXPECT_EQ (bus.engine->GetAddressTableEntry (kAddress), 0u);
    EXPECT_EQ (node.GetAddress(), 6);
    EXPECT_EQ (model->GetBusAddress(), 6);
    // The identity is asked at address 06, so the new address must be in force before the request
    // goes out.
    EXPECT_EQ (bus.Requests(), std::vector<std::string> { "06 39" });
}

TEST_F (ScriptedNode, MovingKeepsAnEntryThatNamesAnotherDevice)
{
    Bind ("TwowayGen1");
    // Another device has taken the old address. Clearing the entry on leaving would make that
    // device unreachable through the table.
    bus.engine->SetAddressTableEntry (kAddress, 3000000);
    node.SetAddress (6);
    EXPECT_EQ (bus.engine->GetAddressTableEntry (kAddress), 3000000u);
}

TEST_F (ScriptedNode, SameAddressOrNoneAsksNothing)
{
    Bind ("TwowayGen2");
    // Setting the address the node already has must change nothing and send nothing.
    node.SetAddress (kAddress);
    EXPECT_TRUE (bus.Requests().empty());
    node.SetAddress (0);
    EXPECT_TRUE (bus.Requests().empty());
    EXPECT_EQ (bus.engine->GetAddressTableEntry (kAddress), 0u) << "unbinding releases the entry";
    EXPECT_EQ (model->GetBusAddress(), 0);
}

TEST_F (ScriptedNode, AddressesOutsideTheLoudspeakerRangeAreRefused)
{
    Bind ("TwowayGen2");
    LogCapture log;
    // 1 and 125 lie just outside the range 2 to 124. Cut down to one byte, 256 would become 0,
    // which unbinds the node, so the range must be checked on the whole number.
    for (int address : { 1, 125, 255, 256, -1 })
    {
        node.SetAddress (address);
        EXPECT_EQ (node.GetAddress(), kAddress) << address;
        EXPECT_EQ (model->GetBusAddress(), kAddress) << address;
    }
    EXPECT_TRUE (bus.Requests().empty());
    EXPECT_TRUE (log.Contains ("no loudspeaker address"));
}

TEST_F (ScriptedNode, SendAllSettingsOnlyWhileAddressed)
{
    Bind ("TwowayGen2");
    node.SendAllSettingsIfAddressed();
    node.SetAddress (0);
    // Without an address the call does nothing, so the model counts only the first one.
    node.SendAllSettingsIfAddressed();
    EXPECT_EQ (model->CallsOf ("SendAllSettings").size(), 1u);
}

} // namespace

/*
 * Checks what a node derives and shows from its own state: unique name, picture key, indicator
 * bytes, QJ levels, latency and what its Model offers. Tests that need a bus use BoundNode, which
 * ties a node to a test model and an engine at one address. The node's image state, its place, the
 * model's group flag and the device's readiness together decide which bytes go out. Those tests
 * therefore set up these inputs first, clear what was recorded, make one change, and compare what
 * the device or the model received. The remaining tests need only a bare node, with or without a
 * model.
 */
#include "SpeakerNodeTestModel.h"

#include "sim/ScriptedDevice.h"

#include <gtest/gtest.h>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

constexpr uint8_t kAddress = BoundNode::kAddress;
constexpr uint32_t kSerial = BoundNode::kSerial;

//==============================================================================
// Unique names: the serial, or the QJ form for the monitors of a QJ subwoofer.
TEST (SpeakerNodeUniqueName, QJOutputsOneToEight)
{
    // Two outputs share a number, the odd one with A and the even one with B: output 5 gives 3A
    // and output 6 gives 3B. Outputs count from 1, hence the index output - 1 below.
    const char* expected[] = { "1A", "1B", "2A", "2B", "3A", "3B", "4A", "4B" };
    SpeakerNode qj;
    qj.InitAsQJMonitor (kSerial);
    for (int output = 1; output <= 8; ++output)
    {
        qj.SetQJOutput (output);
        EXPECT_EQ (qj.GetUniqueName(), juce::String ("2000001_QJ_") + expected[output - 1]) << output;
        EXPECT_EQ (SpeakerNode::QJOutputSuffix (output), expected[output - 1]) << output;
    }
}

// The name must be built from the current serial and output. If it were stored when the output was
// set, the change of serial would still show 2000001_QJ_3A.
TEST (SpeakerNodeUniqueName, FollowsSerialAndOutputAtOnce)
{
    SpeakerNode qj;
    qj.InitAsQJMonitor (kSerial);
    qj.SetQJOutput (5);
    EXPECT_EQ (qj.GetUniqueName(), "2000001_QJ_3A");
    qj.SetSerial (2000777);
    EXPECT_EQ (qj.GetUniqueName(), "2000777_QJ_3A");

    SpeakerNode speaker;
    GiveIdentity (speaker, "K203A", "2");
    speaker.SetSerial (2000001);
    // Output 3 would add _QJ_2A if the output alone decided; the model of an ordinary loudspeaker
    // keeps the plain serial.
    speaker.SetQJOutput (3);
    EXPECT_EQ (speaker.GetUniqueName(), "2000001") << "only QJ monitors take the QJ form";
}

//==============================================================================
struct PictureCase
{
    const char* type;
    const char* model;
    const char* pictureKey;
};

class PictureKey : public ::testing::TestWithParam<PictureCase> {};

// UpdatePictureKey keeps the old key when neither Type nor Model leads to a picture, so the test
// needs a known key to start from.
TEST_P (PictureKey, ByTypeThenModel)
{
    SpeakerNode node;
    // K000 with Type 2 gives TwowayKSA, the key that the rows for unknown types expect to find
    // unchanged.
    GiveIdentity (node, "K000", "2");
    node.UpdatePictureKey();
    ASSERT_EQ (node.GetPictureKey(), "TwowayKSA");

    GiveIdentity (node, GetParam().model, GetParam().type);
    node.UpdatePictureKey();
    EXPECT_EQ (node.GetPictureKey(), GetParam().pictureKey);
}

// Type is looked at before Model for most rows: K217A gives xK224 as Type 2 but ThreewayKSB as
// Type 3, and K203A gives DK240 as Type 9. K236A and K237A lead to woofersystem even with Type 7
// or none. The test names are built from Type and Model, so a new row needs a pair not yet used;
// empty texts become "None" because gtest takes no empty name parts here.
INSTANTIATE_TEST_SUITE_P (Models, PictureKey, ::testing::Values (
    PictureCase { "9", "K240A", "DK240" },
    PictureCase { "9", "K203A", "DK240" },
    PictureCase { "1", "K230A", "xK230" },
    PictureCase { "1", "K226A", "SubwooferKSC" },
    PictureCase { "2", "K216C", "xK224" },
    PictureCase { "2", "K217A", "xK224" },
    PictureCase { "2", "K224A", "xK224" },
    PictureCase { "2", "K209A", "xK224" },
    PictureCase { "2", "K238A", "K238" },
    PictureCase { "2", "K239R", "K239" },
    PictureCase { "2", "K203A", "TwowayKSA" },
    PictureCase { "3", "K222CF", "ThreewayK222CF" },
    PictureCase { "3", "K222DF", "ThreewayK222CF" },
    PictureCase { "3", "K223A", "ThreewayK222CF" },
    PictureCase { "3", "K219A", "ThreewayK222CF" },
    PictureCase { "3", "K220A", "ThreewayK222CF" },
    PictureCase { "3", "K218AC", "ThreewayK218" },
    PictureCase { "3", "K222A", "ThreewayK222" },
    PictureCase { "3", "K221A", "ThreewayKSB" },
    PictureCase { "3", "K217A", "ThreewayKSB" },
    PictureCase { "3", "K214A", "ThreewayK214" },
    PictureCase { "3", "K205B", "ThreewayK205" },
    PictureCase { "3", "K206A", "ThreewayK205" },
    PictureCase { "3", "K207A", "ThreewayK205" },
    PictureCase { "3", "K208A", "ThreewayK205" },
    PictureCase { "3", "K211A", "TwowayKSA" },
    PictureCase { "4", "K299A", "woofersystem" },
    PictureCase { "7", "K236A", "woofersystem" },
    PictureCase { "", "K237A", "woofersystem" },
    // Unknown Type: the key stays what it was.
    PictureCase { "7", "K203A", "TwowayKSA" },
    PictureCase { "", "", "TwowayKSA" }),
    [] (const auto& info) { return "Type" + std::string (*info.param.type ? info.param.type : "None") + "_" + (*info.param.model ? info.param.model : "None"); });

//==============================================================================
// Indicator bytes per image state, on a placed generation-1 node whose model
// is online (generation-1 devices take indicators whatever their control state).
struct IndicatorCase
{
    const char* state;
    bool groupOn;
    // In the group, "normal" gives 04 with 0 and 08 with 2. Out of the group it gives 07 with 0
    // and 09 with 1.
    int ledOff;
    const char* bytes;       // indicator requests, in order
    // Differs from state when the node is out of the group: "normal" then turns into "groupoff".
    const char* stateAfter;
};

class Indicators : public ::testing::TestWithParam<IndicatorCase>, protected BoundNode
{
protected:
    // Points into bus.network, which owns the device.
    VirtualLoudspeaker* speaker = nullptr;

    // The device has its address before Bind, so it can answer whatever binding asks. The node is
    // then placed, because an unplaced node is taken out of the group by SetImageState and no row
    // could test the group.
    void SetUp() override
    {
        VirtualLoudspeaker::Identity id;
        id.serial = kSerial;
        id.model = "K203A";
        id.generation2 = false;
        speaker = &bus.network.Add<VirtualLoudspeaker> (id);
        speaker->SetBusAddress (kAddress);
        Bind ("TwowayGen1");
        node.SetLayoutPosition (7, 1, 1, 1, true);
        // Binding and placing can send indicators of their own; both records are emptied so that a
        // test sees only what it causes.
        speaker->ClearIndicatorRequests();
        bus.network.ClearLogs();
    }

    std::string Sent() const { return ToHex (speaker->GetIndicatorRequests()); }
};

TEST_P (Indicators, BytesForTheImageState)
{
    const auto& c = GetParam();
    // Set on the model and not through node.SetInGroup, which would send indicators itself and mix
    // them with the expected bytes. Group and LED setting must both be in place before
    // SetImageState, which picks the bytes from them.
    model->SetGroupOn (c.groupOn);
    node.SetLedOff (c.ledOff);
    node.SetImageState (c.state);
    EXPECT_EQ (Sent(), c.bytes);
    EXPECT_EQ (node.GetImageState(), c.stateAfter);
}

// Out of the group, the normal, ingroup and ingroup_flashing states turn into their group-off
// form: "ingroup_flashing" sends 0F and is kept as "groupoff_flashing". "normal_flashing" is not
// changed and still sends 0C. "muted" and "soloed" send nothing there but are kept. A text that
// matches no state, such as "Normal", is kept as well and sends nothing.
INSTANTIATE_TEST_SUITE_P (States, Indicators, ::testing::Values (
    IndicatorCase { "notplaced", true, 0, "07", "notplaced" },
    IndicatorCase { "layout", true, 0, "05", "layout" },
    IndicatorCase { "layout_flashing", true, 0, "0D 0C", "layout_flashing" },
    IndicatorCase { "layout_flashing_mute", false, 1, "0D", "layout_flashing_mute" },
    IndicatorCase { "normal", false, 0, "07", "groupoff" },
    IndicatorCase { "normal", false, 1, "09", "groupoff" },
    IndicatorCase { "normal", true, 0, "04", "normal" },
    IndicatorCase { "normal", true, 2, "08", "normal" },
    IndicatorCase { "normal_flashing", false, 0, "0C", "normal_flashing" },
    IndicatorCase { "muted", true, 0, "03", "muted" },
    IndicatorCase { "muted", false, 0, "", "muted" },
    IndicatorCase { "soloed", true, 0, "04", "soloed" },
    IndicatorCase { "soloed", false, 0, "", "soloed" },
    IndicatorCase { "ingroup", true, 0, "05", "ingroup" },
    IndicatorCase { "ingroup", false, 0, "07", "groupoff" },
    IndicatorCase { "ingroup_flashing", true, 0, "0D", "ingroup_flashing" },
    IndicatorCase { "ingroup_flashing", false, 0, "0F", "groupoff_flashing" },
    IndicatorCase { "groupoff", true, 0, "05 07", "groupoff" },
    IndicatorCase { "groupoff", true, 1, "09", "groupoff" },
    IndicatorCase { "groupoff_flashing", true, 0, "0F", "groupoff_flashing" },
    IndicatorCase { "", true, 0, "07", "" },
    // Whole texts only.
    IndicatorCase { "Normal", true, 0, "", "Normal" },
    IndicatorCase { "normal ", true, 0, "", "normal " },
    IndicatorCase { "layout_flash", true, 0, "", "layout_flash" }),
    [] (const auto& info) {
        // gtest allows only letters, digits and underscores in these names, so the blank of
        // "normal " is replaced.
        auto n = juce::String (*info.param.state ? info.param.state : "empty").replaceCharacter (' ', '_');
        // "_odd" marks texts with other characters than small letters and underscores, so "Normal"
        // and "normal" differ by more than case.
        return n.toStdString() + (info.param.groupOn ? "_in" : "_out") + "_led" + std::to_string (info.param.ledOff)
             + (n.containsOnly ("abcdefghijklmnopqrstuvwxyz_") ? "" : "_odd");
    });

// The request is the address 05, the command 2B and one data byte. The second call turns every
// argument round, and the low four bits turn with them: 0B is 1011 and 04 is 0100.
TEST_F (Indicators, OnTheWireAsOneByteRequest)
{
    node.SendIndicatorBits (false, true, false, true);
    node.SendIndicatorBits (true, false, true, false);
    EXPECT_EQ (bus.Requests(), (std::vector<std::string> { "05 2B 0B", "05 2B 04" }));
}

TEST (SpeakerNodeIndicators, OfflineModelGetsNoneButThePictureIsRenewed)
{
    BoundNode b;
    VirtualLoudspeaker::Identity id;
    id.serial = kSerial;
    id.model = "K238A";
    auto& speaker = b.bus.network.Add<VirtualLoudspeaker> (id);
    speaker.SetBusAddress (kAddress);
    b.Bind ("TwowayGen1");
    ASSERT_EQ (b.node.GetModel(), "K238A");
    ASSERT_EQ (b.node.GetPictureKey(), "") << "identification alone chooses no picture";

    // The table now names another serial at this address, so the model counts as offline although
    // the device itself is still on the bus.
    b.bus.engine->SetAddressTableEntry (kAddress, 3000000);
    // The picture is chosen before or apart from the sending: no byte goes out, yet the key
    // changes from empty to K238.
    b.node.SetImageState ("normal");
    EXPECT_TRUE (speaker.GetIndicatorRequests().empty());
    EXPECT_EQ (b.node.GetImageState(), "normal") << "an offline node keeps its image state";
    EXPECT_EQ (b.node.GetPictureKey(), "K238");
}

TEST_F (Indicators, UnplacedNodeLeavesTheGroup)
{
    node.SetLayoutPosition (7, -1, -1, -1, false);
    // Turned on only after the place is taken away, so that it is SetImageState that has to take
    // the node out of the group.
    model->SetGroupOn (true);
    speaker->ClearIndicatorRequests();
    node.SetImageState ("normal");
    EXPECT_FALSE (model->GetGroupOn());
    EXPECT_EQ (Sent(), "07");
    EXPECT_EQ (node.GetImageState(), "groupoff");
}

TEST_F (Indicators, LeavingTheGroupShowsGroupOff)
{
    node.SetInGroup (false);
    EXPECT_FALSE (node.IsInGroup());
    EXPECT_EQ (node.GetImageState(), "groupoff");
    EXPECT_EQ (Sent(), "05 07");

    speaker->ClearIndicatorRequests();
    // The image state is still "groupoff" from leaving, so joining sends 05 07 again and not the
    // 04 of "normal".
    node.SetInGroup (true);
    EXPECT_TRUE (node.IsInGroup());
    EXPECT_EQ (Sent(), "05 07") << "joining keeps the image state the pages set";
}

// Image state and group flag are kept by the node itself and still change without a model. What
// needs the model gives false or an empty text, and no request goes out.
TEST (SpeakerNodeIndicators, NothingWithoutAModel)
{
    BoundNode b;
    b.Bind ("TwowayGen1");
    b.node.SetDeviceModel (nullptr);
    b.node.SetImageState ("normal");
    b.node.SetInGroup (false);
    b.node.SendIndicatorBits (true, true, true, true);
    EXPECT_TRUE (b.bus.Requests().empty());
    EXPECT_EQ (b.node.GetImageState(), "normal");
    EXPECT_FALSE (b.node.IsInGroup());
    EXPECT_FALSE (b.node.IsModelOnline());
    EXPECT_EQ (b.node.GetModelClassName(), "");
}

//==============================================================================
// Generation-2 loudspeakers take indicators only while their control state is 1.
TEST (SpeakerNodeIndicators, Generation2WaitsForControlState)
{
    BoundNode b;
    VirtualLoudspeaker::Identity id;
    id.serial = kSerial;
    auto& speaker = b.bus.network.Add<VirtualLoudspeaker> (id);
    speaker.SetBusAddress (kAddress);
    speaker.status.controlState = 0;
    b.Bind ("TwowayGen2");
    b.node.SetLayoutPosition (7, 1, 0, 1, false);

    b.node.SetImageState ("normal");
    EXPECT_TRUE (speaker.GetIndicatorRequests().empty());
    EXPECT_EQ (b.node.GetImageState(), "normal");

    // The device gets ready: the next status brings its indicators up to date.
    speaker.status.controlState = 1;
    ASSERT_TRUE (b.node.Ping());
    b.node.ParseStatusReply();
    EXPECT_EQ (ToHex (speaker.GetIndicatorRequests()), "04");

    // Nothing new while the state stays.
    ASSERT_TRUE (b.node.Ping());
    b.node.ParseStatusReply();
    EXPECT_EQ (speaker.GetIndicatorRequests().size(), 1u);

    // Not ready again: no more indicators.
    speaker.status.controlState = 2;
    // Only 1 means ready: with 2 the node holds back the 03 of "muted", just as it held back the
    // 04 while the state was 0.
    ASSERT_TRUE (b.node.Ping());
    b.node.ParseStatusReply();
    b.node.SetImageState ("muted");
    EXPECT_EQ (speaker.GetIndicatorRequests().size(), 1u);
}

TEST (SpeakerNodeIndicators, ShortReadyReplyOfAGeneration2DeviceSendsIndicators)
{
    BoundNode b;
    // Answers pings only, with two data bytes: item 47, the control state, and its value 01.
    b.bus.network.Add<ScriptedDevice> (kAddress, [] (const KNetRequestFrame& r) {
        return r.command == 0x08 ? std::optional<KNetReplyFrame> (KNetReplyFrame { 0x09, { 0x47, 0x01 } }) : std::nullopt;
    });
    b.Bind ("AesEbuDev");
    b.node.SetLayoutPosition (7, 1, 0, 1, false);
    // Leaves just the ping and the indicator request it causes in the log.
    b.bus.network.ClearLogs();

    ASSERT_TRUE (b.node.Ping());
    b.node.ParseStatusReply();
    EXPECT_EQ (b.node.GetControlState(), 1);
    // 0D belongs to the state that placing left on the node; no image state was set by hand.
    EXPECT_EQ (b.bus.Requests(), (std::vector<std::string> { "05 08", "05 2B 0D" }));
}

// QJ devices have no indicators: their level plays the mute instead.
struct QJCase
{
    const char* model;
    const char* state;
    // Joined with commas, in the order of the calls.
    const char* levels;   // SetLevel calls
};

class QJLevels : public ::testing::TestWithParam<QJCase> {};

// Muting must not lose the user's level. -120 goes out as a send-only call, so the model still
// holds -6.5 and the node can return to it, as "layout_flashing" does within one call. The bus log
// stays empty because the test model records the levels instead of sending them.
TEST_P (QJLevels, LevelInsteadOfIndicators)
{
    BoundNode b;
    b.Bind ("QJMonitorGen1");
    if (std::string (GetParam().model) == "QJ Monitor")
        b.node.InitAsQJMonitor (kSerial);
    else
        GiveIdentity (b.node, GetParam().model, "1");
    b.node.SetLayoutPosition (7, 1, 0, 1, true);
    // The level that every unmuted state has to bring back.
    b.model->SetLevel (-6.5, false);
    b.model->SetGroupOn (true);
    // Drops the call just made and any that placing caused, so only those of SetImageState are
    // compared.
    b.model->calls.clear();
    b.bus.network.ClearLogs();

    b.node.SetImageState (GetParam().state);
    std::string levels;
    for (auto& c : b.model->CallsOf ("SetLevel"))
        levels += (levels.empty() ? "" : ", ") + c;
    EXPECT_EQ (levels, GetParam().levels);
    EXPECT_TRUE (b.bus.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P (States, QJLevels, ::testing::Values (
    QJCase { "QJ Monitor", "muted", "SetLevel -120 sendOnly" },
    QJCase { "QJ Monitor", "normal", "SetLevel -6.5 sendOnly" },
    QJCase { "QJ Monitor", "layout_flashing", "SetLevel -120 sendOnly, SetLevel -6.5 sendOnly" },
    QJCase { "QJK235A", "notplaced", "SetLevel -120 sendOnly" },
    QJCase { "QJK235A", "soloed", "SetLevel -6.5 sendOnly" }));

//==============================================================================
struct LatencyCase
{
    const char* model;
    // Empty when the model states no latency, which leaves the choice to the Model name.
    std::optional<double> modelLatency;
    bool known;
    double seconds;
};

class Latency : public ::testing::TestWithParam<LatencyCase> {};

// A latency given by the model wins over the name: K211A alone gives -0.0003, but 0.0025 when the
// model says so.
TEST_P (Latency, FromTheModelOrByModelName)
{
    const auto& c = GetParam();
    SpeakerNode node;
    GiveIdentity (node, c.model, "2");
    SpeakerNodeTestModel model ("TwowayGen1");
    model.latency = c.modelLatency;
    node.SetDeviceModel (&model);

    // A value that no row gives as a latency. If GetLatency returns false it must leave the
    // argument alone, and 42.0 shows that it did.
    double seconds = 42.0;
    EXPECT_EQ (node.GetLatency (seconds), c.known);
    EXPECT_DOUBLE_EQ (seconds, c.seconds);
}

// The names must match whole: K211 and K222CFX are not known although K211A and K222CF are.
INSTANTIATE_TEST_SUITE_P (Models, Latency, ::testing::Values (
    LatencyCase { "K211A", {}, true, -0.0003 },
    LatencyCase { "K212A", {}, true, -0.0003 },
    LatencyCase { "K214A", {}, true, 0.0001 },
    LatencyCase { "K222CF", {}, true, 0.0001 },
    LatencyCase { "QJ Monitor", {}, true, -0.0003 },
    LatencyCase { "K211A", 0.0025, true, 0.0025 },
    LatencyCase { "K203A", 0.0012, true, 0.0012 },
    LatencyCase { "K203A", {}, false, 42.0 },
    LatencyCase { "K211", {}, false, 42.0 },
    LatencyCase { "K222CFX", {}, false, 42.0 }));

//==============================================================================
// What a Model offers: whole names only, case counts.
struct OfferCase
{
    const char* model;
    bool storedSwitch, optionalGain, analogHighPass;
};

class ModelOffers : public ::testing::TestWithParam<OfferCase> {};

// No model is bound, so the three answers depend on the Model text alone.
TEST_P (ModelOffers, WholeModelNames)
{
    SpeakerNode node;
    GiveIdentity (node, GetParam().model, "2");
    EXPECT_EQ (node.HasStoredSwitch(), GetParam().storedSwitch);
    EXPECT_EQ (node.SupportsOptionalGain(), GetParam().optionalGain);
    EXPECT_EQ (node.HasAnalogOutputHighPass(), GetParam().analogHighPass);
}

// Most refused names sit next to an accepted one, such as K226 beside K226A or K222CFX beside
// K222CF, so a comparison by prefix would fail here.
INSTANTIATE_TEST_SUITE_P (Models, ModelOffers, ::testing::Values (
    OfferCase { "K222CF", true, false, false },
    OfferCase { "K222C", false, false, false },
    OfferCase { "K222CFX", false, false, false },
    OfferCase { "k222cf", false, false, false },
    OfferCase { "K239", true, false, false },
    OfferCase { "K239B", true, false, false },
    OfferCase { "K239X", false, false, false },
    OfferCase { "K205A", true, true, false },
    OfferCase { "K205B", true, true, false },
    OfferCase { "K206A", true, true, false },
    OfferCase { "K218A", false, true, false },
    OfferCase { "K218AC", false, true, false },
    OfferCase { "K218", false, false, false },
    OfferCase { "K226A", true, false, true },
    OfferCase { "K226", false, false, false },
    OfferCase { "K228A", true, false, true },
    OfferCase { "K229A", true, true, true },
    OfferCase { "K230A", false, true, false },
    OfferCase { "K236A", false, true, false },
    OfferCase { "K201A", false, false, false },
    OfferCase { "QJK235A", true, false, false },
    OfferCase { "", false, false, false }),
    [] (const auto& info) {
        // K222CF and k222cf would give test names that differ only in case; the suffix keeps them
        // apart.
        auto n = juce::String (*info.param.model ? info.param.model : "Empty");
        return n.toStdString() + (n == n.toUpperCase() ? "" : "_lower");
    });

//==============================================================================
TEST (SpeakerNodeDbmFilter, SetOnceTheLoudspeakerTakesTheCrossover)
{
    SpeakerNode node;
    SpeakerNodeTestModel model ("TwowayGen2");
    model.crossover = 85;
    model.acceptsCrossover = false;
    node.SetDeviceModel (&model);

    EXPECT_FALSE (node.CheckDbmFilter());
    model.acceptsCrossover = true;
    EXPECT_TRUE (node.CheckDbmFilter());
    EXPECT_TRUE (node.CheckDbmFilter());
    EXPECT_EQ (model.calls, (std::vector<std::string> { "SetCrossover 85 sendOnly", "SetCrossover 85 sendOnly" }))
        << "not sent again once set";
}

// -130 and 0 are the values of a generation-2 node that has read no status yet; -999 means that
// the class reports none. The same node is given one model after the other, so the class has to be
// looked up at each read.
TEST (SpeakerNodeStatusGetters, OnlyGeneration2ClassesReport)
{
    SpeakerNode node;
    SpeakerNodeTestModel gen2 ("ThreewayGen2"), gen1 ("ThreewayGen1");
    node.SetDeviceModel (&gen2);
    EXPECT_EQ (node.GetInputLevel(), -130);
    EXPECT_EQ (node.GetOutputLevel(), -130);
    EXPECT_EQ (node.GetTemperature(), 0);
    node.SetDeviceModel (&gen1);
    EXPECT_EQ (node.GetInputLevel(), -999);
    EXPECT_EQ (node.GetOutputLevel(), -999);
    EXPECT_EQ (node.GetTemperature(), -999);
    node.SetDeviceModel (nullptr);
    EXPECT_EQ (node.GetTemperature(), -999);
    EXPECT_FALSE (node.IsProtectionOn());
    EXPECT_FALSE (node.IsClipped());
}

} // namespace

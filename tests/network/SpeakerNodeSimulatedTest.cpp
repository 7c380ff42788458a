/*
 * Runs loudspeaker nodes against virtual loudspeakers described in JSON, over a simulated bus.
 * DiscoveredNetwork owns the bus, the nodes and their models. A test loads a scenario, checks the
 * adapter, scans and then binds by serial, in that order, because Bind looks for the address in
 * the table that the scan fills. From there the virtual device's status travels through Ping into
 * the node's message, and ParseStatusReply turns it into the values the getters return. The
 * parameterized suite stops before any scan: it checks that a faulty scenario is refused with an
 * error naming the key.
 */
#include "SpeakerNodeTestModel.h"

#include "sim/SimulatedScenario.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

// Discovery finds the scenario's loudspeakers; each gets a node bound the way
// the owner binds it, with a model of the given class.
struct DiscoveredNetwork
{
    // Declared first so that it is destroyed last: the nodes and models below are given a plain
    // pointer to its engine.
    SimBus bus;
    std::vector<std::unique_ptr<SpeakerNode>> nodes;
    std::vector<std::unique_ptr<SpeakerNodeTestModel>> models;

    juce::String Load (const juce::String& json) { return SimulatedScenario::LoadFromText (json, bus.network); }

    VirtualLoudspeaker& Speaker (uint32_t serial)
    {
        for (auto* d : bus.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() == serial)
                return *s;
        throw std::runtime_error ("no loudspeaker of that serial");
    }

    // Needs a finished scan. The returned reference stays good when further nodes are bound,
    // because the vector holds pointers and the nodes themselves do not move.
    SpeakerNode& Bind (uint32_t serial, const char* className)
    {
        int address = 0;
        // Stops at the first entry that holds the serial; address stays 0 when none of the entries
        // 2 to 124 does.
        for (int a = 2; a <= 124 && address == 0; ++a)
            if (bus.engine->GetAddressTableEntry (a) == serial)
                address = a;
        // An EXPECT, since gtest's ASSERT macros return without a value and do not compile in a
        // function that returns a reference.
        EXPECT_NE (address, 0) << serial;

        auto node = std::make_unique<SpeakerNode>();
        node->SetEngine (bus.engine.get());
        EXPECT_TRUE (node->InitFromNetwork (serial));
        auto model = std::make_unique<SpeakerNodeTestModel> (className);
        model->SetEngine (bus.engine.get());
        model->SetSerial (serial);
        node->SetDeviceModel (model.get());
        node->SetAddress (address);
        node->SetOnline (true);
        models.push_back (std::move (model));
        nodes.push_back (std::move (node));
        return *nodes.back();
    }
};

const char* kScenario = R"({
    "loudspeakers": [
        { "model": "K226A", "type": "1", "serial": 2500201, "barcode": "K226AW65000123",
          "microVersion": "1.3.2.2790",
          "status": { "protection": true, "clip": true, "temperature": 61, "inputLevel": -12,
                      "outputLevel1": -30, "outputLevel2": -8, "outputLevel3": -14, "controlState": 1 } },
        { "model": "K211A", "type": "3", "serial": 1100300, "generation": 1,
          "status": { "generation1Bytes": 4 } },
        { "model": "K214A", "type": "3", "serial": 1100301, "generation": 1,
          "status": { "generation1Bytes": 3 } }
    ] })";

TEST (SpeakerNodeSimulated, StatusBarcodeAndIndicatorsOfTheScenario)
{
    DiscoveredNetwork net;
    ASSERT_EQ (net.Load (kScenario), "");
    ASSERT_EQ (net.bus.engine->CheckAdapter(), 4);
    ASSERT_TRUE (net.bus.engine->ScanNetwork());

    auto& sub = net.Bind (2500201, "SubwooferGen2");
    // The last field repeats the fourth part of microVersion, 2790; the scenario itself gives no
    // DSP version.
    EXPECT_EQ (sub.GetDescriptor(), "K226A 1 0.2.0 1.3.2.2790 2790");
    ASSERT_TRUE (sub.ReadBarcode());
    EXPECT_EQ (sub.GetBarcode(), "K226AW65000123");

    ASSERT_TRUE (sub.Ping());
    sub.ParseStatusReply();
    EXPECT_EQ (sub.GetTemperature(), 61);
    EXPECT_EQ (sub.GetInputLevel(), -12);
    // The outputs are -30, -8 and -14, and the loudest is reported here.
    EXPECT_EQ (sub.GetOutputLevel(), -8);
    EXPECT_TRUE (sub.IsProtectionOn());
    EXPECT_TRUE (sub.IsClipped());
    EXPECT_EQ (sub.GetControlState(), 1);

    // Ready at its first status: it shows it is not placed yet. Then the
    // pages place and show it, and its indicators follow.
    auto& device = net.Speaker (2500201);
    sub.SetLayoutPosition (7, 1, 0, 1, false);
    sub.SetImageState ("muted");
    // 07 comes from the first status parse, while the node had no place. Placing it adds the two
    // 0D, and "muted" adds 03.
    EXPECT_EQ (ToHex (device.GetIndicatorRequests()), "07 0D 0D 03");

    // Status changed from a test: seen at the next ping.
    device.status.protection = false;
    device.status.clip = false;
    device.status.temperature = -3;
    ASSERT_TRUE (sub.Ping());
    sub.ParseStatusReply();
    EXPECT_EQ (sub.GetTemperature(), -3);
    EXPECT_FALSE (sub.IsProtectionOn());
    EXPECT_FALSE (sub.IsClipped());

    // A temperature item cut off by the end of the reply is not read.
    device.status.temperature = 20;
    // 'A' is 0x41, the code of the temperature item, here without a value byte. Reading on would
    // take a byte that is no temperature and overwrite the 20.
    device.status.extraItems = { 'A' };
    ASSERT_TRUE (sub.Ping());
    sub.ParseStatusReply();
    EXPECT_EQ (sub.GetTemperature(), 20);

    // The device leaves the bus: two unanswered pings take the node offline.
    device.silent = true;
    // One call makes both tries, so a single false result already means that the address is gone.
    EXPECT_FALSE (sub.Ping());
    EXPECT_EQ (sub.GetAddress(), 0);
    EXPECT_FALSE (sub.IsOnline());
}

// The network service reads a loudspeaker's identity again on its own
// thread while a page paints the node's texts: every text read is whole.
TEST (SpeakerNodeSimulated, TextsReadWhileTheServiceReadsTheIdentityAgainAreWhole)
{
    DiscoveredNetwork net;
    ASSERT_EQ (net.Load (kScenario), "");
    ASSERT_EQ (net.bus.engine->CheckAdapter(), 4);
    ASSERT_TRUE (net.bus.engine->ScanNetwork());
    auto& sub = net.Bind (2500201, "SubwooferGen2");
    // Read once before the thread starts, so that the first pass of the loop below already finds
    // the full barcode.
    ASSERT_TRUE (sub.ReadBarcode());

    std::atomic<bool> stop { false };
    std::atomic<int> passes { 0 };
    std::thread service ([&]
    {
        while (! stop)
        {
            sub.QueryIdentity();
            sub.ReadBarcode();
            sub.UpdatePictureKey();
            // Switches between a short and a longer name, so a half-written text would match
            // neither.
            sub.SetName (passes % 2 == 0 ? "Sub" : "Subwoofer Left");
            ++passes;
        }
    });

    int broken = 0;
    // Reads at least 20000 times, then goes on until the service has made 100 passes. The limit of
    // 2000000 ends the loop even if the service stalls; the last check then fails instead of the
    // test hanging.
    for (int i = 0; i < 2000000 && (i < 20000 || passes < 100); ++i)
    {
        const auto name = sub.GetName();
        // Mismatches are counted, not asserted: leaving the test here would destroy a thread that
        // is still joinable, which terminates the program. The discovered name is allowed too,
        // because the service may not have called SetName yet.
        if (sub.GetDescriptor() != "K226A 1 0.2.0 1.3.2.2790 2790" || sub.GetBarcode() != "K226AW65000123"
            || sub.GetModel() != "K226A" || sub.GetPictureKey() != "SubwooferKSC"
            || (name != "Sub" && name != "Subwoofer Left" && name != "K226A - 2500201"))
            ++broken;
    }
    stop = true;
    service.join();
    EXPECT_EQ (broken, 0);
    EXPECT_GE (passes.load(), 100) << "the service read the identity again while the texts were read";
}

// A generation-1 reply carries no readable items, so its length decides: four data bytes give
// control state 1, three give 0. Both nodes get the same class, yet their pictures differ, because
// the picture follows Type and Model. The temperature stays at -999, the value for classes outside
// generation 2.
TEST (SpeakerNodeSimulated, GenerationOneReadinessFromTheReplyLength)
{
    DiscoveredNetwork net;
    ASSERT_EQ (net.Load (kScenario), "");
    ASSERT_EQ (net.bus.engine->CheckAdapter(), 4);
    ASSERT_TRUE (net.bus.engine->ScanNetwork());

    struct { uint32_t serial; int controlState; const char* picture; } cases[] = {
        { 1100300, 1, "TwowayKSA" },      // four status bytes
        { 1100301, 0, "ThreewayK214" },   // three
    };
    for (auto& c : cases)
    {
        auto& node = net.Bind (c.serial, "ThreewayGen1");
        ASSERT_TRUE (node.Ping()) << c.serial;
        node.ParseStatusReply();
        EXPECT_EQ (node.GetControlState(), c.controlState) << c.serial;
        EXPECT_EQ (node.GetPictureKey(), c.picture) << c.serial;
        EXPECT_EQ (node.GetTemperature(), -999) << c.serial;
    }
}

struct BadScenarioCase
{
    // A piece of JSON placed inside the loudspeaker's object, after its serial.
    const char* entry;
    const char* error;
};

class BadStatusKeys : public ::testing::TestWithParam<BadScenarioCase> {};

TEST_P (BadStatusKeys, RefusedWithTheKeyNamed)
{
    SimBus bus;
    const auto json = juce::String (R"({ "loudspeakers": [ { "model": "K203A", "serial": 5, )") + GetParam().entry + " } ] }";
    EXPECT_EQ (SimulatedScenario::LoadFromText (json, bus.network), GetParam().error);
    // The faulty entry is the only loudspeaker, so a count of 1 shows that it was not added before
    // the error was found.
    EXPECT_EQ (bus.network.GetDevices().size(), 1u) << "only the fixture's adapter";
}

// The numbers sit just past their limits, 128 after 127 and 201 after 200. The other rows use the
// wrong kind of value, such as 1 where true or false is needed.
INSTANTIATE_TEST_SUITE_P (Entries, BadStatusKeys, ::testing::Values (
    BadScenarioCase { R"("status": { "temperature": 128 })",
                      "loudspeakers[0].status.temperature must be a whole number from -128 to 127" },
    BadScenarioCase { R"("status": { "outputLevel3": -12.5 })",
                      "loudspeakers[0].status.outputLevel3 must be a whole number from -128 to 127" },
    BadScenarioCase { R"("status": { "clip": 1 })", "loudspeakers[0].status.clip must be true or false" },
    BadScenarioCase { R"("status": { "generation1Bytes": 201 })",
                      "loudspeakers[0].status.generation1Bytes must be a whole number from 0 to 200" },
    BadScenarioCase { R"("status": 3)", "loudspeakers[0].status must be an object" },
    BadScenarioCase { R"("barcode": "")", "loudspeakers[0].barcode must be a non-empty text" }));

TEST (SpeakerNodeSimulated, OverlongScenarioBarcodeIsRefusedByTheNode)
{
    DiscoveredNetwork net;
    const auto barcode = std::string (150, 'B');
    // The raw string ends just after the quote that opens the barcode text; the closing quote
    // comes from the last literal.
    ASSERT_EQ (net.Load (R"({ "loudspeakers": [ { "model": "K203A", "serial": 7, "barcode": ")" + barcode + "\" } ] }"), "");
    ASSERT_EQ (net.bus.engine->CheckAdapter(), 4);
    ASSERT_TRUE (net.bus.engine->ScanNetwork());
    auto& node = net.Bind (7, "TwowayGen2");
    // The device does hold all 150 characters, so the refusal comes from the node, which takes at
    // most 99 bytes.
    EXPECT_EQ (net.Speaker (7).GetBarcode(), barcode);
    EXPECT_FALSE (node.ReadBarcode());
    EXPECT_EQ (node.GetBarcode(), "");
}

} // namespace

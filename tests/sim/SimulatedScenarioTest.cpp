/*
 * Loads scenarios, from the demo file and from JSON text written in the tests, into a simulated
 * network and checks the devices that come out. A good scenario is judged by what the engine finds
 * on the bus and by the fields of the devices it makes. A bad one is judged by its error text,
 * which is empty on success, and by the network being as it was before. The loader can also be
 * given a factory that builds loudspeakers of a special kind from their own JSON entry.
 */
#include "sim/SimulatedScenario.h"
#include "support/SimBus.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

// Everything here is local to this file: case tables and fixtures of other
// test files may use the same names.
namespace
{

// Two steps up from tests/fixtures lead to the root of the source tree, from where the path to the
// demo is given.
juce::File DemoScenario()
{
    // The fixtures folder is tests/fixtures of the source tree.
    return juce::File (TQX_TEST_FIXTURES).getParentDirectory().getParentDirectory().getChildFile ("sim/scenarios/demo.json");
}

// Picks the loudspeakers out by their actual type and keeps the network's order, so the tests can
// tell them apart by index. The adapter is left out.
std::vector<VirtualLoudspeaker*> Loudspeakers (SimulatedKNetNetwork& network)
{
    std::vector<VirtualLoudspeaker*> speakers;
    for (auto* d : network.GetDevices())
        if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d))
            speakers.push_back (s);
    return speakers;
}

TEST (SimulatedScenario, DemoNetworkIsFoundAndIdentified)
{
    SimBus bus;
    ASSERT_EQ (SimulatedScenario::Load (DemoScenario(), bus.network), "");
    // Five devices are the adapter and four loudspeakers. SimBus already brings an adapter, so a
    // loader that always added one would end with six.
    ASSERT_EQ (bus.network.GetDevices().size(), 5u) << "the fixture's adapter is reused, not doubled";
    EXPECT_EQ (bus.adapter.firmwareBuild, 4167);
    EXPECT_TRUE (bus.adapter.potentiometer.present);

    ASSERT_EQ (bus.engine->CheckAdapter(), 4);
    EXPECT_TRUE (bus.engine->ScanNetwork());

    std::vector<std::string> models;
    // Address 1 is the adapter's, so the four loudspeakers are looked up from 2 to 5 after the
    // scan.
    for (int a = 2; a <= 5; ++a)
    {
        kesKNetEngine::NodeIdentity id;
        // Both queries work on the same identity: the first takes the entry of the address table,
        // the second the address itself. They are asserted because the model and type collected
        // below are of no use if one fails.
        ASSERT_TRUE (bus.engine->QueryNodeInfo (bus.engine->GetAddressTableEntry (a), id)) << a;
        ASSERT_TRUE (bus.engine->QueryNodeInfoGen2 (a, id)) << a;
        models.push_back ((id.model + "/" + id.type).toStdString());
    }
    EXPECT_EQ (models, (std::vector<std::string> { "K203A/2", "K203A/2", "K202A/2", "K226A/1" }));

    // Every loudspeaker of the demo measures within the accepted window at 0 dB.
    bus.engine->SetMasterVolume (0.0f);
    for (int a = 2; a <= 5; ++a)
    {
        KNetMessage message;
        bus.Capture ((uint8_t) a, message);
        double peak = 0, mean = 0;
        bus.engine->GetCaptureLevels (peak, mean);
        // A recording cut short could still have a plausible peak, so the number of samples is
        // checked along with the level.
        EXPECT_GT (bus.engine->GetCaptureSampleCount(), UsbAdapterLink::kCapturePassMark);
        EXPECT_GT (peak, -55.0) << a;
        EXPECT_LE (peak, -5.0) << a;
    }
}

// Sets the keys of the format to values that are then read back from the devices, so a key that is
// ignored or lands in the wrong field shows. The entry with futureKey must load without an error:
// keys the loader does not know are passed over, not refused.
TEST (SimulatedScenario, EveryKeyReachesItsDevice)
{
    SimulatedKNetNetwork network (SystemClock::Instance());
    const auto error = SimulatedScenario::LoadFromText (R"({
        "adapter": { "firmwareBuild": 3100,
                     "microphone": { "present": false, "fullScaleSpl": 125, "noiseDbFs": -70, "serial": "ABC123" },
                     "potentiometer": { "present": true, "levelDb": -12.5 },
                     "faults": { "captureStallsAfterReports": 10, "endRecordCountError": 2,
                                 "lookAlikeEndRecordAt": 7, "streamsAfterRefusedCapture": true } },
        "link": { "latencyMs": 2.5 },
        "loudspeakers": [
            { "model": "K211A", "serial": 100, "type": "3", "generation": 1, "hardwareVersion": "h", "microVersion": "m",
              "dspVersion": "d", "sensitivityDb": 99, "distanceM": 3.5, "levelDb": -4, "testSignalDb": -20,
              "captureReports": 4000, "address": 7, "futureKey": { "anything": 1 },
              "faults": { "neverAcknowledgesAddress": true, "answersIdentityBroadcastForever": true,
                          "shortIdentityBroadcastReply": true, "identityFieldsDropped": 2, "refusesCapture": true } },
            { "model": "K226A", "serial": 16777214, "count": 2 }
        ] })", network);
    ASSERT_EQ (error, "");

    auto devices = network.GetDevices();
    // The text gives three loudspeakers, one K211A and two K226A from "count": 2. The fourth
    // device is the adapter, which the loader had to make and which comes first in the list.
    ASSERT_EQ (devices.size(), 4u);
    auto* adapter = dynamic_cast<VirtualTqxAdapter*> (devices[0]);
    ASSERT_NE (adapter, nullptr) << "a network without an adapter gets one";
    EXPECT_EQ (adapter->firmwareBuild, 3100);
    EXPECT_FALSE (adapter->microphone.present);
    EXPECT_EQ (adapter->microphone.fullScaleSpl, 125.0);
    EXPECT_EQ (adapter->microphone.noiseDbFs, -70.0);
    EXPECT_EQ (adapter->microphone.serial, "ABC123");
    EXPECT_TRUE (adapter->potentiometer.present);
    EXPECT_EQ (adapter->potentiometer.levelDb, -12.5);
    EXPECT_EQ (adapter->captureFaults.stallsAfterReports, 10);
    EXPECT_EQ (adapter->captureFaults.endRecordCountError, 2);
    EXPECT_EQ (adapter->captureFaults.lookAlikeEndRecordAt, 7);
    EXPECT_TRUE (adapter->captureFaults.streamsAfterRefusedCapture);
    EXPECT_EQ (network.linkLatencyMs, 2.5);

    auto speakers = Loudspeakers (network);
    ASSERT_EQ (speakers.size(), 3u);
    const auto& s = *speakers[0];
    EXPECT_EQ (s.GetIdentity().model, "K211A");
    EXPECT_EQ (s.GetIdentity().type, "3");
    EXPECT_FALSE (s.IsGeneration2());
    // Joining the three versions checks them in one go; any two of them exchanged would change the
    // order of the letters.
    EXPECT_EQ (s.GetIdentity().hardwareVersion + s.GetIdentity().microVersion + s.GetIdentity().dspVersion, "hmd");
    EXPECT_EQ (s.acoustics.sensitivityDb, 99.0);
    EXPECT_EQ (s.acoustics.distanceM, 3.5);
    EXPECT_EQ (s.acoustics.levelDb, -4.0);
    EXPECT_EQ (s.acoustics.testSignalDb, -20.0);
    EXPECT_EQ (s.acoustics.captureReports, 4000);
    EXPECT_EQ (s.GetBusAddress(), 7);
    EXPECT_TRUE (s.faults.neverAcknowledgesAddress && s.faults.answersIdentityBroadcastForever
                 && s.faults.shortIdentityBroadcastReply && s.faults.refusesCapture);
    EXPECT_EQ (s.faults.identityFieldsDropped, 2);
    // With a count the serials go up by one from the given number. 16777214 and a count of 2 end
    // exactly at 16777215, the highest serial accepted.
    EXPECT_EQ (speakers[1]->GetSerial(), 16777214u);
    EXPECT_EQ (speakers[2]->GetSerial(), 16777215u);
    EXPECT_TRUE (speakers[2]->IsGeneration2()) << "generation 2 unless told";
}

// The factory is asked for each loudspeaker entry and may decline by returning null, in which case
// the loader makes an ordinary VirtualLoudspeaker. Here it takes the K203A and declines the K211A,
// and both must be on the network.
TEST (SimulatedScenario, FactoryMakesFamilyDevices)
{
    struct FamilyDevice : VirtualLoudspeaker
    {
        FamilyDevice (const Identity& id, const Acoustics& a, int c) : VirtualLoudspeaker (id, a), crossover (c) {}
        int crossover;
    };
    SimulatedKNetNetwork network (SystemClock::Instance());
    const auto error = SimulatedScenario::LoadFromText (
        R"({ "loudspeakers": [ { "model": "K203A", "serial": 1, "crossover": 85 }, { "model": "K211A", "serial": 2 } ] })", network,
        [] (const VirtualLoudspeaker::Identity& id, const VirtualLoudspeaker::Acoustics& a, const juce::var& entry)
            -> std::unique_ptr<VirtualLoudspeaker> {
            if (id.model != "K203A")
                return nullptr;
            // The factory gets the whole JSON entry besides the identity and acoustics already
            // read from it. So a family can have keys of its own, such as crossover, without the
            // loader knowing them.
            return std::make_unique<FamilyDevice> (id, a, (int) entry["crossover"]);
        });
    ASSERT_EQ (error, "");
    auto speakers = Loudspeakers (network);
    ASSERT_EQ (speakers.size(), 2u);
    auto* family = dynamic_cast<FamilyDevice*> (speakers[0]);
    ASSERT_NE (family, nullptr);
    EXPECT_EQ (family->crossover, 85);
    // This loudspeaker exists, as the count above shows, but is of the ordinary kind.
    EXPECT_EQ (dynamic_cast<FamilyDevice*> (speakers[1]), nullptr);
}

// One refused scenario. The name becomes part of the test's name, so it must be unique and made of
// letters and digits only. The error need only be the beginning of the real message.
struct BadScenario
{
    const char* name;
    const char* json;
    const char* error;
};

class BadScenarios : public ::testing::TestWithParam<BadScenario> {};

// Loading is all or nothing: the number of devices and the adapter's firmware build are noted
// first and must be the same after the refusal. In LaterEntryBad the first loudspeaker is fine,
// yet it must not be added because the second is not.
TEST_P (BadScenarios, AreRefusedWithTheirReasonAndChangeNothing)
{
    SimBus bus;
    const auto before = bus.network.GetDevices().size();
    const int build = bus.adapter.firmwareBuild;

    const auto error = SimulatedScenario::LoadFromText (GetParam().json, bus.network);
    // Comparing only the start lets a message go on with details, such as what the JSON parser
    // found or the range of a number.
    EXPECT_TRUE (error.startsWith (GetParam().error)) << error;
    EXPECT_EQ (bus.network.GetDevices().size(), before);
    EXPECT_EQ (bus.adapter.firmwareBuild, build);
}

// The messages name the place by its path, with indexes from 0. PositionTooFar is reported at
// positions[1] because the empty position before it is accepted. In SerialsRunOut the first serial
// is still allowed, but the second of the two would be 16777216. PositionOfNoLoudspeaker needs the
// whole file to decide: 7 is a proper serial, but no loudspeaker in the list has it. Numbers given
// as text and flags given as numbers are refused, not converted.
INSTANTIATE_TEST_SUITE_P (Files, BadScenarios, ::testing::Values (
    BadScenario { "NotJson", "{ \"loudspeakers\": [ ", "not valid JSON" },
    BadScenario { "NotAnObject", "[1, 2]", "the scenario must be a JSON object" },
    BadScenario { "NewerVersion", R"({ "version": 2 })", "scenario version 2 is newer than this program reads (1)" },
    BadScenario { "ListIsNoList", R"({ "loudspeakers": {} })", "loudspeakers must be a list" },
    BadScenario { "EntryIsNoObject", R"({ "loudspeakers": [ 5 ] })", "loudspeakers[0] must be an object" },
    BadScenario { "MissingModel", R"({ "loudspeakers": [ { "serial": 5 } ] })", "loudspeakers[0].model is missing" },
    BadScenario { "MissingSerial", R"({ "loudspeakers": [ { "model": "K203A" } ] })", "loudspeakers[0].serial is missing" },
    BadScenario { "SerialTooBig", R"({ "loudspeakers": [ { "model": "K203A", "serial": 16777216 } ] })",
                  "loudspeakers[0].serial must be a whole number from 0 to 16777215" },
    BadScenario { "SerialAsText", R"({ "loudspeakers": [ { "model": "K203A", "serial": "12" } ] })",
                  "loudspeakers[0].serial must be a whole number" },
    BadScenario { "FractionalReports", R"({ "loudspeakers": [ { "model": "K203A", "serial": 1, "captureReports": 2.5 } ] })",
                  "loudspeakers[0].captureReports must be a whole number from 0 to 20000" },
    BadScenario { "NegativeDistance", R"({ "loudspeakers": [ { "model": "K203A", "serial": 1, "distanceM": -1 } ] })",
                  "loudspeakers[0].distanceM must be a number from 0.1 to 100" },
    BadScenario { "GenerationThree", R"({ "loudspeakers": [ { "model": "K203A", "serial": 1, "generation": 3 } ] })",
                  "loudspeakers[0].generation must be a whole number from 1 to 2" },
    BadScenario { "AdapterAddress", R"({ "loudspeakers": [ { "model": "K203A", "serial": 1, "address": 1 } ] })",
                  "loudspeakers[0].address 1 is the adapter's" },
    BadScenario { "SerialsRunOut", R"({ "loudspeakers": [ { "model": "K203A", "serial": 16777215, "count": 2 } ] })",
                  "loudspeakers[0].count runs the serials past 16777215" },
    BadScenario { "FaultFlagAsNumber", R"({ "loudspeakers": [ { "model": "K203A", "serial": 1, "faults": { "refusesCapture": 1 } } ] })",
                  "loudspeakers[0].faults.refusesCapture must be true or false" },
    BadScenario { "ShortMicSerial", R"({ "adapter": { "microphone": { "serial": "12" } } })",
                  "adapter.microphone.serial must have six characters" },
    BadScenario { "AdapterIsNoObject", R"({ "adapter": 7 })", "adapter must be an object" },
    BadScenario { "PositionsNoList", R"({ "adapter": { "microphone": { "positions": {} } } })",
                  "adapter.microphone.positions must be a list of 1 to 100 positions" },
    BadScenario { "PositionByName", R"({ "adapter": { "microphone": { "positions": [ { "distancesM": { "Left": 2 } } ] } } })",
                  "adapter.microphone.positions[0].distancesM.Left must be named by a loudspeaker's serial" },
    BadScenario { "PositionTooFar", R"({ "adapter": { "microphone": { "positions": [ {}, { "distancesM": { "1": 500 } } ] } },
                                        "loudspeakers": [ { "model": "K203A", "serial": 1 } ] })",
                  "adapter.microphone.positions[1].distancesM.1 must be a number from 0.1 to 100" },
    BadScenario { "PositionOfNoLoudspeaker", R"({ "adapter": { "microphone": { "positions": [ { "distancesM": { "7": 2 } } ] } },
                                                  "loudspeakers": [ { "model": "K203A", "serial": 1 } ] })",
                  "adapter.microphone.positions[0].distancesM names 7, which is no loudspeaker of the file" },
    BadScenario { "LaterEntryBad", R"({ "loudspeakers": [ { "model": "K203A", "serial": 1 }, { "model": "", "serial": 2 } ] })",
                  "loudspeakers[1].model must be a non-empty text" }),
    [] (const auto& info) { return std::string (info.param.name); });

// Loading from a file adds what loading from text cannot know: whether the file is there, and its
// name in front of the reason.
TEST (SimulatedScenario, FileErrorsNameTheFile)
{
    SimBus bus;
    TempFolder temp;
    EXPECT_TRUE (SimulatedScenario::Load (temp / "none.json", bus.network).startsWith ("Scenario file not found: "));

    const auto bad = temp / "bad.json";
    bad.replaceWithText ("{ \"version\": 9 }");
    // Only the file name stands before the message, without its folder; the rest reads as it does
    // for a scenario given as text.
    EXPECT_EQ (SimulatedScenario::Load (bad, bus.network), "bad.json: scenario version 9 is newer than this program reads (1)");
    // The folder exists but is not a file, so it gets the same answer as a missing one.
    EXPECT_TRUE (SimulatedScenario::Load (temp.folder, bus.network).startsWith ("Scenario file not found: "));
}

} // namespace

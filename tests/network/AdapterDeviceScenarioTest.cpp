/*
 * Loads JSON scenario texts into a simulated bus and checks what the adapter device and the
 * loudspeaker updater make of them. LoadFromText gives back an empty string on success and
 * otherwise an error that names the offending key, so a comparison with "" ends a test whose text
 * did not load. The passing tests load first, then connect, then tick or update, because the
 * scenario sets up the virtual devices that the later calls talk to. A table of faulty texts
 * covers the errors.
 */
#include "AdapterDeviceTestSupport.h"
#include "FirmwareUpdaterGen2TestSupport.h"

#include "sim/SimulatedScenario.h"

#include <gtest/gtest.h>

// Adapter events, meters and firmware faults given by a scenario file reach
// the adapter device as the virtual devices report them.
namespace
{

// The version joins softwareVersion and firmwareBuild with a dot: "1.2.0" and 4100 give
// "1.2.0.4100".
TEST (AdapterScenario, EventsMetersAndIdentityFromTheFile)
{
    AdapterBench bench;
    ASSERT_EQ (SimulatedScenario::LoadFromText (R"({
        "adapter": {
            "firmwareBuild": 4100, "softwareVersion": "1.2.0", "barcode": "TQXAW0000007",
            "microphone": { "present": true, "rmsDbFs": -12.0412, "peakDbFs": -6.0206 },
            "events": [ { "event": "knobUp", "count": 3 }, { "event": "remoteGroupDown" } ]
        } })", bench.bus.network), "");
    ASSERT_TRUE (bench.Connect());

    EXPECT_EQ (bench.adapter.GetMicroVersion(), "1.2.0.4100");
    EXPECT_EQ (bench.adapter.GetBarcode(), "TQXAW0000007");
    bench.Tick();
    // -12.0412 dBFS is a quarter of full scale and -6.0206 is half; the device reports whole
    // decibels, so the fractions disappear.
    EXPECT_EQ (bench.adapter.GetMicRmsLevel(), -12);
    EXPECT_EQ (bench.adapter.GetMicPeakLevel(), -6);
    EXPECT_EQ (bench.adapter.TakeGroupStep(), -1);
    // The group command is last in the list, so it names the last event even though three knob
    // detents arrived before it.
    EXPECT_EQ (bench.adapter.GetLastEvent(), "ChangeGroup (-)");
}

// What a raw value means depends on the build: at 2800 a 1 is a clockwise detent, while at the
// default 4167 it is ignored. Three detents in one reply give 2 steps, the step size of the third
// detent, not their sum.
TEST (AdapterScenario, RawEventValuesAndOldBuilds)
{
    AdapterBench bench;
    ASSERT_EQ (SimulatedScenario::LoadFromText (R"({
        "adapter": { "firmwareBuild": 2800, "events": [ { "value": 1, "count": 3 } ] } })", bench.bus.network), "");
    ASSERT_TRUE (bench.Connect());
    EXPECT_EQ (bench.TickAndTakeSteps(), 2);
    EXPECT_EQ (bench.adapter.GetLastEvent(), "Volume (+)");
}

TEST (AdapterScenario, FirmwareFaultsRefuseTheUpdate)
{
    AdapterBench bench;
    ASSERT_EQ (SimulatedScenario::LoadFromText (R"({
        "adapter": { "firmwareBuild": 4166, "firmware": { "failsFlashing": true } },
        "loudspeakers": [ { "model": "K201A", "serial": 4711, "address": 2, "hardwareVersion": "0.2.0",
                            "microVersion": "1.4.5.2830", "dspVersion": "2830",
                            "firmware": { "refusesPacket": 2, "preparationMs": 500 } } ] })", bench.bus.network), "");
    ASSERT_TRUE (bench.Connect());
    EXPECT_FALSE (bench.adapter.UpdateFirmware (nullptr));
    EXPECT_EQ (bench.bus.adapter.firmware.GetLastRefusal(), "flash write failed");
    // The failed update must leave the old build number in place.
    EXPECT_EQ (bench.bus.adapter.firmwareBuild, 4166);

    // The cast passes over devices that are not loudspeakers, and the loop keeps the last match,
    // which is enough for a scenario with one loudspeaker.
    VirtualLoudspeaker* speaker = nullptr;
    for (auto* d : bench.bus.network.GetDevices())
        if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d))
            speaker = s;
    ASSERT_NE (speaker, nullptr);
    EXPECT_EQ (speaker->firmware.preparationMs, 500.0);

    FirmwareUpdaterGen2 updater;
    ASSERT_TRUE (updater.Init ([] { return 2; }, "_K201A_sw1_4_5_2831_hw0_2_0_bin", bench.bus.engine.get(), nullptr));
    EXPECT_FALSE (updater.Run());
    // With refusesPacket at 2 the loudspeaker has counted 3 packets when the update stops, so the
    // two numbers must not be used interchangeably.
    EXPECT_EQ (speaker->firmware.GetPacketsReceived(), 3);
    EXPECT_EQ (speaker->firmware.GetLastRefusal(), "packet refused");
}

struct BadScenario
{
    // Becomes part of the test name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char* what;
    const char* json;
    const char* error;
};

class AdapterScenarioError : public ::testing::TestWithParam<BadScenario> {};

// The "unknown_event" text has a valid firmwareBuild of 3000 ahead of its bad event. The build
// must still read 4167 afterwards, so one bad key keeps the good ones from being applied too.
TEST_P (AdapterScenarioError, NamesTheKeyAndLoadsNothing)
{
    AdapterBench bench;
    EXPECT_EQ (SimulatedScenario::LoadFromText (GetParam().json, bench.bus.network), GetParam().error);
    EXPECT_EQ (bench.bus.adapter.GetQueuedEventCount(), 0u);
    EXPECT_EQ (bench.bus.adapter.firmwareBuild, 4167);
}

INSTANTIATE_TEST_SUITE_P (Files, AdapterScenarioError, ::testing::Values (
    BadScenario { "unknown_event", R"({ "adapter": { "firmwareBuild": 3000, "events": [ { "event": "knobSideways" } ] } })",
                  "adapter.events[0].event must be one of knobUp, knobDown, knobPress, remoteVolumeUp, remoteVolumeDown, "
                  "remoteMute, remoteGroupUp, remoteGroupDown" },
    BadScenario { "no_event", R"({ "adapter": { "events": [ { "count": 2 } ] } })", "adapter.events[0].event is missing" },
    BadScenario { "zero_count", R"({ "adapter": { "events": [ { "event": "knobUp", "count": 0 } ] } })",
                  "adapter.events[0].count must be a whole number from 1 to 1000" },
    BadScenario { "not_a_list", R"({ "adapter": { "events": "knobUp" } })", "adapter.events must be a list" },
    BadScenario { "entry_not_object", R"({ "adapter": { "events": [ "knobUp" ] } })", "adapter.events[0] must be an object" },
    BadScenario { "bad_fault", R"({ "adapter": { "firmware": { "refusesHeader": 1 } } })",
                  "adapter.firmware.refusesHeader must be true or false" },
    BadScenario { "bad_meter", R"({ "adapter": { "microphone": { "rmsDbFs": 3 } } })",
                  "adapter.microphone.rmsDbFs must be a number from -200 to 0" }),
    [] (const auto& info) { return std::string (info.param.what); });

}

// The speaker node's firmware entry points: which family gets which updater,
// and whole updates as the firmware window runs them.
#include "FirmwareUpdaterGen1TestSupport.h"
#include "SpeakerNodeTestModel.h"

#include "network/FirmwareUpdaterGen2.h"
#include "sim/SimulatedScenario.h"

#include <gtest/gtest.h>

namespace
{

struct CheckCase
{
    const char* className;   // nullptr: no model bound
    // 0 stands for up to date and -1 for the classes without a generation 2 check. The generation
    // 2 update test further down gets 1 when a newer build is available.
    int result;
    bool gen1Updater, gen2Updater;
};

class NodeFirmwareCheck : public ::testing::TestWithParam<CheckCase> {};

// Runs the check once for each model class and looks at which updater exists afterwards. The two
// flags are compared separately, so a class that needs no updater is also caught if it gets one.
TEST_P (NodeFirmwareCheck, CreatesTheFamilysUpdater)
{
    const auto& c = GetParam();
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    bus.AddLoudspeaker (2000101, "K203A", true, 5);
    // No scan runs in this test, so the address table entry for the loudspeaker at address 5 is
    // made by hand.
    bus.engine->SetAddressTableEntry (5, 2000101);

    SpeakerNode node;
    node.SetEngine (bus.engine.get());
    ASSERT_TRUE (node.InitFromNetwork (2000101));
    // A model object exists in each case, but the case without a class name leaves it unbound.
    SpeakerNodeTestModel model (c.className != nullptr ? c.className : "");
    if (c.className != nullptr)
        node.SetDeviceModel (&model);

    // A marker text that shows whether the check wrote a status. Where no generation 2 updater is
    // made it must still be there afterwards.
    juce::String status = "unchanged";
    EXPECT_EQ (node.CheckFirmwareUpdate (status), c.result);
    EXPECT_EQ (node.GetFirmwareUpdaterGen1() != nullptr, c.gen1Updater);
    EXPECT_EQ (node.GetFirmwareUpdaterGen2() != nullptr, c.gen2Updater);
    if (! c.gen2Updater)
    {
        EXPECT_EQ (status, "unchanged");
    }

    // A second check keeps the updater it made.
    auto* first1 = node.GetFirmwareUpdaterGen1();
    auto* first2 = node.GetFirmwareUpdaterGen2();
    // The pointers are compared, not just tested for null, so an updater that was thrown away and
    // made again would normally show.
    node.CheckFirmwareUpdate (status);
    EXPECT_EQ (node.GetFirmwareUpdaterGen1(), first1);
    EXPECT_EQ (node.GetFirmwareUpdaterGen2(), first2);
    node.DeleteFirmwareUpdaters();
    EXPECT_EQ (node.GetFirmwareUpdaterGen1(), nullptr);
    EXPECT_EQ (node.GetFirmwareUpdaterGen2(), nullptr);
}

// The simulated K203A runs build 2831, the image's build: up to date.
INSTANTIATE_TEST_SUITE_P (
    Classes, NodeFirmwareCheck,
    ::testing::Values (CheckCase { "TwowayGen1", -1, true, false }, CheckCase { "ThreewayGen1", -1, true, false },
                       CheckCase { "ThreewayGen1_1", -1, true, false }, CheckCase { "TwowayGen2", 0, false, true },
                       CheckCase { "ThreewayGen2", 0, false, true }, CheckCase { "SubwooferGen2", 0, false, true },
                       CheckCase { "WooferExtensionGen2", 0, false, true }, CheckCase { "QJMonitorGen1", -1, false, false },
                       CheckCase { "AesEbuDev", -1, false, false }, CheckCase { "SubwooferGen1", -1, false, false },
                       CheckCase { "UnKnowDevice", -1, false, false }, CheckCase { nullptr, -1, false, false }),
    [] (const auto& info) { return std::string (info.param.className != nullptr ? info.param.className : "NoModel"); });

TEST (NodeFirmware, FiveUnitsGetTheirFactoryBarcode)
{
    struct Row
    {
        int64_t serial;
        const char* barcode;
    };
    // The first five serials have an entry of their own, which wins over the barcode passed in.
    // Serial 1051411, right next to a listed one, has none and gets "OWN" back.
    for (auto r : { Row { 8400741, "K205AW61002214" }, Row { 8400991, "K205AW61002524" }, Row { 8401001, "K205AW61002523" },
                    Row { 14680582, "K205AP21000013" }, Row { 1051410, "K205AP21001559" }, Row { 1051411, "OWN" } })
        EXPECT_EQ (SpeakerNode::FirmwareBarcodeFor (r.serial, "OWN"), r.barcode) << r.serial;
}

// ---- whole updates ------------------------------------------------------------------------------

// A generation-1 three-way monitor found by discovery, with a model of its
// family bound the way the setup binds it.
struct DiscoveredGen1
{
    // Declared first and therefore destroyed last: node and model both hold a pointer to this
    // bus's engine.
    SimBus bus;
    SpeakerNode node;
    std::unique_ptr<DeviceModel> model;
    RecordedProgress progress;

    // Takes one loudspeaker entry as JSON and goes through discovery, address lookup and model
    // binding in that order. An empty text from LoadFromText means that the scenario was accepted.
    explicit DiscoveredGen1 (const char* entry)
    {
        EXPECT_EQ (SimulatedScenario::LoadFromText (juce::String ("{ \"loudspeakers\": [ ") + entry + " ] }", bus.network), "");
        EXPECT_TRUE (bus.OpenLink());
        bus.engine->AssignAddresses();
        const auto serial = Device().GetSerial();
        // Discovery hands out the address, so it is found by looking for the serial in the
        // engine's table. It stays 0 if the serial is not there.
        int address = 0;
        for (int a = 2; a <= 124; ++a)
            if (bus.engine->GetAddressTableEntry (a) == serial)
                address = a;
        node.SetEngine (bus.engine.get());
        EXPECT_TRUE (node.InitFromNetwork (serial));
        model = ModelFactory::CreateByClassName ("ThreewayGen1_1");
        model->SetEngine (bus.engine.get());
        model->SetSerial (serial);
        node.SetDeviceModel (model.get());
        node.SetAddress (address);
        // Puts a stored level into the device memory, which the update tests compare before and
        // after.
        model->SetLevel (-9.0, false);
        model->StoreSettings();
        // Comes last, so that the request log holds nothing of this preparation. The test that
        // expects an empty log depends on it.
        bus.network.ClearLogs();
    }

    // Searches the simulated network on each call and returns a reference to the device itself, so
    // tests can change it. Throwing avoids a null result that each caller would have to check.
    VirtualGen1Monitor& Device()
    {
        for (auto* d : bus.network.GetDevices())
            if (auto* m = dynamic_cast<VirtualGen1Monitor*> (d))
                return *m;
        throw std::runtime_error ("no generation-1 monitor");
    }
};

constexpr const char* kK205A = R"({ "model": "K205A", "type": "3", "serial": 1051409, "generation": 1,
    "hardwareVersion": "0013", "microVersion": "0300", "dspVersion": "0300", "barcode": "K205AW61009999" })";

TEST (NodeFirmware, Generation1UpdateRunsAgainstTheScenariosLoudspeaker)
{
    DiscoveredGen1 d (kK205A);
    // A copy taken before the update, to compare with the memory afterwards.
    const auto settings = d.Device().Memory();
    // The descriptor joins model, type, hardware, micro and DSP version, the values given in the
    // scenario entry.
    EXPECT_EQ (d.node.GetDescriptor(), "K205A 3 0013 0300 0300");
    EXPECT_TRUE (d.node.UpdateFirmware (&d.progress));
    EXPECT_EQ (d.progress.messages.back(), "Update done.");
    EXPECT_EQ (d.Device().GetRestarts(), 1);
    // Written with == inside EXPECT_TRUE, so a difference does not print both memories.
    EXPECT_TRUE (d.Device().Memory() == settings);
    EXPECT_EQ (d.Device().GetBarcode(), "K205AW61009999") << "its own barcode, read before the update";
    EXPECT_NE (d.node.GetAddress(), 0);
}

TEST (NodeFirmware, UnitWithAFactoryBarcodeGetsItBack)
{
    // Serial 1051410 is one of the five with a factory barcode. The device starts with another
    // one, which shows that the factory entry wins over what was read from the device.
    DiscoveredGen1 d (R"({ "model": "K205A", "type": "3", "serial": 1051410, "generation": 1,
        "hardwareVersion": "0013", "microVersion": "0300", "dspVersion": "0300", "barcode": "K205AW00000000" })");
    EXPECT_TRUE (d.node.UpdateFirmware (&d.progress));
    EXPECT_EQ (d.Device().GetBarcode(), "K205AP21001559");
}

TEST (NodeFirmware, FailedGeneration1UpdateIsReportedAsFailure)
{
    DiscoveredGen1 d (kK205A);
    const auto settings = d.Device().Memory();
    // Refuses one kind of request and leaves the others alone. The update has to send such a
    // request for this test to pass; otherwise it would run through and report success.
    d.Device().refuseWhen = [] (const KNetRequestFrame& r) { return r.command == 0x15 && r.PayloadByte (0) == 0x06 && r.PayloadByte (2) == 0x50; };
    EXPECT_FALSE (d.node.UpdateFirmware (&d.progress));
    EXPECT_EQ (d.progress.messages.back(), "Update failed!");
    // The settings must come through a failed update as well as a finished one.
    EXPECT_TRUE (d.Device().Memory() == settings);
}

TEST (NodeFirmware, NoUpdateWithoutAnImageOrAnAddress)
{
    {
        DiscoveredGen1 d (R"({ "model": "K214A", "type": "3", "serial": 1051500, "generation": 1,
            "hardwareVersion": "0010", "microVersion": "0300", "dspVersion": "0305" })");
        LogCapture log;
        EXPECT_FALSE (d.node.UpdateFirmware (&d.progress));
        // The message gives the full descriptor, because the image is missing for this combination
        // of model and versions.
        EXPECT_TRUE (log.Contains ("No firmware image for device 1051500 (K214A 3 0010 0300 0305)"));
        // The missing image has to be noticed before anything is sent to the device.
        EXPECT_TRUE (d.bus.network.GetRequestLog().empty());
    }
    {
        DiscoveredGen1 d (kK205A);
        d.node.SetAddress (0);
        // Cleared again after SetAddress, so that only requests from UpdateFirmware itself would
        // show up.
        d.bus.network.ClearLogs();
        EXPECT_FALSE (d.node.UpdateFirmware (&d.progress));
        EXPECT_TRUE (d.bus.network.GetRequestLog().empty());
        // Without an address the update stops before it reports any progress.
        EXPECT_TRUE (d.progress.messages.empty());
    }
}

TEST (NodeFirmware, UnknownBarcodeIsReadBeforeTheUpdate)
{
    DiscoveredGen1 d (kK205A);
    // The fixture never reads the barcode, so the update has to fetch it before it can put it
    // back.
    ASSERT_TRUE (d.node.GetBarcode().isEmpty());
    EXPECT_TRUE (d.node.UpdateFirmware (&d.progress));
    EXPECT_EQ (d.node.GetBarcode(), "K205AW61009999");
    EXPECT_EQ (d.Device().GetBarcode(), "K205AW61009999");
}

TEST (NodeFirmware, Generation2UpdateGoesThroughItsUpdater)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    VirtualLoudspeaker::Identity id;
    id.serial = 4711;
    id.model = "K201A";
    id.hardwareVersion = "0.2.0";
    // Build 2830 is one below the image's 2831, so an update is available.
    id.microVersion = "1.4.5.2830";
    id.dspVersion = "2830";
    auto& speaker = bus.network.Add<VirtualLoudspeaker> (id);
    bus.engine->AssignAddresses();
    // The address exists only after AssignAddresses, and the test cannot go on with 0.
    const int address = speaker.GetBusAddress();
    ASSERT_NE (address, 0);

    SpeakerNode node;
    node.SetEngine (bus.engine.get());
    ASSERT_TRUE (node.InitFromNetwork (4711));
    SpeakerNodeTestModel model ("TwowayGen2");
    model.SetEngine (bus.engine.get());
    model.SetSerial (4711);
    node.SetDeviceModel (&model);
    node.SetAddress (address);

    RecordedProgress progress;
    juce::String status;
    EXPECT_EQ (node.CheckFirmwareUpdate (status), 1);
    EXPECT_EQ (status, "Update available.");
    EXPECT_TRUE (node.UpdateFirmware (&progress));
    // Stops the test if no image was installed, because the next line reads the optional's
    // content.
    ASSERT_TRUE (speaker.firmware.GetInstalledImage().has_value());
    EXPECT_EQ (speaker.firmware.GetInstalledImage()->info.build, 2831);

    // A refused update is reported as one.
    speaker.firmware.faults.refusesHeader = true;
    EXPECT_FALSE (node.UpdateFirmware (&progress));
}

}

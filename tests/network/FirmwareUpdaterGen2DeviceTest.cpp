/*
 * Runs complete firmware updates against a virtual loudspeaker and a virtual adapter, and compares
 * the installed image, the reported build and the bus traffic with what is expected. The
 * parameterised fixture crosses both targets with a table of faults, each set on the receiving
 * device before the update starts. The remaining tests cover a wrong model's image, a generation-1
 * loudspeaker, and adapters that are newer, equal or not yet identified. An adapter has to be
 * connected before it can be updated.
 */
#include "FirmwareUpdaterGen2TestSupport.h"

#include "network/AdapterDevice.h"
#include "support/SimBus.h"

#include <gtest/gtest.h>

// Whole updates of virtual devices: what counts is the image the device ends
// up running.
namespace
{

// Builds 2831 and 4167 in these names are the ones the tests expect after a successful update; the
// devices start at 2830 and 4166.
constexpr const char* kSpeakerImage = "_K201A_sw1_4_5_2831_hw0_2_0_bin";
constexpr const char* kAdapterImage = "TQXAdapter_sw1_2_1_4167_hw0_0_0_bin";
constexpr uint8_t kSpeakerAddress = 2;

enum class Target { loudspeaker, adapter };

struct StageFault
{
    // Becomes part of the test name, so it may hold only letters, digits and underscores. The
    // broadcast count below also looks for "header" by this text.
    const char* what;
    std::function<void (VirtualFirmwareReceiverGen2&)> apply;
    const char* refusal;     // nullptr: the update goes through
};

// One entry per stage at which an update can fail, plus one without a fault. With slow_preparation
// the device needs 8000 ms to get its flash ready, longer than the updater waits, so the data
// comes too early and is refused.
const StageFault kStageFaults[] {
    { "none", [] (auto&) {}, nullptr },
    { "header", [] (auto& r) { r.faults.refusesHeader = true; }, "header refused" },
    { "first_packet", [] (auto& r) { r.faults.refusesPacket = 0; }, "packet refused" },
    { "middle_packet", [] (auto& r) { r.faults.refusesPacket = 20; }, "packet refused" },
    { "checksum", [] (auto& r) { r.faults.corruptsByteAt = 500; }, "checksum differs from the announced one" },
    { "flashing", [] (auto& r) { r.faults.failsFlashing = true; }, "flash write failed" },
    { "slow_preparation", [] (auto& r) { r.preparationMs = 8000.0; }, "data before the flash was prepared" },
};

// A loudspeaker one build behind, or the adapter one build behind, on a bus.
class FirmwareUpdateOfDevice : public ::testing::TestWithParam<std::tuple<Target, int>>
{
protected:
    // The adapter is connected for both targets. The fault comes last because receiver() reaches
    // through speaker, which is null until the loudspeaker has been added.
    void SetUp() override
    {
        ASSERT_TRUE (bus.OpenLink());
        if (target() == Target::loudspeaker)
        {
            VirtualLoudspeaker::Identity id;
            id.serial = 4711;
            id.model = "K201A";
            id.hardwareVersion = "0.2.0";
            id.microVersion = "1.4.5.2830";
            id.dspVersion = "2830";
            speaker = &bus.network.Add<VirtualLoudspeaker> (id);
            speaker->SetBusAddress (kSpeakerAddress);
        }
        bus.adapter.firmwareBuild = 4166;
        adapter.SetEngine (bus.engine.get());
        adapter.Connect (true);
        ASSERT_TRUE (adapter.IsOnline());
        fault().apply (receiver());
    }

    Target target() const { return std::get<0> (GetParam()); }
    // The second parameter is an index into kStageFaults.
    const StageFault& fault() const { return kStageFaults[std::get<1> (GetParam())]; }
    VirtualFirmwareReceiverGen2& receiver() { return target() == Target::loudspeaker ? speaker->firmware : bus.adapter.firmware; }

    juce::String Descriptor()
    {
        if (target() == Target::adapter)
            return adapter.GetDescriptor();
        // Asked over the bus on each call, so after an update it shows what the device now runs.
        // EXPECT is used because ASSERT works only in functions returning void.
        kesKNetEngine::NodeIdentity id;
        EXPECT_TRUE (bus.engine->QueryNodeInfoGen2 (kSpeakerAddress, id));
        return id.model + " " + id.type + " " + id.hardwareVersion + " " + id.microVersion + " " + id.dspVersion;
    }

    // What the firmware-update window does for the device.
    bool Update()
    {
        if (target() == Target::adapter)
            return adapter.UpdateFirmware (&progress);

        const auto descriptor = Descriptor();
        juce::String status;
        // Only a missing image or a newer device stops here; an equal build would go on to be
        // flashed.
        if (updater.CheckForUpdate (descriptor, status) == FirmwareUpdaterGen2::kCheckNoImage)
            return false;
        juce::String image = "Not available";
        updater.FindImage (descriptor, image);
        // The updater gets a callable rather than a number, and the callable refers to this local,
        // which lives until Run has returned.
        std::atomic<int> address { kSpeakerAddress };
        return updater.Init ([&address] { return address.load(); }, image, bus.engine.get(), &progress) && updater.Run();
    }

    int RunningBuild()
    {
        if (target() == Target::adapter)
        {
            // Connects again so that the version is read from the adapter after the update. For a
            // loudspeaker the build is the text after the descriptor's last space: "... 1.4.5.2831
            // 2831" gives 2831.
            adapter.Connect (true);
            return adapter.GetDspVersion().getIntValue();
        }
        return FirmwareUpdaterGen2::BuildNumber (Descriptor().fromLastOccurrenceOf (" ", false, false));
    }

    // Declared before adapter and updater, and so destroyed after them, because both are handed a
    // pointer to its engine.
    SimBus bus;
    VirtualLoudspeaker* speaker = nullptr;
    AdapterDevice adapter;
    FirmwareUpdaterGen2 updater;
    RecordedProgress progress;
};

TEST_P (FirmwareUpdateOfDevice, DeviceRunsTheNewImageOnlyWhenEveryStagePassed)
{
    const auto image = EmbeddedBytes (target() == Target::loudspeaker ? kSpeakerImage : kAdapterImage);
    // Stops early if the image is not embedded, as the comparison of installed bytes would mean
    // nothing.
    ASSERT_FALSE (image.empty());

    const bool completed = Update();

    if (fault().refusal == nullptr)
    {
        EXPECT_TRUE (completed);
        ASSERT_TRUE (receiver().GetInstalledImage().has_value());
        EXPECT_EQ (receiver().GetInstalledImage()->bytes, image);
        EXPECT_EQ (RunningBuild(), target() == Target::loudspeaker ? 2831 : 4167);

        juce::String status;
        FirmwareUpdaterGen2 check;
        EXPECT_EQ (check.CheckForUpdate (Descriptor(), status), 0);
        EXPECT_EQ (status, "Up-to-date.");
        EXPECT_EQ (progress.messages.back(), "Flashing...");
    }
    else
    {
        EXPECT_FALSE (completed);
        // Whichever stage fails, nothing may be installed and the old build has to keep running.
        EXPECT_FALSE (receiver().GetInstalledImage().has_value());
        EXPECT_EQ (receiver().GetLastRefusal(), fault().refusal);
        EXPECT_EQ (RunningBuild(), target() == Target::loudspeaker ? 2830 : 4166);
        EXPECT_EQ (progress.messages.back(), "Update refused by the device.");
    }

    // "FF 04" is a whole request, address then command, with no payload. A loudspeaker update
    // sends seven of them once the header is accepted; a refused first packet does not lower the
    // count, a refused header leaves it at 0. An adapter update sends none.
    const auto requests = bus.Requests();
    const auto broadcasts = std::count (requests.begin(), requests.end(), "FF 04");
    EXPECT_EQ (broadcasts, target() == Target::loudspeaker && std::string (fault().what) != "header" ? 7 : 0);
}

// Two targets times seven faults make 14 tests, with names such as loudspeaker_first_packet.
INSTANTIATE_TEST_SUITE_P (Stages, FirmwareUpdateOfDevice,
    ::testing::Combine (::testing::Values (Target::loudspeaker, Target::adapter),
                        ::testing::Range (0, (int) std::size (kStageFaults))),
    [] (const auto& info) {
        return std::string (std::get<0> (info.param) == Target::loudspeaker ? "loudspeaker_" : "adapter_")
               + kStageFaults[std::get<1> (info.param)].what;
    });

//==============================================================================
std::vector<std::string> UpdateRequests (const SimBus& bus)
{
    // Requests are logged as hex bytes separated by spaces, address first, so characters 3 and 4
    // hold the command: 15 marks an update request.
    std::vector<std::string> requests;
    for (auto& r : bus.Requests())
        if (r.substr (3, 2) == "15")
            requests.push_back (r);
    return requests;
}

TEST (FirmwareUpdateOfLoudspeaker, AnotherModelsImageIsNotInstalled)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    auto& speaker = bus.AddLoudspeaker (4711, "K201A", true, kSpeakerAddress);

    FirmwareUpdaterGen2 updater;
    RecordedProgress progress;
    std::atomic<int> address { kSpeakerAddress };
    // Passes the image name directly, without CheckForUpdate and FindImage, which would have
    // chosen the K201A image. Init accepts it, so it is the device that has to refuse.
    ASSERT_TRUE (updater.Init ([&address] { return address.load(); }, "_K203A_sw1_4_5_2831_hw0_0_0_bin", bus.engine.get(), &progress));
    EXPECT_FALSE (updater.Run());
    EXPECT_FALSE (speaker.firmware.GetInstalledImage().has_value());
    EXPECT_EQ (speaker.firmware.GetLastRefusal(), "image for K203A, not for K201A");
}

TEST (FirmwareUpdateOfLoudspeaker, GenerationOneDeviceIgnoresTheUpdate)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    auto& speaker = bus.AddLoudspeaker (4711, "K201A", false, kSpeakerAddress);

    FirmwareUpdaterGen2 updater;
    std::atomic<int> address { kSpeakerAddress };
    // Init succeeds because it does not find out the device's generation; the missing answer shows
    // up in Run. No progress receiver is passed.
    ASSERT_TRUE (updater.Init ([&address] { return address.load(); }, kSpeakerImage, bus.engine.get(), nullptr));
    EXPECT_FALSE (updater.Run());
    EXPECT_EQ (UpdateRequests (bus).size(), 1u) << "an unanswered header ends the update";
    EXPECT_EQ (speaker.firmware.GetHeadersReceived(), 0);
}

struct AdapterCase
{
    const char* what;
    // Both values lie above 4167, the build of the adapter image, so there is nothing newer to
    // install.
    int build;
};

class AdapterWithoutUpdate : public ::testing::TestWithParam<AdapterCase> {};

TEST_P (AdapterWithoutUpdate, SendsNothing)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    bus.adapter.firmwareBuild = GetParam().build;
    AdapterDevice adapter;
    adapter.SetEngine (bus.engine.get());
    adapter.Connect (true);
    ASSERT_TRUE (adapter.IsOnline());
    juce::String status;
    // A precondition: if the check offered an update, the rest of the test would prove nothing.
    ASSERT_NE (adapter.CheckFirmwareUpdate (status), 1);

    RecordedProgress progress;
    EXPECT_EQ (adapter.UpdateFirmware (&progress), false);
    // Looks for update requests only, since connecting has already put other requests on the bus.
    EXPECT_TRUE (UpdateRequests (bus).empty());
    EXPECT_EQ (bus.adapter.firmware.GetHeadersReceived(), 0);
    EXPECT_EQ (bus.adapter.firmwareBuild, GetParam().build);
}

INSTANTIATE_TEST_SUITE_P (Builds, AdapterWithoutUpdate, ::testing::Values (
    AdapterCase { "newer", 4168 },
    AdapterCase { "much_newer", 9000 }),
    [] (const auto& info) { return std::string (info.param.what); });

TEST (FirmwareUpdateOfAdapter, SameBuildMayBeFlashedAgain)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    AdapterDevice adapter;
    adapter.SetEngine (bus.engine.get());
    adapter.Connect (true);
    juce::String status;
    // Relies on the simulated adapter's default build being equal to the image's. Result 0 still
    // allows flashing, unlike the newer builds above.
    ASSERT_EQ (adapter.CheckFirmwareUpdate (status), 0);
    EXPECT_TRUE (adapter.UpdateFirmware (nullptr));
    EXPECT_EQ (bus.adapter.firmware.GetInstallCount(), 1);
}

TEST (FirmwareUpdateOfAdapter, NeverIdentifiedAdapterIsNotFlashed)
{
    SimBus bus;
    ASSERT_TRUE (bus.OpenLink());
    AdapterDevice adapter;
    adapter.SetEngine (bus.engine.get());
    // Connect has not been called, so the adapter has no identity to choose an image by. The
    // update has to fail before a single request is sent, which is why the whole log is checked
    // here.
    EXPECT_FALSE (adapter.UpdateFirmware (nullptr));
    EXPECT_TRUE (bus.Requests().empty());
}

}

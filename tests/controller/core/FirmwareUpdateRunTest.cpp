// The controller's firmware updates of a loudspeaker and of the adapter, as
// the bus side runs them: what the simulated devices took,
// the service paused while they did, and the settling time after.
#include "controller/HeldRun.h"
#include "controller/ControllerTestSupport.h"
#include "controller/core/CalibrationRunWork.h"
#include "controller/core/FirmwareRuns.h"
#include "controller/core/FirmwareUpdateRun.h"
#include "controller/core/GroupInForce.h"
#include "controller/window/WindowDoor.h"
#include "support/WaitFor.h"

#include <pthread.h>

#include <atomic>
#include <mutex>

namespace
{
constexpr uint32_t kSerial = 2000101;

// What the person at the window would see, and their cancel.
class Watcher final : public FirmwareUpdateProgress
{
public:
    void SetProgress (double) override {}
    void SetStatusMessage (const juce::String& text) override
    {
        std::lock_guard<std::mutex> g (lock);
        statuses.add (text);
    }
    bool ShouldCancel() const override { return cancelled.load(); }

    juce::StringArray Statuses() const
    {
        std::lock_guard<std::mutex> g (lock);
        return statuses;
    }

    std::atomic<bool> cancelled { false };

private:
    mutable std::mutex lock;
    juce::StringArray statuses;
};

// A controller with one K203A a build older than the image built into the
// program (2831), and an adapter a build older than its image (4167).
struct UpdateRoom
{
    SimController sim;
    VirtualTwowayGen2* speaker = nullptr;
    // Whether the service was paused when each device installed its image,
    // and the bus time then.
    std::atomic<int> busyWhileInstalling { -1 };
    std::atomic<double> installedAtMs { -1.0 };
    std::mutex threadLock;
    juce::String installingThread;

    UpdateRoom()
    {
        VirtualLoudspeaker::Identity id;
        id.serial = kSerial;
        id.model = "K203A";
        id.microVersion = "1.4.5.2830";
        id.dspVersion = "2830";
        speaker = &sim.network.Add<VirtualTwowayGen2> (id);
        sim.adapter.firmwareBuild = 4166;
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        Watch (speaker->firmware);
        Watch (sim.adapter.firmware);
    }

    void Watch (VirtualFirmwareReceiverGen2& receiver)
    {
        auto adopt = receiver.onInstalled;
        receiver.onInstalled = [this, adopt] (const VirtualFirmwareReceiverGen2::InstalledImage& image)
        {
            busyWhileInstalling = sim->GetAdapter()->IsBusy() ? 1 : 0;
            {
                std::lock_guard<std::mutex> g (threadLock);
                char name[32] = {};
                pthread_getname_np (pthread_self(), name, sizeof (name));
                installingThread = name;
            }
            installedAtMs = sim.clock.NowMs();
            if (adopt)
                adopt (image);
        };
    }

    juce::String SpeakerName()
    {
        const auto view = sim->View();
        for (const auto& node : view->nodes)
            if (node.serial == kSerial)
                return node.uniqueName;
        return {};
    }
};

TEST (ControllerFirmwareUpdate, ALoudspeakerTakesTheImageWithTheServicePausedAndSettles)
{
    UpdateRoom room;
    const auto name = room.SpeakerName();
    ASSERT_TRUE (name.isNotEmpty());

    Watcher watcher;
    EXPECT_TRUE (room.sim->UpdateLoudspeakerFirmware (name, watcher));
    const double endedAtMs = room.sim.clock.NowMs();

    EXPECT_EQ (room.speaker->GetIdentity().dspVersion, "2831");
    EXPECT_EQ (room.busyWhileInstalling.load(), 1) << "the network service pauses during the update";
    EXPECT_FALSE (room.sim->GetAdapter()->IsBusy()) << "and resumes after it";
    // The device restarts while the service stays paused, then a last pause.
    EXPECT_GE (endedAtMs - room.installedAtMs.load(), FirmwareUpdateRun::kSettleMs + FirmwareUpdateRun::kFinishMs);
    EXPECT_EQ (watcher.Statuses()[watcher.Statuses().size() - 1], "Almost done...");
    EXPECT_EQ (room.sim.adapter.firmware.GetHeadersReceived(), 0) << "the adapter is left alone";
}

TEST (ControllerFirmwareUpdate, TheAdapterTakesItsOwnImage)
{
    UpdateRoom room;
    Watcher watcher;
    EXPECT_TRUE (room.sim->UpdateAdapterFirmware (watcher));
    EXPECT_EQ (room.sim.adapter.firmwareBuild, 4167);
    EXPECT_EQ (room.busyWhileInstalling.load(), 1);
    EXPECT_FALSE (room.sim->GetAdapter()->IsBusy());
    EXPECT_EQ (room.speaker->firmware.GetHeadersReceived(), 0) << "the loudspeaker is left alone";
}

// A cancel before anything went out: nothing is sent, the waits end at
// once, and the service is given back.
TEST (ControllerFirmwareUpdate, ACancelBeforeTheImageLeavesTheDevicesAlone)
{
    UpdateRoom room;
    const auto name = room.SpeakerName();
    Watcher watcher;
    watcher.cancelled = true;
    const double startedAtMs = room.sim.clock.NowMs();
    EXPECT_FALSE (room.sim->UpdateLoudspeakerFirmware (name, watcher));
    EXPECT_LT (room.sim.clock.NowMs() - startedAtMs, FirmwareUpdateRun::kSettleMs);
    EXPECT_EQ (room.speaker->firmware.GetHeadersReceived(), 0);
    EXPECT_EQ (room.speaker->GetIdentity().dspVersion, "2830");
    EXPECT_FALSE (room.sim->GetAdapter()->IsBusy());
}

TEST (ControllerFirmwareUpdate, ALoudspeakerNotInTheSetupFails)
{
    UpdateRoom room;
    Watcher watcher;
    EXPECT_FALSE (room.sim->UpdateLoudspeakerFirmware ("no such loudspeaker", watcher));
    EXPECT_EQ (room.speaker->firmware.GetHeadersReceived(), 0);
    EXPECT_FALSE (room.sim->GetAdapter()->IsBusy());
}

// An update a page asks through the window's door is made on the bus side's
// run thread, for the group the page shows: the loudspeaker takes its image
// there, and the page reads the outcome once the run has ended. Asked while
// another run is under way, it is refused and sends nothing.
TEST (ControllerFirmwareUpdate, AnUpdateAskedByAPageIsMadeOnTheBusSideOrRefused)
{
    UpdateRoom room;
    auto& door = room.sim->Door();
    const auto view = door.View();
    const auto seen = GroupInForce::SeenBy (*view);
    ASSERT_TRUE (seen);

    HeldRun held (door, seen);
    ASSERT_TRUE (held.Started());
    const auto refusedAsk = FirmwareRuns::OfLoudspeaker (room.SpeakerName());
    const auto refused = door.RequestCalibrationRun (seen, refusedAsk.run);
    ASSERT_TRUE (WaitUntilTrue ([&refused] { return refused->IsOver(); }, "the update answered"));
    EXPECT_TRUE (refused->WasRefused());
    EXPECT_FALSE (refusedAsk.taken->load());
    EXPECT_EQ (room.speaker->firmware.GetHeadersReceived(), 0);
    ASSERT_TRUE (held.Release());

    const auto asked = FirmwareRuns::OfLoudspeaker (room.SpeakerName());
    const auto run = door.RequestCalibrationRun (seen, asked.run);
    ASSERT_TRUE (WaitUntilTrue ([&run] { return run->IsOver(); }, "the update ended"));
    EXPECT_FALSE (run->WasRefused());
    EXPECT_TRUE (asked.taken->load());
    EXPECT_EQ (room.speaker->GetIdentity().dspVersion, "2831");
    EXPECT_EQ (room.busyWhileInstalling.load(), 1) << "the network service pauses during the update";
    std::lock_guard<std::mutex> g (room.threadLock);
    EXPECT_EQ (room.installingThread, "Calibration run");
}
}

// Firmware updates of a simulated loudspeaker and of the simulated adapter
// behind the progress window, answered and cancelled as a user would.

#include "network/ThreadRules.h"
#include "ui/AlertBoxes.h"
#include "ui/GuiTestSupport.h"

#include "controller/core/FirmwareUpdateRun.h"
#include "network/AdapterDevice.h"
#include "network/SpeakerNodeTestModel.h"
#include "support/SimBus.h"
#include "ui/main/FirmwareUpdateProgressWindow.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

namespace
{

using Window = FirmwareUpdateProgressWindow;

// Given to the simulated loudspeaker, the node and its model alike, so that all three stand for
// one device.
constexpr uint32_t kSerial = 4711;

// A connected adapter and one generation-2 loudspeaker on a simulated bus,
// on simulated time: the updates' pauses and the window's waits take none.
struct UpdateBench
{
    // Declared first and so destroyed last: the adapter, the node and the model below are handed
    // raw pointers to its engine.
    SimBus bus;
    AdapterDevice adapter;
    // Points at the device that the simulated network returned from Add; the bench doesn't delete
    // it.
    VirtualLoudspeaker* speaker = nullptr;
    SpeakerNode node;
    std::unique_ptr<SpeakerNodeTestModel> model;

    // Whether the adapter's busy flag was set when a device installed its image.
    std::atomic<int> busyWhileInstalling { -1 };

    // The service's handshake, the test's own as the bus side.
    void Connect()
    {
        ThreadRules::BusSide handshake;
        adapter.Connect (true);
    }

    // The order matters: the loudspeaker joins the network before addresses are assigned, and the
    // node is given its address after that. The build and the model class together decide what the
    // firmware check will answer, which is what the confirmation cases vary.
    explicit UpdateBench (const std::string& speakerBuild = "2830", const char* modelClass = "TwowayGen2")
    {
        // The scene is the test's own, as the bus side.
        ThreadRules::BusSide scene;
        bus.OpenLink();
        adapter.SetEngine (bus.engine.get());
        adapter.Connect (true);

        VirtualLoudspeaker::Identity id;
        id.serial = kSerial;
        id.model = "K201A";
        id.hardwareVersion = "0.2.0";
        // The build ends up in both versions: "2830" gives "1.4.5.2830" here and "2830" for the
        // DSP. The outcome test turns the latter back into a number, so it has to start with
        // digits.
        id.microVersion = "1.4.5." + speakerBuild;
        id.dspVersion = speakerBuild;
        speaker = &bus.network.Add<VirtualLoudspeaker> (id);
        bus.engine->AssignAddresses();

        node.SetEngine (bus.engine.get());
        node.InitFromNetwork (kSerial);
        model = std::make_unique<SpeakerNodeTestModel> (modelClass);
        model->SetEngine (bus.engine.get());
        model->SetSerial (kSerial);
        node.SetDeviceModel (model.get());
        node.SetAddress (speaker->GetBusAddress());

        RecordBusyFlag (speaker->firmware);
        RecordBusyFlag (bus.adapter.firmware);
        bus.network.ClearLogs();
    }

    // Puts a probe in front of the handler the receiver already has and then calls that handler,
    // which would otherwise be lost. Both receivers write the same field, and -1 means that no
    // image was installed. The probe keeps a pointer to this bench, so the bench must stay where
    // it is while updates can run.
    void RecordBusyFlag (VirtualFirmwareReceiverGen2& receiver)
    {
        auto adopt = receiver.onInstalled;
        receiver.onInstalled = [this, adopt] (const VirtualFirmwareReceiverGen2::InstalledImage& image)
        {
            busyWhileInstalling = adapter.IsBusy() ? 1 : 0;
            if (adopt)
                adopt (image);
        };
    }

    // Counts a header the device refused as well, since it was still received; 0 means that no
    // update reached either device.
    int HeadersSent() const
    {
        return speaker->firmware.GetHeadersReceived() + bus.adapter.firmware.GetHeadersReceived();
    }

    // The question for the loudspeaker's check, then the window that
    // updates it (as the controller's road does with its node).
    bool AskAndLaunch()
    {
        // Filled in by the check but not looked at; the number returned picks the question.
        juce::String status;
        const int check = node.CheckFirmwareUpdate (status);
        // The window is handed over as a factory, so none has to exist before the question is
        // answered. The result is true when the update was launched and false when the user said
        // No or there was nothing to ask.
        return Window::AskAndLaunch (check, [this]
        {
            // Runs after AskAndLaunch() has returned, so it captures the bench and no locals. The
            // inner lambda does the update itself, between the pausing and the resuming of the
            // service, and reports to the progress object it is passed.
            return std::make_unique<Window> ([this] (FirmwareUpdateProgress& p)
            {
                return FirmwareUpdateRun::WithServicePaused (&adapter, bus.engine->GetClock(),
                                                             [this] (FirmwareUpdateProgress& q) { return node.UpdateFirmware (&q); }, p);
            });
        });
    }

    // The window that updates the adapter itself.
    std::unique_ptr<Window> AdapterUpdate()
    {
        // This road has no question: the caller gets a window that isn't running yet and passes
        // its ownership to Window::Launch.
        return std::make_unique<Window> ([this] (FirmwareUpdateProgress& p)
        {
            return FirmwareUpdateRun::WithServicePaused (&adapter, bus.engine->GetClock(),
                                                         [this] (FirmwareUpdateProgress& q) { return FirmwareUpdateRun::UpdateAdapter (adapter, q); }, p);
        });
    }
};

TEST (FirmwareUpdateProgressWindow, QuestionForEachCheckResult)
{
    // 1 and 0 have a question of their own; other results give an empty text, tried here on both
    // sides with -1 and 2. The space at the end of the first text belongs to it, as the comparison
    // is exact.
    const std::pair<int, const char*> cases[] = {
        { 1, "Firmware will be updated, are you sure? " },
        { 0, "Firmware already UP-TO-DATE, it will be redone, are you sure?" },
        { -1, "" },
        { 2, "" },
    };
    for (const auto& [check, question] : cases)
        EXPECT_EQ (Window::QuestionFor (check), question) << check;
}

struct OutcomeCase
{
    const char* name;
    bool adapterUpdate;
    int adapterBuild;
    // Applied after the connection and before the launch, so that it strikes the update and not
    // the set-up; empty for a device that behaves.
    std::function<void (UpdateBench&)> fault;
    const char* message;
    juce::MessageBoxIconType icon;
    int buildAfter;              // of the device updated
    bool sent;                   // an image header went out
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of the raw bytes of the struct.
void PrintTo (const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class FirmwareUpdateOutcome : public ::testing::TestWithParam<OutcomeCase> {};

// The outcome box tells what happened to the device: a refused update is
// reported as failed, not as completed.
TEST_P (FirmwareUpdateOutcome, BoxTellsWhatTheDeviceDid)
{
    const auto& c = GetParam();
    UpdateBench bench;
    // The bench has already connected once, with the simulated adapter's own build. The build is
    // changed first and the handshake repeated, so that the adapter connects with the build of
    // this case.
    bench.bus.adapter.firmwareBuild = c.adapterBuild;
    bench.Connect();
    if (c.fault)
        c.fault (bench);

    if (c.adapterUpdate)
    {
        Window::Launch (bench.AdapterUpdate());
    }
    else
    {
        // Has to exist before the call, which returns only once the question is answered. The
        // block ends its life before the outcome box is awaited.
        BoxAnswerer user (Window::kTitle, "Yes");
        ASSERT_TRUE (bench.AskAndLaunch());
        EXPECT_EQ (user.message, "Firmware will be updated, are you sure? ");
    }
    EXPECT_NE (FindAlertWindow (Window::kTitle), nullptr) << "the progress window is up";

    // Launch doesn't wait for the update, so the test waits here for the box that ends it. Without
    // a box its message and icon mean nothing, hence the ASSERT.
    const auto box = WaitForBoxAndClose ("Firmware Update");
    ASSERT_TRUE (box.shown);
    EXPECT_EQ (box.message, c.message);
    EXPECT_EQ (box.icon, c.icon);

    const int build = c.adapterUpdate ? bench.bus.adapter.firmwareBuild
                                      : std::stoi (bench.speaker->GetIdentity().dspVersion);
    EXPECT_EQ (build, c.buildAfter);
    EXPECT_EQ (bench.HeadersSent() > 0, c.sent);
    // The flag is recorded only when an image is installed, so it is checked only where the build
    // changed: 2830 to 2831 is checked, while a refusal that leaves 4166 at 4166 is not. The 2830
    // is the default build of UpdateBench and must follow it.
    if (c.buildAfter != (c.adapterUpdate ? c.adapterBuild : 2830))
    {
        EXPECT_EQ (bench.busyWhileInstalling, 1) << "the network service pauses during the update";
    }
    EXPECT_FALSE (bench.adapter.IsBusy()) << "and resumes after it";
}

const auto kInfo = juce::MessageBoxIconType::InfoIcon;
const auto kWarning = juce::MessageBoxIconType::WarningIcon;

// The successful cases go up by one build, 2830 to 2831 and 4166 to 4167, and the refused ones
// keep the old build although a header went out. The names become part of the test names, so they
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (
    FirmwareUpdateProgressWindow, FirmwareUpdateOutcome,
    ::testing::Values (
        OutcomeCase { "loudspeaker_takes_the_image", false, 4167, nullptr, "Firmware update completed.", kInfo, 2831,
                      true },
        OutcomeCase { "loudspeaker_refuses_the_header", false, 4167,
                      [] (UpdateBench& b) { b.speaker->firmware.faults.refusesHeader = true; },
                      "Firmware update failed!", kWarning, 2830, true },
        OutcomeCase { "adapter_takes_the_image", true, 4166, nullptr, "Firmware update completed.", kInfo, 4167, true },
        OutcomeCase { "adapter_refuses_a_packet", true, 4166,
                      [] (UpdateBench& b) { b.bus.adapter.firmware.faults.refusesPacket = 2; },
                      "Firmware update failed!", kWarning, 4166, true },
        // Newer than any image: nothing to do, nothing sent, nothing wrong.
        OutcomeCase { "adapter_newer_than_the_image", true, 4200, nullptr, "Firmware update completed.", kInfo, 4200,
                      false }),
    [] (const auto& info) { return std::string (info.param.name); });

// A null answer goes with a null question: the question is compared only when an answer is given.
struct ConfirmCase
{
    const char* name;
    const char* speakerBuild;
    const char* modelClass;
    const char* answer;          // null: no question expected
    const char* question;
};

void PrintTo (const ConfirmCase& c, std::ostream* os) { *os << c.name; }

class FirmwareUpdateConfirmation : public ::testing::TestWithParam<ConfirmCase> {};

TEST_P (FirmwareUpdateConfirmation, NothingStartsWithoutYes)
{
    const auto& c = GetParam();
    UpdateBench bench (c.speakerBuild, c.modelClass);

    // Where no question is expected, "No" is still ready, so that an unexpected one would be
    // declined and show up in pressed.
    BoxAnswerer user (Window::kTitle, c.answer != nullptr ? c.answer : "No");
    EXPECT_FALSE (bench.AskAndLaunch());
    EXPECT_EQ (user.pressed.load(), c.answer != nullptr);
    if (c.answer != nullptr)
    {
        EXPECT_EQ (user.message, c.question);
    }

    EXPECT_EQ (FindAlertWindow (Window::kTitle), nullptr) << "no progress window";
    EXPECT_EQ (bench.HeadersSent(), 0);
    EXPECT_FALSE (bench.adapter.IsBusy());
}

// The last case keeps build 2830, which gets a question with the first model class, so the class
// alone makes the difference. 2900 is above the image's 2831 and gets no question either.
INSTANTIATE_TEST_SUITE_P (
    FirmwareUpdateProgressWindow, FirmwareUpdateConfirmation,
    ::testing::Values (
        ConfirmCase { "update_available_no", "2830", "TwowayGen2", "No", "Firmware will be updated, are you sure? " },
        ConfirmCase { "up_to_date_no", "2831", "TwowayGen2", "No",
                      "Firmware already UP-TO-DATE, it will be redone, are you sure?" },
        ConfirmCase { "newer_than_the_image", "2900", "TwowayGen2", nullptr, nullptr },
        ConfirmCase { "family_without_updates", "2830", "UnKnowDevice", nullptr, nullptr }),
    [] (const auto& info) { return std::string (info.param.name); });

// The device holds its last reply until the user has pressed Cancel; the
// window then ends its waits early and gives the network back.
TEST (FirmwareUpdateProgressWindow, CancelReportsAbortedAndResumesTheService)
{
    UpdateBench bench;
    // One below the image's 4167, so there is a real update to cancel.
    bench.bus.adapter.firmwareBuild = 4166;
    bench.Connect();
    // This handler already includes the bench's probe for the busy flag; calling it from the
    // replacement keeps both at work.
    auto adopt = bench.bus.adapter.firmware.onInstalled;
    // Thread::wait returns true when the thread is notified and false when the time runs out, so
    // this becomes true only if the wait was cut short. It stays false if the handler doesn't run
    // on a JUCE thread.
    std::atomic<bool> heldUntilCancel { false };
    bench.bus.adapter.firmware.onInstalled = [&] (const VirtualFirmwareReceiverGen2::InstalledImage& image)
    {
        adopt (image);
        // Woken when the window stops the thread.
        if (auto* thread = juce::Thread::getCurrentThread())
            heldUntilCancel = thread->wait (kStateDeadlineMs);
    };

    // Presses the button of the progress window itself, which has the same title as the question,
    // and so must be ready before the launch.
    BoxAnswerer user (Window::kTitle, "Cancel");
    Window::Launch (bench.AdapterUpdate());

    const auto box = WaitForBoxAndClose ("Progress Window");
    EXPECT_TRUE (user.pressed);
    ASSERT_TRUE (box.shown);
    EXPECT_EQ (box.message, "Firmware update aborted!");
    EXPECT_EQ (box.icon, kWarning);
    EXPECT_TRUE (heldUntilCancel);
    EXPECT_FALSE (bench.adapter.IsBusy());
    // The abort has a box with a title of its own; the usual outcome box must not appear as well,
    // even though the image was already installed when Cancel was pressed.
    EXPECT_EQ (FindAlertWindow ("Firmware Update"), nullptr);
}

}

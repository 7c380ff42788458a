// Keys pressed on the main control page while the loudspeakers are still
// busy (a measurement capture holds the bus): the window answers at once,
// the page shows that it is busy, and the loudspeakers end with what the
// last keys asked for, in their order. Pictures go to build/screenshots/.

#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "controller/HeldCapture.h"
#include "sim/SimulatedScenario.h"
#include "ui/devices/DeviceControlComponent.h"
#include "ui/main/MainComponent.h"
#include "ui/main/MainPageLevels.h"
#include "ui/main/MonitorControllerComponent.h"
#include "ui/main/ShellCommands.h"

#include "network/AdapterDevice.h"
#include "network/KNetFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include "controller/core/SystemSetup.h"

namespace
{

// The application's command target as far as keys reach it.
struct KeyTarget final : public juce::ApplicationCommandTarget, public ShellCommands::WindowControl
{
    MainController& controller;
    explicit KeyTarget (MainController& c) : controller (c) {}
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ShellCommands::GetAllCommands (ids, true); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { ShellCommands::GetCommandInfo (id, info); }
    bool perform (const InvocationInfo& info) override { return ShellCommands::Perform (info.commandID, &controller.Door(), *this); }
    void HideMainWindow() override {}
    void ResumeMainWindow() override {}
    void RegisterCommands() override {}
};

class UserActionsWindow : public ::testing::Test
{
protected:
    UserActionsWindow()
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        EXPECT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo.json"), sim.network), "");
        const auto copy = sim.home.folder.getChildFile ("demo.kjv");
        EXPECT_TRUE (scenarios.getChildFile ("demo.kjv").copyFileTo (copy));
        sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
        sim->LoadLastUsedSetup();
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();

        commands.setFirstCommandTarget (&target);
        commands.registerAllCommandsForTarget (&target);
        main = std::make_unique<MainComponent> (*sim, sim.settings, MainComponent::ProgramPages (*sim, &commands), std::function<void()>());
        window.setUsingNativeTitleBar (false);
        window.setContentNonOwned (main.get(), true);
        window.setVisible (true);
        page = dynamic_cast<MonitorControllerComponent*> (main->GetContent());
        RunPostedMessages();
    }

    ~UserActionsWindow() override
    {
        window.clearContentComponent();
        main.reset();
    }

    // A key as the page hears it through the application's key mappings.
    void Key (int keyCode)
    {
        EXPECT_TRUE (commands.getKeyMappings()->keyPressed (juce::KeyPress (keyCode), page));
        RunPostedMessages();
    }

    std::vector<VirtualLoudspeaker*> Loudspeakers()
    {
        std::vector<VirtualLoudspeaker*> found;
        for (auto* d : sim.network.GetDevices())
            if (auto* s = dynamic_cast<VirtualLoudspeaker*> (d); s != nullptr && s->GetSerial() != 2999999)
                found.push_back (s);
        return found;
    }

    SimController sim;
    KeyTarget target { *sim };
    juce::ApplicationCommandManager commands;
    juce::DocumentWindow window { "TQX4", juce::Colours::black, juce::DocumentWindow::allButtons };
    std::unique_ptr<MainComponent> main;
    MonitorControllerComponent* page = nullptr;
};

TEST_F (UserActionsWindow, KeysDuringACaptureAreAnsweredAtOnceAndSentInOrderWhenItEnds)
{
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (sim.Setup().GetActiveGroupIndex(), 1);
    ASSERT_FALSE (sim->IsMuted());

    // One switch in full, for comparison: group 1 sent again.
    const auto pass = ToHex (std::vector<uint8_t> { 0xFF, kesKNetEngine::kBroadcast04Command });
    const auto countPasses = [&] (size_t from)
    {
        const auto all = sim.Requests();
        return (int) std::count (all.begin() + (long) from, all.end(), pass);
    };
    const auto beforeOne = sim.Requests().size();
    ASSERT_TRUE (sim->RequestGroup (sim->CurrentSetupId(), 1, MainController::GroupLevels::bypassWhenChanged));
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "group 1 sent again"));
    const int oneSwitch = countPasses (beforeOne);
    ASSERT_GT (oneSwitch, 0);

    // The network's log is not read while the capture holds the bus.
    const auto before = sim.Requests().size();
    HeldCapture capture (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture.Start());

    // Group 2 (right arrow), back to group 1 (keypad 1), then mute (space):
    // every key returns while the capture still holds the bus.
    Key (juce::KeyPress::rightKey);
    EXPECT_TRUE (PumpUntilTrue ([&] { return page->GetStatusLabel().getText() == juce::translate (MainPageLevels::ApplyingGroupText()); },
                                "the page shows the group being sent"));
    // The group asked is lit, not the one being left; a later click takes its place.
    EXPECT_TRUE (page->GetGroupButtons()[1]->getToggleState()) << "the group asked is lit";
    EXPECT_TRUE (page->GetGroupButtons()[0]->isEnabled()) << "the group buttons take a later click";
    Key (juce::KeyPress::numberPad1);
    Key (juce::KeyPress::spaceKey);
    EXPECT_FALSE (capture.HasEnded());
    EXPECT_TRUE (sim->IsMuted());
    EXPECT_TRUE (page->GetMuteButton().getToggleState()) << "the mute shows at once";
    SaveScreenshot (Render (window), "main-page-keys-wait-for-measurement");

    capture.Release();
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the keys' requests sent"));
    ASSERT_TRUE (PumpUntilTrue ([&] { return page->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor); },
                                "the page no longer busy"));
    EXPECT_EQ (sim.Setup().GetActiveGroupIndex(), 1);
    EXPECT_TRUE (page->GetGroupButtons()[0]->getToggleState());
    EXPECT_TRUE (page->GetMuteButton().getToggleState());

    // After the capture: group 1's settings in full once; the mute is
    // urgent: its indicator goes out first, and the switch never undoes it.
    auto requests = sim.Requests();
    requests.erase (requests.begin(), requests.begin() + (long) before);
    const auto indicator = ToHex (std::vector<uint8_t> { KNetFrame::kAdapterAddress, AdapterDevice::kIndicatorCommand });
    int passes = 0, unmutedIndicators = 0;
    std::string firstIndicator, lastIndicator;
    for (auto& r : requests)
    {
        passes += r == pass ? 1 : 0;
        if (r.rfind (indicator, 0) == 0)
        {
            if (firstIndicator.empty())
                firstIndicator = r;
            lastIndicator = r;
            unmutedIndicators += r == indicator + " 00" ? 1 : 0;
        }
    }
    EXPECT_GE (passes, oneSwitch);
    EXPECT_LT (passes, 2 * oneSwitch) << "the switch to group 2 did not go out in full";
    EXPECT_EQ (firstIndicator, indicator + " 01") << "the mute went before the group";
    EXPECT_EQ (unmutedIndicators, 0) << "the group undid the mute";
    EXPECT_EQ (lastIndicator, indicator + " 01");
    for (auto* s : Loudspeakers())
        EXPECT_EQ (s->GetMasterGainWord(), kesKNetEngine::MasterGainWord (MainController::kMuteDb)) << s->GetSerial();
}

TEST_F (UserActionsWindow, BassManButtonDuringACaptureLeavesTheWindowFreeAndIsSentAfterIt)
{
    ASSERT_NE (page, nullptr);
    // Group 2 plays through the subwoofer.
    Key (juce::KeyPress::numberPad2);
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the group applied"));
    auto& button = page->GetBassManagementButton();
    ASSERT_TRUE (PumpUntilTrue ([&] { return button.isEnabled(); }, "the Bass Man button enabled"));
    const bool bypassed = sim->IsSubwooferBypassed();

    const auto levels = sim.RequestsStartingWith ("FF 1F");
    ASSERT_FALSE (levels.empty());
    const auto levelInForce = levels.back();

    // The network's log is not read while the capture holds the bus.
    const auto before = sim.Requests().size();
    HeldCapture capture (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture.Start());

    ClickThroughPeer (window, button);
    RunPostedMessages();
    EXPECT_FALSE (capture.HasEnded()) << "the click waited for the capture";
    EXPECT_EQ (sim->IsSubwooferBypassed(), ! bypassed);
    EXPECT_TRUE (PumpUntilTrue ([&] { return page->GetStatusLabel().getText()
                                                 == juce::translate (MainPageLevels::LevelWaitsForMeasurementText()); },
                                "the page says it waits for the measurement"));

    capture.Release();
    ASSERT_TRUE (PumpUntilTrue ([&] { return ! sim->IsSendingUserActions(); }, "the bypass sent"));
    auto requests = sim.Requests();
    requests.erase (requests.begin(), requests.begin() + (long) before);
    // After the capture: silence, the bypass broadcast, the level in force again.
    std::vector<std::string> broadcasts;
    for (auto& r : requests)
        if (r.rfind ("FF", 0) == 0 && r != ToHex (std::vector<uint8_t> { 0xFF, kesKNetEngine::kBroadcast04Command }))
            broadcasts.push_back (r);
    ASSERT_GE (broadcasts.size(), 3u);
    EXPECT_EQ (broadcasts.back(), levelInForce) << "the level comes back after the pauses";
    int bypassStates = 0;
    for (auto& r : broadcasts)
        bypassStates += r.rfind ("FF 1F", 0) != 0 ? 1 : 0;
    EXPECT_EQ (bypassStates, 2) << "the bypass to the subwoofers and to the monitors, once each, after the capture";
}
}

namespace
{
TEST_F (UserActionsWindow, TheCallOutShowsWhatItLastReadWhileACaptureHoldsTheBus)
{
    SpeakerNode* withSwitch = nullptr;
    for (auto* node : sim->Nodes().Keep())
        if (node->GetDeviceModel() != nullptr && node->HasStoredSwitch() && node->IsOnline())
            withSwitch = node;
    ASSERT_NE (withSwitch, nullptr);

    DeviceControlComponent callOut (withSwitch->GetUniqueName(), nullptr, *sim);
    callOut.setSize (DeviceControlComponent::kWidth, DeviceControlComponent::kHeight);
    auto& row = callOut.GetValueLabel (DeviceControlComponent::Row::storedSwitch);
    ASSERT_TRUE (AllSent (*sim));
    const auto before = sim.Requests().size();
    callOut.timerCallback();
    ASSERT_TRUE (AllSent (*sim));
    const auto read = row.getText();
    ASSERT_TRUE (read.isNotEmpty());
    ASSERT_GT (sim.Requests().size(), before) << "the refresh asks the loudspeaker";

    // The refresh asks behind the window: the window goes on while the
    // question waits for the capture, and the row shows what it read last.
    const auto beforeCapture = sim.Requests().size();
    HeldCapture capture (sim.network, *sim->GetEngine());
    ASSERT_TRUE (capture.Start());
    callOut.timerCallback();
    callOut.timerCallback();
    EXPECT_FALSE (capture.HasEnded());
    EXPECT_TRUE (sim->IsUserActionWaitingForCapture()) << "the question waits for the capture";
    EXPECT_EQ (row.getText(), read);
    capture.Release();

    ASSERT_TRUE (AllSent (*sim));
    // The capture's request and its stream, then the question once.
    EXPECT_GT (sim.Requests().size(), beforeCapture + 1) << "asked once the capture ended";
    EXPECT_EQ (row.getText(), read);
}
}

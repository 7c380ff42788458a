/*
 * Checks what switching one loudspeaker in or out of the active group does to its model, its node
 * and the simulated devices. A test adds devices to a DiscoveredNetwork, runs discovery so that
 * nodes and members exist, sets a starting state and then toggles. The table covers a loudspeaker
 * by itself, where family and group input can overrule the switch; the pairing tests cover effects
 * on partners. The last test reads the input mode the members produce.
 */
#include "controller/DiscoveredNetwork.h"

#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualThreewayGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "controller/core/SystemSetup.h"

namespace
{

//==============================================================================
// Switching one loudspeaker in or out of the group, by its family and the
// group's input (4 analog, 1 digital).
struct ToggleCase
{
    const char* name;
    const char* model;
    const char* type;
    bool generation2;
    int input;
    // Membership set before the toggle and expected after it. Both are the same where the rule
    // refuses the switch: K201A with digital input goes from false to false.
    bool wasOn, isOn;
};

class ToggleNodeGroupOn : public ::testing::TestWithParam<ToggleCase> {};

TEST_P (ToggleNodeGroupOn, FollowsTheFamilyRule)
{
    const auto& c = GetParam();
    DiscoveredNetwork net;
    // The QJ monitor is reached through a QJK235A: that one device is discovered as more than one
    // node, and the monitor is node 1. Other rows test node 0.
    const bool qjMonitor = juce::String (c.model) == SpeakerNode::kQJMonitorModel;
    auto& device = net.Add (qjMonitor ? "QJK235A" : c.model, 7001, qjMonitor ? "1" : c.type, c.generation2);
    net.Discover();

    auto& setup = net.sim.Setup();
    auto& node = *setup.GetNode (qjMonitor ? 1 : 0);
    // The input must be set before the toggle, because the outcome depends on it: K232A starting
    // off ends on with digital but stays off with analog.
    setup.GetActiveGroup()->SetAudioInput (c.input);
    node.GetDeviceModel()->SetGroupOn (c.wasOn);
    device.ClearIndicatorRequests();

    setup.ToggleNodeGroupOn (node);

    EXPECT_EQ (node.GetDeviceModel()->GetGroupOn(), c.isOn);
    EXPECT_EQ (node.IsInGroup(), c.isOn);
    if (! c.isOn)
    {
        EXPECT_EQ (node.GetImageState(), SpeakerNode::kImageGroupOff);
        // The QJ devices have no indicators: their level shows the state.
        if (juce::String (c.model).startsWith ("QJ") == false)
        {
            const auto& sent = device.GetIndicatorRequests();
            // Ends the test before sent.end() - 2 could point ahead of the first byte. Bytes sent
            // before the last two are not compared.
            ASSERT_GE (sent.size(), 2u);
            EXPECT_EQ (std::vector<uint8_t> (sent.end() - 2, sent.end()), (std::vector<uint8_t> { 0x05, 0x07 })) << "shown out of the group";
        }
    }
}

constexpr int kAnalog = SpeakerGroup::kAnalogInput;
constexpr int kDigital = SpeakerGroup::kDigitalInput;

// A toggle is not always a flip: K203A flips in both its rows, while K240A in analog ends off from
// either start. The lambda makes each name part of a test name, so names must be unique and
// without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P (Families, ToggleNodeGroupOn, ::testing::Values (
    ToggleCase { "AnalogOnlyMonitorSwitchesInAnalog", "K201A", "2", true, kAnalog, false, true },
    ToggleCase { "AnalogOnlyMonitorSwitchesOffInAnalog", "K201A", "2", true, kAnalog, true, false },
    ToggleCase { "AnalogOnlyMonitorStaysOffInDigital", "K201A", "2", true, kDigital, false, false },
    ToggleCase { "AnalogOnlyMonitorIsForcedOffInDigital", "K201A", "2", true, kDigital, true, false },
    ToggleCase { "MonitorSwitchesOnInAnalog", "K203A", "2", true, kAnalog, false, true },
    ToggleCase { "MonitorSwitchesOffInDigital", "K203A", "2", true, kDigital, true, false },
    ToggleCase { "DigitalSubwooferIsForcedOffInAnalog", "K232A", "1", false, kAnalog, true, false },
    ToggleCase { "DigitalSubwooferStaysOffInAnalog", "K232A", "1", false, kAnalog, false, false },
    ToggleCase { "DigitalSubwooferSwitchesOnInDigital", "K232A", "1", false, kDigital, false, true },
    ToggleCase { "DigitalSubwooferSwitchesOffInDigital", "K232A", "1", false, kDigital, true, false },
    ToggleCase { "QJSubwooferStaysOffInAnalog", "QJK235A", "1", false, kAnalog, false, false },
    ToggleCase { "QJMonitorIsForcedOffInAnalog", "QJ Monitor", "2", false, kAnalog, true, false },
    ToggleCase { "QJMonitorSwitchesOnInDigital", "QJ Monitor", "2", false, kDigital, false, true },
    ToggleCase { "AesInterfaceStaysOffInAnalog", "K240A", "9", true, kAnalog, false, false },
    ToggleCase { "AesInterfaceGoesOffInAnalog", "K240A", "9", true, kAnalog, true, false },
    ToggleCase { "AesInterfaceSwitchesOnInDigital", "K240A", "9", true, kDigital, false, true },
    ToggleCase { "AesInterfaceSwitchesOffInDigital", "K240A", "9", true, kDigital, true, false },
    ToggleCase { "WooferSystemSwitchesOn", "K236A", "4", true, kAnalog, false, true }),
    [] (const ::testing::TestParamInfo<ToggleCase>& info) { return std::string (info.param.name); });

//==============================================================================
TEST (ToggleNodeGroupOnPairing, WooferSystemTakesItsMainMonitorAlongAndLetsItGo)
{
    DiscoveredNetwork net;
    auto& monitor = net.Add<VirtualThreewayGen2> ("K207A", 2001, "3");
    net.Add ("K236A", 3601, "4");
    net.Discover();

    auto& woofer = net.MemberOf (3601);
    // The woofer remembers the pair while out of the group, partner 2001 and crossover 180, and
    // the toggle has to carry these over to the monitor.
    woofer.SetPhaseCalibratedWith ("2001");
    woofer.SetBassExtensionXO (180, false);
    woofer.SetGroupOn (false);
    auto& main = net.MemberOf (2001);

    net.sim.Setup().ToggleNodeGroupOn (net.NodeOf (3601));
    EXPECT_TRUE (woofer.GetGroupOn());
    EXPECT_EQ (monitor.Live().extensionCrossoverHz, 180u) << "the woofer system takes the low end";
    EXPECT_EQ (main.GetPhaseCalibratedWith(), "3601");

    net.sim.Setup().ToggleNodeGroupOn (net.NodeOf (3601));
    EXPECT_FALSE (woofer.GetGroupOn());
    EXPECT_EQ (monitor.Live().extensionCrossoverHz, 1u) << "the monitor plays its whole range again";
    EXPECT_EQ (main.GetPhaseCalibratedWith(), "");
}

TEST (ToggleNodeGroupOnPairing, MultichannelSubwooferFollowsTheAesInterface)
{
    DiscoveredNetwork net;
    net.Add ("K240A", 4001, "9");
    auto& subwoofer = net.Add<VirtualSubwooferGen2> ("K226A", 3001, "1");
    net.Discover();
    auto& setup = net.sim.Setup();
    setup.GetActiveGroup()->SetAudioInput (kDigital);
    // Starts with the interface out of the group and the subwoofer updated to match. The assert on
    // 0 makes sure that the later change comes from the toggle.
    net.MemberOf (4001).SetGroupOn (false);
    setup.UpdateSubwooferAesLink();
    ASSERT_EQ (subwoofer.Live().multiChannel, 0);

    setup.ToggleNodeGroupOn (net.NodeOf (4001));
    EXPECT_NE (subwoofer.Live().multiChannel, 0);

    setup.ToggleNodeGroupOn (net.NodeOf (4001));
    EXPECT_EQ (subwoofer.Live().multiChannel, 0);
}

TEST (ToggleNodeGroupOnPairing, TheOnlySubwooferBringsAndTakesTheGlobalBassManagement)
{
    DiscoveredNetwork net;
    auto& monitor = net.Add<VirtualTwowayGen2> ("K203A", 1001);
    net.Add ("K226A", 3001, "1");
    net.Discover();
    auto& setup = net.sim.Setup();
    auto& group = *setup.GetActiveGroup();
    // With the subwoofer out first, the toggle brings in the first active one. The starting values
    // differ from the expected ones: group crossover 1, subwoofer crossover 80 and bypass on must
    // become 85 and bypass off.
    net.MemberOf (3001).SetGroupOn (false);
    group.SetBassManagement (1, true);
    net.MemberOf (3001).SetCrossover (80, false);
    group.SetSubwooferBypass (true);
    ASSERT_FALSE (setup.HasActiveSubwoofer());

    setup.ToggleNodeGroupOn (net.NodeOf (3001));
    EXPECT_EQ (group.GetCrossover(), 85);
    EXPECT_FALSE (group.GetSubwooferBypass());
    EXPECT_EQ (monitor.Live().crossoverHz, 85);
    int crossover = 0;
    net.MemberOf (1001).GetCrossover (crossover);
    EXPECT_EQ (crossover, 85);

    setup.ToggleNodeGroupOn (net.NodeOf (3001));
    EXPECT_EQ (group.GetCrossover(), 1);
    // The variable still holds 85, so the check on 1 needs a freshly written value.
    net.MemberOf (1001).GetCrossover (crossover);
    EXPECT_EQ (crossover, 1) << "full band";
}

TEST (ToggleNodeGroupOnPairing, ANodeWithoutAModelIsLeftAlone)
{
    DiscoveredNetwork net;
    net.Add ("K203A", 1001);
    net.Discover();
    auto& node = net.NodeOf (1001);
    node.SetDeviceModel (nullptr);
    const auto state = node.GetImageState();
    // Emptied after discovery, so that an empty request list means the toggle sent nothing.
    net.sim.network.ClearLogs();

    net.sim.Setup().ToggleNodeGroupOn (node);

    EXPECT_EQ (node.GetImageState(), state);
    EXPECT_TRUE (net.sim.Requests().empty());
}

TEST (SetGroupInputMode, AnAnalogGroupWithADigitalMemberReadsAsDigital)
{
    DiscoveredNetwork net;
    net.Add ("K203A", 1001);
    net.Add ("K204A", 1002);
    net.Discover();
    auto& setup = net.sim.Setup();
    EXPECT_EQ (setup.GetAudioInputMode(), kAnalog);

    net.MemberOf (1002).SetInput (1, true, false, false, false);
    EXPECT_EQ (setup.GetAudioInputMode(), kDigital);

    // The member's digital input is not changed back; being out of the group is enough for the
    // mode to return to analog.
    net.MemberOf (1002).SetGroupOn (false);
    EXPECT_EQ (setup.GetAudioInputMode(), kAnalog) << "only members that play count";
}

}

// The six loudspeaker settings panels at component level, each on a
// loudspeaker of its family on the simulated network (the demo room with
// every family, sim/scenarios/demo-families.json): a panel shows the copy of
// the setup, a control is used as a user would, and once the panel's requests
// are made the test looks at the model's state and at the requests the
// virtual loudspeaker received. A scene the test sets up on the bus side is
// published before a panel reads it.

#include "network/ThreadRules.h"
#include "ui/GuiTestSupport.h"

#include "controller/ControllerTestSupport.h"
#include "controller/view/SetupView.h"
#include "models/DeviceModel.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualAesEbuDev.h"
#include "sim/VirtualGen1Monitor.h"
#include "sim/VirtualSubwooferGen1.h"
#include "sim/VirtualSubwooferGen2.h"
#include "sim/VirtualTwowayGen2.h"
#include "ui/devices/DK240SettingsComponent.h"
#include "ui/devices/MonGen1SettingsComponent.h"
#include "ui/devices/MonQJSettingsComponent.h"
#include "ui/devices/MonitorSettingsComponent.h"
#include "ui/devices/SubGen1SettingsComponent.h"
#include "ui/devices/SubGen2SettingsComponent.h"
#include "ui/layout/GridCellClicks.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>
#include "controller/core/SystemSetup.h"

namespace
{

// Serials that demo-families.json has to contain; a lookup that misses one reports a failure. The
// QJ monitors have no constant, because QJMonitor finds them by the output they hang on.
constexpr uint32_t kLeft = 2000101, kSubGen2 = 2500201, kMonGen1 = 2100101, kAesEbu = 4000101, kSubGen1 = 2300101,
                   kQJSub = 2350101;

// The framework makes a new fixture object for each test, so an input mode, a crossover or a group
// status changed in one test is gone in the next. A panel is a local of its test and refers to the
// fixture's controller, so it is destroyed before the controller is.
class SettingsPanels : public ::testing::Test
{
protected:
    // The order matters: the scenario fills the simulated network, discovery turns it into nodes,
    // and only then is there something to place. An ASSERT here ends the set-up at once.
    void SetUp() override
    {
        const juce::File scenarios (TQX_SCENARIO_DIR);
        ASSERT_EQ (SimulatedScenario::Load (scenarios.getChildFile ("demo-families.json"), sim.network), "");
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
        // Placed in the room (the third ring), as the layout page leaves
        // them: only a placed loudspeaker can play in the group.
        int index = 0;
        // The running index gives each node a position of its own in ring 3: the first gets 0, the
        // second 1 and so on.
        for (auto node : sim.Nodes())
            node->SetLayoutPosition (sim.Setup().GetGridSize(), 3, index++, 0, false);
    }

    // The unique name a panel names the loudspeaker by.
    juce::String Name (int64_t serial) { return Node (serial).GetUniqueName(); }

    // What the test set up on the bus side, in the copy the panels read.
    std::shared_ptr<const SetupView> Published()
    {
        // A panel reads a published copy and not the live setup, so a value written straight into
        // the setup or a model stays invisible to a panel until this is called. The publish has to
        // come before the view is fetched, or the older copy is returned.
        sim->PublishView();
        return sim->View();
    }

    // The copy with the loudspeaker's model taken away, as a copy shows a
    // loudspeaker the active group has no model of.
    std::shared_ptr<const SetupView> WithoutModel (int64_t serial, const juce::String& name)
    {
        // This makes a new SetupView from the published one, so the edits below touch neither the
        // shared copy nor the setup. The node itself keeps its model and its real name.
        auto view = std::make_shared<SetupView> (*Published());
        for (auto& n : view->nodes)
            if (n.serial == serial)
            {
                // A copy without settings is what a panel takes for a loudspeaker without a model.
                // The replaced name differs from the node's own, so a test can tell that the panel
                // shows the copy.
                n.settings.reset();
                n.name = name;
            }
        return view;
    }

    // The lookup goes by serial through the nodes of the setup. On a miss it records a failure and
    // hands out the first node, so that the test can go on to its end; this needs at least one
    // node.
    SpeakerNode& Node (int64_t serial)
    {
        for (auto n : sim.Nodes())
            if (n->GetSerial() == serial)
                return *n;
        ADD_FAILURE() << "no node " << serial;
        return *sim.Nodes()[0];
    }

    SpeakerGroup& Group() { return *sim.Setup().GetActiveGroup(); }
    // The pointer is followed without a check, so this is only for a loudspeaker that has a model
    // in the active group.
    DeviceModel& Model (int64_t serial) { return *Node (serial).GetDeviceModel(); }

    // This finds the simulated loudspeaker at the far end of the bus, where Node finds the
    // program's picture of it. Both the type and the serial must match, so asking for the wrong
    // family fails even if the serial exists.
    template <typename Device>
    Device& Virtual (uint32_t serial)
    {
        for (auto* d : sim.network.GetDevices())
            if (auto* v = dynamic_cast<Device*> (d); v != nullptr && v->GetSerial() == serial)
                return *v;
        ADD_FAILURE() << "no device " << serial;
        // Unlike Node, there is no object of the wanted type to fall back on, so the exception
        // ends the test.
        throw std::runtime_error ("no device");
    }

    // The QJ monitor on the QJ subwoofer's output index n (1..8).
    SpeakerNode& QJMonitor (int output)
    {
        // The class name is compared first, so the model is only asked for its output on nodes of
        // the QJ monitor class.
        for (auto n : sim.Nodes())
            if (n->GetModelClassName() == "QJMonitorGen1" && n->GetDeviceModel()->GetQJOutput() == output)
                return *n;
        ADD_FAILURE() << "no QJ monitor on output " << output;
        return *sim.Nodes()[0];
    }

    // The user picks an item of a list (the list tells its listener at
    // once); the panel's requests are made and answered.
    void Choose (juce::ComboBox& combo, const juce::String& item)
    {
        // The item is looked up by the text the user sees, so a test does not depend on its
        // position, and a missing entry is reported instead of a wrong one being chosen.
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i) == item)
            {
                // With the synchronous notification the panel's listener has run when this call
                // returns, so its requests are already made when AllSent waits for them.
                combo.setSelectedItemIndex (i, juce::sendNotificationSync);
                EXPECT_TRUE (AllSent (*sim));
                return;
            }
        ADD_FAILURE() << "no item " << item;
    }

    // The user clicks a toggle.
    void Click (juce::ToggleButton& toggle)
    {
        // A disabled button ignores a click, which would make a test's later checks misleading.
        // The ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE (toggle.isEnabled()) << toggle.getButtonText();
        // triggerClick only posts a message. The message loop has to run before the toggle changes
        // and the panel reacts, and only then is there a request for AllSent to wait for.
        toggle.triggerClick();
        RunPostedMessages();
        EXPECT_TRUE (AllSent (*sim));
    }

    // The editor tells of a change once the message loop runs.
    void Type (juce::TextEditor& editor, const juce::String& text)
    {
        editor.setText (text, true);
        RunPostedMessages();
        EXPECT_TRUE (AllSent (*sim));
    }

    // The scene, set up on the bus side and published for the panels.
    void Digital() { sim.Setup().SetGroupInputMode (SpeakerGroup::kDigitalInput); Published(); }
    void Analog() { sim.Setup().SetGroupInputMode (SpeakerGroup::kAnalogInput); Published(); }
    void Individual()
    {
        {
            // The group is changed directly here, under BusSide. The inner block ends that scope
            // before Published runs.
            ThreadRules::BusSide scene;
            Group().SetCrossoverGlobalMode (false);
        }
        Published();
    }

    // The model answers through a reference. Starting from -1 keeps an unanswered call apart from
    // the two special values the tests use: 0 while the analog high-pass is on, and 1 for full
    // band.
    static int Crossover (DeviceModel& m)
    {
        int hz = -1;
        m.GetCrossover (hz);
        return hz;
    }

    // This picks the channel, and on request the +10 dB state, out of the five values the model
    // reports. 0 means no LFE. The other codes depend on the family: "LFE in 4B" is 8 on a
    // generation-1 subwoofer, while "LFE in B" is 2 on a generation-2 one.
    static int LfeChannel (DeviceModel& m, bool* plus10 = nullptr)
    {
        int channel = -1, hz = 0, redirectChannel = 0;
        bool lift = false, redirect = false;
        m.GetLfeSettings (channel, hz, lift, redirect, redirectChannel);
        if (plus10 != nullptr)
            *plus10 = lift;
        return channel;
    }

    // Requests to the node's bus address with this command, as hex text after it.
    std::vector<std::string> Sent (SpeakerNode& node, const std::string& command = {})
    {
        // The log is searched by its leading text, the address as two hex digits, a space and the
        // command: address 5 with command "40" gives "05 40". Without a command each request to
        // the node matches. The buffer has room for 12 characters of command after a two-digit
        // address; snprintf cuts off more.
        char prefix[16];
        std::snprintf (prefix, sizeof prefix, command.empty() ? "%02X " : "%02X %s", node.GetAddress(), command.c_str());
        return sim.RequestsStartingWith (prefix);
    }

    SimController sim;
};


TEST_F (SettingsPanels, TheDemoRoomHasEveryFamilyAndEachGetsItsPanel)
{
    // One row per model class. The panel check is a plain function pointer, which works because
    // the lambdas in the table capture nothing.
    struct Case
    {
        SpeakerNode* node;
        const char* className;
        bool (*isPanel) (juce::Component*);
    };
    auto is = [] (auto* typed) { return typed != nullptr; };
    juce::ignoreUnused (is);
    // Seven model classes share six panels: the QJ subwoofer gets the same panel as the
    // generation-1 subwoofer.
    const Case cases[] = {
        { &Node (kLeft), "TwowayGen2", [] (juce::Component* c) { return dynamic_cast<MonitorSettingsComponent*> (c) != nullptr; } },
        { &Node (kSubGen2), "SubwooferGen2", [] (juce::Component* c) { return dynamic_cast<SubGen2SettingsComponent*> (c) != nullptr; } },
        { &Node (kMonGen1), "ThreewayGen1", [] (juce::Component* c) { return dynamic_cast<MonGen1SettingsComponent*> (c) != nullptr; } },
        { &Node (kAesEbu), "AesEbuDev", [] (juce::Component* c) { return dynamic_cast<DK240SettingsComponent*> (c) != nullptr; } },
        { &Node (kSubGen1), "SubwooferGen1", [] (juce::Component* c) { return dynamic_cast<SubGen1SettingsComponent*> (c) != nullptr; } },
        { &Node (kQJSub), "QJSubwooferGen1", [] (juce::Component* c) { return dynamic_cast<SubGen1SettingsComponent*> (c) != nullptr; } },
        { &QJMonitor (3), "QJMonitorGen1", [] (juce::Component* c) { return dynamic_cast<MonQJSettingsComponent*> (c) != nullptr; } },
    };
    for (auto& c : cases)
    {
        // The class is checked before the panel, so a changed scenario file shows up as such and
        // not as a wrong panel.
        EXPECT_EQ (c.node->GetModelClassName(), c.className);
        auto panel = GridCellClicks::CreateSettingsPanel (*sim, Published(), c.node->GetUniqueName(), nullptr);
        ASSERT_NE (panel, nullptr) << c.className;
        EXPECT_TRUE (c.isPanel (panel.get())) << c.className;
        EXPECT_EQ (panel->getWidth(), 250);
    }

    // No model, no panel; no such loudspeaker, no panel.
    EXPECT_EQ (GridCellClicks::CreateSettingsPanel (*sim, WithoutModel (kLeft, "Spare"), Name (kLeft), nullptr), nullptr);
    // The panel is looked up by unique name in the copy, and "4711" names no loudspeaker there.
    EXPECT_EQ (GridCellClicks::CreateSettingsPanel (*sim, Published(), "4711", nullptr), nullptr);
}

TEST_F (SettingsPanels, ANodeWithoutAModelShowsNAAndNothingThatNeedsIt)
{
    // The copy is looked up with the node's unique name, which WithoutModel leaves alone; only the
    // name shown to the user becomes "Spare".
    const auto copy = WithoutModel (kMonGen1, "Spare");
    MonGen1SettingsComponent panel (*sim, copy, Name (kMonGen1), nullptr);
    // The label exists only to say that there is no model, so the pointer has to be checked before
    // the next lines follow it.
    ASSERT_NE (panel.GetNoModelLabel(), nullptr);
    EXPECT_EQ (panel.GetNoModelLabel()->getText(), "N/A");
    EXPECT_TRUE (panel.GetNoModelLabel()->isVisible());
    EXPECT_FALSE (panel.GetGroupStatus().isVisible());
    EXPECT_FALSE (panel.GetCrossover().isVisible());
    EXPECT_FALSE (panel.GetAnalogToggle().isVisible());
    EXPECT_EQ (panel.GetNameEditor().getText(), "Spare");
    SaveScreenshot (Render (panel), "settings-panel-no-model");
    // The edit goes to the node in the setup and not to the constant copy the panel was opened
    // with, so the node's name is what the test reads back.
    Type (panel.GetNameEditor(), "Spare 2");
    EXPECT_EQ (Node (kMonGen1).GetName(), "Spare 2") << "the name lives in the node and needs no model";

    SubGen2SettingsComponent sub (*sim, WithoutModel (kSubGen2, "Spare"), Name (kSubGen2), nullptr);
    EXPECT_NE (sub.GetNoModelLabel(), nullptr);
    EXPECT_FALSE (sub.GetLink().isVisible());
}

TEST_F (SettingsPanels, TheNameFollowsEveryEditButNeverBecomesEmpty)
{
    auto& node = Node (kMonGen1);
    MonGen1SettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
    EXPECT_EQ (panel.GetNameEditor().getText(), node.GetName()) << "showing the name changes nothing";
    const auto before = node.GetName();
    // Each change of the text is taken over at once, so a single letter already becomes the name
    // and no confirming key is needed.
    Type (panel.GetNameEditor(), "R");
    EXPECT_EQ (node.GetName(), "R");
    // A user who clears the field before typing a new name passes through the empty text. The last
    // name, "R", has to survive that moment.
    Type (panel.GetNameEditor(), {});
    EXPECT_EQ (node.GetName(), "R") << "an emptied editor leaves the last name";
    Type (panel.GetNameEditor(), "Rear Left");
    EXPECT_EQ (node.GetName(), "Rear Left");
}

TEST_F (SettingsPanels, Gen1MonitorInputsAreStoredAndTheCrossoverIsSent)
{
    auto& node = Node (kMonGen1);
    auto& model = Model (kMonGen1);
    Analog();
    Individual();
    // The input code is a sum: digital A counts 1, digital B 2 and analog 4. So 4 ticks "On"
    // alone, and 5 would tick "On" and A.
    model.SetInput (4, false, true, false, false);
    // Channel 1 starts at 2, a value that is neither 0 nor the input code 4, so the check after
    // the click shows that the panel really overwrote it.
    model.SetAesChannels (2, 0, 0, 0, false, false);
    // The log is emptied after the scene is set and before the panel is made, so anything Sent
    // finds was caused by the panel.
    sim.network.ClearLogs();

    MonGen1SettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
    EXPECT_TRUE (Sent (node).empty()) << "opening sends nothing";
    EXPECT_TRUE (panel.GetAnalogToggle().getToggleState());
    EXPECT_FALSE (panel.GetDigitalA().getToggleState());
    EXPECT_FALSE (panel.GetDigitalB().getToggleState());
    // The group plays analog: only the analog row is usable.
    EXPECT_TRUE (panel.GetAnalogToggle().isEnabled());
    EXPECT_FALSE (panel.GetDigitalA().isEnabled());
    EXPECT_TRUE (panel.GetCrossover().isEnabled()) << "individual bass management";
    EXPECT_FALSE (panel.GetCrossoverHint().isVisible());

    // Un-ticking "On" stores 0 as the input and as the input-1 channel, sends nothing.
    Click (panel.GetAnalogToggle());
    // Taking the analog 4 out of the code 4 leaves 0. This panel writes the same number into
    // channel 1, in the analog mode too; the generation-2 monitor's panel does not.
    EXPECT_EQ (model.GetInput(), 0);
    EXPECT_EQ (model.GetAesChannel (1), 0);
    EXPECT_TRUE (Sent (node).empty()) << ::testing::PrintToString (sim.Requests());

    // A crossover is stored and sent.
    Choose (panel.GetCrossover(), "60Hz");
    EXPECT_EQ (Crossover (model), 60);
    // The model only shows that the value was stored. The virtual loudspeaker's state shows that a
    // request with it arrived and was carried out.
    EXPECT_EQ (Virtual<VirtualGen1Monitor> (kMonGen1).Live().crossoverHz, 60);
    Choose (panel.GetCrossover(), "Full Band");
    EXPECT_EQ (Crossover (model), 1);
    EXPECT_EQ (Virtual<VirtualGen1Monitor> (kMonGen1).Live().crossoverHz, 1) << "full band is crossover 1";
}

TEST_F (SettingsPanels, Gen1MonitorInTheDigitalModeKeepsADisabledAnalogTickInTheCode)
{
    auto& node = Node (kMonGen1);
    auto& model = Model (kMonGen1);
    Digital();
    // 5 is analog 4 plus digital A 1, so both boxes open ticked although the digital mode greys
    // the analog one.
    model.SetInput (5, false, true, false, false);
    MonGen1SettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
    EXPECT_TRUE (panel.GetAnalogToggle().getToggleState());
    EXPECT_FALSE (panel.GetAnalogToggle().isEnabled());
    EXPECT_TRUE (panel.GetDigitalA().getToggleState());
    Click (panel.GetDigitalB());
    // Ticking B adds 2 to the 5 already there. The result is 7 and not 3, because the analog tick
    // is counted even while its box is disabled.
    EXPECT_EQ (model.GetInput(), 7);
    EXPECT_EQ (model.GetAesChannel (1), 7);
}

TEST_F (SettingsPanels, InGlobalBassManagementTheCrossoverListIsGreyedWithItsHint)
{
    // The scenario starts in global bass management. The test depends on it without setting it, so
    // it is asserted first.
    ASSERT_TRUE (Group().IsCrossoverGlobalMode());
    MonGen1SettingsComponent panel (*sim, Published(), Name (kMonGen1), nullptr);
    EXPECT_FALSE (panel.GetCrossover().isEnabled());
    EXPECT_TRUE (panel.GetCrossoverHint().isVisible());
    EXPECT_EQ (panel.GetCrossoverHint().getText(), "<- Set Globally");
    // The greyed list still shows a value, the one in the loudspeaker's own model, followed by
    // "Hz".
    EXPECT_EQ (panel.GetCrossover().getText(), juce::String (Crossover (Model (kMonGen1))) + "Hz");
}

TEST_F (SettingsPanels, Gen2MonitorStoresTheAesChannelOnlyInTheDigitalMode)
{
    auto& node = Node (kLeft);
    auto& model = Model (kLeft);
    Analog();
    model.SetInput (4, false, true, false, false);
    model.SetAesChannels (2, 0, 0, 0, false, false);
    {
        // The block destroys this panel before the mode changes, so the second half begins with a
        // panel opened in the digital mode.
        MonitorSettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
        Click (panel.GetAnalogToggle());   // analog mode: "On" off
        EXPECT_EQ (model.GetInput(), 0);
        EXPECT_EQ (model.GetAesChannel (1), 2) << "the channel stays in the analog mode";
    }
    Digital();
    // Starting from 0, the two clicks below add A as 1 and B as 2, which gives the 3 expected in
    // both the input and channel 1.
    model.SetInput (0, false, true, false, false);
    sim.network.ClearLogs();
    MonitorSettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
    EXPECT_TRUE (panel.GetDigitalA().isEnabled());
    EXPECT_FALSE (panel.GetAnalogToggle().isEnabled());
    Click (panel.GetDigitalA());
    Click (panel.GetDigitalB());
    EXPECT_EQ (model.GetInput(), 3);
    EXPECT_EQ (model.GetAesChannel (1), 3);
    // Clicking an input box changes only the model. A panel that also sent the routing would leave
    // a request with command 40 in the log cleared above.
    EXPECT_TRUE (Sent (node, "40").empty()) << "the routing goes with the next full send";
}

TEST_F (SettingsPanels, Gen2MonitorCrossoverIsStoredAndSent)
{
    auto& node = Node (kLeft);
    Individual();
    {
        // The crossover is written straight into the model, so it is done under BusSide, and the
        // scope ends before the panel is made from a fresh copy.
        ThreadRules::BusSide scene;
        Model (kLeft).SetCrossover (85, false);
    }
    MonitorSettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
    EXPECT_EQ (panel.GetCrossover().getText(), "85Hz");
    // The position counts from 0, so 85Hz is the ninth entry of the list.
    EXPECT_EQ (panel.GetCrossover().getSelectedItemIndex(), 8);
    Choose (panel.GetCrossover(), "60Hz");
    EXPECT_EQ (Crossover (Model (kLeft)), 60);
    // The list entry "60Hz" has to arrive as the number 60 at the loudspeaker as well as in the
    // model.
    EXPECT_EQ (Virtual<VirtualTwowayGen2> (kLeft).Live().crossoverHz, 60);
}

TEST_F (SettingsPanels, AGroupStatusTheSetupRefusesShowsTheRealState)
{
    // A QJ monitor plays digital channels only: in the analog group "On" is refused.
    auto& monitor = QJMonitor (6);
    // The refusal below could not be seen if the monitor were in the group from the start.
    ASSERT_FALSE (monitor.IsInGroup());
    MonQJSettingsComponent panel (*sim, Published(), monitor.GetUniqueName(), nullptr);
    // Output 6 belongs to the third pair, (6 + 1) / 2 = 3 in whole numbers, and being even it is
    // the pair's B side.
    EXPECT_EQ (panel.GetOutputNumber().getText(), "3");
    EXPECT_EQ (panel.GetChannelLetter().getText(), "B");
    EXPECT_EQ (panel.GetGroupStatus().getText(), "Off");

    // The click itself puts "On" into the list. When the setup refuses, the panel has to set the
    // list back, or it would show a state that does not exist.
    Choose (panel.GetGroupStatus(), "On");
    EXPECT_FALSE (monitor.IsInGroup());
    EXPECT_EQ (panel.GetGroupStatus().getText(), "Off") << "the list shows what the setup kept";

    // Choosing "Off" afterwards must not switch it on.
    Choose (panel.GetGroupStatus(), "Off");
    EXPECT_FALSE (monitor.IsInGroup());

    // The panel stays open while the mode changes, so the same control that was refused before has
    // to work now.
    Digital();
    Choose (panel.GetGroupStatus(), "On");
    EXPECT_TRUE (monitor.IsInGroup());
    EXPECT_EQ (panel.GetGroupStatus().getText(), "On");
    Choose (panel.GetGroupStatus(), "Off");
    EXPECT_FALSE (monitor.IsInGroup());
}

TEST_F (SettingsPanels, QJMonitorShowsItsOutputPairAndLetter)
{
    // The eight outputs form four pairs: 1 and 2 show as 1A and 1B, 3 and 4 as 2A and 2B, up to 7
    // and 8 as 4A and 4B.
    for (int output = 1; output <= 8; ++output)
    {
        MonQJSettingsComponent panel (*sim, Published(), QJMonitor (output).GetUniqueName(), nullptr);
        EXPECT_EQ (panel.GetOutputNumber().getText(), juce::String ((output + 1) / 2)) << output;
        EXPECT_EQ (panel.GetChannelLetter().getText(), output % 2 == 1 ? "A" : "B") << output;
    }
}

TEST_F (SettingsPanels, Gen1SubwooferChannelsLfePassThroughAndCrossover)
{
    auto& node = Node (kSubGen1);
    auto& model = Model (kSubGen1);
    auto& device = Virtual<VirtualSubwooferGen1> (kSubGen1);
    // Each channel value is a sum as well, A 1 and B 2. Here input 1 takes A, input 3 takes both
    // and input 2 takes none, so each combination but B alone is shown; the click on 2B below adds
    // that one.
    model.SetAesChannels (1, 0, 3, 0, false, false);
    {
        SubGen1SettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
        EXPECT_TRUE (panel.GetChannel (1, false).getToggleState());
        EXPECT_FALSE (panel.GetChannel (1, true).getToggleState());
        EXPECT_TRUE (panel.GetChannel (3, false).getToggleState());
        EXPECT_TRUE (panel.GetChannel (3, true).getToggleState());
        EXPECT_FALSE (panel.GetChannel (2, true).getToggleState());
        // Analog group: the channels are greyed, the rest usable.
        EXPECT_FALSE (panel.GetChannel (2, true).isEnabled());
        EXPECT_TRUE (panel.GetLfe().isEnabled());
        EXPECT_TRUE (panel.GetPassThrough().isEnabled());
    }

    Digital();
    Individual();
    SubGen1SettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
    sim.network.ClearLogs();
    // Only input 2 may change, from 0 to 2. The values 1 and 3 of its neighbours show that the
    // panel writes back the channels the user did not touch.
    Click (panel.GetChannel (2, true));
    EXPECT_EQ (model.GetAesChannel (2), 2);
    EXPECT_EQ (model.GetAesChannel (1), 1);
    EXPECT_EQ (model.GetAesChannel (3), 3);
    EXPECT_TRUE (Sent (node).empty()) << "the channels go with the next full send";

    Choose (panel.GetLfe(), "LFE in 4B");
    // The code counts the channels through the pairs: 4B is the second of the fourth pair, 3 * 2 +
    // 2 = 8.
    EXPECT_EQ (LfeChannel (model), 8);
    EXPECT_FALSE (Sent (node, "11").empty()) << "the LFE routing is sent at once";
    const auto routingBefore = device.Live().lfeChannels;
    Click (panel.GetPlus10());
    bool plus10 = false;
    EXPECT_EQ (LfeChannel (model, &plus10), 8);
    EXPECT_TRUE (plus10);
    juce::ignoreUnused (routingBefore);

    // In the group, pass-through is stored and sent as chosen (a subwoofer
    // off in the group always passes its signal through).
    Choose (panel.GetGroupStatus(), "On");
    ASSERT_TRUE (node.IsInGroup());
    // Two rounds cover switching on and switching off, whichever state the loudspeaker starts
    // with. Each round compares the model, the toggle and the virtual loudspeaker.
    for (int i = 0; i < 2; ++i)
    {
        bool through = false;
        model.GetPassThrough (through);
        const auto wasThrough = through;
        Click (panel.GetPassThrough());
        model.GetPassThrough (through);
        EXPECT_NE (through, wasThrough);
        EXPECT_EQ (through, panel.GetPassThrough().getToggleState());
        EXPECT_EQ (device.Live().passThrough != 0, through);
    }

    Choose (panel.GetCrossover(), "70Hz");
    EXPECT_EQ (Crossover (model), 70);
    EXPECT_EQ (device.Live().crossoverHz, 70u);

    // Choosing "No LFE" sets the channel to 0 but leaves the +10 dB state ticked above. The
    // AES/EBU interface behaves differently: there the state is false afterwards.
    Choose (panel.GetLfe(), "No LFE");
    EXPECT_EQ (LfeChannel (model, &plus10), 0);
    EXPECT_TRUE (plus10) << "with the +10 dB state as it is";
}

TEST_F (SettingsPanels, Gen1SubwooferRefusedInTheAnalogGroupShowsOffAgain)
{
    auto& node = Node (kSubGen1);
    ASSERT_FALSE (node.IsInGroup());
    SubGen1SettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
    Choose (panel.GetGroupStatus(), "On");
    EXPECT_FALSE (node.IsInGroup());
    EXPECT_EQ (panel.GetGroupStatus().getText(), "Off");

    // The panel was opened in the analog mode and is kept. Its channel boxes can only become
    // usable if it reads the setup again.
    Digital();
    Choose (panel.GetGroupStatus(), "On");
    EXPECT_TRUE (node.IsInGroup());
    EXPECT_EQ (panel.GetGroupStatus().getText(), "On");
    EXPECT_TRUE (panel.GetChannel (1, false).isEnabled()) << "re-read after the change";
}

TEST_F (SettingsPanels, Gen2SubwooferRowsFollowTheInputModeAndTheK240Link)
{
    auto& node = Node (kSubGen2);
    auto& model = Model (kSubGen2);
    Analog();
    {
        SubGen2SettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
        EXPECT_TRUE (panel.GetAnalogToggle().isEnabled());
        EXPECT_FALSE (panel.GetDigitalA().isEnabled());
        EXPECT_FALSE (panel.GetLink().isEnabled());
        // In the analog mode the LFE list is hidden, while the link and the digital boxes stay
        // visible but greyed.
        EXPECT_FALSE (panel.GetLfe().isVisible());
        EXPECT_TRUE (panel.GetHighPass().isVisible()) << "a K226A has the analog high-pass";
        EXPECT_EQ (panel.GetDigitalA().getX(), 149);
    }

    Digital();
    model.SetInput (0, false, true, false, false);
    SubGen2SettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
    EXPECT_TRUE (panel.GetLfe().isVisible());
    EXPECT_TRUE (panel.GetLink().isEnabled());
    Click (panel.GetDigitalA());
    Click (panel.GetDigitalB());
    EXPECT_EQ (model.GetInput(), 3);
    EXPECT_EQ (model.GetAesChannel (1), 3);

    Choose (panel.GetLfe(), "LFE in B");
    // This family stores the position in the list: 0 for no LFE and 2 for "LFE in B", where the
    // generation-1 panels count through the pairs.
    EXPECT_EQ (LfeChannel (model), 2) << "the item index, not a generation-1 code";

    // The K240 link takes A, B and the LFE over.
    sim.network.ClearLogs();
    // Ticking the link disables the rows but keeps what they show, so A, B and "LFE in B" are
    // still there, and un-ticking it makes them usable with the same choice.
    Click (panel.GetLink());
    bool link = false;
    model.GetMultiChannelAesEbu (link);
    EXPECT_TRUE (link);
    EXPECT_FALSE (Sent (node, "42").empty()) << "the link is sent at once";
    EXPECT_TRUE (panel.GetDigitalA().getToggleState());
    EXPECT_TRUE (panel.GetDigitalB().getToggleState());
    EXPECT_FALSE (panel.GetDigitalA().isEnabled());
    EXPECT_FALSE (panel.GetLfe().isEnabled());
    EXPECT_EQ (panel.GetLfe().getText(), "LFE in B");
    Click (panel.GetLink());
    EXPECT_TRUE (panel.GetDigitalA().isEnabled());
    EXPECT_TRUE (panel.GetLfe().isEnabled());
}

TEST_F (SettingsPanels, Gen2SubwooferHighPassOffRestoresTheCrossoverItHadBefore)
{
    auto& node = Node (kSubGen2);
    auto& model = Model (kSubGen2);
    auto& device = Virtual<VirtualSubwooferGen2> (kSubGen2);
    Individual();
    {
        ThreadRules::BusSide scene;
        // 60 differs from the 85Hz the list shows while the high-pass is on, so a panel that
        // restored the shown value would be caught.
        model.SetCrossover (60, false);
    }
    SubGen2SettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
    EXPECT_FALSE (panel.GetHighPass().getToggleState());
    EXPECT_EQ (panel.GetCrossover().getText(), "60Hz");

    Click (panel.GetHighPass());
    // The high-pass is stored as crossover 0, which overwrites the 60 in the model. The panel
    // therefore has to remember the old value itself to bring it back on the second click.
    EXPECT_EQ (Crossover (model), 0);
    EXPECT_EQ (panel.GetCrossover().getText(), "85Hz");
    EXPECT_FALSE (panel.GetCrossover().isEnabled());
    EXPECT_NE (device.Live().analogHighPass, 0);

    Click (panel.GetHighPass());
    EXPECT_EQ (Crossover (model), 60) << "not 0 again";
    EXPECT_EQ (device.Live().crossoverHz, 60);
    EXPECT_EQ (device.Live().analogHighPass, 0);
    EXPECT_TRUE (panel.GetCrossover().isEnabled());
    EXPECT_EQ (panel.GetCrossover().getText(), "60Hz");
}

TEST_F (SettingsPanels, Gen2SubwooferOpenedWithTheHighPassOnFallsBackToTheGroupsCrossover)
{
    auto& node = Node (kSubGen2);
    auto& model = Model (kSubGen2);
    Individual();
    {
        ThreadRules::BusSide scene;
        // The model opens with 0, so the panel has no earlier crossover to go back to. The group's
        // 75 differs from the displayed 85Hz, which shows where the fallback comes from.
        Group().SetCrossover (75);
        model.SetCrossover (0, false);
    }
    SubGen2SettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
    EXPECT_TRUE (panel.GetHighPass().getToggleState());
    EXPECT_EQ (panel.GetCrossover().getText(), "85Hz");
    EXPECT_FALSE (panel.GetCrossover().isEnabled());
    Click (panel.GetHighPass());
    EXPECT_EQ (Crossover (model), 75);

    // In global mode the group's crossover comes back, greyed with the hint.
    {
        ThreadRules::BusSide scene;
        // The group now has 80 with global mode on, while the loudspeaker still plays at the 75 of
        // the first half.
        Group().SetBassManagement (80, true);
    }
    Published();
    ASSERT_TRUE (RunPostedMessages()) << "the panel reads the new copy";
    // The first click turns the high-pass on and the second turns it off. The 75 in use before the
    // pair of clicks must not return, because in global mode the group's 80 decides.
    Click (panel.GetHighPass());
    Click (panel.GetHighPass());
    EXPECT_EQ (Crossover (model), 80);
    EXPECT_FALSE (panel.GetCrossover().isEnabled());
    EXPECT_TRUE (panel.GetCrossoverHint().isVisible());
}

TEST_F (SettingsPanels, AesEbuInterfaceWorksOnlyInTheDigitalModeAndLinksTheSubwoofers)
{
    auto& node = Node (kAesEbu);
    auto& model = Model (kAesEbu);
    {
        DK240SettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
        EXPECT_FALSE (panel.GetChannel (1, false).isEnabled());
        EXPECT_FALSE (panel.GetLfe().isEnabled());
        EXPECT_FALSE (panel.GetGroupStatus().isEnabled());
        EXPECT_TRUE (panel.GetNameEditor().isEnabled());
    }

    Digital();
    DK240SettingsComponent panel (*sim, Published(), node.GetUniqueName(), nullptr);
    // The scenario may come with channels already ticked. They are cleared first, so that after
    // the click on 2B the values 0, 2 and 0 come from that click alone.
    for (int k = 1; k <= 4; ++k)
        for (bool b : { false, true })
            if (panel.GetChannel (k, b).getToggleState())
                Click (panel.GetChannel (k, b));
    // The count is taken after the clearing clicks, so the comparison concerns only the click on
    // 2B.
    const int routingBefore = Virtual<VirtualAesEbuDev> (kAesEbu).GetRoutingRequests();
    Click (panel.GetChannel (2, true));
    EXPECT_EQ (model.GetAesChannel (1), 0);
    EXPECT_EQ (model.GetAesChannel (2), 2);
    EXPECT_EQ (model.GetAesChannel (3), 0);
    EXPECT_EQ (Virtual<VirtualAesEbuDev> (kAesEbu).GetRoutingRequests(), routingBefore) << "stored only";

    Choose (panel.GetLfe(), "LFE in 4A");
    // 4A is the first of the fourth pair: 3 * 2 + 1 = 7.
    EXPECT_EQ (LfeChannel (model), 7);
    Choose (panel.GetLfe(), "No LFE");
    // It starts as true so that the false expected below can only come from the model.
    bool plus10 = true;
    EXPECT_EQ (LfeChannel (model, &plus10), 0);
    EXPECT_FALSE (plus10);

    // In the group, the generation-2 subwoofer takes its channels from the link.
    Choose (panel.GetGroupStatus(), "On");
    EXPECT_TRUE (node.IsInGroup());
    bool link = false;
    Model (kSubGen2).GetMultiChannelAesEbu (link);
    EXPECT_TRUE (link);
    Choose (panel.GetGroupStatus(), "Off");
    Model (kSubGen2).GetMultiChannelAesEbu (link);
    EXPECT_FALSE (link);
}


// This test stands outside the fixture because it needs a network with just one loudspeaker, given
// as text, instead of the demo room.
TEST (WooferSystemPanel, ShowsNoBassManagementRowWhateverTheGroupsMode)
{
    SimController sim;
    ASSERT_EQ (SimulatedScenario::LoadFromText (R"({ "loudspeakers": [ { "model": "K236A", "type": "4", "serial": 3600101 } ] })",
                                                sim.network),
               "");
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();
    ASSERT_EQ (sim.Setup().GetNodeCount(), 1);
    auto& node = *sim.Setup().GetNode (0);
    ASSERT_EQ (node.GetModelClassName(), "WooferExtensionGen2");
    // A greyed row with its hint would be right for other monitors in global mode. Here both have
    // to be absent in either mode, so both are tried, each with a newly published copy and a new
    // panel.
    for (bool global : { true, false })
    {
        sim.Setup().GetActiveGroup()->SetCrossoverGlobalMode (global);
        sim->PublishView();
        auto panel = GridCellClicks::CreateSettingsPanel (*sim, sim->View(), node.GetUniqueName(), nullptr);
        auto* monitor = dynamic_cast<MonitorSettingsComponent*> (panel.get());
        ASSERT_NE (monitor, nullptr);
        EXPECT_FALSE (monitor->GetCrossover().isVisible());
        EXPECT_FALSE (monitor->GetCrossoverHint().isVisible());
        // The visible analog box shows that the panel has its normal content, and that the
        // crossover is not hidden merely because a model is absent.
        EXPECT_TRUE (monitor->GetAnalogToggle().isVisible());
    }
}

}

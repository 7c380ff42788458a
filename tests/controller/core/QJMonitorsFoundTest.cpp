// A QJ subwoofer found on the bus brings its eight monitors: each monitor's
// member names its output from the start, so the settings the setup sends it
// reach the subwoofer's output (demo-families.json, as the README's road
// "switch the group to Digital to play the QJ monitors" starts).
#include "controller/ControllerTestSupport.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualQJSubwoofer.h"
#include "support/LogCapture.h"
#include "controller/core/SystemSetup.h"

namespace
{
constexpr int64_t kQJSubwooferSerial = 2350101;

struct QJMonitorsFound : public ::testing::Test
{
    LogCapture log;
    SimController sim { false };
    VirtualQJSubwoofer* subwoofer = nullptr;

    void SetUp() override
    {
        ASSERT_EQ (SimulatedScenario::Load (juce::File (TQX_SCENARIO_DIR).getChildFile ("demo-families.json"), sim.network), "");
        for (auto* device : sim.network.GetDevices())
            if (auto* qj = dynamic_cast<VirtualQJSubwoofer*> (device))
                subwoofer = qj;
        ASSERT_NE (subwoofer, nullptr);
        sim->Initialise ("4.1.0");
        sim.TicksThroughDiscovery();
        sim.TicksThroughDiscovery();
    }

    std::vector<SpeakerNode*> Monitors()
    {
        std::vector<SpeakerNode*> found;
        for (auto node : sim.Nodes())
            if (node->GetModel() == SpeakerNode::kQJMonitorModel)
                found.push_back (&*node);
        return found;
    }

    void ExpectEveryMonitorBoundToItsOutput()
    {
        const auto monitors = Monitors();
        ASSERT_EQ (monitors.size(), 8u);
        for (size_t i = 0; i < monitors.size(); ++i)
        {
            auto* node = monitors[i];
            auto* member = node->GetDeviceModel();
            ASSERT_NE (member, nullptr) << node->GetUniqueName();
            EXPECT_EQ (node->GetSerial(), kQJSubwooferSerial);
            EXPECT_EQ (node->GetQJOutput(), (int) i + 1);
            EXPECT_EQ (member->GetQJOutput(), (int) i + 1) << node->GetUniqueName();
            EXPECT_EQ (member->GetSerialString(), node->GetUniqueName());
            EXPECT_EQ (member->GetAesChannel (1), i % 2 == 0 ? 1 : 2) << "odd outputs the left channel";
        }
        EXPECT_FALSE (log.Contains ("no such output")) << log.Lines().joinIntoString ("\n");
    }
};

TEST_F (QJMonitorsFound, EachMemberNamesItsOutputFromTheStart)
{
    ExpectEveryMonitorBoundToItsOutput();

    // The settings sent when each monitor joined reached its own output
    // (level requests [a 10 0A o g g g], o = output - 1).
    const auto address = juce::String::toHexString (subwoofer->GetBusAddress()).paddedLeft ('0', 2).toUpperCase().toStdString();
    for (int output = 0; output < 8; ++output)
    {
        const auto prefix = address + " 10 0A 0" + std::to_string (output);
        EXPECT_GE (sim.CountRequests (prefix), 1) << prefix;
    }
}

// A group made before the subwoofer was found gets silent members for its
// monitors when it becomes active: they name their outputs as well.
TEST_F (QJMonitorsFound, AGroupMadeBeforeTheMonitorsGivesThemTheirOutputs)
{
    sim->NewSetup();
    sim.Setup().AddGroup();
    ASSERT_EQ (sim.Setup().GetGroupCount(), 2);
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();
    ASSERT_EQ (Monitors().size(), 8u);

    sim->ActivateGroup (1, false);
    ExpectEveryMonitorBoundToItsOutput();
}
}

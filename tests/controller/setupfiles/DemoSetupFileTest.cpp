// The demo network's setup file, sim/scenarios/demo.kjv: the four demo
// loudspeakers placed in the room and two groups, so that the demo opens on
// the main control page; and its twin room-calibration.kjv, the same setup
// opening on the group with the subwoofer, so that a room calibration leads
// on to the phase alignment. The files are the writer's own output; after a
// deliberate change of the format or of the demo, write them anew with
//     TQX_WRITE_DEMO_SETUP=1 ./tqx_core_tests --gtest_filter='DemoSetupFile.*'
// and check it in.
#include "SetupFileTestSupport.h"

#include "sim/SimulatedScenario.h"

namespace
{
using namespace SetupFileTest;

juce::File ScenarioFolder()
{
    return juce::File (TQX_SCENARIO_DIR);
}

struct DemoLoudspeaker
{
    const char* name;
    const char* model;
    const char* type;
    int64_t serial;
    int ring, index;
};

// Centre and the main pair two rings in front of the listener, the
// subwoofer in the ring in front.
const DemoLoudspeaker kDemo[] = {
    { "Left", "K203A", "2", 2000101, 2, 11 },
    { "Right", "K203A", "2", 2000102, 2, 1 },
    { "Centre", "K202A", "2", 2000103, 2, 0 },
    { "Subwoofer", "K226A", "1", 2500201, 1, 0 },
};
constexpr int kCentre = 2, kSubwoofer = 3;
constexpr int kBassCrossoverHz = 85;

constexpr int kStereo = 1, kLcrWithSub = 2;

std::unique_ptr<SystemSetup> MakeDemoSetup (int activeGroup)
{
    auto setup = NewSetup();
    setup->SetSetupName ("Demo");
    setup->SetGridSize (3);
    setup->SetVolume (-30.0f);
    setup->SetCreated ("Calibrated 7 Mar 2021");

    for (auto& d : kDemo)
    {
        const auto s = juce::String (d.serial);
        const auto text = juce::String ("Model:") + d.model + "\r\nType:" + d.type + "\r\nSerial:" + s + "\r\nName:" + d.name
                        + "\r\nUniq_ID:" + s + "\r\nXPos:" + juce::String (d.ring) + "\r\nYPos:" + juce::String (d.index)
                        + "\r\nZPos:0\r\nData_End: \r\n \r\n";
        juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
        auto node = std::make_unique<SpeakerNode>();
        EXPECT_TRUE (node->ReadSetupBlock (in)) << d.name;
        setup->AddNode (std::move (node));
    }

    // Stereo: the main pair full band. With the centre and the subwoofer:
    // bass management to the subwoofer.
    for (bool withSubwoofer : { false, true })
    {
        auto group = std::make_unique<SpeakerGroup>();
        group->SetName (withSubwoofer ? "LCR with Sub" : "Stereo");
        for (int i = 0; i < (int) std::size (kDemo); ++i)
        {
            group->AddDevice (*setup->GetNode (i));
            auto* member = group->GetMember (i);
            const bool on = withSubwoofer || (i != kCentre && i != kSubwoofer);
            member->SetGroupOn (on);
            member->SetCrossover (withSubwoofer ? kBassCrossoverHz : DeviceModel::kFullBandCrossover, false);
        }
        group->SetBassManagement (withSubwoofer ? kBassCrossoverHz : DeviceModel::kFullBandCrossover, true);
        group->SetVolumePreset (1, -40.0f);
        group->SetVolumePreset (2, -20.0f);
        group->MarkDefined();
        setup->AddReadGroup (std::move (group));
    }
    setup->SetActiveGroupIndex (activeGroup);
    return setup;
}

TEST (DemoSetupFile, IsTheDemoSetupAsTheWriterWritesIt)
{
    const struct { const char* file; int activeGroup; } kFiles[] = { { "demo.kjv", kStereo },
                                                                     { "room-calibration.kjv", kLcrWithSub } };
    for (const auto& f : kFiles)
    {
        auto setup = MakeDemoSetup (f.activeGroup);
        const auto written = Write (*setup);
        const auto file = ScenarioFolder().getChildFile (f.file);
        if (juce::SystemStats::getEnvironmentVariable ("TQX_WRITE_DEMO_SETUP", {}) == "1")
        {
            ASSERT_TRUE (file.replaceWithData (written.data(), written.size()));
        }

        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName() << " is missing; see the top of this file";
        EXPECT_EQ (file.loadFileAsString().toStdString(), written) << f.file << ": the demo setup changed";
    }
}

TEST (DemoSetupFile, RoomCalibrationOpensOnTheGroupWithTheSubwoofer)
{
    // The README's calibration walk goes from the room calibration on to the
    // phase alignment, which needs a subwoofer in the group it calibrates.
    for (auto* name : { "room-calibration.json", "room-calibration-quiet.json" })
    {
        const auto scenario = ScenarioFolder().getChildFile (name);
        const auto named = SimulatedScenario::NamedSetupFile (scenario);
        ASSERT_TRUE (named.existsAsFile()) << name << " names no setup file";

        SimController sim;
        ASSERT_EQ (SimulatedScenario::Load (scenario, sim.network), "");
        auto setup = sim->CreateSetup();
        juce::FileInputStream in (named);
        ASSERT_TRUE (setup->ReadFromStream (&in));
        ASSERT_GE (setup->GetActiveGroupIndex(), 1) << name;
        EXPECT_EQ (setup->GetGroupName (setup->GetActiveGroupIndex()), "LCR with Sub") << name;
        EXPECT_TRUE (setup->HasActiveSubwoofer()) << name;
        int members = 0;
        for (auto& member : setup->GetActiveGroup()->Members())
            members += member->GetGroupOn() ? 1 : 0;
        EXPECT_EQ (members, 4) << name << ": the four demo loudspeakers";
    }
}

TEST (DemoSetupFile, PlacesEveryDemoLoudspeakerAndHoldsTwoGroups)
{
    // The demo network with its setup; the network alone names none.
    const auto scenario = ScenarioFolder().getChildFile ("demo-placed.json");
    const auto named = SimulatedScenario::NamedSetupFile (scenario);
    ASSERT_EQ (named, ScenarioFolder().getChildFile ("demo.kjv")) << "the demo scenario names its setup";
    EXPECT_EQ (SimulatedScenario::NamedSetupFile (ScenarioFolder().getChildFile ("demo.json")), juce::File());

    // Read as the program opens it: the setup binds its nodes to the active
    // group's members.
    SimController sim;
    ASSERT_EQ (SimulatedScenario::Load (scenario, sim.network), "");
    auto setup = sim->CreateSetup();
    juce::FileInputStream in (named);
    ASSERT_TRUE (setup->ReadFromStream (&in));

    // Every loudspeaker of the demo network, placed.
    std::vector<int64_t> onTheBus;
    for (auto* device : sim.network.GetDevices())
        if (auto* speaker = dynamic_cast<VirtualLoudspeaker*> (device))
            onTheBus.push_back (speaker->GetSerial());
    ASSERT_EQ (setup->GetNodeCount(), (int) onTheBus.size());
    for (int i = 0; i < setup->GetNodeCount(); ++i)
    {
        auto* node = setup->GetNode (i);
        EXPECT_NE (std::find (onTheBus.begin(), onTheBus.end(), node->GetSerial()), onTheBus.end()) << node->GetName();
        EXPECT_GE (node->GetRing(), 0) << node->GetName();
        EXPECT_LT (node->GetRing(), setup->GetGridSize()) << node->GetName() << " lies inside the border ring";
    }

    // Stereo: two loudspeakers and no subwoofer; the other group all four
    // with the subwoofer taking the bass.
    ASSERT_EQ (setup->GetGroupCount(), 2);
    EXPECT_EQ (setup->GetGroupName (1), "Stereo");
    EXPECT_EQ (setup->GetActiveGroupIndex(), 1);
    int stereoMembers = 0;
    for (auto& member : setup->GetGroup (1)->Members())
        stereoMembers += member->GetGroupOn() ? 1 : 0;
    EXPECT_EQ (stereoMembers, 2);
    EXPECT_FALSE (setup->HasActiveSubwoofer());

    setup->ActivateGroup (2);
    for (auto& member : setup->GetGroup (2)->Members())
        EXPECT_TRUE (member->GetGroupOn());
    EXPECT_TRUE (setup->HasActiveSubwoofer());
}

TEST (DemoSetupFile, ScenarioSetupFileNameMustBeText)
{
    SimController sim;
    EXPECT_EQ (SimulatedScenario::LoadFromText (R"({ "setupFile": 3 })", sim.network), "setupFile must be the name of a setup file");
    EXPECT_EQ (SimulatedScenario::LoadFromText (R"({ "setupFile": " " })", sim.network), "setupFile must be the name of a setup file");

    TempFolder folder;
    const auto scenario = folder.folder.getChildFile ("room.json");
    ASSERT_TRUE (scenario.replaceWithText (R"({ "loudspeakers": [] })"));
    EXPECT_EQ (SimulatedScenario::NamedSetupFile (scenario), juce::File()) << "a scenario without a setup names none";
}

}

// The room of 36 loudspeakers, sim/scenarios/room-36.json (and its twin on a
// 50 ms link, room-36-slow-link.json): the demo-placed network and 32 more
// two-way monitors, with their setup room-36.kjv: every loudspeaker placed
// on a grid of seven rings and two groups of 18, "Room A" (the demo's left,
// right and centre and 15 monitors, full band) and "Room B" (the subwoofer
// and the other 17, bass managed at 85 Hz). The scenarios are written by
// sim/scenarios/make_room_36.py; the setup is the writer's own output, from
// the scenario's list of loudspeakers: after a deliberate change write it
// anew with
//     TQX_WRITE_DEMO_SETUP=1 ./tqx_core_tests --gtest_filter='RoomScenario.*'
// and check it in.
#include "SetupFileTestSupport.h"

#include "sim/SimulatedScenario.h"

#include <map>
#include <set>

namespace
{
using namespace SetupFileTest;

constexpr int kLoudspeakers = 36;
constexpr int kPerGroup = 18;
constexpr int kGridSize = 7;
constexpr int kBassCrossoverHz = 85;
constexpr const char* kRoomA = "Room A";
constexpr const char* kRoomB = "Room B";
constexpr int64_t kSubwoofer = 2500201;

juce::File Scenarios()
{
    return juce::File (TQX_SCENARIO_DIR);
}

struct Place
{
    int ring = -1, index = -1;
    bool operator== (const Place& other) const { return ring == other.ring && index == other.index; }
};

// The demo's four keep their places of the demo setup; the monitors fill
// the other cells of the three rings round the listener, ring by ring.
std::map<int64_t, Place> RoomPlaces (const std::vector<int64_t>& serials)
{
    const std::map<int64_t, Place> demo = { { 2000101, { 2, 11 } }, { 2000102, { 2, 1 } },
                                            { 2000103, { 2, 0 } }, { kSubwoofer, { 1, 0 } } };
    std::vector<Place> free;
    for (int ring = 1; ring <= 3; ++ring)
        for (int index = 0; index < 6 * ring; ++index)
            if (std::none_of (demo.begin(), demo.end(), [&] (const auto& d) { return d.second == Place { ring, index }; }))
                free.push_back ({ ring, index });
    std::map<int64_t, Place> places;
    size_t next = 0;
    for (auto serial : serials)
    {
        if (auto d = demo.find (serial); d != demo.end())
            places[serial] = d->second;
        else if (next < free.size())
            places[serial] = free[next++];
    }
    return places;
}

struct ScenarioLoudspeaker
{
    juce::String name, model, type;
    int64_t serial = 0;
};

std::vector<ScenarioLoudspeaker> LoudspeakersOf (const juce::File& scenario)
{
    std::vector<ScenarioLoudspeaker> list;
    const auto parsed = juce::JSON::parse (scenario);
    const auto entries = parsed.getProperty ("loudspeakers", {});
    if (auto* speakers = entries.getArray())
        for (auto& s : *speakers)
            list.push_back ({ s.getProperty ("name", {}).toString(), s.getProperty ("model", {}).toString(),
                              s.getProperty ("type", "2").toString(), (int64_t) (juce::int64) s.getProperty ("serial", 0) });
    return list;
}

// Room A: the demo's three monitors and the first 15 more (the first 19
// entries but the subwoofer); Room B the rest.
bool InRoomA (const std::vector<ScenarioLoudspeaker>& speakers, int i)
{
    return speakers[(size_t) i].serial != kSubwoofer && i <= kPerGroup;
}

std::unique_ptr<SystemSetup> MakeRoomSetup (const std::vector<ScenarioLoudspeaker>& speakers)
{
    auto setup = NewSetup();
    setup->SetSetupName ("Room 36");
    setup->SetGridSize (kGridSize);
    setup->SetVolume (-30.0f);
    setup->SetCreated ("Calibrated 7 Mar 2021");

    std::vector<int64_t> serials;
    for (auto& s : speakers)
        serials.push_back (s.serial);
    const auto places = RoomPlaces (serials);
    for (auto& s : speakers)
    {
        const auto serial = juce::String (s.serial);
        const auto place = places.at (s.serial);
        const auto text = "Model:" + s.model + "\r\nType:" + s.type + "\r\nSerial:" + serial + "\r\nName:" + s.name
                        + "\r\nUniq_ID:" + serial + "\r\nXPos:" + juce::String (place.ring) + "\r\nYPos:" + juce::String (place.index)
                        + "\r\nZPos:0\r\nData_End: \r\n \r\n";
        juce::MemoryInputStream in (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
        auto node = std::make_unique<SpeakerNode>();
        EXPECT_TRUE (node->ReadSetupBlock (in)) << s.name;
        setup->AddNode (std::move (node));
    }

    for (bool roomB : { false, true })
    {
        auto group = std::make_unique<SpeakerGroup>();
        group->SetName (roomB ? kRoomB : kRoomA);
        for (int i = 0; i < (int) speakers.size(); ++i)
        {
            group->AddDevice (*setup->GetNode (i));
            auto* member = group->GetMember (i);
            member->SetGroupOn (InRoomA (speakers, i) != roomB);
            member->SetCrossover (roomB ? kBassCrossoverHz : DeviceModel::kFullBandCrossover, false);
        }
        group->SetBassManagement (roomB ? kBassCrossoverHz : DeviceModel::kFullBandCrossover, true);
        group->SetVolumePreset (1, -40.0f);
        group->SetVolumePreset (2, -20.0f);
        group->MarkDefined();
        setup->AddReadGroup (std::move (group));
    }
    setup->SetActiveGroupIndex (1);
    return setup;
}

// The setup file read as plain text, apart from the program's reader: each
// node block's serial and place, and each group's name and the serials of
// the members it switches on.
struct SetupText
{
    std::map<int64_t, Place> places;
    int nodeBlocks = 0;
    int gridSize = 0;
    std::vector<std::pair<juce::String, std::set<int64_t>>> groups;

    explicit SetupText (const juce::File& file)
    {
        juce::StringArray lines;
        file.readLines (lines);
        int64_t serial = 0;
        bool inGroups = false;
        for (auto& raw : lines)
        {
            const auto line = raw.trim();
            const auto key = line.upToFirstOccurrenceOf (":", false, false).trim();
            const auto value = line.fromFirstOccurrenceOf (":", false, false).trim();
            if (key == "GridSize")
                gridSize = value.getIntValue();
            else if (key == "Group_Name")
            {
                inGroups = true;
                groups.push_back ({ value, {} });
            }
            else if (key == "Model" && ! inGroups)
                ++nodeBlocks;
            else if (key == "Serial")
                serial = value.getLargeIntValue();
            else if (key == "XPos" && ! inGroups)
                places[serial].ring = value.getIntValue();
            else if (key == "YPos" && ! inGroups)
                places[serial].index = value.getIntValue();
            else if (key == "Group_ON" && inGroups && value == "1")
                groups.back().second.insert (serial);
        }
    }
};

TEST (RoomScenario, SetupIsAsTheWriterWritesIt)
{
    const auto speakers = LoudspeakersOf (Scenarios().getChildFile ("room-36.json"));
    ASSERT_EQ ((int) speakers.size(), kLoudspeakers);
    auto setup = MakeRoomSetup (speakers);
    const auto written = Write (*setup);
    const auto file = Scenarios().getChildFile ("room-36.kjv");
    if (juce::SystemStats::getEnvironmentVariable ("TQX_WRITE_DEMO_SETUP", {}) == "1")
    {
        ASSERT_TRUE (file.replaceWithData (written.data(), written.size()));
    }
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName() << " is missing; see the top of this file";
    EXPECT_EQ (file.loadFileAsString().toStdString(), written) << "the room's setup changed";
}

// Both scenarios: the same 36 loudspeakers and setup, on the demo's link and
// on a 50 ms one. The program finds every loudspeaker the scenario lists
// and opens the setup as its file says: every node placed where its block
// says, two groups of 18 with the members the file switches on.
class RoomScenarioLoads : public ::testing::TestWithParam<const char*> {};

TEST_P (RoomScenarioLoads, EveryLoudspeakerIsFoundAndTheSetupOpensWithTwoGroupsOf18)
{
    const auto scenario = Scenarios().getChildFile (GetParam());
    const auto listed = LoudspeakersOf (scenario);
    ASSERT_EQ ((int) listed.size(), kLoudspeakers);
    std::set<int64_t> listedSerials;
    for (auto& s : listed)
        listedSerials.insert (s.serial);
    ASSERT_EQ ((int) listedSerials.size(), kLoudspeakers) << "36 different serials";

    const auto named = SimulatedScenario::NamedSetupFile (scenario);
    ASSERT_EQ (named, Scenarios().getChildFile ("room-36.kjv"));
    const SetupText text (named);
    ASSERT_EQ (text.nodeBlocks, kLoudspeakers);
    ASSERT_EQ ((int) text.groups.size(), 2);
    EXPECT_EQ (text.groups[0].first, kRoomA);
    EXPECT_EQ (text.groups[1].first, kRoomB);
    for (auto& [name, members] : text.groups)
        EXPECT_EQ ((int) members.size(), kPerGroup) << name;

    // The program on the scenario, opening the setup as its last used one.
    SimController sim (false);
    ASSERT_EQ (SimulatedScenario::Load (scenario, sim.network), "");
    const juce::File setupFiles (sim->GetSetupFilesDir());
    ASSERT_TRUE (setupFiles.createDirectory());
    const auto copy = setupFiles.getChildFile (named.getFileName());
    ASSERT_TRUE (named.copyFileTo (copy));
    sim.settings.setValue ("lastUsedSetup", copy.getFullPathName());
    sim->Initialise ("4.1.0");
    ASSERT_TRUE (sim->IsSetupLoaded());
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();

    std::set<int64_t> onTheBus;
    auto* engine = sim->GetEngine();
    for (int a = SpeakerNode::kFirstAddress; a <= SpeakerNode::kLastAddress; ++a)
        if (const auto serial = engine->GetAddressTableEntry (a); serial != 0)
            onTheBus.insert ((int64_t) serial);
    EXPECT_EQ (onTheBus, listedSerials) << "every loudspeaker of the scenario found, none twice";

    auto hold = sim->HoldSetup();
    ASSERT_TRUE (hold);
    EXPECT_EQ (hold->GetGridSize(), text.gridSize);
    ASSERT_EQ (hold->GetNodeCount(), text.nodeBlocks);
    int online = 0;
    for (auto node : hold->Nodes())
    {
        ASSERT_TRUE (text.places.count (node->GetSerial()) == 1) << node->GetSerial();
        const auto place = text.places.at (node->GetSerial());
        EXPECT_EQ (node->GetRing(), place.ring) << node->GetName();
        EXPECT_EQ (node->GetIndex(), place.index) << node->GetName();
        EXPECT_LT (node->GetRing(), hold->GetGridSize()) << node->GetName() << " lies inside the border ring";
        online += node->IsOnline() ? 1 : 0;
    }
    EXPECT_EQ (online, kLoudspeakers);

    ASSERT_EQ (hold->GetGroupCount(), (int) text.groups.size());
    for (int n = 1; n <= hold->GetGroupCount(); ++n)
    {
        EXPECT_EQ (hold->GetGroupName (n), text.groups[(size_t) n - 1].first);
        std::set<int64_t> on;
        for (auto* member : hold->GetGroup (n)->Members())
            if (member->GetGroupOn())
                on.insert (member->GetSerial());
        EXPECT_EQ (on, text.groups[(size_t) n - 1].second) << hold->GetGroupName (n);
    }
}

INSTANTIATE_TEST_SUITE_P (Room36, RoomScenarioLoads, ::testing::Values ("room-36.json", "room-36-slow-link.json"),
                          [] (const auto& info) { return std::string (info.index == 0 ? "DemoLink" : "SlowLink"); });

}

// The names a scenario gives its loudspeakers reach the program: a
// loudspeaker is found under its name, and placing it keeps the name; one
// the scenario leaves unnamed is named after its place.
#include "controller/ControllerTestSupport.h"
#include "sim/SimulatedScenario.h"
#include "controller/core/SystemSetup.h"

namespace
{
TEST (ScenarioNames, FoundLoudspeakersCarryTheScenariosNamesWhereverTheyArePlaced)
{
    const auto scenario = juce::File (TQX_SCENARIO_DIR).getChildFile ("demo.json");
    const auto names = SimulatedScenario::LoudspeakerNames (scenario);
    const std::map<int64_t, juce::String> expected { { 2000101, "Left" }, { 2000102, "Right" },
                                                    { 2000103, "Centre" }, { 2500201, "Subwoofer" } };
    ASSERT_EQ (names, expected) << "the scenario file's own names";

    SimController sim (false);
    ASSERT_EQ (SimulatedScenario::Load (scenario, sim.network), "");
    // One more loudspeaker the scenario does not name.
    sim.AddLoudspeaker (2000199);
    // The lookup is in place before MakeController builds the controller that goes on to find the
    // loudspeakers. A serial missing from the map yields an empty string, which leaves that
    // loudspeaker without a given name.
    sim.loudspeakerNames = [names] (int64_t serial)
    {
        const auto found = names.find (serial);
        return found != names.end() ? found->second : juce::String();
    };
    sim.controller = sim.MakeController();
    sim->Initialise ("4.1.0");
    sim.TicksThroughDiscovery();
    sim.TicksThroughDiscovery();
    // Four loudspeakers come from the scenario and one, 2000199, was added by hand.
    ASSERT_EQ (sim.Setup().GetNodeCount(), 5);

    // Advances only for named loudspeakers, so the four of them take the places 0 to 3 in ring 2.
    int index = 0;
    for (auto node : sim.Nodes())
    {
        const auto given = names.find (node->GetSerial());
        // Only serial 2000199 comes this way; its name must follow from the place it is given.
        if (given == names.end())
        {
            EXPECT_FALSE (node->HasGivenName());
            node->SetLayoutPosition (3, 1, 0, 1, false);
            EXPECT_EQ (node->GetName(), "Center K203A") << "an unnamed one is called after its place";
            continue;
        }
        EXPECT_EQ (node->GetName(), given->second) << "as found";
        EXPECT_TRUE (node->HasGivenName());
        node->SetLayoutPosition (3, 2, index++, 1, false);
        EXPECT_EQ (node->GetName(), given->second) << "once placed";
        // Minus one for the ring takes the loudspeaker out of the layout again, so the name has to
        // survive both directions.
        node->SetLayoutPosition (3, -1, -1, -1, false);
        EXPECT_EQ (node->GetName(), given->second) << "put back among the unplaced";
    }

    // The setup file keeps the names, and who gave them.
    const auto file = sim.home.folder.getChildFile ("named.kjv");
    ASSERT_TRUE (sim->WriteSetup (file.getFullPathName(), true));
    const auto text = file.loadFileAsString();
    // The line end is part of the text looked for, so a name with anything added after it would
    // not match.
    for (const auto& [serial, name] : expected)
        EXPECT_TRUE (text.contains ("Name:" + name + "\r\n")) << name;
}

TEST (ScenarioNames, AnEntryForSeveralLoudspeakersNamesNone)
{
    TempFolder folder;
    const auto scenario = folder.folder.getChildFile ("rack.json");
    ASSERT_TRUE (scenario.replaceWithText (R"({ "loudspeakers": [
        { "model": "K203A", "serial": 100, "count": 4, "name": "Rack" },
        { "model": "K203A", "serial": 200, "name": "  Desk  " },
        { "model": "K203A", "serial": 300 } ] })"));
    // The whole map is compared: the entry with a count of 4 gives no serial a name, the spaces
    // around Desk are trimmed, and serial 300 has no entry at all rather than an empty one.
    EXPECT_EQ (SimulatedScenario::LoudspeakerNames (scenario), (std::map<int64_t, juce::String> { { 200, "Desk" } }));
}
}

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

// A loudspeaker as a scenario file places it: its sensitivity, whether it is
// a subwoofer, and its distance from each listening position the file lists
// for the microphone, the primary one first.
struct PlacedLoudspeaker
{
    uint32_t serial;
    double sensitivityDb;
    std::vector<double> distancesM;
    bool subwoofer;
};

// The loudspeakers of a scenario file (sim/scenarios/), in the file's order.
// The primary position's distance is the loudspeaker's own; each further
// position gives its distance by the loudspeaker's serial. A file without
// loudspeakers throws: every test built on it would be meaningless.
inline std::vector<PlacedLoudspeaker> ReadPlacedLoudspeakers (const juce::String& scenarioName)
{
    const auto root = juce::JSON::parse (juce::File (TQX_SCENARIO_DIR).getChildFile (scenarioName));
    const auto* loudspeakers = root["loudspeakers"].getArray();
    if (loudspeakers == nullptr || loudspeakers->isEmpty())
        throw std::runtime_error ("no loudspeakers in the scenario " + scenarioName.toStdString());
    std::vector<PlacedLoudspeaker> placed;
    const auto* positions = root["adapter"]["microphone"]["positions"].getArray();
    for (const auto& l : *loudspeakers)
    {
        PlacedLoudspeaker p { (uint32_t) (juce::int64) l["serial"], (double) l["sensitivityDb"], { (double) l["distanceM"] },
                              l["type"].toString() == "1" };
        for (int i = 1; positions != nullptr && i < positions->size(); ++i)
        {
            const auto distance = (*positions)[i]["distancesM"][juce::Identifier (juce::String ((juce::int64) p.serial))];
            if (! distance.isVoid())
                p.distancesM.push_back ((double) distance);
        }
        placed.push_back (p);
    }
    return placed;
}

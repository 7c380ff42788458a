#pragma once

#include "VirtualLoudspeaker.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>

class SimulatedKNetNetwork;
class VirtualMidiController;

// Reads a scenario file (JSON, described in sim/scenarios/README.md) that
// says which adapter and which loudspeakers make up a simulated network.
class SimulatedScenario
{
public:
    static constexpr int kFormatVersion = 1;
    static constexpr int kMaxLoudspeakers = 1000;

    // Makes the virtual device of one loudspeaker entry; a family's device
    // for the Models it knows, nullptr to leave the entry to a plain
    // VirtualLoudspeaker. entry is the whole JSON object, for the family's
    // own keys.
    using LoudspeakerFactory = std::function<std::unique_ptr<VirtualLoudspeaker> (const VirtualLoudspeaker::Identity&,
                                                                                   const VirtualLoudspeaker::Acoustics&,
                                                                                   const juce::var& entry)>;

    // The family devices this simulation has, by Model text; nullptr for a
    // Model without one. Load uses it for every entry the caller's factory
    // leaves.
    static std::unique_ptr<VirtualLoudspeaker> CreateFamilyDevice (const VirtualLoudspeaker::Identity& identity,
                                                                   const VirtualLoudspeaker::Acoustics& acoustics,
                                                                   const juce::var& entry);

    // Configures the network's adapter (adding one when it has none) and adds
    // the loudspeakers. Returns an empty text on success, else what is wrong
    // with the file; the network is then left as it was.
    static juce::String Load (const juce::File& file, SimulatedKNetNetwork& network, const LoudspeakerFactory& factory = {});
    static juce::String LoadFromText (const juce::String& json, SimulatedKNetNetwork& network, const LoudspeakerFactory& factory = {});

    // The MIDI control surface the scenario declares ("midiController"),
    // with its script; null when it declares none, or with error set when
    // the declaration is wrong.
    static std::unique_ptr<VirtualMidiController> LoadMidiController (const juce::File& file, juce::String& error);

    // The setup file a scenario names for its network ("setupFile", relative
    // to the scenario's folder); a file that does not exist when it names
    // none or cannot be read.
    static juce::File NamedSetupFile (const juce::File& scenarioFile);

    // The names the scenario gives its loudspeakers ("name"), by serial: what
    // the installer would have called them. An entry that stands for several
    // loudspeakers ("count") names none of them. Empty when the file names
    // none or cannot be read.
    static std::map<int64_t, juce::String> LoudspeakerNames (const juce::File& scenarioFile);
};

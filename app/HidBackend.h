#pragma once

#include "controller/remote/UsbVolumeKnob.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>

class HidApi;
class MidiPorts;
class SimulatedConsole;
class SimulatedKNetNetwork;
class VirtualMidiController;

// What the program's USB side talks to. With the environment variable
// TQX4_SCENARIO naming a scenario file it is a simulated KNet network of
// virtual devices loaded from that file; otherwise the system's hidapi and
// whatever is plugged in. A scenario file that cannot be loaded leaves a
// simulated network without devices and an error for the user.
//
// The only place of the program that reaches into the simulation.
class HidBackend
{
public:
    // What the controller's options take (MainController::Options): how the
    // USB knob is made, and the names the scenario gives its loudspeakers.
    using KnobFactory = std::function<std::unique_ptr<UsbVolumeKnob>()>;
    using LoudspeakerNames = std::function<juce::String (int64_t serial)>;

    static constexpr const char* kScenarioVariable = "TQX4_SCENARIO";
    // A file the simulated network writes every request to (its journal),
    // for a test that watches the program from outside; unset, none.
    static constexpr const char* kJournalVariable = "TQX4_SIM_JOURNAL";

    ~HidBackend();

    static std::unique_ptr<HidBackend> FromEnvironment();
    // An empty path chooses the system's hidapi.
    static std::unique_ptr<HidBackend> ForScenario (const juce::String& scenarioPath);

    // For MainController::Options::hid; null means the system's hidapi. The
    // simulated network stays here and must outlive the controller.
    std::unique_ptr<HidApi> TakeHidApi();

    // For MainController::Options::knobFactory: on a simulated network the
    // PowerMate is looked for on the same simulated USB bus; empty (the
    // system's) otherwise.
    KnobFactory GetKnobFactory() const;

    // For MainController::Options::microphonePlaced: on a simulated network
    // the adapter's microphone goes to the scenario's listening position
    // the user was asked to put it at; empty (a real microphone moves by
    // hand) otherwise.
    std::function<void (int position)> GetMicrophonePlacement() const;

    // For MainController::Options::loudspeakerNames: on a simulated network
    // the names its scenario gives the loudspeakers; empty otherwise.
    LoudspeakerNames GetLoudspeakerNames() const;

    // The MIDI devices: the scenario's virtual MIDI controller when it
    // declares one (its script starts with StartMidiScript), else the
    // system's. Lives as long as the backend.
    MidiPorts& GetMidiPorts() noexcept { return *midiPorts; }
    void StartMidiScript();

    bool IsSimulated() const noexcept { return network != nullptr; }
    // What went wrong with the scenario file; empty when nothing did.
    const juce::String& GetError() const noexcept { return error; }
    // One line for the log.
    const juce::String& GetDescription() const noexcept { return description; }

    // The setup file the scenario names for its network (its rooms and
    // groups); a file that does not exist when it names none.
    const juce::File& GetScenarioSetupFile() const noexcept { return scenarioSetup; }

    // When the scenario names a setup file and the user has no last used
    // setup yet, a copy of the file in the user's setup folder becomes the
    // last used setup, so that the program opens with the scenario's rooms
    // and groups. A file of that name already in the folder is the user's
    // and is used as it is. True when the setting was made.
    bool OfferScenarioSetup (juce::PropertySet& settings, const juce::File& setupFilesFolder) const;

private:
    HidBackend();

    std::unique_ptr<SimulatedKNetNetwork> network;
    // Commands typed in the terminal the program runs in (the simulated
    // potentiometer); it reads until the backend goes.
    std::unique_ptr<SimulatedConsole> console;
    std::unique_ptr<MidiPorts> midiPorts;
    VirtualMidiController* virtualMidi = nullptr;
    std::unique_ptr<HidApi> hid;
    juce::String error, description;
    juce::File scenarioSetup;
    std::map<int64_t, juce::String> loudspeakerNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HidBackend)
};

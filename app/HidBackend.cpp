/*
 * Assembles the program's USB and MIDI side at start and hands out its pieces. ForScenario makes
 * the choice once: an empty path leaves the network null, and the getters then return empty
 * functions; otherwise the network feeds the HidApi, the knob factory and the microphone closure.
 * Those two closures hold a raw pointer to the network, so they must not be called after the
 * backend is gone. The MIDI ports are the system's unless a loaded scenario replaces them.
 */
#include "HidBackend.h"

#include "JuceMidiPorts.h"

#include "controller/setupfiles/SafeFileWriter.h"
#include "controller/remote/kesPowerMateUSB.h"
#include "network/HidApi.h"
#include "shell/UserSettings.h"
#include "sim/SimulatedConsole.h"
#include "sim/SimulatedKNetNetwork.h"
#include "sim/SimulatedMicrophonePlacement.h"
#include "sim/VirtualTqxAdapter.h"
#include "sim/SimulatedScenario.h"
#include "sim/VirtualMidiController.h"

#include <unistd.h>

#include <iostream>

HidBackend::HidBackend() = default;

HidBackend::~HidBackend()
{
    // The console and the backend talk to the network: they go first.
    console.reset();
    // Still set only if TakeHidApi was not called; it has to go before the network that made it.
    hid.reset();
    network.reset();
    // virtualMidi points into this object when the scenario has a MIDI surface, so it must not be
    // used from here on.
    midiPorts.reset();
}

// Each call of the returned factory makes a new HidApi on the network, so a knob owns its own and
// does not share the one TakeHidApi gives away.
HidBackend::KnobFactory HidBackend::GetKnobFactory() const
{
    if (network == nullptr)
        return {};
    auto* simulated = network.get();
    return [simulated] { return std::unique_ptr<UsbVolumeKnob> (std::make_unique<kesPowerMateUSB> (simulated->CreateHidApi())); };
}

std::function<void (int)> HidBackend::GetMicrophonePlacement() const
{
    if (network == nullptr)
        return {};
    auto* simulated = network.get();
    return [simulated] (int position)
    {
        // The adapter is looked up at each call, not when the closure is made. The log line reads
        // the position back after the move, so it names where the microphone now is.
        if (auto* adapter = SimulatedMicrophonePlacement::FindAdapter (*simulated))
            if (SimulatedMicrophonePlacement::MoveTo (*simulated, *adapter, position))
                juce::Logger::writeToLog ("Simulated microphone moved to listening position " + juce::String (adapter->microphone.position)
                                          + " (" + juce::String (adapter->microphone.positions[(size_t) adapter->microphone.position].name) + ")");
    };
}

HidBackend::LoudspeakerNames HidBackend::GetLoudspeakerNames() const
{
    if (network == nullptr || loudspeakerNames.empty())
        return {};
    // The names are copied into the closure, so unlike the knob and microphone functions it does
    // not depend on the backend's life. An unknown serial gives an empty name.
    return [names = loudspeakerNames] (int64_t serial)
    {
        const auto found = names.find (serial);
        return found != names.end() ? found->second : juce::String();
    };
}

void HidBackend::StartMidiScript()
{
    if (virtualMidi != nullptr)
        virtualMidi->StartScript();
}

std::unique_ptr<HidBackend> HidBackend::FromEnvironment()
{
    // An unset variable reads as an empty path and so chooses the system's hidapi.
    return ForScenario (juce::SystemStats::getEnvironmentVariable (kScenarioVariable, {}));
}

std::unique_ptr<HidBackend> HidBackend::ForScenario (const juce::String& scenarioPath)
{
    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<HidBackend> backend (new HidBackend());
    // Set before any return, because GetMidiPorts dereferences the pointer without a check.
    backend->midiPorts = CreateSystemMidiPorts();
    if (scenarioPath.trim().isEmpty())
    {
        // Returning here leaves hid null, and the journal variable has no effect without a
        // network.
        backend->description = "USB devices through the system's hidapi";
        return backend;
    }

    // A relative path counts from the working directory; an absolute one is taken as it is.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (scenarioPath.trim());
    backend->network = std::make_unique<SimulatedKNetNetwork> (SystemClock::Instance());
    backend->error = SimulatedScenario::Load (file, *backend->network);
    if (backend->error.isNotEmpty())
    {
        // Nothing of a failed file is loaded; without an adapter there is nothing on the bus.
        backend->network->faults.adaptersEnumerated = 0;
        backend->description = "Simulated KNet network without devices: " + file.getFullPathName() + ": " + backend->error;
    }
    else
    {
        backend->description = "Simulated KNet network from " + file.getFullPathName();
        backend->scenarioSetup = SimulatedScenario::NamedSetupFile (file);
        backend->loudspeakerNames = SimulatedScenario::LoudspeakerNames (file);

        // Started from a terminal, what the user types there turns the
        // simulated potentiometer.
        if (::isatty (STDIN_FILENO) != 0)
        {
            // Made only after a successful load, and only when standard input is a terminal, so
            // input from a pipe or file is not read as commands.
            backend->console = std::make_unique<SimulatedConsole> (*backend->network);
            backend->console->StartReading (STDIN_FILENO, [] (const std::string& reply)
            {
                std::cout << reply << std::endl;
                juce::Logger::writeToLog (reply);
            });
        }

        // There are three outcomes: a surface replaces the system's ports, an error is kept for
        // the user, or neither comes and the system's ports stay.
        juce::String midiError;
        if (auto surface = SimulatedScenario::LoadMidiController (file, midiError))
        {
            // The raw pointer stays valid after the move below, which passes on ownership but
            // leaves the object where it is. The description must also be read from surface before
            // that move.
            backend->virtualMidi = surface.get();
            // What the program sends back shows in the log: the faders and lamps of the surface.
            surface->onReceived = [] (const std::vector<uint8_t>& bytes)
            {
                juce::String text;
                // Two hex digits a byte: 0x90, 0x07, 0x7f becomes "90 07 7f", the last blank
                // trimmed below.
                for (auto b : bytes)
                    text << juce::String::toHexString ((int) b).paddedLeft ('0', 2) << " ";
                juce::Logger::writeToLog ("Virtual MIDI controller received: " + text.trimEnd());
            };
            backend->description << "; MIDI: " << surface->GetInputDevices().front().name;
            backend->midiPorts = std::move (surface);
        }
        else if (midiError.isNotEmpty())
        {
            // The network and its devices stay loaded; only the MIDI part is left out.
            backend->error = midiError;
        }
    }
    // Reached after a failed load too, so the journal also works on a network without devices.
    const auto journal = juce::SystemStats::getEnvironmentVariable (kJournalVariable, {}).trim();
    if (journal.isNotEmpty())
        backend->network->SetJournal (juce::File::getCurrentWorkingDirectory().getChildFile (journal));
    backend->hid = backend->network->CreateHidApi();
    return backend;
}

std::unique_ptr<HidApi> HidBackend::TakeHidApi()
{
    // The pointer is moved out, so a second call returns null, which stands for the system's
    // hidapi.
    return std::move (hid);
}

bool HidBackend::OfferScenarioSetup (juce::PropertySet& settings, const juce::File& setupFilesFolder) const
{
    if (! scenarioSetup.existsAsFile() || settings.getValue (UserSettings::Keys::lastUsedSetup).isNotEmpty())
        return false;

    const auto copy = setupFilesFolder.getChildFile (scenarioSetup.getFileName());
    // A file already there skips both the folder and the copy. Otherwise the folder must exist
    // before the copy, and a failure of either leaves the setting untouched.
    if (! copy.existsAsFile() && ! (setupFilesFolder.createDirectory() && SafeFileWriter::Copy (scenarioSetup, copy).wasOk()))
    {
        juce::Logger::writeToLog ("\tThe scenario's setup could not be copied to " + copy.getFullPathName());
        return false;
    }
    juce::Logger::writeToLog ("Opening the scenario's setup " + copy.getFullPathName());
    settings.setValue (UserSettings::Keys::lastUsedSetup, copy.getFullPathName());
    return true;
}

#include "HidBackend.h"

#include "controller/SafeFileWriter.h"
#include "network/HidApi.h"
#include "shell/UserSettings.h"
#include "sim/SimulatedKNetNetwork.h"
#include "sim/SimulatedScenario.h"

HidBackend::HidBackend() = default;

HidBackend::~HidBackend()
{
    // The backend talks to the network: it goes first.
    hid.reset();
    network.reset();
}

std::unique_ptr<HidBackend> HidBackend::FromEnvironment()
{
    return ForScenario (juce::SystemStats::getEnvironmentVariable (kScenarioVariable, {}));
}

std::unique_ptr<HidBackend> HidBackend::ForScenario (const juce::String& scenarioPath)
{
    std::unique_ptr<HidBackend> backend (new HidBackend());
    if (scenarioPath.trim().isEmpty())
    {
        backend->description = "USB devices through the system's hidapi";
        return backend;
    }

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
    }
    const auto journal = juce::SystemStats::getEnvironmentVariable (kJournalVariable, {}).trim();
    if (journal.isNotEmpty())
        backend->network->SetJournal (juce::File::getCurrentWorkingDirectory().getChildFile (journal));
    backend->hid = backend->network->CreateHidApi();
    return backend;
}

std::unique_ptr<HidApi> HidBackend::TakeHidApi()
{
    return std::move (hid);
}

bool HidBackend::OfferScenarioSetup (juce::PropertySet& settings, const juce::File& setupFilesFolder) const
{
    if (! scenarioSetup.existsAsFile() || settings.getValue (UserSettings::Keys::lastUsedSetup).isNotEmpty())
        return false;

    const auto copy = setupFilesFolder.getChildFile (scenarioSetup.getFileName());
    if (! copy.existsAsFile() && ! (setupFilesFolder.createDirectory() && SafeFileWriter::Copy (scenarioSetup, copy).wasOk()))
    {
        juce::Logger::writeToLog ("\tThe scenario's setup could not be copied to " + copy.getFullPathName());
        return false;
    }
    juce::Logger::writeToLog ("Opening the scenario's setup " + copy.getFullPathName());
    settings.setValue (UserSettings::Keys::lastUsedSetup, copy.getFullPathName());
    return true;
}

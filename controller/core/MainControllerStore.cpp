#include "MainController.h"
#include "PollingPause.h"
#include "controller/core/SystemSetup.h"

bool MainController::StoreToLoudspeakers (SystemSetup::StoreReport& report, SystemSetup::StoreControl control,
                                          int* storedSwitchOff)
{
    report = {};
    if (storedSwitchOff != nullptr)
        *storedSwitchOff = 0;
    if (setup == nullptr || engine == nullptr)
        return false;

    PollingPause pause (*this);

    control.nodeLock = &deviceListMutex;
    const bool stored = setup->StoreToLoudspeakers (report, control);

    // The switches tell whether the loudspeakers will start with what they
    // just stored; the question is worth asking once the store reached them.
    if (storedSwitchOff != nullptr && report.adapterStored && ! report.cancelled)
        *storedSwitchOff = setup->CountStoredSwitchOff (&deviceListMutex);

    juce::Logger::writeToLog (stored ? juce::String ("Stored the settings in " + juce::String (report.storedCount) + " loudspeakers")
                                     : "Storing the settings in the loudspeakers failed");
    return stored;
}

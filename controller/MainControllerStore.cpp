#include "MainController.h"

namespace
{
    // The service pass stays away from the bus while a worker owns it, and
    // comes back as it was.
    struct PollingPause
    {
        PollingPause (MainController& c, ControllerLock& controllerLock) : controller (c), wasEnabled (c.IsPollingEnabled())
        {
            controller.SetPollingEnabled (false);
            // A pass that got past the gate before it closed ends first.
            std::lock_guard<ControllerLock> g (controllerLock);
        }

        ~PollingPause() { controller.SetPollingEnabled (wasEnabled); }

        MainController& controller;
        const bool wasEnabled;
        JUCE_DECLARE_NON_COPYABLE (PollingPause)
    };
}

bool MainController::StoreToLoudspeakers (SystemSetup::StoreReport& report, SystemSetup::StoreControl control,
                                          int* storedSwitchOff)
{
    report = {};
    if (storedSwitchOff != nullptr)
        *storedSwitchOff = 0;
    if (setup == nullptr || engine == nullptr)
        return false;

    PollingPause pause (*this, deviceListMutex);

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

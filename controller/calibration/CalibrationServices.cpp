#include "CalibrationServices.h"

#include "controller/core/MainController.h"

#include <map>
#include <mutex>

namespace
{
// The controller holds its services only as its CalibrationHooks, so that
// the core need not know this type: the way from a controller to its
// services is kept here. Looked up from workers too.
std::mutex registryLock;

std::map<const MainController*, CalibrationServices*>& Registry()
{
    static std::map<const MainController*, CalibrationServices*> registry;
    return registry;
}
}

CalibrationServices::CalibrationServices (MainController& c)
    : controller (c),
      // The calibration pages need the microphone's file whether or not the
      // start-up asked the cloud for it; the desktop is the user's (or the test's).
      microphone (c.GetFolders().GetDspDir(), c.GetCloud(), c.GetFolders().GetLocations().desktop)
{
    const std::lock_guard<std::mutex> g (registryLock);
    Registry()[&controller] = this;
}

CalibrationServices::~CalibrationServices()
{
    const std::lock_guard<std::mutex> g (registryLock);
    auto& registry = Registry();
    if (auto it = registry.find (&controller); it != registry.end() && it->second == this)
        registry.erase (it);
}

std::unique_ptr<CalibrationHooks> CalibrationServices::Factory (MainController& controller)
{
    return std::make_unique<CalibrationServices> (controller);
}

CalibrationServices* CalibrationServices::Of (const MainController& controller)
{
    const std::lock_guard<std::mutex> g (registryLock);
    auto& registry = Registry();
    const auto it = registry.find (&controller);
    return it != registry.end() ? it->second : nullptr;
}

void CalibrationServices::CheckMicCorrectionFile (const juce::String& adapterMicSerial)
{
    microphone.CheckMicCorrectionFile (adapterMicSerial);
}

std::optional<double> CalibrationServices::ReadMicCorrection (const juce::String& serial)
{
    return microphone.ReadMicCorrection (serial);
}

void CalibrationServices::BreakOffCloudCleanUps()
{
    cloudCleanUps.BreakOffAll();
}

#include "ForcedEndSettings.h"

#include "shell/UserSettings.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

void ForcedEndSettings::Set (UserSettings* settings)
{
    const std::lock_guard<std::mutex> g (lock);
    current = settings;
}

bool ForcedEndSettings::Write (int maxWaitMs) const
{
    const std::lock_guard<std::mutex> g (lock);
    auto* settings = current;
    if (settings == nullptr)
        return false;
    // Detached: should the disk hang, the program ends without waiting for
    // it (nothing outlives the end that is about to come).
    auto written = std::make_shared<std::promise<bool>>();
    auto result = written->get_future();
    std::thread ([settings, written] { written->set_value (settings->SaveNow()); }).detach();
    if (result.wait_for (std::chrono::milliseconds (maxWaitMs)) != std::future_status::ready)
    {
        juce::Logger::writeToLog ("The settings could not be written before the forced end");
        return false;
    }
    return result.get();
}

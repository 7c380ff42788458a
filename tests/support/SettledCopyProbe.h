#pragma once

#include "controller/window/WindowDoor.h"

#include <atomic>
#include <thread>

// A page reading the published copy as fast as it can while a change is
// under way, from a thread of its own: it counts the copies that say the
// setup is settled while one of its loudspeakers has no settings (a group
// half bound). Stop ends the reads; the destructor stops them too.
class SettledCopyProbe
{
public:
    explicit SettledCopyProbe (const WindowDoor& door) : reader ([this, &door] { Read (door); }) {}
    ~SettledCopyProbe() { Stop(); }

    void Stop()
    {
        reading = false;
        if (reader.joinable())
            reader.join();
    }

    int Reads() const noexcept { return reads.load(); }
    int SettledWithoutSettings() const noexcept { return settledWithoutSettings.load(); }

private:
    void Read (const WindowDoor& door)
    {
        while (reading.load())
        {
            const auto view = door.View();
            ++reads;
            if (view->changing || ! view->hasSetup)
                continue;
            for (const auto& node : view->nodes)
                if (! node.settings.has_value())
                {
                    ++settledWithoutSettings;
                    break;
                }
        }
    }

    std::atomic<bool> reading { true };
    std::atomic<int> reads { 0 }, settledWithoutSettings { 0 };
    std::thread reader;
};

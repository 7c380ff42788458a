#pragma once

#include "WaitFor.h"

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>

// Bounds work that might open a FIFO for reading and wait there for a
// writer: unless Finished is called before the state deadline, the watchdog
// opens the FIFO for writing, so the work goes on and the test fails
// instead of hanging.
class PipeWatchdog
{
public:
    explicit PipeWatchdog (const juce::File& pipe)
        : watchdog (std::async (std::launch::async, [path = pipe.getFullPathName(), done = finished.get_future()]
          {
              if (done.wait_for (std::chrono::milliseconds (kStateDeadlineMs)) == std::future_status::ready)
                  return true;
              const int writer = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK);
              if (writer >= 0)
                  ::close (writer);
              return false;
          }))
    {
    }

    ~PipeWatchdog()
    {
        if (watchdog.valid())
            Finished();
    }

    // True when the work ended before the deadline, without the watchdog's help.
    bool Finished()
    {
        finished.set_value();
        return watchdog.get();
    }

private:
    std::promise<void> finished;
    std::future<bool> watchdog;
};

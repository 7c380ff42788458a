#pragma once

// A progress window's task run as the program runs it (GuiControllerUi):
// on a worker of its own while the window's loop goes on, for a test's
// ControllerUi that shows no window. A task run on the caller's thread would
// do the bus side's work on the window's thread, which the program never does.

#include "controller/core/ControllerUi.h"
#include "support/WaitFor.h"

#include <atomic>
#include <thread>

namespace TaskOnAWorker
{
    // Returns when the task has ended: true (nobody cancels it here).
    inline bool Run (const ControllerUi::Task& task)
    {
        if (task == nullptr)
            return false;
        struct Unwatched final : public ControllerUi::Progress
        {
            void SetProgress (double) override {}
            void SetStatus (const juce::String&) override {}
            bool ShouldExit() const override { return false; }
        };
        std::atomic<bool> ended { false };
        std::thread worker ([&task, &ended]
        {
            Unwatched progress;
            task (progress);
            ended = true;
        });
        // The window's loop runs meanwhile, as behind the modal progress window.
        const bool endedInTime = PumpUntilTrue ([&ended] { return ended.load(); }, "the progress window's task");
        worker.join();
        return endedInTime;
    }
}

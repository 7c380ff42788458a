#pragma once

// Holds each reply of the cloud stand-in until a progress window has shown
// the step its worker is on. A worker sets its status before it sends a
// step's request; the window shows it at its next poll (every
// WorkerProgressWindow::kPollMs on the message thread's timers). A timer
// of the gate's own counts its turns: once it has come round more often
// than a poll takes, the window has polled since the request came (timers
// fire in the order they are due), and a status watcher ticking as often
// as the gate, started before it, has looked since. So every status a test
// watches for is seen, however loaded the machine is.

#include "support/WaitFor.h"

#include "sim/cloud/CloudStandIn.h"
#include "ui/main/WorkerProgressWindow.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

class StepsShownGate final : private juce::Timer
{
public:
    // The period a status watcher must tick at (or faster) to see each step.
    static constexpr int kTickMs = 10;

    explicit StepsShownGate (CloudStandIn& s) : standIn (s)
    {
        startTimer (kTickMs);
        standIn.SetReplyGate ([state = state] (const std::string&)
        {
            const int from = state->ticks.load();
            WaitUntilTrue ([&] { return state->open.load() || state->ticks.load() >= from + kTicksPerPoll + 2; },
                           "the window to show the step");
        });
    }

    ~StepsShownGate() override
    {
        state->open = true;   // a reply held now goes at once
        standIn.SetReplyGate ({});
        stopTimer();
    }

private:
    static constexpr int kTicksPerPoll = WorkerProgressWindow::kPollMs / kTickMs;

    struct State
    {
        std::atomic<int> ticks { 0 };
        std::atomic<bool> open { false };
    };

    void timerCallback() override { ++state->ticks; }

    CloudStandIn& standIn;
    std::shared_ptr<State> state = std::make_shared<State>();

    JUCE_DECLARE_NON_COPYABLE (StepsShownGate)
};

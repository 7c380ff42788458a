#pragma once

#include "../network/Clock.h"

#include <atomic>

// Simulated time: sleeps and time-outs advance it at once, so a test of a
// 60 ms time-out or a 200 ms pause takes no wall-clock time.
class VirtualClock final : public Clock
{
public:
    double NowMs() override { return now.load(); }
    void SleepMs (int milliseconds) override { Advance (milliseconds); }

    void Advance (double milliseconds)
    {
        if (milliseconds <= 0)
            return;
        double expected = now.load();
        while (! now.compare_exchange_weak (expected, expected + milliseconds)) {}
    }

    // Moves time forward to t; never backwards.
    void AdvanceTo (double t)
    {
        double expected = now.load();
        while (expected < t && ! now.compare_exchange_weak (expected, t)) {}
    }

private:
    std::atomic<double> now { 0.0 };
};

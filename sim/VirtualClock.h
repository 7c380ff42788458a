#pragma once

#include "../network/Clock.h"

#include <atomic>

// Simulated time: sleeps and time-outs advance it at once, so a test of a
// 60 ms time-out or a 200 ms pause takes no wall-clock time.
class VirtualClock final : public Clock
{
public:
    // What a test does at a sleep, on the sleeping thread, before time
    // moves on: hold a run at a moment it wants the user to see.
    struct SleepHook
    {
        virtual ~SleepHook() = default;
        virtual void BeforeSleep (int milliseconds) = 0;
    };
    // None by default; the hook must outlive every sleep that can reach it.
    void SetSleepHook (SleepHook* h) noexcept { hook = h; }

    double NowMs() override { return now.load(); }
    void SleepMs (int milliseconds) override
    {
        if (auto* h = hook.load())
            h->BeforeSleep (milliseconds);
        Advance (milliseconds);
    }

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
    std::atomic<SleepHook*> hook { nullptr };
};

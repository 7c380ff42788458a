#pragma once

#include <memory>

// Time as the network code sees it: pauses between requests and the time
// stamps of waits. Tests inject a simulated clock so they never wait.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual double NowMs() = 0;
    virtual void SleepMs (int milliseconds) = 0;
};

// Wall-clock time and real sleeps.
class SystemClock final : public Clock
{
public:
    double NowMs() override;
    void SleepMs (int milliseconds) override;

    static SystemClock& Instance();
};

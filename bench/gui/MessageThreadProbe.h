#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>

// The longest time the message thread left a timer of its own waiting: a
// timer every periodMs records the longest gap beyond its period between
// two of its calls.
class MessageThreadProbe final : private juce::Timer
{
public:
    static constexpr int kPeriodMs = 10;

    MessageThreadProbe() { startTimer (kPeriodMs); }
    ~MessageThreadProbe() override { stopTimer(); }

    double GetLongestGapMs() const { return longestGapMs; }

private:
    void timerCallback() override
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (last > 0)
            longestGapMs = std::max (longestGapMs, now - last - kPeriodMs);
        last = now;
    }

    double last = 0, longestGapMs = 0;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadProbe)
};

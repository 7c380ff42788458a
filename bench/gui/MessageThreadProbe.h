#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>
#include <fstream>

// The longest time the message thread left a timer of its own waiting: a
// timer every periodMs records the longest gap beyond its period between
// two of its calls. Where the thread was during that gap comes from the
// kernel's account of it (/proc/thread-self/schedstat): on a processor
// (working: an action's own work, painting), ready but waiting for one (a
// busy machine), or neither (asleep: waiting for a message in the loop's
// own idle wait while the framework's timer thread or the X server is late,
// or blocked on a lock or a reply). The timer's call is posted by the
// framework's timer thread, so a gap also counts that thread's lateness.
class MessageThreadProbe final : private juce::Timer
{
public:
    static constexpr int kPeriodMs = 10;

    MessageThreadProbe() { startTimer (kPeriodMs); }
    ~MessageThreadProbe() override { stopTimer(); }

    double GetLongestGapMs() const { return longestGapMs; }

    // The longest gap's share on a processor and waiting for one; the rest
    // of it the thread slept. Zero where the kernel keeps no account.
    double GetLongestGapOnCpuMs() const { return longest.onCpuMs; }
    double GetLongestGapRunQueueMs() const { return longest.runQueueMs; }
    double GetLongestGapAsleepMs() const { return std::max (0.0, longestGapMs + kPeriodMs - longest.onCpuMs - longest.runQueueMs); }

private:
    struct Account
    {
        double onCpuMs = 0, runQueueMs = 0;
    };

    static Account Read()
    {
        std::ifstream file ("/proc/thread-self/schedstat");
        unsigned long long onCpuNs = 0, waitNs = 0;
        if (! (file >> onCpuNs >> waitNs))
            return {};
        return { onCpuNs / 1.0e6, waitNs / 1.0e6 };
    }

    void timerCallback() override
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        const auto account = Read();
        if (last > 0 && now - last - kPeriodMs > longestGapMs)
        {
            longestGapMs = now - last - kPeriodMs;
            longest = { account.onCpuMs - lastAccount.onCpuMs, account.runQueueMs - lastAccount.runQueueMs };
        }
        last = now;
        lastAccount = account;
    }

    double last = 0, longestGapMs = 0;
    Account lastAccount, longest;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadProbe)
};

#pragma once

#include "Clock.h"

#include <juce_core/juce_core.h>

#include <mutex>

// The log of a failure that comes back on every attempt (the adapter missing
// or not answering, 10 to 20 attempts a second): the first failure of a run
// is logged as it happens, the repeats are only counted, and the end of the
// run gets one line with how often and how long it repeated. A run still
// going when the object goes is closed the same way.
class RepeatingFailureLog
{
public:
    // what: the failure as its first log line names it.
    explicit RepeatingFailureLog (juce::String what, Clock& clock = SystemClock::Instance());
    ~RepeatingFailureLog();

    // One failed attempt. True for the first of a run: the caller logs it
    // (its own lines, or LogStart); later ones are counted only.
    bool Failed();
    // The first failure's line, for a caller without lines of its own.
    void LogStart();
    // One good attempt: a run of failures ends with its line.
    void Succeeded();

    bool IsFailing() const;
    int GetFailures() const;

    // The end line of a run: "<what>: ended after 57 attempts in 5.7 s".
    static juce::String EndLine (const juce::String& what, const juce::String& ending, int failures, double ms);

private:
    void LogEnd (const char* ending);

    const juce::String what;
    Clock& clock;
    mutable std::mutex lock;
    int failures = 0;
    double firstFailureMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepeatingFailureLog)
};

/*
 * Counts the failures of a run under one mutex and builds the run's closing line from the count
 * and the clock. Failed stamps the start time when the count leaves zero. Succeeded and the
 * destructor both go through LogEnd, which sets the count back to zero, so the next failure opens
 * a new run.
 */
#include "RepeatingFailureLog.h"

namespace
{
    constexpr const char* kEnded = "ended";
    constexpr const char* kStillSo = "still so";
}

RepeatingFailureLog::RepeatingFailureLog (juce::String text, Clock& c)
    : what (std::move (text)), clock (c)
{
}

RepeatingFailureLog::~RepeatingFailureLog()
{
    LogEnd (kStillSo);
}

bool RepeatingFailureLog::Failed()
{
    std::lock_guard<std::mutex> g (lock);
    if (failures++ == 0)
    {
        firstFailureMs = clock.NowMs();
        return true;
    }
    return false;
}

void RepeatingFailureLog::LogStart()
{
    juce::Logger::writeToLog (what);
}

void RepeatingFailureLog::Succeeded()
{
    LogEnd (kEnded);
}

void RepeatingFailureLog::LogEnd (const char* ending)
{
    int count = 0;
    double ms = 0.0;
    {
        // Count and time are copied and the run is reset in one locked step; the line is written
        // after the lock is released.
        std::lock_guard<std::mutex> g (lock);
        count = failures;
        ms = clock.NowMs() - firstFailureMs;
        failures = 0;
    }
    // A failure that happened once said all there was to say.
    if (count > 1)
        juce::Logger::writeToLog (EndLine (what, ending, count, ms));
}

bool RepeatingFailureLog::IsFailing() const
{
    std::lock_guard<std::mutex> g (lock);
    return failures > 0;
}

int RepeatingFailureLog::GetFailures() const
{
    std::lock_guard<std::mutex> g (lock);
    return failures;
}

juce::String RepeatingFailureLog::EndLine (const juce::String& text, const juce::String& ending, int count, double ms)
{
    return text + ": " + ending + " after " + juce::String (count) + " attempts in "
         + juce::String (juce::jmax (0.0, ms) / 1000.0, 1) + " s";
}

/*
 * Implements the clock interface on JUCE's high-resolution millisecond counter and thread sleep,
 * with one shared instance.
 */
#include "Clock.h"

#include <juce_core/juce_core.h>

double SystemClock::NowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

void SystemClock::SleepMs (int milliseconds)
{
    if (milliseconds > 0)
        juce::Thread::sleep (milliseconds);
}

SystemClock& SystemClock::Instance()
{
    static SystemClock clock;
    return clock;
}

#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Turns the system's polite stop requests (SIGTERM from a session ending or
// a service manager, SIGINT from a terminal, SIGHUP) into the application's
// ordinary quit, so the setup and the settings are written as on File > Exit.
// A signal handler may only set a flag; a timer on the message thread acts on it.
class QuitOnSignal : private juce::Timer
{
public:
    static constexpr int kPollMs = 100;

    explicit QuitOnSignal (std::function<void()> quit);
    ~QuitOnSignal() override;

private:
    void timerCallback() override;

    std::function<void()> quit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitOnSignal)
};

#pragma once

#include <juce_events/juce_events.h>

class MainController;

// Writes a log line whenever the number of loudspeakers online changes, so
// a support log shows when loudspeakers came and went.
class LoudspeakerCountLog : private juce::ChangeListener
{
public:
    explicit LoudspeakerCountLog (MainController& controller);
    ~LoudspeakerCountLog() override;

    static constexpr const char* kLinePrefix = "Loudspeakers online: ";

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    MainController& controller;
    int lastCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudspeakerCountLog)
};

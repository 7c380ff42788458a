#pragma once

#include <juce_events/juce_events.h>

// Hands out X events that wait in the X library's queue unseen.
//
// The framework's message loop learns of X events when the X connection has
// something to read. Every call that waits for the X server's answer (where
// the pointer is, which window has the focus, a finished drawing) reads the
// events that arrive meanwhile into the library's queue, where the loop no
// longer sees them. A click or a focus change stranded there waits for the
// next event on the connection; with the pointer resting, none comes, and the
// click is lost for good. A timer looks at that queue and, when it holds
// events, runs the loop's own X handler for them.
//
// Message thread. Does nothing where there is no X display.
class StrandedXEvents : private juce::Timer
{
public:
    StrandedXEvents();
    ~StrandedXEvents() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StrandedXEvents)
};

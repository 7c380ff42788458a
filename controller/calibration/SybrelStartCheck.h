#pragma once

#include <juce_core/juce_core.h>

class MainController;

// What must hold before the subwoofer phase sweep starts, in the order the
// phase page tells the user: complete pairs, the adapter, the group's
// loudspeakers, the microphone and its level. The first that fails names the
// box to show; a noisy room only asks.
struct SybrelStartCheck
{
    juce::String title, message;   // empty: nothing stops the sweep
    bool noisy = false;            // ask whether to go on despite the background noise

    bool Failed() const noexcept { return title.isNotEmpty(); }

    static SybrelStartCheck Run (MainController& controller);
};

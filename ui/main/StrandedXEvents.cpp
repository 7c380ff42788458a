#include "StrandedXEvents.h"

// The framework's X declarations: its display connection and X lock.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
// Often enough that a stranded click is handled before a person notices.
constexpr int kLookEveryMs = 20;
}

StrandedXEvents::StrandedXEvents()
{
    startTimer (kLookEveryMs);
}

StrandedXEvents::~StrandedXEvents()
{
    stopTimer();
}

void StrandedXEvents::timerCallback()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windows == nullptr || ! windows->isX11Available() || windows->getDisplay() == nullptr)
        return;
    auto* display = windows->getDisplay();
    int stranded = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Only what the library already holds: no reading, no round trip.
        stranded = XEventsQueued (display, QueuedAlready);
    }
    if (stranded > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}

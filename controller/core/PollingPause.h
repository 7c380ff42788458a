#pragma once

#include "MainController.h"

// The service pass stays away from the bus while a worker owns it (a pass in
// progress ends at its next step first), and comes back as it was before,
// whichever way the worker ends.
class PollingPause
{
public:
    explicit PollingPause (MainController& c) : controller (c), wasEnabled (c.IsPollingEnabled())
    {
        controller.SetPollingEnabled (false);
    }

    ~PollingPause() { controller.SetPollingEnabled (wasEnabled); }

private:
    MainController& controller;
    const bool wasEnabled;
    JUCE_DECLARE_NON_COPYABLE (PollingPause)
};

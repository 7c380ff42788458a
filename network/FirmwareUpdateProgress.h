#pragma once

#include <juce_core/juce_core.h>

// What a firmware updater tells the person waiting for it, and how it learns
// that they gave up. The firmware-update window implements it on its worker
// thread; both calls may come from that thread while the window paints.
class FirmwareUpdateProgress
{
public:
    virtual ~FirmwareUpdateProgress() = default;

    // A fraction 0..1 of the bar; -1 for an indefinite bar.
    virtual void SetProgress (double fraction) = 0;
    virtual void SetStatusMessage (const juce::String& text) = 0;

    // True once the user has asked to stop. Updaters stop only where the
    // device is left as it was (before the image is announced to it).
    virtual bool ShouldCancel() const = 0;
};

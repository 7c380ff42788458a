#pragma once

#include "ControllerLock.h"
#include "controller/remote/UsbVolumeKnob.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

// What a setup is made with and what its store reports, apart from the
// setup itself: the controller's interface names them without the setup's
// nodes, groups and models.

using KnobFactory = std::function<std::unique_ptr<UsbVolumeKnob>()>;
// The name a loudspeaker the setup has never seen was given before it was
// found (a simulated network's scenario names its loudspeakers), by
// serial; empty for none.
using LoudspeakerNames = std::function<juce::String (int64_t serial)>;

// What a store did: whether the adapter took the start-up level, which
// in-group loudspeakers were not stored and why, and whether it was
// cancelled before its end.
struct StoreReport
{
    struct NotStored
    {
        juce::String uniqueName;
        juce::String name;
        juce::String reason;
    };

    bool adapterStored = false;
    bool cancelled = false;
    int storedCount = 0;
    std::vector<NotStored> notStored;

    bool Succeeded() const noexcept { return adapterStored && ! cancelled && notStored.empty(); }
    // One line per loudspeaker that was not stored: name and reason.
    juce::String DescribeFailures() const;
};

struct StoreControl
{
    // Asked before every step; true ends the store there.
    std::function<bool()> shouldCancel;
    // Told after each loudspeaker of each pass: the share done, 0..1.
    std::function<void (double fraction)> onProgress;
    // Taken around each loudspeaker's requests (never across the pauses),
    // so that the node list and the models do not change under them.
    ControllerLock* nodeLock = nullptr;
};

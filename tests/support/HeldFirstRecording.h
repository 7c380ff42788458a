#pragma once

#include "support/WaitFor.h"

#include "sim/VirtualTqxAdapter.h"

#include <juce_core/juce_core.h>

#include <atomic>

// Holds the first measurement recording on the simulated bus, as a real one
// of several seconds holds it, until the test lets it go (or the object
// ends). A window test acts there in the middle of a run: pictures the
// progress window, presses its Cancel.
class HeldFirstRecording
{
public:
    explicit HeldFirstRecording (VirtualTqxAdapter& a) : adapter (a)
    {
        adapter.whileCapturing = [this]
        {
            if (captures++ != 0)
                return;
            recording.signal();
            released.wait (kStateDeadlineMs);
        };
    }

    ~HeldFirstRecording()
    {
        Release();
        adapter.whileCapturing = nullptr;
    }

    bool IsRecording() { return recording.wait (0); }
    void Release() { released.signal(); }
    int Captures() const { return captures.load(); }

private:
    VirtualTqxAdapter& adapter;
    std::atomic<int> captures { 0 };
    juce::WaitableEvent recording { true }, released { true };

    JUCE_DECLARE_NON_COPYABLE (HeldFirstRecording)
};

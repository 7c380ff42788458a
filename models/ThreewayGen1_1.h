#pragma once

#include "Gen1Monitor.h"

// The later generation-1 three-way monitors: six notches, an optional input
// gain of 6, 12 or 18 dB and QVZ power saving. Their filter list draws every
// filter at 48 kHz, and their measurement preparation restores the crossover.
class ThreewayGen1_1 final : public Gen1Monitor
{
public:
    static constexpr const char* kClassName = "ThreewayGen1_1";
    static constexpr int kNotchCount = 6;

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    ThreewayGen1_1();
    // The copy starts with optional gain 0 whatever copyCalibration says.
    ThreewayGen1_1 (const ThreewayGen1_1& source, bool copyCalibration);

    bool StoreDefaults() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreewayGen1_1)
};

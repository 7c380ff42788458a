#pragma once

#include "Gen1Monitor.h"

// The first generation-1 three-way monitors: six notches, no optional gain
// or QVZ; their memory keeps a full-band crossover.
class ThreewayGen1 final : public Gen1Monitor
{
public:
    static constexpr const char* kClassName = "ThreewayGen1";
    static constexpr int kNotchCount = 6;

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    ThreewayGen1();
    ThreewayGen1 (const ThreewayGen1& source, bool copyCalibration);

    bool StoreDefaults() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreewayGen1)
};

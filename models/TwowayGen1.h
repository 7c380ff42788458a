#pragma once

#include "Gen1Monitor.h"

// The generation-1 two-way monitors: four notches, no optional gain or QVZ.
// They refresh their low-shelf sample-rate words at every read, ask again
// for their notches' words after a setup file is loaded, and store their
// defaults before switching the crossover to full band.
class TwowayGen1 final : public Gen1Monitor
{
public:
    static constexpr const char* kClassName = "TwowayGen1";
    static constexpr int kNotchCount = 4;

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    TwowayGen1();
    TwowayGen1 (const TwowayGen1& source, bool copyCalibration);

    bool StoreDefaults() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwowayGen1)
};

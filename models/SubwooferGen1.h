#pragma once

#include "SubwooferGen1Family.h"

// The first-generation subwoofers K232A, K233A and K234A.
class SubwooferGen1 final : public SubwooferGen1Family
{
public:
    static constexpr const char* kClassName = "SubwooferGen1";

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    SubwooferGen1();
    SubwooferGen1 (const SubwooferGen1& source, bool copyCalibration);
    ~SubwooferGen1() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubwooferGen1)
};

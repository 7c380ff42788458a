#pragma once

#include "SubwooferGen1Family.h"

// The QJ subwoofer QJK235A: a first-generation subwoofer whose processor
// also drives up to eight QJ monitors on its outputs. This model holds the
// subwoofer's own settings only; each monitor has a QJMonitorGen1 that talks
// through the subwoofer's bus address.
class QJSubwooferGen1 final : public SubwooferGen1Family
{
public:
    static constexpr const char* kClassName = "QJSubwooferGen1";
    static constexpr int kOutputCount = 8;

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    QJSubwooferGen1();
    QJSubwooferGen1 (const QJSubwooferGen1& source, bool copyCalibration);
    ~QJSubwooferGen1() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QJSubwooferGen1)
};

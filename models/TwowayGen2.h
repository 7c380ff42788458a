#pragma once

#include "Gen2Monitor.h"

// The generation-2 two-way monitors (and the other generation-2 loudspeakers
// built on the same processing): the filters run at 48 kHz, the high shelves
// with the steep slope, the time-of-flight delay reaches 200 ms and digital
// input B decides over A in the routing. A shelf whose sample-rate word is
// not known (it came from a setup file) keeps the rate the loudspeaker
// reports for it.
class TwowayGen2 final : public Gen2Monitor
{
public:
    static constexpr const char* kClassName = "TwowayGen2";

    static constexpr int kSampleRate = 48000;
    static constexpr double kMaxDelayMs = 200.0;

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    TwowayGen2();
    TwowayGen2 (const TwowayGen2& source, bool copyCalibration);
    ~TwowayGen2() override = default;

    bool SaveBlock (juce::OutputStream& stream) override;
    bool LoadBlock (juce::InputStream& stream) override;

    bool PrepareMeasurement (float masterLevelDb, double unused, bool bypass, bool measurementCrossover) override;

    void SendAllSettings() override;
    void SetCalibrationBypass (bool full, double unused, bool unusedFlag) override;
    bool ImportFilterGroups (juce::InputStream&) override { return false; }

private:
    // Both shelf kinds at the cookbook's slopes: the low shelves gentle, the high shelves steep.
    static constexpr Variant kVariant { kSampleRate, kMaxDelayMs, TwowayGen2Filters::kSteepShelfQ,
                                        Gen2Shelves::WordRead::keepReported, true };

    void AddFamilyEditorRecords();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwowayGen2)
};

#pragma once

#include "FilterBank.h"
#include "Gen2Monitor.h"

#include <array>

// The generation-2 three-way monitors. They run the two-way monitors'
// processing (two low shelves, two high shelves, sixteen notches as
// floating-point biquads, level, delay, optional gain, crossover, routing,
// QVZ, LED, memory) with these differences:
// - the filters run at 96 kHz and both shelf kinds have the gentle slope;
// - the time-of-flight delay reaches 100 ms;
// - the monitor can hand its low end to a paired woofer system: the
//   bass-extension crossover (request 0x4B), the partner's serial text and
//   the two ratings of the woofer-system calibration;
// - group delay compensation ("Extended Phase Linearity", request 0x43);
// - digital input A decides over B in the routing;
// - three coefficient banks with backups, carried along but never sent.
class ThreewayGen2 final : public Gen2Monitor
{
public:
    static constexpr const char* kClassName = "ThreewayGen2";

    static constexpr int kSampleRate = 96000;
    static constexpr double kMaxDelayMs = 100.0;
    static constexpr const char* kNoPartner = "0";

    // The bass-extension crossover travels in 24 bits.
    static constexpr int kMaxBassExtensionHz = 0xFFFFFF;

    // Coefficient banks 1 to 3. Entries 16 to 19 of bank 3 start as
    // pass-through entries at the processing rate.
    static constexpr int kBankCount = 3;
    static constexpr int kFirstPresetEntry = 16;
    static constexpr int kPresetEntryCount = 4;
    static constexpr float kPresetEntryHz = 40.0f;

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    ThreewayGen2();
    ThreewayGen2 (const ThreewayGen2& source, bool copyCalibration);
    ~ThreewayGen2() override = default;

    bool SaveBlock (juce::OutputStream& stream) override;
    bool LoadBlock (juce::InputStream& stream) override;

    bool PrepareMeasurement (float masterLevelDb, double unused, bool bypass, bool measurementCrossover) override;

    void BackupSettings() override;
    void RestoreSettings() override;
    void SendAllSettings() override;
    void SetCalibrationBypass (bool full, double unused, bool unusedFlag) override;

    // Mode 0 and the stored bass-extension crossover.
    void GetBassExtension (int& mode, int& hz) override;
    bool SetBassExtensionMode (int, bool) override { return false; }
    bool SetBassExtensionXO (int hz, bool sendOnly) override;

    juce::String GetPhaseCalibratedWith() override { return phaseCalibratedWith; }
    // Line breaks would end the setup-file line early and turn the rest into
    // a key of its own: they are dropped.
    void SetPhaseCalibratedWith (juce::String serial) override;

    // Takes the crossover and the two ratings of the paired woofer system's
    // result; the filters in it are the woofer system's. Nothing is sent;
    // text that is not JSON changes nothing. Always false.
    bool ImportFilterGroups (juce::InputStream& stream) override;

    // 2 switches the compensation on; every other mode is sent, and stored,
    // as off (1).
    bool SetGroupDelayCompensation (int mode, bool sendOnly) override;
    bool GetGroupDelayCompensation (int& mode) override;

    // Bank 1, 2 or 3; bank 1 for any other number.
    const FilterBank& GetBank (int number) const noexcept;

    // The woofer-system ratings kept with the monitor (the shared ratings
    // operations do not report them for this family).
    float GetRateFlatness() const noexcept { return rateFlatness; }
    float GetRateCorrelated() const noexcept { return rateCorrelated; }

private:
    using Banks = std::array<FilterBank, kBankCount>;

    // Both shelf kinds have the gentle slope. The shelves answer a read but
    // report no rate the model could keep: a word of 0 stays 0.
    static constexpr Variant kVariant { kSampleRate, kMaxDelayMs, TwowayGen2Filters::kGentleShelfQ,
                                        Gen2Shelves::WordRead::askOnly, false };

    void PresetBanks();

    juce::String phaseCalibratedWith { kNoPartner };
    Banks banks {};
    Banks backupBanks {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreewayGen2)
};

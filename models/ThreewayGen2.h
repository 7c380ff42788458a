#pragma once

#include "DeviceModel.h"
#include "FilterBank.h"
#include "Gen2Notches.h"
#include "Gen2Requests.h"
#include "Gen2Shelves.h"
#include "TwowayGen2Filters.h"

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
//
// Filter operations take a 0-based index: 0 or 1 for shelves, 0 to 15 for
// notches. On the bus, low shelves are slots 0 and 1, high shelves 2 and 3
// and notches 4 to 19.
class ThreewayGen2 final : public DeviceModel
{
public:
    static constexpr const char* kClassName = "ThreewayGen2";

    static constexpr int kShelfCount = Gen2Shelves::kCount;
    static constexpr int kNotchCount = Gen2Notches::kCount;
    static constexpr int kFilterSlotCount = 2 * kShelfCount + kNotchCount;
    static constexpr int kFirstHighShelfSlot = Gen2Shelves::kFirstHighSlot;
    static constexpr int kFirstNotchSlot = Gen2Notches::kFirstSlot;
    static constexpr int kSampleRate = 96000;
    static constexpr double kMaxDelayMs = 100.0;
    static constexpr int kDefaultCrossoverHz = 85;
    static constexpr double kSystemLatencySeconds = 0.01521;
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

    void InitDefaults() override {}
    bool SaveBlock (juce::OutputStream& stream) override;
    bool LoadBlock (juce::InputStream& stream) override;

    // Stores the input unless sendOnly; with send (and online) the routing
    // request goes out. Digital A decides over digital B. True when a routing
    // request was sent and accepted.
    bool SetInput (int input, bool digitalA, bool digitalB, bool send, bool sendOnly) override;
    int GetInput() override { return input; }

    bool PrepareMeasurement (float masterLevelDb, double unused, bool bypass, bool measurementCrossover) override;

    // The loudspeaker has one digital input: every input asks for channel 1's.
    int GetAesChannel (int) override { return aesChannels[0]; }
    void SetAesChannels (int channel1, int, int, int, bool, bool sendOnly) override;

    void BackupSettings() override;
    void RestoreSettings() override;
    void SendAllSettings() override;
    void SetCalibrationBypass (bool full, double unused, bool unusedFlag) override;
    bool SetOutputMode (bool f1, bool f2, bool f3, bool f4, bool f5, bool f6, bool f7, bool f8, bool f9,
                        int level, int tone) override;

    void SetLevel (double db, bool sendOnly) override { StoreAndSendLevel (db, sendOnly); }
    double GetLevel() override { return level; }
    void SetCalibrationLevel (double db) override { calibrationLevel = db; }
    double GetCalibrationLevel() override { return CalibrationLevelOrZero(); }
    bool SetDelay (double ms, bool sendOnly) override;
    double GetDelay() override { return timeOfFlightDelay; }

    bool ReadStatus (int status[8], double& value) override;
    bool IsStoredSwitchOn() override;

    void GetLowShelf (int index, float& frequency, float& gain) override { shelves.Get (Gen2Shelves::Kind::low, index, frequency, gain); }
    void SetLowShelf (int index, float& frequency, float& gain, bool sendOnly) override
    {
        shelves.Set (Gen2Shelves::Kind::low, index, frequency, gain, sendOnly);
    }
    void GetHighShelf (int index, float& frequency, float& gain) override { shelves.Get (Gen2Shelves::Kind::high, index, frequency, gain); }
    void SetHighShelf (int index, float& frequency, float& gain, bool sendOnly) override
    {
        shelves.Set (Gen2Shelves::Kind::high, index, frequency, gain, sendOnly);
    }
    void GetNotch (int index, float& frequency, float& gain, float& q) override { notches.Get (index, frequency, gain, q); }
    void SetNotch (int index, float& frequency, float& gain, float& q, bool sendOnly) override
    {
        notches.Set (index, frequency, gain, q, sendOnly);
    }

    // An imported delay is stored as read; it may lie far outside 0..100.
    int GetDelayHeadroom() override { return TruncateToInt (kMaxDelayMs - timeOfFlightDelay); }
    void SetVideoDelay (int ms, bool sendOnly) override { ApplyVideoDelay (ms, sendOnly); }
    int GetVideoDelay() override { return (int) videoDelay; }

    void GetCrossover (int& hz) override { hz = crossoverFrequency; }
    bool SetCrossover (int hz, bool sendOnly) override;

    // Mode 0 and the stored bass-extension crossover.
    void GetBassExtension (int& mode, int& hz) override;
    bool SetBassExtensionMode (int, bool) override { return false; }
    bool SetBassExtensionXO (int hz, bool sendOnly) override;

    juce::String GetPhaseCalibratedWith() override { return phaseCalibratedWith; }
    // Line breaks would end the setup-file line early and turn the rest into
    // a key of its own: they are dropped.
    void SetPhaseCalibratedWith (juce::String serial) override;

    bool ImportOptimizerText (juce::InputStream& stream) override;
    // Takes the crossover and the two ratings of the paired woofer system's
    // result; the filters in it are the woofer system's. Nothing is sent;
    // text that is not JSON changes nothing. Always false.
    bool ImportFilterGroups (juce::InputStream& stream) override;
    bool ImportOptimizerJson (juce::var entry) override;

    bool GetSystemLatency (double& seconds) override;
    bool StoreSettingsWithLevelOffset (float unused, float offsetDb) override;
    bool StoreSettings() override;
    bool StoreDefaults() override;
    bool SendReset() override { return true; }   // the reset goes out with SendAllSettings
    bool SetQVZ (int delay, int sensitivity) override;
    bool GetQVZ (int&, int&) override { return false; }
    bool SetLEDDisable (int value) override;
    bool ReservedSlot() override { return false; }

    // 2 switches the compensation on; every other mode is sent, and stored,
    // as off (1).
    bool SetGroupDelayCompensation (int mode, bool sendOnly) override;
    bool GetGroupDelayCompensation (int& mode) override;

    bool SetStartupLevel (double db) override;
    bool SetOptionalGain (float db, bool sendOnly) override;
    bool GetOptionalGain (float& db) override;
    bool SetReferenceSignal (bool on) override;
    std::vector<FilterRecord> GetFilters() override;

    // ---- beyond the shared interface ------------------------------------

    // The sample-rate word of a filter slot (0 = not known); 0 for a slot
    // outside 0..19.
    int GetSampleRateWord (int slot) const noexcept;

    // Bank 1, 2 or 3; bank 1 for any other number.
    const FilterBank& GetBank (int number) const noexcept;

    // The woofer-system ratings kept with the monitor (the shared ratings
    // operations do not report them for this family).
    float GetRateFlatness() const noexcept { return rateFlatness; }
    float GetRateCorrelated() const noexcept { return rateCorrelated; }

private:
    using Banks = std::array<FilterBank, kBankCount>;

    // What BackupSettings keeps besides the base's level and delay words and the filters' own backups.
    struct Backup
    {
        int optionalGain = 0;
        int crossoverFrequency = kDefaultCrossoverHz;
        Banks banks {};
    };

    void ResetFilters();
    void PresetBanks();

    int optionalGain = 0;          // whole dB
    int crossoverFrequency = kDefaultCrossoverHz;
    juce::String phaseCalibratedWith { kNoPartner };
    Banks banks {};
    Backup backup;
    Gen2Requests requests { *this, message };
    // Both shelf kinds have the gentle slope. The shelves answer a read but
    // report no rate the model could keep: a word of 0 stays 0.
    Gen2Shelves shelves { *this, requests, { kSampleRate, TwowayGen2Filters::kGentleShelfQ, Gen2Shelves::WordRead::askOnly } };
    Gen2Notches notches { *this, requests, kSampleRate };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreewayGen2)
};

#pragma once

#include "DeviceModel.h"
#include "Gen2Notches.h"
#include "Gen2Requests.h"
#include "Gen2Shelves.h"
#include "TwowayGen2Filters.h"

#include <array>

// The generation-2 two-way monitors (and the other generation-2 loudspeakers
// built on the same processing): two low shelves, two high shelves and
// sixteen notches run as floating-point biquads at 48 kHz, a time-of-flight
// delay of up to 200 ms, an optional input gain, the bass-management
// crossover, input routing, QVZ power saving, the front LED and storing into
// the loudspeaker's memory.
//
// Filter operations take a 0-based index: 0 or 1 for shelves, 0 to 15 for
// notches. On the bus, low shelves are slots 0 and 1, high shelves 2 and 3
// and notches 4 to 19.
class TwowayGen2 final : public DeviceModel
{
public:
    static constexpr const char* kClassName = "TwowayGen2";

    static constexpr int kShelfCount = Gen2Shelves::kCount;
    static constexpr int kNotchCount = Gen2Notches::kCount;
    static constexpr int kFilterSlotCount = 2 * kShelfCount + kNotchCount;
    static constexpr int kFirstHighShelfSlot = Gen2Shelves::kFirstHighSlot;
    static constexpr int kFirstNotchSlot = Gen2Notches::kFirstSlot;
    static constexpr int kSampleRate = 48000;
    static constexpr double kMaxDelayMs = 200.0;
    static constexpr int kDefaultCrossoverHz = 85;
    static constexpr double kSystemLatencySeconds = 0.01521;

    // Whether a node of this Model text gets this family's model.
    static bool HandlesModel (const juce::String& model);

    TwowayGen2();
    TwowayGen2 (const TwowayGen2& source, bool copyCalibration);
    ~TwowayGen2() override = default;

    void InitDefaults() override {}
    bool SaveBlock (juce::OutputStream& stream) override;
    bool LoadBlock (juce::InputStream& stream) override;

    // Stores the input unless sendOnly; with send (and online) the routing
    // request goes out. Digital B decides over digital A. True when a routing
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

    // An imported delay is stored as read; it may lie far outside 0..200.
    int GetDelayHeadroom() override { return TruncateToInt (kMaxDelayMs - timeOfFlightDelay); }
    void SetVideoDelay (int ms, bool sendOnly) override { ApplyVideoDelay (ms, sendOnly); }
    int GetVideoDelay() override { return (int) videoDelay; }

    void GetCrossover (int& hz) override { hz = crossoverFrequency; }
    bool SetCrossover (int hz, bool sendOnly) override;

    bool ImportOptimizerText (juce::InputStream& stream) override;
    bool ImportFilterGroups (juce::InputStream&) override { return false; }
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
    bool SetStartupLevel (double db) override;
    bool SetOptionalGain (float db, bool sendOnly) override;
    bool GetOptionalGain (float& db) override;
    bool SetReferenceSignal (bool on) override;
    std::vector<FilterRecord> GetFilters() override;

    // The sample-rate word of a filter slot (0 = not read from the
    // loudspeaker yet); 0 for a slot outside 0..19.
    int GetSampleRateWord (int slot) const noexcept;

private:
    // What BackupSettings keeps besides the base's level and delay and the filters' own backups.
    struct Backup
    {
        int optionalGain = 0;
        int crossoverFrequency = kDefaultCrossoverHz;
    };

    void ResetFilters();
    void AddFamilyEditorRecords();

    int optionalGain = 0;          // whole dB
    int crossoverFrequency = kDefaultCrossoverHz;
    Backup backup;
    Gen2Requests requests { *this, message };
    // Both shelf kinds at the cookbook's slopes: the low shelves gentle, the high shelves steep.
    Gen2Shelves shelves { *this, requests, { kSampleRate, TwowayGen2Filters::kSteepShelfQ, Gen2Shelves::WordRead::keepReported } };
    Gen2Notches notches { *this, requests, kSampleRate };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwowayGen2)
};
